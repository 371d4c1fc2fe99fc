// The plots show the dataset as it is after every kind of change, and a run of zoom or size
// changes rebuilds the Fry plot once.

#include "fixture.h"
#include "workedexample.h"

#include "core/strain/objectivefit.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>

#include <cmath>

using namespace fry;
using namespace fry::test;

// Drives the whole program through its own windows: a test changes points, zoom, window size or
// menus, then compares pixels, overlay lines, texts and document state with what should be there.
// The usual proof is to copy the drawing as the change left it, force a full redraw, and require
// the two images to be equal. Coordinates passed to the press helpers are plot coordinates, and
// PixelOf maps them to pixels under the view in force when it is called. The private slots are the
// tests, and a slot ending in _data supplies the rows for the slot of the same name.
class TestScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void deleteLeavesExactlyTheRemainingDots_data();
    void deleteLeavesExactlyTheRemainingDots();
    void addAndDeleteStayIncremental();
    void newDataStartsTheFryPlotAfresh();
    void dataRefLineFollowsRelayout_data();
    void dataRefLineFollowsRelayout();
    void fryRefLineThroughOrigin_data();
    void fryRefLineThroughOrigin();
    void angleFollowsNewRefLine();
    void objectiveFitStaleWhenPointsChange_data();
    void objectiveFitStaleWhenPointsChange();
    void objectiveFitCountsDistinctCentres();
    void ellipseSurvivesRebuild_data();
    void ellipseSurvivesRebuild();
    void loadOffersHiddenEllipse();
    void doubleClickIsOnePress_data();
    void doubleClickIsOnePress();
    void pictureOutOfViewIsReported();
    void pictureLoadedUnderPoints();
    void noStalePictureAfterNarrowing();
    void rebuildsCoalesce_data();
    void rebuildsCoalesce();

private:
    QString Picture(QSize size, QRgb colour);
    void LoadWorkedExample();
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

namespace {

// Alpha is FF, so the value compares equal to what QImage::pixel returns for an opaque image.
constexpr QRgb kPictureColour = 0xFF3366CCu;
// The ellipse's default colour XORed onto the white Fry background.
constexpr QRgb kEllipseOnWhite = 0xFFFF3F3Fu;

// Counts exactly black pixels, the colour of the dots in both plots, so a count can be checked
// against the number of dots times their area.
int Dark(const QImage &image)
{
    return CountColour(image, qRgb(0, 0, 0));
}

// The Fry plot as a full rebuild of the current points draws it.
QImage RebuiltFryPlot()
{
    TestFryWindow()->ResizeFryPlotArea();
    return FryCtl().picFryPlot->Image().copy();
}

// Button 1 sets the end of the major axis and button 2 the end of the minor one, both measured
// from the origin. The presses need ellipse mode, which is switched off again so that later
// presses are not taken as axes.
void FitEllipse(QPointF major, QPointF minor)
{
    FryCtl().cmdEllipse->setChecked(true);
    FryPress(1, 0, float(major.x()), float(major.y()));
    FryPress(2, 0, float(minor.x()), float(minor.y()));
    FryCtl().cmdEllipse->setChecked(false);
}

// Opens the preferences and closes them with OK: both plots are laid out and drawn again.
void PressOkInPreferences()
{
    // Queued before the click that opens the dialog: the zero timer fires once the dialog's event
    // loop runs, so OK is pressed while the window is up and click() can then return.
    QTimer::singleShot(0, TestDataWindow(), [] { PrefCtl(TestPreferencesWindow()).cmdOk[1]->click(); });
    DataCtl().cmdPreferences->click();
}

} // namespace

// Writes a one-colour PNG, which is lossless, so the colour can be counted exactly once it is on
// the plot. The file name is fixed: a second call replaces the first picture.
QString TestScreen::Picture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir.filePath(QStringLiteral("picture.png"));
    image.save(path);
    return path;
}

// The tests rely on there being exactly three points: the delete rows use indexes 0 to 2, and the
// expected dot counts are worked out from three.
void TestScreen::LoadWorkedExample()
{
    LoadDataFromPath(TestDataset(), WriteTestFile(m_dir, QStringLiteral("example.txt"), kWorkedExample));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
}

