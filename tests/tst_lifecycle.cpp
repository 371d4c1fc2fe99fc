/*
 * Runs the program through start, reset, close and quit, and checks what it takes from its
 * settings store and what it writes back. A test that needs stored values writes them before
 * m_fixture.Start(), because the program reads them while starting. Closing either window saves
 * the settings, and Quit from the File menu does not; the tests read the result back through the
 * fixture. cleanup() stops the program and clears the store, so each test and each table row
 * begins with an empty one.
 */
#include "fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <QRegularExpression>

#include "core/document/recentfiles.h"
#include "core/formats/settingsschema.h"
#include "platform/controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

using namespace fry;
using namespace fry::test;

class TestLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void stateAfterStartUp();
    void resetTwiceEqualsOnce();
    void newDataKeepsRefLineText();
    void closingEitherWindowWritesOnce_data();
    void closingEitherWindowWritesOnce();
    void quitWritesNothing_data();
    void quitWritesNothing();
    void storedValues_data();
    void storedValues();
    void placementIsRestored();
    void maximisedKeepsStoredPlacement();
    void offScreenPlacementComesBack();
    void fileMenuArray_data();
    void fileMenuArray();
    void unwritableStore();

private:
    ProgramFixture m_fixture;
};

namespace {

// The state of document, session and controls as plain values, so that two moments can be compared
// with the defaulted operator==. Doubles are compared exactly: a reset has to give the same
// values, not close ones.
struct Snapshot {
    int points;
    std::optional<double> refSlope;
    double ellipse0;
    std::optional<DataBox> box;
    double fryZoom, dataZoom, stepX, stepY;
    QString name, counter, xy, dataZoomText, fryZoomText, image0, image1, ratio0, ratio1;
    bool addDown, refVisible, ellipseItem;
    bool operator==(const Snapshot &) const = default;
};

// The values must follow the order of Snapshot's fields. Two neighbours of one type, such as
// gFryZoom and gDataZoom, could be swapped and still compile. A missing ellipse is recorded as the
// major of a default HandFit, whereas a missing reference slope or box stays an empty optional.
Snapshot Take()
{
    return Snapshot{int(TestDocument().State().gPoints.size()),
                    TestDocument().State().gRefSlope,
                    TestDocument().State().gEllipse.value_or(HandFit{}).major,
                    TestDocument().State().box,
                    TestSession().gFryZoom,
                    TestSession().gDataZoom,
                    TestSession().gScrollStepX,
                    TestSession().gScrollStepY,
                    DataCtl().txtName->text(),
                    DataCtl().panNumData->text(),
                    DataCtl().lblXY->text(),
                    DataCtl().txtZoom->text(),
                    FryCtl().txtZoom->text(),
                    DataCtl().cmdImage[0]->text(),
                    DataCtl().cmdImage[1]->text(),
                    FryCtl().txtAxialRatio[0]->text(),
                    FryCtl().txtAxialRatio[1]->text(),
                    DataCtl().cmdAddData->isChecked(),
                    DataCtl().RefLine->Visible(),
                    FryCtl().mnuOptionsEllipse->isVisible()};
}

} // namespace

