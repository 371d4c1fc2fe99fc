/*
 * Checks how stored settings become usable values: a window size fitted to a screen, the screen
 * area for a window's corner, and a flag read from text. Qt Test runs each slot ending in _data to
 * fill a table, then runs the slot of the same name once per row; that slot fetches its columns by
 * name and compares results. Sizes and positions are in twips, and no GUI application is needed.
 */
#include "core/geometry/firststart.h"
#include "core/formats/settingsschema.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace fry;

class TestSettingsSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usableWindowSize_data();
    void usableWindowSize();
    void screenAreaFor_data();
    void screenAreaFor();
    void storedFlag_data();
    void storedFlag();
};

void TestSettingsSchema::usableWindowSize_data()
{
    QTest::addColumn<QSizeF>("stored");
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<QSizeF>("expected");
    const QSizeF screen(1600 * 15, 1000 * 15); // 1600 x 1000 pixels at 15 twips a pixel
    QTest::newRow("as stored") << QSizeF(8000, 7000) << screen << QSizeF(8000, 7000);
    QTest::newRow("600000 twips") << QSizeF(600000, 600000) << screen << screen;
    // Each side is cut on its own: 300000 becomes the screen's 24000 while the height stays 5000.
    QTest::newRow("300000 wide only") << QSizeF(300000, 5000) << screen << QSizeF(24000, 5000);
    QTest::newRow("exactly the screen") << screen << screen << screen;
    QTest::newRow("negative width") << QSizeF(-5800, 5850) << screen << QSizeF(5800, 5850);
    QTest::newRow("1 x 17 pixels") << QSizeF(15, 255) << screen << QSizeF(5800, 5850);
    QTest::newRow("zero") << QSizeF(0, 0) << screen << QSizeF(5800, 5850);
    // One side below 1440 discards both: 1439 x 8000 gives 5800 x 5850, not 5800 x 8000.
    QTest::newRow("just below the minimum") << QSizeF(1439, 8000) << screen << QSizeF(5800, 5850);
    QTest::newRow("at the minimum") << QSizeF(1440, 1440) << screen << QSizeF(1440, 1440);
    // NaN makes ordinary comparisons false, so a plain "less than the minimum" test would let it
    // through.
    QTest::newRow("not a number") << QSizeF(std::numeric_limits<double>::quiet_NaN(), 5000) << screen
                                  << QSizeF(5800, 5850);
    // The default itself is cut on a screen smaller than it.
    QTest::newRow("default on a small screen") << QSizeF(-1, -1) << QSizeF(4000, 3000) << QSizeF(4000, 3000);
    // A default QSizeF is -1 x -1, which must not be used as a limit.
    QTest::newRow("no screen known") << QSizeF(600000, 600000) << QSizeF() << QSizeF(600000, 600000);
}

void TestSettingsSchema::usableWindowSize()
{
    QFETCH(QSizeF, stored);
    QFETCH(QSizeF, available);
    QFETCH(QSizeF, expected);
    QCOMPARE(UsableWindowSize(stored, QSizeF(5800, 5850), available), expected);
}

void TestSettingsSchema::screenAreaFor_data()
{
    QTest::addColumn<QPointF>("topLeft");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("on the first") << QPointF(3000, 4500) << QRectF(0, 0, 24000, 15000);
    QTest::newRow("on the second") << QPointF(30000, 4500) << QRectF(24000, 0, 19200, 16200);
    // x = 24000 lies on both rectangles' edges and goes to the second, so an area does not own its
    // right edge, although QRectF::contains would count it.
    QTest::newRow("on the shared edge") << QPointF(24000, 100) << QRectF(24000, 0, 19200, 16200);
    // Outside every area the nearest one is expected: this corner is 9000 from the first and 33000
    // from the second.
    QTest::newRow("left of both") << QPointF(-9000, 100) << QRectF(0, 0, 24000, 15000);
    QTest::newRow("below the second") << QPointF(40000, 90000) << QRectF(24000, 0, 19200, 16200);
}

void TestSettingsSchema::screenAreaFor()
{
    QFETCH(QPointF, topLeft);
    QFETCH(QRectF, expected);
    const QList<QRectF> areas = {QRectF(0, 0, 24000, 15000), QRectF(24000, 0, 19200, 16200)};
    QCOMPARE(ScreenAreaFor(topLeft, areas), expected);
    QCOMPARE(ScreenAreaFor(topLeft, {}), QRectF());
}

void TestSettingsSchema::storedFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1 as written") << "1" << true;
    QTest::newRow("0 as written") << "0" << false;
    QTest::newRow("True as -1") << "-1" << true;
    QTest::newRow("another number") << "7" << true;
    QTest::newRow("leading blanks") << "  -1" << true;
    // Halves round to the even number: 0.5 gives 0 and 1.5 gives 2.
    QTest::newRow("rounds to 0") << "0.5" << false;
    QTest::newRow("rounds to 2") << "1.5" << true;
    QTest::newRow("no number") << "yes" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("beyond 16 bits") << "40000" << false;
}

void TestSettingsSchema::storedFlag()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(StoredFlag(text, false), expected);
    // Only a number outside the 16-bit range falls back to the default.
    QCOMPARE(StoredFlag(text, true), expected || text == QLatin1String("40000"));
    // The default passed is the opposite of the flag written, so a fallback to the default would
    // fail the round trip.
    QCOMPARE(StoredFlag(FlagText(expected), !expected), expected);
}

QTEST_GUILESS_MAIN(TestSettingsSchema)
#include "tst_settingsschema.moc"