// Qt Test runs init and cleanup around each data row, not just once per test function, so rows
// share no program state.
void TestScreen::init()
{
    m_fixture.Start();
}

void TestScreen::cleanup()
{
    // The program stops before its settings are cleared, so anything stored up to that moment goes
    // too and cannot reach the next row.
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestScreen::deleteLeavesExactlyTheRemainingDots_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("addedWhileFryOff");
    // Three points, each without and with a picture, make six rows; the row after the loop is the
    // seventh.
    for (int point = 0; point < 3; ++point) {
        QTest::addRow("point %d", point + 1) << point << false << false;
        QTest::addRow("point %d on a picture", point + 1) << point << true << false;
    }
    QTest::newRow("a point added while the Fry plot was off") << 0 << false << true;
}

void TestScreen::deleteLeavesExactlyTheRemainingDots()
{
    QFETCH(int, point);
    QFETCH(bool, picture);
    QFETCH(bool, addedWhileFryOff);
    LoadWorkedExample();
    PlotSurface *data = DataCtl().picDataPlots;
    if (picture) {
        // The answer must be in place before the menu item is triggered, because the file dialog
        // asks for it during the trigger.
        m_fixture.dialogs().AnswerOpen(Picture(QSize(400, 300), kPictureColour));
        DataCtl().mnuFileImage->trigger();
        QVERIFY(TestPicture().loaded);
    }
    DataCtl().cmdAddData->setChecked(true);
    if (addedWhileFryOff) {
        // The item toggles the Fry plot: off, one point added, on again. The deletion below then
        // has to cope with a point that arrived while the plot was not being drawn.
        DataCtl().mnuOptionsFryplot->trigger();
        DataPress(1, 0, 2000, 2100);
        DataCtl().mnuOptionsFryplot->trigger();
    }
    const int before = int(TestDocument().State().gPoints.size());
    // Taken by value, since the deletion below removes the element and its coordinates are still
    // needed to find the empty place.
    const DataPoint deleted = TestDocument().State().gPoints[size_t(point)];
    DataPress(1, kShiftKey, float(deleted.x), float(deleted.y));
    QCOMPARE(int(TestDocument().State().gPoints.size()), before - 1);

    // The Fry plot holds what a full rebuild of the remaining points draws.
    const QImage fry = FryCtl().picFryPlot->Image().copy();
    // Two blank images would also compare equal, so the plot must first be shown to hold dots.
    QVERIFY(Dark(fry) > 0);
    QCOMPARE(fry, RebuiltFryPlot());
    // The data plot holds the picture and the remaining points, as a fresh layout draws them.
    const QImage shown = data->Image().copy();
    TestDataWindow()->ResizeDataArea();
    QCOMPARE(shown, data->Image());
    // A dot is a filled square of size[0] pixels a side. With two points left at size 3 this would
    // expect 2 * 9 = 18 black pixels, which holds as long as the dots do not overlap.
    const int dotPixels = TestSession().styles.size[0] * TestSession().styles.size[0];
    if (!picture)
        QCOMPARE(Dark(shown), int(TestDocument().State().gPoints.size()) * dotPixels);
    // PixelOf uses the layout just made, but the images compared equal, so the position is valid
    // in the earlier copy as well.
    const QPoint gone = PixelOf(data, deleted.x, deleted.y);
    QVERIFY(shown.pixel(gone) != qRgb(0, 0, 0));
    // Erasing a dot has to bring back what lay under it: the picture's colour where there is one,
    // not the white background.
    QCOMPARE(shown.pixel(gone), picture ? kPictureColour : qRgb(255, 255, 255));
}