// Qt Test calls this after each test function and each data row, also after a failed one. The
// program is stopped first, so the store is cleared with nothing running.
void TestLifecycle::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestLifecycle::stateAfterStartUp()
{
    m_fixture.Start();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QVERIFY(!TestDocument().State().gRefSlope);
    QVERIFY(!TestDocument().State().gEllipse);
    QVERIFY(!TestDocument().State().box);
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("unnamed"));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("0"));
    QVERIFY(TestSession().gFryActive);
    QVERIFY(!TestSession().gZoomLinked);
    QVERIFY(TestDataWindow()->isVisible() && TestFryWindow()->isVisible());
    QVERIFY(DataCtl().mnuOptionsFryplot->isChecked());
    QVERIFY(!DataCtl().mnuOptionsHideImage->isVisible());
    QVERIFY(!FryCtl().mnuOptionsEllipse->isVisible());
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("RefLine = 0°"));
    QCOMPARE(DataCtl().scrlHorz->value(), 50);
    QCOMPARE(DataCtl().spnZoom->value(), 50);
    // Default styles: black 2-pixel points on white, orange 1-pixel reference lines.
    QCOMPARE(TestSession().styles.colour, kDefaultPlotColour);
    QCOMPARE(TestSession().styles.size, kDefaultPlotSize);
    // Colours hold red in the lowest byte: 0x0080FF is red 255, green 128, blue 0, the orange
    // named above. As a decimal in the store it is 33023.
    QCOMPARE(DataCtl().RefLine->BorderColor(), 0x0080FF);
    QCOMPARE(FryCtl().RefLine->BorderStyle(), 5);
    QCOMPARE(FryCtl().picFryPlot->Image().pixel(5, 5), qRgb(255, 255, 255));
    QVERIFY(TestSession().recentFiles.isEmpty());
    // No dialog may have asked for an answer during a plain start.
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

// The second reset starts from a state that is already reset, so a step that adds to or toggles
// something, rather than setting it, would show as a difference between the snapshots.
void TestLifecycle::resetTwiceEqualsOnce()
{
    m_fixture.Start();
    // Both a control and the document are changed, to give the first reset something to undo.
    DataCtl().txtName->setText(QStringLiteral("changed"));
    TestDocument().AppendPoint(10, 20);
    ResetData(TestDataset());
    const Snapshot once = Take();
    ResetData(TestDataset());
    QVERIFY(Take() == once);
    // Two equal snapshots would also result if ResetData did nothing; these two checks rule that
    // out.
    QCOMPARE(once.name, QStringLiteral("unnamed"));
    QCOMPARE(once.points, 0);
}

// New Data clears the points and the plot and sets the zoom, but leaves the text typed for the
// reference line.
void TestLifecycle::newDataKeepsRefLineText()
{
    m_fixture.Start();
    DataCtl().txtRefLine->setText(QStringLiteral("45"));
    DataCtl().txtZoom->setText(QStringLiteral("2"));
    TestDocument().AppendPoint(5, 5);
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("45"));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("0"));
    // The zoom was changed during the run: New Data leaves it at 0.4.
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("0.4"));
    // The spin button has to follow the zoom text: 20 goes with 0.4 here, while it stands at 50
    // after start-up.
    QCOMPARE(DataCtl().spnZoom->value(), 20);
    QCOMPARE(TestSession().gDataZoom, 0.4);
    // Points are black by default and the background is white, so a count of no black pixels means
    // that the Fry plot was redrawn without the old points.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
}

void TestLifecycle::closingEitherWindowWritesOnce_data()
{
    QTest::addColumn<bool>("closeFryWindow");
    QTest::newRow("data window") << false;
    QTest::newRow("Fry plot window") << true;
}

void TestLifecycle::closingEitherWindowWritesOnce()
{
    QFETCH(bool, closeFryWindow);
    m_fixture.Start();
    // The store starts without a file, so the file found after the close was written by the close.
    QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    if (closeFryWindow)
        TestFryWindow()->close();
    else
        TestDataWindow()->close();
    // Closing one window takes the other with it, whichever was closed.
    QVERIFY(!TestDataWindow()->isVisible());
    QVERIFY(!TestFryWindow()->isVisible());
    QVERIFY(QFile::exists(m_fixture.settingsFile()));
    // Colours are stored as decimal text: 12632064 is 0xC0C000, that is blue 192, green 192, red
    // 0.
    QCOMPARE(m_fixture.Stored(QStringLiteral("LastPlotSettings"), QStringLiteral("gPlotColour4")),
             QStringLiteral("12632064"));
    QCOMPARE(m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinState")),
             QStringLiteral("0"));
    // Positions are stored in twips. At 15 twips to the pixel, 660 is 44 pixels.
    QCOMPARE(m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinleft")),
             QStringLiteral("660"));
    // The date changes from run to run, so only its presence is checked.
    QVERIFY(!m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("LastAccessDate")).isEmpty());
    // The keys of this group are a blank and a number counted from 1. With no recent files the
    // first one holds no text; the comparison does not tell an empty value from a missing one.
    QCOMPARE(m_fixture.Stored(QStringLiteral("FileMenuArray"), QStringLiteral(" 1")), QString());
}

