/*
 * Checks, row by row, the functions that make a stored window size usable, find the screen area
 * for a window's corner, and place the two windows on a first start. All lengths are twips, 15 to
 * a pixel. Each test is a pair: the _data slot fills a table, then the slot of the same name runs
 * once per row and fetches the columns by name. The functions get their screen areas as plain
 * arguments, so no real screen is involved and the rows share no state.
 */
#include "core/geometry/firststart.h"
#include "core/formats/settingsschema.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace fry;

// Qt Test pairs the slots by name alone, so a test and its _data slot must be renamed together.
class TestSettingsSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usableWindowSize_data();
    void usableWindowSize();
    void screenAreaFor_data();
    void screenAreaFor();
    void firstStartPlacement_data();
    void firstStartPlacement();
};

void TestSettingsSchema::usableWindowSize_data()
{
    QTest::addColumn<QSizeF>("stored");
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<QSizeF>("expected");
    const QSizeF screen(1600 * 15, 1000 * 15); // 1600 x 1000 pixels at 15 twips a pixel
    QTest::newRow("as stored") << QSizeF(8000, 7000) << screen << QSizeF(8000, 7000);
    QTest::newRow("600000 twips") << QSizeF(600000, 600000) << screen << screen;
    // Each side is cut on its own: 300000 comes down to the screen's 24000 while the height of
    // 5000 stays.
    QTest::newRow("300000 wide only") << QSizeF(300000, 5000) << screen << QSizeF(24000, 5000);
    QTest::newRow("exactly the screen") << screen << screen << screen;
    // One bad side discards both. The row below with 1439 x 8000 shows it best: the good height of
    // 8000 is dropped too, and the whole default of 5800 x 5850 comes back.
    QTest::newRow("negative width") << QSizeF(-5800, 5850) << screen << QSizeF(5800, 5850);
    QTest::newRow("1 x 17 pixels") << QSizeF(15, 255) << screen << QSizeF(5800, 5850);
    QTest::newRow("zero") << QSizeF(0, 0) << screen << QSizeF(5800, 5850);
    QTest::newRow("just below the minimum") << QSizeF(1439, 8000) << screen << QSizeF(5800, 5850);
    // The limit is inclusive: 1440 twips, or 96 pixels, is kept, while 1439 is refused.
    QTest::newRow("at the minimum") << QSizeF(1440, 1440) << screen << QSizeF(1440, 1440);
    QTest::newRow("not a number") << QSizeF(std::numeric_limits<double>::quiet_NaN(), 5000) << screen
                                  << QSizeF(5800, 5850);
    // The default itself is cut on a screen smaller than it.
    QTest::newRow("default on a small screen") << QSizeF(-1, -1) << QSizeF(4000, 3000) << QSizeF(4000, 3000);
    // A default QSizeF is invalid (-1 x -1). It must mean "no limit" here, not a screen to cut
    // down to.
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
    // x = 24000 is both the right edge of the first area and the left edge of the second; the
    // second must win.
    QTest::newRow("on the shared edge") << QPointF(24000, 100) << QRectF(24000, 0, 19200, 16200);
    // A corner on neither screen still gets an area, the one closest to it.
    QTest::newRow("left of both") << QPointF(-9000, 100) << QRectF(0, 0, 24000, 15000);
    QTest::newRow("below the second") << QPointF(40000, 90000) << QRectF(24000, 0, 19200, 16200);
}

void TestSettingsSchema::screenAreaFor()
{
    QFETCH(QPointF, topLeft);
    QFETCH(QRectF, expected);
    const QList<QRectF> areas = {QRectF(0, 0, 24000, 15000), QRectF(24000, 0, 19200, 16200)};
    QCOMPARE(ScreenAreaFor(topLeft, areas), expected);
    // With no areas at all the result is a null rectangle, whatever the corner.
    QCOMPARE(ScreenAreaFor(topLeft, {}), QRectF());
}

// The expected numbers are the design rectangle 660, 2376, 5712 x 5172 times one scale: the
// smaller of width / 1024 and height / 768 in pixels, but at least 1. For 1600x1000 that is
// 1.30208, so left is 660 * 1.30208 = 859.375. The area's own top left is added afterwards,
// unscaled.
void TestSettingsSchema::firstStartPlacement_data()
{
    // Available areas in twips (15 per pixel) and the data window's expected outer rectangle.
    QTest::addColumn<QRectF>("available");
    QTest::addColumn<QRectF>("data");
    QTest::newRow("no screen: design") << QRectF() << QRectF(660, 2376, 5712, 5172);
    QTest::newRow("800x600 never below design") << QRectF(0, 0, 12000, 9000) << QRectF(660, 2376, 5712, 5172);
    QTest::newRow("1024x768 is the design") << QRectF(0, 0, 15360, 11520) << QRectF(660, 2376, 5712, 5172);
    // 1000 / 768 = 1.30208: the height decides.
    QTest::newRow("1600x1000") << QRectF(0, 0, 24000, 15000) << QRectF(859.375, 3093.75, 7437.5, 6734.375);
    // 2560 / 1024 = 2.5 but 1440 / 768 = 1.875.
    QTest::newRow("2560x1440") << QRectF(0, 0, 38400, 21600) << QRectF(1237.5, 4455, 10710, 9697.5);
    // Portrait: 1080 / 1024 = 1.0547 decides; the area starts below a 30-pixel panel.
    QTest::newRow("1080x1920 below a panel")
        << QRectF(0, 450, 16200, 28350) << QRectF(696.09375, 450 + 2505.9375, 6024.375, 5454.84375);
}

void TestSettingsSchema::firstStartPlacement()
{
    QFETCH(QRectF, available);
    QFETCH(QRectF, data);
    const FirstStartPlacement p = FirstStartPlacementFor(available);
    // An absolute tolerance in twips, since scales such as 1000 / 768 have no exact binary value.
    auto near = [](const QRectF &a, const QRectF &b) {
        return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6 &&
               std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    QVERIFY2(near(p.data, data), qPrintable(QStringLiteral("data window %1,%2 %3x%4")
                                                .arg(p.data.left())
                                                .arg(p.data.top())
                                                .arg(p.data.width())
                                                .arg(p.data.height())));
    // Side by side, the Fry plot window to the right, one scale for both.
    QVERIFY(p.fry.left() > p.data.right());
    // 4656 x 5124 is the Fry plot window's design size. Dividing both windows by their design
    // sizes must give the same scale, 1.30208 in the 1600x1000 row.
    QCOMPARE(p.fry.width() / 4656, p.data.width() / 5712);
    QCOMPARE(p.fry.height() / 5124, p.data.height() / 5172);
    // The row without a screen has an empty area, which can contain nothing.
    if (!available.isEmpty()) {
        QVERIFY(available.contains(p.data));
        QVERIFY(available.contains(p.fry));
    }
}

QTEST_GUILESS_MAIN(TestSettingsSchema)
#include "tst_settingsschema.moc"