void TestScreen::addAndDeleteStayIncremental()
{
    LoadWorkedExample();
    DataCtl().cmdAddData->setChecked(true);
    const int rebuilds = TestFryWindow()->RebuildCount();
    DataPress(1, 0, 1700, 2600);
    DataPress(1, kShiftKey, 1875, 2012);
    // Checked before RebuiltFryPlot is called, because that call forces a rebuild of its own.
    QCOMPARE(TestFryWindow()->RebuildCount(), rebuilds);
    const QImage fry = FryCtl().picFryPlot->Image().copy();
    QCOMPARE(fry, RebuiltFryPlot());
    // Each ordered pair of points gives one Fry dot, so n points give n * (n - 1). Four points
    // after the addition make 12 dots; three after the deletion leave 3 * 2 = 6, each size[1]
    // pixels square.
    QCOMPARE(Dark(fry), 3 * 2 * TestSession().styles.size[1] * TestSession().styles.size[1]);
}

void TestScreen::newDataStartsTheFryPlotAfresh()
{
    LoadWorkedExample();
    DataCtl().mnuFileNew->trigger();
    DataCtl().cmdAddData->setChecked(true);
    // As many points as the old dataset had, and one more: none is paired with an old point.
    for (int k = 0; k < 4; ++k)
        DataPress(1, 0, float(100 + 37 * k), float(80 + 23 * k * k));
    const QImage fry = FryCtl().picFryPlot->Image().copy();
    QCOMPARE(fry, RebuiltFryPlot());
    // This is the point made with k = 1: 100 + 37 and 80 + 23.
    DataPress(1, kShiftKey, 137, 103);
    QCOMPARE(FryCtl().picFryPlot->Image().copy(), RebuiltFryPlot());
}

void TestScreen::dataRefLineFollowsRelayout_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("zoom") << "zoom";
    QTest::newRow("scroll") << "scroll";
    QTest::newRow("resize") << "resize";
    QTest::newRow("zoom with no points") << "zoom, no points";
}

void TestScreen::dataRefLineFollowsRelayout()
{
    QFETCH(QString, change);
    if (!change.contains(QLatin1String("no points"))) {
        TestDocument().AppendPoint(500, 400);
        TestDocument().AppendPoint(900, 700);
        TestDataWindow()->ResizeDataArea();
    }
    DataCtl().cmdAddData->setChecked(true);
    // Two presses of button 2 set the two ends of the reference line, in order: the first becomes
    // PixelEnd1, the second PixelEnd2.
    DataPress(2, 0, 550, 450);
    DataPress(2, 0, 850, 600);
    PlotSurface *plot = DataCtl().picDataPlots;
    const OverlayLine *line = DataCtl().RefLine;
    QCOMPARE(line->PixelEnd1(), PixelOf(plot, 550, 450));
    const QPoint oldEnd = line->PixelEnd2();
    // The row without points also starts with "zoom", so it takes this branch too.
    if (change.startsWith(QLatin1String("zoom")))
        DataCtl().spnZoom->setValue(60);
    else if (change == QLatin1String("scroll"))
        DataCtl().scrlHorz->setValue(53);
    else
        TestDataWindow()->resize(TestDataWindow()->width() - 60, TestDataWindow()->height() + 40);
    // Proves that the view really moved. Without it, a line left at its old pixels would pass the
    // checks below if the change had no effect.
    QVERIFY(PixelOf(plot, 850, 600) != oldEnd);
    QCOMPARE(line->PixelEnd1(), PixelOf(plot, 550, 450));
    QCOMPARE(line->PixelEnd2(), PixelOf(plot, 850, 600));
    QVERIFY(line->Visible());
}

void TestScreen::fryRefLineThroughOrigin_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QPointF>("second");
    QTest::newRow("resize, shallow") << "resize" << QPointF(100, 50);
    QTest::newRow("resize, steep") << "resize" << QPointF(30, 100);
    QTest::newRow("zoom, shallow") << "zoom" << QPointF(100, 50);
    QTest::newRow("linked data zoom, steep") << "linked" << QPointF(-30, 100);
}