void TestLifecycle::quitWritesNothing_data()
{
    QTest::addColumn<bool>("fromFryWindow");
    QTest::newRow("data window") << false;
    QTest::newRow("Fry plot window") << true;
}

void TestLifecycle::quitWritesNothing()
{
    QFETCH(bool, fromFryWindow);
    m_fixture.Start();
    QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    // The move gives the program a changed placement that it would have to save if Quit saved
    // anything.
    TestDataWindow()->move(100, 100);
    (fromFryWindow ? FryCtl().mnuFileQuit : DataCtl().mnuFileQuit)->trigger();
    QVERIFY(TestWorkspace().ended);
    QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    QVERIFY(!TestDataWindow()->isVisible() && !TestFryWindow()->isVisible());
}

void TestLifecycle::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    // index < 10: gPlotColour(index); 10..14: gPlotSize(index - 10); 20, 21: gRefLineStyle.
    QTest::newRow("colour 2.5 to even") << "gPlotColour0"
                                        << "2.5" << 0 << 2;
    QTest::newRow("colour 3.5 to even") << "gPlotColour0"
                                        << "3.5" << 0 << 4;
    QTest::newRow("size with blank") << "gPlotSize0"
                                     << " 3" << 10 << 3;
    // Text without a number counts as 0, which is a valid colour, black. For a size, 0 is out of
    // range, so "wide" further down ends at 1 just as a stored 0 does.
    QTest::newRow("colour no number") << "gPlotColour1"
                                      << "abc" << 1 << 0;
    QTest::newRow("colour exponent") << "gPlotColour4"
                                     << "1e3" << 4 << 1000;
    // 16777216 is one more than 0xFFFFFF, the largest 24-bit colour. Cutting it to 24 bits would
    // give 0, black; the expected 33023 shows that the value is replaced instead.
    QTest::newRow("colour above range") << "gPlotColour2"
                                        << "16777216" << 2 << 33023;
    QTest::newRow("colour negative") << "gPlotColour5"
                                     << "-5" << 5 << 16777215;
    QTest::newRow("colour beyond 32 bits") << "gPlotColour6"
                                           << "99999999999999" << 6 << 16777215;
    // A size that is too large is replaced by 2, not lowered to the limit of 20.
    QTest::newRow("size above 20") << "gPlotSize1"
                                   << "25" << 11 << 2;
    QTest::newRow("size zero") << "gPlotSize2"
                               << "0" << 12 << 1;
    QTest::newRow("size no number") << "gPlotSize4"
                                    << "wide" << 14 << 1;
    // 70000 does not fit 16 bits and would wrap to 4464 (70000 - 65536). It must be rejected
    // without an overflow that stops the start.
    QTest::newRow("size beyond 16 bits") << "gPlotSize3"
                                         << "70000" << 13 << 1;
    QTest::newRow("style beyond 16 bits") << "gRefLineStyle0"
                                          << "70000" << 20 << 5;
    QTest::newRow("style kept") << "gRefLineStyle1"
                                << "3" << 21 << 3;
    QTest::newRow("key case ignored") << "GPLOTCOLOUR3"
                                      << "255" << 3 << 255;
}