void TestScreen::fryRefLineThroughOrigin()
{
    QFETCH(QString, change);
    QFETCH(QPointF, second);
    FryCtl().mnuOptionsReference->trigger();
    DataCtl().cmdAddData->setChecked(true);
    // The data line starts at (0, 0), so the second point alone gives the slope that the Fry line
    // must have.
    DataPress(2, 0, 0, 0);
    DataPress(2, 0, float(second.x()), float(second.y()));
    PlotSurface *fry = FryCtl().picFryPlot;
    const QPoint origin = PixelOf(fry, 0, 0);
    if (change == QLatin1String("resize")) {
        TestFryWindow()->resize(TestFryWindow()->width(), TestFryWindow()->height() + 90);
    } else if (change == QLatin1String("zoom")) {
        FryCtl().spnZoom->setValue(70);
    } else {
        // This item links the zooms, so the data window's spinner is the one turned here and the
        // Fry plot has to follow.
        DataCtl().mnuOptionsZoom->trigger();
        DataCtl().spnZoom->setValue(65);
    }
    // Fry rebuilds are deferred, so the event loop must run until none is pending before positions
    // are read.
    QTRY_VERIFY(!TestFryWindow()->RebuildPending());
    const QPoint now = PixelOf(fry, 0, 0);
    // A zoom may leave the origin where it was; a taller window has to move it, which shows that
    // the line was placed anew.
    if (change == QLatin1String("resize"))
        QVERIFY(now != origin);
    const OverlayLine *line = FryCtl().RefLine;
    QVERIFY(line->Visible());
    // Symmetric about the origin pixel (to a pixel's rounding), and along the line's slope.
    const QPoint sum = line->PixelEnd1() + line->PixelEnd2() - 2 * now;
    QVERIFY2(std::abs(sum.x()) <= 1 && std::abs(sum.y()) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(sum.x()).arg(sum.y())));
    const QPoint d = line->PixelEnd1() - now;
    // Cross product of the drawn and the wanted direction, zero when they are parallel. The sign
    // is plus because pixel y runs downwards: for (100, 50) an end at d = (200, -100) gives 200 *
    // 50 - 100 * 100 = 0. The bound, here 2 * 150 = 300, allows about two pixels of error in each
    // coordinate.
    QVERIFY(std::abs(d.x() * second.y() + d.y() * second.x()) <=
            2 * (std::abs(second.x()) + std::abs(second.y())));
    // It reaches the plot's edge.
    QVERIFY(std::abs(d.x()) >= fry->width() / 2 - 1 || std::abs(d.y()) >= fry->height() / 2 - 1);
}

void TestScreen::angleFollowsNewRefLine()
{
    // The axes are 5 and 2.5 long and at right angles, giving a ratio of 2.00, and atan(4/3) is
    // 53.13 degrees. The line at 45 degrees drawn below leaves 8.13, shown as 8, while the ratio
    // must not change.
    FitEllipse(QPointF(3, 4), QPointF(-2, 1.5));
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("53"));
    DataCtl().cmdAddData->setChecked(true);
    DataPress(2, 0, 0, 0);
    DataPress(2, 0, 100, 100);
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("45"));
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("8"));
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), QStringLiteral("2.00"));
    // The texts are rounded, so the stored difference is checked as well, to nearly full
    // precision.
    QVERIFY(std::fabs(TestDocument().State().shownFit.angleToReference -
                      (TestDocument().State().gEllipse.value_or(HandFit{}).angle - TestDocument().State().gRefAngle)) < 1e-12);
}

// The second column names the expected outcome: "stale" keeps the fit in grey, "gone" removes it
// and "current" leaves it usable.
void TestScreen::objectiveFitStaleWhenPointsChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("after");
    QTest::newRow("a point added") << "add" << "stale";
    QTest::newRow("a point deleted") << "delete" << "stale";
    QTest::newRow("a centre error") << "error" << "stale";
    QTest::newRow("new data") << "new" << "gone";
    QTest::newRow("a file loaded") << "load" << "gone";
    QTest::newRow("a new reference line") << "refline" << "current";
}

// A change of the points keeps the objective fit, greyed and offered for nothing, until it is
// fitted again or the change is undone; another dataset takes it away.
void TestScreen::objectiveFitStaleWhenPointsChange()
{
    QFETCH(QString, change);
    QFETCH(QString, after);
    const QRgb green = BgrColour(kObjectiveEllipseColour).rgb(), grey = qRgb(0x80, 0x80, 0x80);
    // The fit runs in the background with its menu item disabled, so the item becoming enabled
    // again marks the end. The wait is limited to 30 seconds.
    const auto fitAndWait = [] {
        FryCtl().mnuOptionsObjectiveFit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 30000);
    };
    // Everything that makes a fit current: the document has it, it can be used, its ellipse is
    // green with no grey pixel, and the info line describes it without calling it stale.
    const auto current = [&] {
        QVERIFY(TestDocument().HasObjectiveFit());
        QVERIFY(FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
        QVERIFY(CountColour(TestFryWindow()->PlotBitmap(), green) > 20);
        QCOMPARE(CountColour(TestFryWindow()->PlotBitmap(), grey), 0);
        QVERIFY(FryCtl().panInfoLine->text().startsWith(QStringLiteral("Objective fit")));
        QVERIFY(!FryCtl().panInfoLine->text().contains(QStringLiteral("Stale")));
    };
    TestDocument().AppendPoints(StrainedCentres(60, 3000, 5));
    TestFryWindow()->ResizeFryPlotArea();
    fitAndWait();
    QVERIFY(TestDocument().State().objectiveFit.ok);
    // Kept for later: the stale text must be this line plus a reason, and undoing the change must
    // bring back exactly this line.
    const QString summary = FryCtl().panInfoLine->text();
    current();
    DataCtl().cmdAddData->setChecked(true);
    if (change == QLatin1String("add")) {
        DataPress(1, 0, 5, 5);
    } else if (change == QLatin1String("delete")) {
        DataPress(1, kShiftKey, float(TestDocument().State().gPoints[2].x),
                  float(TestDocument().State().gPoints[2].y));
    } else if (change == QLatin1String("error")) {
        // The change goes through RunEdit so that it enters the history and the undo further down
        // can take it back.
        RunEdit(TestDataset(), EditKind::SetCentreError, [](Document &d) { d.SetCentreError(2); });
    } else if (change == QLatin1String("new")) {
        DataCtl().mnuFileNew->trigger();
    } else if (change == QLatin1String("load")) {
        LoadWorkedExample();
    } else {
        // Not a change of points: the fit stays current, its angle to the new line follows.
        DataPress(2, 0, 0, 0);
        DataPress(2, 0, 100, 100);
    }
    if (after == QLatin1String("current")) {
        current();
        // The line includes the angle to the reference line, so the text must differ although the
        // fit itself has not changed.
        QVERIFY(FryCtl().panInfoLine->text() != summary);
        return;
    }
    if (after == QLatin1String("gone")) {
        QVERIFY(!FryCtl().picFryPlot->HasOverlayPath());
        QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
        QVERIFY(!TestDocument().State().objectiveFit.ok);
        QVERIFY(FryCtl().panInfoLine->text() != summary);
        return;
    }
    // Stale: the same ellipse in grey, its line saying why, and nothing to use.
    QVERIFY(!TestDocument().HasObjectiveFit());
    QVERIFY(TestDocument().HasStaleObjectiveFit());
    QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    QVERIFY(CountColour(TestFryWindow()->PlotBitmap(), grey) > 20);
    QCOMPARE(CountColour(TestFryWindow()->PlotBitmap(), green), 0);
    QCOMPARE(FryCtl().panInfoLine->text(),
             summary + (change == QLatin1String("error")
                            ? QStringLiteral(". Stale: the centre error has changed since this fit.")
                            : QStringLiteral(". Stale: the points have changed since this fit.")));
    // Using it does nothing.
    const auto ellipse = TestDocument().State().gEllipse;
    FryCtl().mnuOptionsUseObjectiveFit->trigger();
    QCOMPARE(TestDocument().State().gEllipse, ellipse);
    // Undoing the change brings the points it was made for back: current again; redoing makes
    // it stale again, and fitting again makes it current.
    TestHistory().undo();
    current();
    QCOMPARE(FryCtl().panInfoLine->text(), summary);
    TestHistory().redo();
    QVERIFY(TestDocument().HasStaleObjectiveFit());
    QVERIFY(CountColour(TestFryWindow()->PlotBitmap(), grey) > 20);
    // The redo left the fit stale, so this new fit is what has to make it current, for the changed
    // points this time.
    fitAndWait();
    current();
}