// Each row stores one value, starts the program and reads the matching element of the session's
// styles.
void TestLifecycle::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, expected);
    m_fixture.Store(QStringLiteral("LastPlotSettings"), key, text);
    m_fixture.Start();
    int value = 0;
    // The index selects the array and the place in it: 4 is colour[4], 13 is size[3] and 21 is
    // refLineStyle[1].
    if (index < 10)
        value = TestSession().styles.colour[size_t(index)];
    else if (index < 20)
        value = TestSession().styles.size[size_t(index - 10)];
    else
        value = TestSession().styles.refLineStyle[size_t(index - 20)];
    QCOMPARE(value, expected);
    // Whatever the store says, both reference lines stay dash-dot-dot.
    QCOMPARE(DataCtl().RefLine->BorderStyle(), 5);
}

void TestLifecycle::placementIsRestored()
{
    // Written as "DataWinleft", read as "DataWinLeft".
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinState"), QStringLiteral("0"));
    // At 15 twips to the pixel these four values are whole pixels (100, 60, 400 and 340), so the
    // window can take them without rounding and the checks below can be exact.
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinleft"), QStringLiteral("1500"));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinTop"), QStringLiteral("900"));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinWidth"), QStringLiteral("6000"));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinHeight"), QStringLiteral("5100"));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("FryWinState"), QStringLiteral("7"));
    m_fixture.Start();
    QCOMPARE(OuterLeftTwips(TestDataWindow()), 1500.0);
    QCOMPARE(OuterTopTwips(TestDataWindow()), 900.0);
    QCOMPARE(OuterWidthTwips(TestDataWindow()), 6000.0);
    QCOMPARE(OuterHeightTwips(TestDataWindow()), 5100.0);
    // An unknown state reads as nothing stored: the Fry window opens beside the data window,
    // at its top, a gap of 1 % of the screen's width to its right.
    const double gap = 0.01 * PixelsToTwips(QGuiApplication::primaryScreen()->availableGeometry().width());
    // The gap is seldom a whole number of pixels, hence the tolerance of one pixel. On a screen
    // 1920 pixels wide at 15 twips to the pixel it is 288 twips; the expected left edge is then
    // 7788 twips or 519.2 pixels, and a window placed at 519 is off by 3 twips.
    QVERIFY(std::abs(OuterLeftTwips(TestFryWindow()) - (1500 + 6000 + gap)) <= TwipsPerPixel());
    QCOMPARE(OuterTopTwips(TestFryWindow()), 900.0);
    TestDataWindow()->close();
    // A window that was restored and not moved is saved where it was, so its place does not drift
    // from run to run.
    QCOMPARE(m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinleft")),
             QStringLiteral("1500"));
}

// Closing a maximised window saves its state but leaves the stored position alone. Writing the
// maximised window's own position would lose the place it had as a normal window.
void TestLifecycle::maximisedKeepsStoredPlacement()
{
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("DataWinTop"), QStringLiteral("1234"));
    m_fixture.Start();
    SetWindowStateCode(TestDataWindow(), 2);
    // The window system may apply the state some time after the call, so the check is repeated
    // until it holds or times out.
    QTRY_VERIFY(TestDataWindow()->isMaximized());
    TestDataWindow()->close();
    QCOMPARE(m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinState")),
             QStringLiteral("2"));
    QCOMPARE(m_fixture.Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinTop")),
             QStringLiteral("1234"));
    // The second run reads what the first one wrote: Stop() leaves the store as it is, and only
    // cleanup() clears it.
    m_fixture.Stop();
    m_fixture.Start();
    QVERIFY(TestDataWindow()->isMaximized());
}

void TestLifecycle::offScreenPlacementComesBack()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A left edge 20000 twips beyond the right edge of the screen puts the window wholly out of
    // sight.
    const double farRight = PixelsToTwips(screen.right()) + 20000;
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("FryWinState"), QStringLiteral("0"));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("FryWinLeft"), QString::number(farRight));
    m_fixture.Store(QStringLiteral("StartUp"), QStringLiteral("FryWinTop"), QStringLiteral("600"));
    m_fixture.Start();
    const QRect frame(TestFryWindow()->pos(), TestFryWindow()->size());
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
    // No width is stored, so the window opens at its default of 4700 twips. At 15 twips to the
    // pixel that is 313.3 pixels, so the real width may differ by less than one pixel.
    QVERIFY(qAbs(OuterWidthTwips(TestFryWindow()) - 4700.0) < 15); // whole pixels
    // Only the coordinate that was off the screen is corrected; the stored top is kept.
    QCOMPARE(OuterTopTwips(TestFryWindow()), 600.0);
}

// For each row, values goes into the store, taken is the list the session must hold, and shown is
// what the menu must display.
void TestLifecycle::fileMenuArray_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("None is empty") << QStringList{"None"} << QStringList{} << QStringList{};
    // Four entries are taken at most; the fifth and sixth stay in the store unread.
    QTest::newRow("six entries") << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{"a", "b", "c", "d"}
                                 << QStringList{"a", "b", "c", "d"};
    // Reading stops at the first empty entry, so "c" after the gap is not taken.
    QTest::newRow("second empty") << QStringList{"a", "", "c"} << QStringList{"a"} << QStringList{"a"};
    // Kept as stored, and written back so; the menu shows the file once.
    QTest::newRow("same file twice") << QStringList{"a", "a", "b"} << QStringList{"a", "a", "b"}
                                     << QStringList{"a", "b"};
}

void TestLifecycle::fileMenuArray()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, shown);
    // The list counts from 0 and the keys from 1, each with a leading blank: the first value goes
    // under " 1".
    for (qsizetype k = 0; k < values.size(); ++k)
        m_fixture.Store(QStringLiteral("FileMenuArray"), QLatin1Char(' ') + QString::number(k + 1),
                        values.at(k));
    m_fixture.Start();
    QCOMPARE(TestSession().recentFiles, taken);
    // All menu items are visited, also those past the end of the list, which must be hidden. Item
    // names count from 0 and captions from 1.
    for (int k = 0; k < kMaxRecentFiles; ++k) {
        const QAction *item = Find<QAction>(TestDataWindow(), QStringLiteral("mnuFileRecent%1").arg(k));
        QCOMPARE(item->isVisible(), k < shown.size());
        if (k < shown.size())
            QCOMPARE(item->text(), RecentFileCaption(k + 1, shown.at(k)));
    }
    // Closing writes the list back, so the checks below see what the program saved and not only
    // what the test stored.
    TestDataWindow()->close();
    for (qsizetype k = 0; k < taken.size(); ++k)
        QCOMPARE(m_fixture.Stored(QStringLiteral("FileMenuArray"), QLatin1Char(' ') + QString::number(k + 1)),
                 taken.at(k));
    // Saving leaves entries beyond the four it uses untouched: the sixth still holds "f".
    if (values.size() == 6)
        QCOMPARE(m_fixture.Stored(QStringLiteral("FileMenuArray"), QStringLiteral(" 6")),
                 QStringLiteral("f"));
}

void TestLifecycle::unwritableStore()
{
    // A configuration folder below a plain file can never be created.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // QSettings::setPath affects only QSettings objects created afterwards, so it has to come
    // before Start().
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("file/config")));
    m_fixture.Start();
    // A store that cannot be reached counts as an empty one, and the program starts with its
    // defaults.
    QCOMPARE(TestSession().styles.colour, kDefaultPlotColour);
    TestDocument().AppendPoint(1, 2);
    // This has to be set up before the close that causes the warning. It also makes the warning a
    // requirement: Qt Test fails the test if no such message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings could not be saved")));
    TestDataWindow()->close();
    QVERIFY(!TestDataWindow()->isVisible());
    // Closing still works, and the loss is not silent.
    QVERIFY(DataCtl().panInfoLine->text().startsWith(QStringLiteral("The settings could not be saved")));
    // The path is set for the whole process, so it is put back for cleanup() and for any later
    // start.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_fixture.configPath());
}

// The tests show real windows, so they need the full application object that QTEST_MAIN creates
// and a platform plugin that can run.
QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