void TestScreen::objectiveFitCountsDistinctCentres()
{
    // A thousand points on nine sites are nine centres: refused before any fit runs.
    std::vector<DataPoint> stacked;
    // x cycles through 0, 100, 200 with k, and the integer division makes y step after every
    // three: k = 5 gives (200, 100), and k = 9 is back at (0, 0).
    for (int k = 0; k < 1000; ++k)
        stacked.push_back({100 * (k % 3), 100 * (k % 9 / 3)});
    TestDocument().AppendPoints(stacked);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    // Tested straight after the trigger, with no waiting, so a fit that had been started would
    // still be seen.
    QVERIFY(!TestRunner().IsRunning());
    const QString text = FryCtl().panInfoLine->text();
    // The message has to name 30 and the nine distinct centres, not the thousand points. The sites
    // form a 3 by 3 grid, so the reason given must not be that they lie on one line.
    QVERIFY2(text.contains(QStringLiteral("30")) && text.contains(QStringLiteral("9")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("one line")));
}

void TestScreen::ellipseSurvivesRebuild_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("zoom") << "zoom";
    QTest::newRow("resize") << "resize";
    QTest::newRow("styles") << "styles";
    QTest::newRow("a point added") << "add";
    QTest::newRow("a point deleted") << "delete";
}

void TestScreen::ellipseSurvivesRebuild()
{
    QFETCH(QString, change);
    LoadWorkedExample();
    // Set before the ellipse is drawn and different from the 40 used below, so that the zoom row
    // is a real change.
    FryCtl().spnZoom->setValue(45);
    FitEllipse(QPointF(300, 200), QPointF(-50, 120));
    PlotSurface *fry = FryCtl().picFryPlot;
    // ComposedImage includes the overlays and Image does not; the ellipse is looked for in the
    // former.
    QVERIFY(CountColour(fry->ComposedImage(), kEllipseOnWhite) > 50);
    DataCtl().cmdAddData->setChecked(true);
    if (change == QLatin1String("zoom"))
        FryCtl().spnZoom->setValue(40);
    else if (change == QLatin1String("resize"))
        TestFryWindow()->resize(TestFryWindow()->width(), TestFryWindow()->height() - 50);
    else if (change == QLatin1String("styles"))
        PressOkInPreferences();
    else if (change == QLatin1String("add"))
        DataPress(1, 0, 2400, 2100);
    else
        DataPress(1, kShiftKey, 2210, 2466);
    QVERIFY(TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Hide ellipse"));
    const int ellipsePixels = CountColour(fry->ComposedImage(), kEllipseOnWhite);
    QVERIFY(ellipsePixels > 50);
    // Hiding it leaves exactly the dots.
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(!TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Show ellipse"));
    const QImage hidden = fry->ComposedImage().copy();
    QCOMPARE(CountColour(hidden, kEllipseOnWhite), 0);
    // With the ellipse hidden no overlay is left, so the composed image must equal the plain
    // drawing, down to dots the ellipse had crossed.
    QCOMPARE(hidden, RebuiltFryPlot());
}

void TestScreen::loadOffersHiddenEllipse()
{
    LoadWorkedExample();
    QVERIFY(FryCtl().mnuOptionsEllipse->isVisible());
    QVERIFY(!TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Show ellipse"));
    QCOMPARE(CountColour(FryCtl().picFryPlot->ComposedImage(), kEllipseOnWhite), 0);
    // No axes are pressed in this test, so the ellipse that appears is the one that came with the
    // loaded data.
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(TestDataset().ellipseShown);
    QVERIFY(CountColour(FryCtl().picFryPlot->ComposedImage(), kEllipseOnWhite) > 50);
}

void TestScreen::doubleClickIsOnePress_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left: one point") << int(Qt::LeftButton);
    QTest::newRow("right: one reference end") << int(Qt::RightButton);
}

void TestScreen::doubleClickIsOnePress()
{
    QFETCH(int, button);
    DataCtl().cmdAddData->setChecked(true);
    PlotSurface *plot = DataCtl().picDataPlots;
    QWindow *window = TestDataWindow()->windowHandle();
    QVERIFY(window);
    // The events go to the native window, not the widget, so the position is converted to window
    // coordinates.
    const QPoint at = plot->mapTo(TestDataWindow(), QPoint(plot->width() / 3, plot->height() / 2));
    // Press, release, press, release at one place: the window system reports a double-click.
    QTest::mouseDClick(window, Qt::MouseButton(button), {}, at);
    QCoreApplication::processEvents();
    if (button == Qt::LeftButton) {
        QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
        // One point has no partner and so no Fry dot. A second point counted from the double-click
        // would leave dots at the origin.
        QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    } else {
        QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
        // One end has been set and the other is awaited, so there is no line to show yet. A second
        // counted press would have completed it.
        QVERIFY(TestDocument().State().gRefLinePending);
        QVERIFY(!DataCtl().RefLine->Visible());
    }
    // A single press afterwards counts as usual.
    QTest::mouseClick(plot, Qt::MouseButton(button), {}, QPoint(plot->width() / 2, plot->height() / 2));
    if (button == Qt::LeftButton)
        QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    else
        QVERIFY(!TestDocument().State().gRefLinePending && DataCtl().RefLine->Visible());
}

void TestScreen::pictureOutOfViewIsReported()
{
    // The points lie far from the origin and only 300 apart, so a view laid out around them does
    // not reach a picture that starts at x = 0.
    TestDocument().AppendPoint(60000, 50000);
    TestDocument().AppendPoint(60300, 50200);
    TestDataWindow()->ResizeDataArea();
    m_fixture.dialogs().AnswerOpen(Picture(QSize(400, 300), kPictureColour));
    DataCtl().mnuFileImage->trigger();
    QVERIFY(TestPicture().loaded);
    // The placement is kept: the top-left corner at data x 0.
    QCOMPARE(TestPicture().place.left, 0.0);
    const QString text = DataCtl().panInfoLine->text();
    QVERIFY2(text.contains(QStringLiteral("outside the view")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("scroll down and left")), qPrintable(text));
    // Hidden and shown again, it is reported again; a picture in view is not.
    DataCtl().cmdImage[1]->click();
    // Empties the info line while the picture is hidden, so the text found after the next click
    // must be a new report.
    TestDataWindow()->ShowInfo(QString());
    DataCtl().cmdImage[1]->click();
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("outside the view")));
    // New asks about the unsaved points, so the answer is prepared first.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    DataCtl().mnuFileNew->trigger();
    m_fixture.dialogs().AnswerOpen(Picture(QSize(400, 300), kPictureColour));
    DataCtl().mnuFileImage->trigger();
    QCOMPARE(DataCtl().panInfoLine->text(), QString());
}

void TestScreen::pictureLoadedUnderPoints()
{
    LoadWorkedExample();
    PlotSurface *plot = DataCtl().picDataPlots;
    FryCtl().mnuOptionsReference->trigger();
    m_fixture.dialogs().AnswerOpen(Picture(QSize(4000, 3000), kPictureColour));
    DataCtl().mnuFileImage->trigger();
    QVERIFY(TestPicture().loaded);
    const QImage drawing = plot->Image().copy();
    // The picture must cover more than a quarter of the drawing, which shows that it was really
    // drawn and not just loaded.
    QVERIFY(CountColour(drawing, kPictureColour) > drawing.width() * drawing.height() / 4);
    for (const DataPoint &point : TestDocument().State().gPoints) {
        const QPoint p = PixelOf(plot, point.x, point.y);
        QCOMPARE(drawing.pixel(p), qRgb(0, 0, 0));
    }
    // The loop looks at one pixel of each dot; the total shows that the three dots are whole, with
    // no part covered by the picture.
    QCOMPARE(Dark(drawing), 3 * TestSession().styles.size[0] * TestSession().styles.size[0]);
    // The reference line lies above the drawing.
    QVERIFY(DataCtl().RefLine->Visible());
    QVERIFY(plot->ComposedImage() != drawing);
}

void TestScreen::noStalePictureAfterNarrowing()
{
    m_fixture.dialogs().AnswerOpen(Picture(QSize(400, 300), kPictureColour));
    DataCtl().mnuFileImage->trigger();
    PlotSurface *plot = DataCtl().picDataPlots;
    const int before = CountColour(plot->Image(), kPictureColour);
    QVERIFY(before > 0);
    TestDataWindow()->resize(TestDataWindow()->width() - 150, TestDataWindow()->height());
    const QImage drawing = plot->Image().copy();
    // Only the picture at its new place: every picture pixel lies inside it.
    const QPoint a = PixelOf(plot, TestPicture().place.left, TestPicture().place.top);
    // Data y runs upwards, so the bottom edge is top minus height. The rectangle is then widened
    // by one pixel on each side for rounding.
    const QPoint b = PixelOf(plot, TestPicture().place.left + TestPicture().place.width,
                             TestPicture().place.top - TestPicture().place.height);
    const QRect placed = QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
    int outside = 0;
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x)
            outside += !placed.contains(x, y) && drawing.pixel(x, y) != qRgb(255, 255, 255);
    QCOMPARE(outside, 0);
    // The narrower window must show a smaller picture; an unchanged drawing would fail here.
    QVERIFY(CountColour(drawing, kPictureColour) < before);
}

void TestScreen::rebuildsCoalesce_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("spinner") << "spinner";
    QTest::newRow("typed zoom") << "typed";
    QTest::newRow("window size") << "resize";
}

void TestScreen::rebuildsCoalesce()
{
    QFETCH(QString, input);
    // A fixed seed gives the same points on each run, with coordinates from 0 to 9999 because the
    // upper bound is excluded.
    QRandomGenerator rng(1213u);
    std::vector<DataPoint> points;
    for (int k = 0; k < kMaxPoints; ++k)
        points.push_back({rng.bounded(0, 10000), rng.bounded(0, 10000)});
    TestDocument().AppendPoints(points);
    TestFryWindow()->ResizeFryPlotArea();
    // Read after the explicit redraw, so that it does not count towards the rebuilds expected
    // below.
    const int rebuilds = TestFryWindow()->RebuildCount();
    // Twenty changes with no return to the event loop in between: spinner values 41 to 60, typed
    // zooms 1.1 to 3.0, or a window that ends 140 wider and 100 taller.
    for (int k = 1; k <= 20; ++k) {
        if (input == QLatin1String("spinner"))
            FryCtl().spnZoom->setValue(40 + k);
        else if (input == QLatin1String("typed"))
            FryCtl().txtZoom->setText(QString::number(1 + k / 10.0));
        else
            TestFryWindow()->resize(TestFryWindow()->width() + 7, TestFryWindow()->height() + 5);
    }
    // Nothing rebuilt while the input lasted; one rebuild afterwards, and no more.
    QCOMPARE(TestFryWindow()->RebuildCount(), rebuilds);
    // The event loop runs here, which lets the deferred rebuild take place.
    QTRY_COMPARE(TestFryWindow()->RebuildCount(), rebuilds + 1);
    // Gives a second queued rebuild time to happen, so that the count after it can show there was
    // none.
    QTest::qWait(50);
    QCOMPARE(TestFryWindow()->RebuildCount(), rebuilds + 1);
    const QImage coalesced = FryCtl().picFryPlot->Image().copy();
    QVERIFY(Dark(coalesced) > 0);
    // The single rebuild must have used the last value entered, not an earlier one, to match a
    // fresh redraw.
    QCOMPARE(coalesced, RebuiltFryPlot());
}

// Supplies main() with the application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
