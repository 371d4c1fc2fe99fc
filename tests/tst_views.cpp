/*
 * Runs the program's two windows and checks that points, zoom controls and plots stay in step.
 * Each test starts from a freshly started program, changes the document or a control, and then
 * reads the result from the plot's image, its scale, the control texts or the session's zoom. Most
 * zoom tests cover both windows through small helpers that take a flag, true for the Fry window.
 * Some effects arrive only through the event loop, so tests wait for focus, for window state and
 * for the rebuilt Fry plot instead of reading them at once.
 */
#include "fixture.h"

#include "platform/controls.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>

using namespace fry;
using namespace fry::test;

// Qt Test calls init before and cleanup after each test function, and again for each table row, so
// points, zooms and window sizes do not carry over.
class TestViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void farAwayPointsAreDrawn_data();
    void farAwayPointsAreDrawn();
    void init();
    void cleanup();
    void fryPlotEmptyBelowTwoPoints();
    void twoPointsGiveTwoDots();
    void plotSizeAndRange_data();
    void plotSizeAndRange();
    void spinnerMapsToZoom_data();
    void spinnerMapsToZoom();
    void typedZoom_data();
    void typedZoom();
    void zoomTypedKeyByKey_data();
    void zoomTypedKeyByKey();
    void clearedZoomRefusedOnLeaving();
    void dataPlotOrigin();
    void dataPlotCentresPoints();
    void scrolling();
    void zoomToData_data();
    void zoomToData();
    void zoomToDataDegenerate();
    void linkedZooms_data();
    void linkedZooms();
    void minimisedNotRedrawn();
    void tinyWindowsDoNotCrash();

private:
    // One fixture serves the whole class: Start and Stop renew the program inside it, and it also
    // counts the beeps that the zoom tests compare.
    ProgramFixture m_fixture;
};

namespace {

QScrollBar *Spinner(bool fry)
{
    return fry ? FryCtl().spnZoom : DataCtl().spnZoom;
}

QLineEdit *ZoomTextBox(bool fry)
{
    // The casts give both branches one type, which the conditional operator needs when the two
    // boxes are of different classes.
    return fry ? static_cast<QLineEdit *>(FryCtl().txtZoom) : static_cast<QLineEdit *>(DataCtl().txtZoom);
}

double Zoom(bool fry)
{
    return fry ? TestSession().gFryZoom : TestSession().gDataZoom;
}

int BlackPixels(PlotSurface *surface)
{
    // Counts pure black only. A point is drawn as a 2 by 2 dot, so two separate dots give 8.
    return CountColour(surface->Image(), qRgb(0, 0, 0));
}

} // namespace

void TestViews::farAwayPointsAreDrawn_data()
{
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("y0");
    // The x values run from -6000 to -1. A box that started at 0 instead of at the first point
    // would stretch to the origin.
    QTest::newRow("every x below zero") << -6000 << 2000;
    QTest::newRow("every y below zero") << 2000 << -6000;
    QTest::newRow("every coordinate beyond 99999") << 150000 << 150000;
}

void TestViews::farAwayPointsAreDrawn()
{
    QFETCH(int, x0);
    QFETCH(int, y0);
    // 300 points in a 6000-unit square far from the origin: the box starts from the first
    // point, and the plot frames them all.
    for (int k = 0; k < 300; ++k)
        TestDocument().AppendPoint(x0 + (k * 397) % 6000, y0 + (k * 211) % 6000);
    // Refers to the document's own box, which is an optional because a document without points has
    // none.
    const std::optional<DataBox> &box = TestDocument().State().box;
    QVERIFY(box);
    // Point 0 adds nothing to x0, and the remainders are not negative, so the smallest x must be
    // x0 itself.
    QCOMPARE(box->minX, x0 + 0);
    // The steps of 397 wrap round at 6000 and come close to the far side early: point 15 is at x0
    // + 5955.
    QVERIFY(box->maxX > x0 + 5000);
    // The zoom is chosen from the data first and the plot laid out after it, so that the pixels
    // read below belong to the final scale.
    ZoomToData(TestDataset());
    TestDataWindow()->ResizeDataArea();
    PlotSurface *plot = DataCtl().picDataPlots;
    const QRect ink = InkBox(plot->Image(), 0xFFFFFF);
    QVERIFY2(!ink.isEmpty(), "no point is drawn");
    // Starts at 1 because point 0 is the box's lower left corner. Steps of 37 give nine samples
    // spread over the series.
    for (int k = 1; k < 300; k += 37) { // inside the box, not on its edge
        const QPoint p = PixelOf(plot, x0 + (k * 397) % 6000, y0 + (k * 211) % 6000);
        QVERIFY2(plot->Image().rect().contains(p),
                 qPrintable(QStringLiteral("point %1 off the plot").arg(k)));
    }
}

void TestViews::init()
{
    m_fixture.Start();
}

void TestViews::cleanup()
{
    // The settings are cleared after the program has stopped, so that the next start finds none
    // left by this test.
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestViews::fryPlotEmptyBelowTwoPoints()
{
    TestFryWindow()->ResizeFryPlotArea();
    // With no points there are no pairs and therefore no dots.
    QCOMPARE(BlackPixels(FryCtl().picFryPlot), 0);
    TestDocument().AppendPoint(100, 100);
    // A single point has no partner, so adding its pairs draws nothing. The rebuild after it must
    // agree, since both ways of drawing have to skip this case.
    PlotFryPairs(TestDataset(), 0);
    TestFryWindow()->ResizeFryPlotArea();
    QCOMPARE(BlackPixels(FryCtl().picFryPlot), 0);
}

void TestViews::twoPointsGiveTwoDots()
{
    FryCtl().spnZoom->setValue(140); // zoom 10: one unit is 10 twips
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(10, 5);
    // Adds the pairs of the point at index 1 with the one before it. Their difference (10, 5) is
    // drawn twice, as itself and mirrored through the origin.
    PlotFryPairs(TestDataset(), 1);
    PlotSurface *fry = FryCtl().picFryPlot;
    const QImage &image = fry->Image();
    // Two dots of four pixels each. At this zoom they lie 200 twips apart across, far enough not
    // to overlap.
    QCOMPARE(BlackPixels(fry), 8);
    for (const QPointF &dot : {QPointF(10, 5), QPointF(-10, -5)}) {
        const QPoint p = PixelOf(fry, dot.x(), dot.y());
        // The dot covers the mapped pixel and its neighbours to the left and above, which is why
        // the loops start one before it.
        for (int y = p.y() - 1; y <= p.y(); ++y)
            for (int x = p.x() - 1; x <= p.x(); ++x)
                QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
    }
    // A rebuild gives the same picture.
    const QImage before = image.copy();
    // The dots were added one pair at a time; a rebuild draws everything anew and must give the
    // same pixels. The comparison needs the copy above, because the image reference follows the
    // surface.
    TestFryWindow()->ResizeFryPlotArea();
    QCOMPARE(fry->Image(), before);
}

void TestViews::plotSizeAndRange_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("r");
    // The plot is as high as the window less 1650 twips and the status line's second line (240),
    // and as wide as its client area less 50 twips on each side.
    QTest::newRow("5190 at 1") << 6000.0 << 5190.0 << "1" << 3300.0 << 1650.0;
    // The height gives 5190 - 1650 - 240 = 3300, so half of it is 1650 units at zoom 1 and 1650 /
    // 2.5 = 660 here.
    QTest::newRow("5190 at 2.5") << 6000.0 << 5190.0 << "2.5" << 3300.0 << 660.0;
    // 5040 leaves 3150 twips. Half of that at zoom 2 is 787.5, and the range is kept in whole
    // units.
    QTest::newRow("5040 at 2 rounds 787.5 to 788") << 6000.0 << 5040.0 << "2" << 3150.0 << 788.0;
    // Twice the width leaves the vertical range as it was: only the height sets the scale.
    QTest::newRow("widened to 12000") << 12000.0 << 5190.0 << "1" << 3300.0 << 1650.0;
    QTest::newRow("narrower than high") << 3000.0 << 7290.0 << "1" << 5400.0 << 2700.0;
}

void TestViews::plotSizeAndRange()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, zoom);
    QFETCH(double, side);
    QFETCH(double, r);
    FryCtl().txtZoom->setText(zoom);
    SetOuterSize(TestFryWindow(), width, height);
    PlotSurface *fry = FryCtl().picFryPlot;
    // The 100 are the two side margins of 50 twips. The width is rounded to whole pixels, so the
    // next check allows one pixel.
    const double plotWidth = PixelsToTwips(TestFryWindow()->centralWidget()->width()) - 100;
    QVERIFY(std::abs(fry->WidthTwips() - plotWidth) <= TwipsPerPixel());
    QCOMPARE(fry->HeightTwips(), side);
    QCOMPARE(fry->ScaleTop(), r);
    QCOMPARE(fry->ScaleHeight(), -2 * r);
    // One scale for x and y: a unit spans as many twips across as up, centred on the origin.
    QCOMPARE(fry->ScaleWidth() / fry->WidthTwips(), -fry->ScaleHeight() / fry->HeightTwips());
    // The left edge sits on a whole unit, so the origin can be up to half a unit away from the
    // exact middle.
    QVERIFY(std::abs(fry->ScaleLeft() + fry->ScaleWidth() / 2) <= 0.5);
    // The pixels' mapping: as many pixels per unit across as up.
    const UserPixelMap map = fry->Mapping();
    // The vertical factor is negative because y grows upwards while pixel rows grow downwards, so
    // equal scales add up to about zero.
    QVERIFY(std::abs(map.pixelsPerUnitX() + map.pixelsPerUnitY()) < 1e-9 * map.pixelsPerUnitX());
}

void TestViews::spinnerMapsToZoom_data()
{
    QTest::addColumn<bool>("fry");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("large");
    // The mapping itself is table-tested without windows; here each window's spinner is
    // wired to its box, its zoom and its steps, on both sides of the step change.
    for (bool fry : {false, true}) {
        const char *w = fry ? "fry" : "data";
        // Below 50 the zoom is the position / 50, so 49 gives 0.98, with steps of 2 and 10.
        QTest::addRow("%s 49", w) << fry << 49 << "0.98" << 2 << 10;
        // From 50 on the zoom is (position - 40) / 10, so 1000 gives 96. Up here the steps are 10
        // and 100.
        QTest::addRow("%s 1000", w) << fry << 1000 << "96" << 10 << 100;
    }
}

void TestViews::spinnerMapsToZoom()
{
    QFETCH(bool, fry);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, small);
    QFETCH(int, large);
    Spinner(fry)->setValue(value);
    QCOMPARE(ZoomTextBox(fry)->text(), text);
    // The session holds the same number that the box shows, not a finer one behind it.
    QCOMPARE(Zoom(fry), text.toDouble());
    QCOMPARE(Spinner(fry)->singleStep(), small);
    QCOMPARE(Spinner(fry)->pageStep(), large);
    // Back to 50: zoom 1 again.
    Spinner(fry)->setValue(50);
    // The way back matters as much: leaving the coarse range must restore both the mapping and the
    // text.
    QCOMPARE(ZoomTextBox(fry)->text(), QStringLiteral("1"));
}

void TestViews::typedZoom_data()
{
    QTest::addColumn<bool>("fry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("spinner");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("redrawn");
    QTest::addColumn<bool>("beep");
    for (bool fry : {false, true}) {
        const char *w = fry ? "fry" : "data";
        // A typed zoom moves the spinner to the nearest position: 1.55 gives 55.5, which rounds to
        // 56, and the spinner then writes its own zoom, 1.6, back into the box.
        QTest::addRow("%s 1.55", w) << fry << "1.55"
                                    << "1.6" << 56 << 1.6 << true << false;
        // Halves go to the even neighbour: 2.45 gives 64.5 and becomes 64, so the box shows 2.4.
        QTest::addRow("%s 2.45 to even", w) << fry << "2.45"
                                            << "2.4" << 64 << 2.4 << true << false;
        QTest::addRow("%s 1.23", w) << fry << "1.23"
                                    << "1.2" << 52 << 1.2 << true << false;
        QTest::addRow("%s 1.25", w) << fry << "1.25"
                                    << "1.2" << 52 << 1.2 << true << false;
        QTest::addRow("%s 0.5", w) << fry << "0.5"
                                   << "0.5" << 25 << 0.5 << true << false;
        // 1.04 gives 50.4 and rounds to 50, where the spinner already is. Nothing changes there,
        // so no text is written back: the typed zoom stands and the plot is not redrawn.
        QTest::addRow("%s 1.04 kept", w) << fry << "1.04"
                                         << "1.04" << 50 << 1.04 << false << false;
        QTest::addRow("%s 96", w) << fry << "96"
                                  << "96" << 1000 << 96.0 << true << false;
        // Above the largest zoom the text is refused with a beep, and the box returns to the zoom
        // it had.
        QTest::addRow("%s 97", w) << fry << "97"
                                  << "1" << 50 << 1.0 << false << true;
        QTest::addRow("%s 0.01", w) << fry << "0.01"
                                    << "1" << 50 << 1.0 << false << true;
        QTest::addRow("%s 0", w) << fry << "0"
                                 << "1" << 50 << 1.0 << false << true;
        // Text set from code counts as finished, so an empty box is refused at once; emptied by
        // keyboard it would wait.
        QTest::addRow("%s empty", w) << fry << ""
                                     << "1" << 50 << 1.0 << false << true;
        QTest::addRow("%s letters", w) << fry << "abc"
                                       << "1" << 50 << 1.0 << false << true;
    }
}

namespace {

// The zoom box with the keyboard focus, as a person clicking into it leaves it.
void FocusBox(QLineEdit *box)
{
    box->window()->activateWindow();
    // A failed QVERIFY leaves only this helper and not the test that called it, so callers must
    // ask currentTestFailed afterwards.
    QVERIFY(QTest::qWaitForWindowActive(box->window()));
    box->setFocus();
    // Focus may arrive with a later event, so the check is repeated until it holds or times out.
    QTRY_VERIFY(box->hasFocus());
}

} // namespace

void TestViews::typedZoom()
{
    QFETCH(bool, fry);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, spinner);
    QFETCH(double, zoom);
    QFETCH(bool, redrawn);
    QFETCH(bool, beep);
    QLineEdit *box = ZoomTextBox(fry);
    FocusBox(box);
    // Without focus the box would be judged under other conditions, so the row ends here when the
    // helper has failed.
    if (QTest::currentTestFailed())
        return;
    // The counts are read before typing and only differences are compared, since starting the
    // program may already have added to them.
    const int beeps = m_fixture.dialogs().Beeps();
    const int rebuilds = TestFryWindow()->RebuildCount();
    const double dataScale = DataCtl().picDataPlots->ScaleWidth();
    // Sets the whole text in one change, so in-between texts such as "1." are never judged, unlike
    // in the key by key test.
    box->setText(typed);
    QCOMPARE(box->text(), shown);
    QCOMPARE(Spinner(fry)->value(), spinner);
    QCOMPARE(Zoom(fry), zoom);
    // The Fry plot is rebuilt once the typing has been handled, the data plot at once.
    if (fry && redrawn)
        QTRY_VERIFY(TestFryWindow()->RebuildCount() != rebuilds);
    // Lets a rebuild that is still pending happen now. Without this, a rebuild that should not
    // occur would go unnoticed.
    QCoreApplication::processEvents();
    if (fry)
        QCOMPARE(TestFryWindow()->RebuildCount() != rebuilds, redrawn);
    else // laid out again at the new zoom, or left as it was
        QCOMPARE(DataCtl().picDataPlots->ScaleWidth() != dataScale, redrawn);
    // Asks only whether there was a beep, not how many.
    QCOMPARE(m_fixture.dialogs().Beeps() > beeps, beep);
}

void TestViews::zoomTypedKeyByKey_data()
{
    QTest::addColumn<bool>("fry");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("spinner");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("beep");
    for (bool fry : {false, true}) {
        const char *w = fry ? "fry" : "data";
        QTest::addRow("%s 0.5", w) << fry << "0.5" << true << "0.5" << 25 << 0.5 << false;
        // The accepted zoom moves the spinner to 25, which writes its own form into the box, with
        // the leading 0.
        QTest::addRow("%s .5", w) << fry << ".5" << true << "0.5" << 25 << 0.5 << false;
        // 0.02 x 50 is position 1, the lower end of the range. The texts on the way, 0 and 0. and
        // 0.0, only wait.
        QTest::addRow("%s 0.02", w) << fry << "0.02" << true << "0.02" << 1 << 0.02 << false;
        // At 1.5 the spinner is on 55; the last key gives 55.5, which rounds to 56, so the spinner
        // moves and the box changes to 1.6.
        QTest::addRow("%s 1.55", w) << fry << "1.55" << true << "1.6" << 56 << 1.6 << false;
        // Key by key the spinner is already at 2.4 (64) when the last 5 comes: 64.5 rounds to
        // 64, no change, and the typed zoom stands.
        QTest::addRow("%s 2.45 keeps typed", w) << fry << "2.45" << true << "2.45" << 64 << 2.45 << false;
        // The 9 alone is already a zoom, position 130; the 6 then takes the spinner to its upper
        // end.
        QTest::addRow("%s 96", w) << fry << "96" << true << "96" << 1000 << 96.0 << false;
        // An unfinished text stays in the box, while spinner and zoom keep their last values and
        // nothing beeps.
        QTest::addRow("%s 0. waits", w) << fry << "0." << false << "0." << 50 << 1.0 << false;
        // Enter ends the waiting: a text that could still have grown is now refused.
        QTest::addRow("%s 0 then Enter", w) << fry << "0" << true << "1" << 50 << 1.0 << true;
        QTest::addRow("%s 0.0 then Enter", w) << fry << "0.0" << true << "1" << 50 << 1.0 << true;
        QTest::addRow("%s 0.01", w) << fry << "0.01" << false << "1" << 50 << 1.0 << true;
        // The 9 was accepted on the way, yet the refusal goes back to 1, the zoom from before the
        // typing began, and not to 9.
        QTest::addRow("%s 97", w) << fry << "97" << false << "1" << 50 << 1.0 << true;
        QTest::addRow("%s letter", w) << fry << "x" << false << "1" << 50 << 1.0 << true;
    }
}

// A person selects the box's text and types over it, one key at a time.
void TestViews::zoomTypedKeyByKey()
{
    QFETCH(bool, fry);
    QFETCH(QString, keys);
    QFETCH(bool, enter);
    QFETCH(QString, shown);
    QFETCH(int, spinner);
    QFETCH(double, zoom);
    QFETCH(bool, beep);
    QLineEdit *box = ZoomTextBox(fry);
    FocusBox(box);
    if (QTest::currentTestFailed())
        return;
    // With the old text selected the first key replaces it. Otherwise the keys would be added to
    // the 1 already there.
    box->selectAll();
    const int beeps = m_fixture.dialogs().Beeps();
    // Sends the keys one by one, so each text on the way passes through the box's check.
    QTest::keyClicks(box, keys);
    if (enter)
        QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), shown);
    QCOMPARE(Spinner(fry)->value(), spinner);
    QCOMPARE(Zoom(fry), zoom);
    QCOMPARE(m_fixture.dialogs().Beeps() > beeps, beep);
}

void TestViews::clearedZoomRefusedOnLeaving()
{
    // Emptied with Backspace the box waits; leaving it refuses the empty text.
    QLineEdit *box = DataCtl().txtZoom;
    // The box must really own the focus first, since the check under test runs when focus leaves
    // it.
    box->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box->window()));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    const int beeps = m_fixture.dialogs().Beeps();
    QTest::keyClick(box, Qt::Key_Backspace);
    // The empty text is allowed to stay as long as the person is in the box; no beep, and nothing
    // is put back yet.
    QCOMPARE(box->text(), QString());
    QCOMPARE(m_fixture.dialogs().Beeps(), beeps);
    // Moving to the name field is what ends the editing here.
    DataCtl().txtName->setFocus();
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("1"));
    QCOMPARE(TestSession().gDataZoom, 1.0);
    // Exactly one beep: losing the focus must not refuse the same text twice.
    QCOMPARE(m_fixture.dialogs().Beeps(), beeps + 1);
}

void TestViews::dataPlotOrigin()
{
    PlotSurface *plot = DataCtl().picDataPlots;
    // The origin maps to the lower edge itself, so its row equals the height, one past the last
    // row of the image.
    QCOMPARE(PixelOf(plot, 0, 0), QPoint(0, plot->height()));
    QCOMPARE(PixelOf(plot, plot->ScaleWidth(), 0), QPoint(plot->width(), plot->height()));
    // Doubling the zoom halves the extent and keeps (0, 0) at the bottom-left.
    const double width = plot->ScaleWidth();
    // Position 60 stands for (60 - 40) / 10 = 2, twice the zoom at the start.
    DataCtl().spnZoom->setValue(60);
    QCOMPARE(plot->ScaleWidth(), width / 2);
    QCOMPARE(PixelOf(plot, 0, 0), QPoint(0, plot->height()));
}

void TestViews::dataPlotCentresPoints()
{
    TestDocument().AppendPoint(100, 100);
    TestDocument().AppendPoint(301, 500);
    // Adding a point does not by itself move the view; laying the plot out again centres it on the
    // points' box.
    TestDataWindow()->ResizeDataArea();
    PlotSurface *plot = DataCtl().picDataPlots;
    // The centre is the edge plus half the extent. For y the extent is negative, so the same
    // formula leads down from the top.
    const double cx = plot->ScaleLeft() + plot->ScaleWidth() / 2;
    const double cy = plot->ScaleTop() + plot->ScaleHeight() / 2;
    // The middle of 100 and 301 is kept as 200.5; rounding it would shift the view by half a unit.
    QCOMPARE(cx, 200.5);
    QCOMPARE(cy, 300.0);
    // Both points drawn.
    QCOMPARE(BlackPixels(plot), 8);
    // Doubling the zoom keeps the centre.
    DataCtl().spnZoom->setValue(60);
    QCOMPARE(plot->ScaleLeft() + plot->ScaleWidth() / 2, 200.5);
}

void TestViews::scrolling()
{
    PlotSurface *plot = DataCtl().picDataPlots;
    const double left = plot->ScaleLeft();
    const double top = plot->ScaleTop();
    // One step up from 50 moves the view by one scroll step, 300 units. The vertical bar then goes
    // two steps and lowers the top by 600, as larger values scroll down.
    DataCtl().scrlHorz->setValue(51);
    QCOMPARE(plot->ScaleLeft(), left + 300);
    DataCtl().scrlVert->setValue(52);
    QCOMPARE(plot->ScaleTop(), top - 600);
    // A step that rounds to no movement leaves the plot alone.
    TestSession().gScrollStepX = 0.4;
    const double before = plot->ScaleLeft();
    // A point inside the visible part gives the image something that a wrong shift or a clearing
    // would change.
    TestDocument().AppendPoint(plot->ScaleLeft() + 500, plot->ScaleTop() - 500);
    TestDataWindow()->RedrawDataPoints();
    // A copy is needed, as the surface may draw into the same image again.
    const QImage drawing = plot->Image().copy();
    // One step back is -0.4 units, which rounds to 0, so neither the scale nor the picture may
    // change.
    DataCtl().scrlHorz->setValue(50);
    QCOMPARE(plot->ScaleLeft(), before);
    QCOMPARE(plot->Image(), drawing);
    // The bar remembered 50 although nothing moved: the next step scrolls by exactly one step.
    TestSession().gScrollStepX = 300;
    // Had the plot still taken 51 as the last position, this step would count as no change and
    // nothing would move.
    DataCtl().scrlHorz->setValue(51);
    QCOMPARE(plot->ScaleLeft(), before + 300);
}

void TestViews::zoomToData_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QString>("text");
    QTest::newRow("fits") << 1000 << 500 << "1";
    // 5000 / 10000 is 0.5 across, while 3000 / 1000 would allow 3 up. The smaller one is used.
    QTest::newRow("width limits") << 10000 << 1000 << "0.5";
    QTest::newRow("height limits") << 1000 << 6000 << "0.5";
}

void TestViews::zoomToData()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QString, text);
    // A plot of 5000 x 3000 twips, to the pixel.
    SetOuterSize(TestDataWindow(), 5000 + 492, 3000 + 2584);
    // The extra 492 and 2584 twips are what the window needs around its plot. The width may be off
    // by less than 15 twips because it falls on whole pixels.
    QVERIFY(qAbs(DataCtl().picDataPlots->WidthTwips() - 5000) < 15);
    QCOMPARE(DataCtl().picDataPlots->HeightTwips(), 3000.0);
    // Starting from 2 shows that the zoom is really set: in the fits row it has to come down to 1,
    // the largest that fitting gives.
    DataCtl().txtZoom->setText(QStringLiteral("2"));
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(dx, dy);
    ZoomToData(TestDataset());
    QCOMPARE(DataCtl().txtZoom->text(), text);
    QCOMPARE(TestSession().gDataZoom, text.toDouble());
}

void TestViews::zoomToDataDegenerate()
{
    // All points on one horizontal line, wider than the plot: the width decides.
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(100000, 0);
    ZoomToData(TestDataset());
    // The height of the data is 0 and must not be divided by. The result also has to stay above
    // the smallest zoom that the box accepts.
    QVERIFY(TestSession().gDataZoom > 0.02 && TestSession().gDataZoom < 1);
    // Far too wide for any zoom: refused with a beep, the zoom text comes back.
    DataCtl().mnuFileNew->trigger();
    // Puts a known text in the box so that its return after the refusal can be recognised.
    DataCtl().txtZoom->setText(QStringLiteral("1"));
    const int beeps = m_fixture.dialogs().Beeps();
    TestDocument().AppendPoint(0, 0);
    // Two thousand million still fits an int, but the zoom it would need is far below 0.02.
    TestDocument().AppendPoint(2000000000, 0);
    ZoomToData(TestDataset());
    QVERIFY(m_fixture.dialogs().Beeps() > beeps);
    // The refused zoom must not stay in the box; the text from before comes back.
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("1"));
    // No plot at all: the zoom is left alone, nothing divides by zero.
    SetOuterSize(TestDataWindow(), 300, 300);
    // The window is now too small to leave any plot, so there is no size to fit the data into.
    ZoomToData(TestDataset());
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("1"));
}

void TestViews::linkedZooms_data()
{
    QTest::addColumn<bool>("linkFromFry");
    QTest::addColumn<bool>("moveFry");
    QTest::newRow("linked in data, moved in data") << false << false;
    QTest::newRow("linked in data, moved in fry") << false << true;
    QTest::newRow("linked in fry, moved in fry") << true << true;
    QTest::newRow("linked in fry, moved in data") << true << false;
}

void TestViews::linkedZooms()
{
    QFETCH(bool, linkFromFry);
    QFETCH(bool, moveFry);
    // Two different positions, so that it is visible which window gave way when the link is
    // switched on.
    FryCtl().spnZoom->setValue(45);
    DataCtl().spnZoom->setValue(80);
    (linkFromFry ? FryCtl().mnuOptionsZoom : DataCtl().mnuOptionsZoom)->trigger();
    QVERIFY(TestSession().gZoomLinked);
    // Both menus show the one shared link, whichever of them switched it.
    QVERIFY(FryCtl().mnuOptionsZoom->isChecked() && DataCtl().mnuOptionsZoom->isChecked());
    // Switching the link on adopts the other window's zoom.
    QCOMPARE(DataCtl().spnZoom->value(), FryCtl().spnZoom->value());
    // The window whose menu was used takes over the other's zoom: linked from Fry, the data
    // window's 80 stays; linked from data, Fry's 45 does.
    QCOMPARE(DataCtl().spnZoom->value(), linkFromFry ? 80 : 45);
    // Position 60 is zoom 2. It must reach the other window's text, spinner and session value,
    // whichever window was moved.
    Spinner(moveFry)->setValue(60);
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("2"));
    QCOMPARE(FryCtl().txtZoom->text(), QStringLiteral("2"));
    QCOMPARE(DataCtl().spnZoom->value(), 60);
    QCOMPARE(FryCtl().spnZoom->value(), 60);
    QCOMPARE(TestSession().gDataZoom, 2.0);
    QCOMPARE(TestSession().gFryZoom, 2.0);
    // Unlinked, the windows move apart again.
    DataCtl().mnuOptionsZoom->trigger();
    // One menu ends the link for both windows, so its check mark must go from the other menu as
    // well.
    QVERIFY(!TestSession().gZoomLinked && !FryCtl().mnuOptionsZoom->isChecked());
    FryCtl().spnZoom->setValue(70);
    // The Fry spinner has moved on to 70 while this one stays at 60, which shows that changes no
    // longer pass across.
    QCOMPARE(DataCtl().spnZoom->value(), 60);
}

void TestViews::minimisedNotRedrawn()
{
    TestFryWindow()->showMinimized();
    // The window system may report the state later, so the count is taken only once the window is
    // known to be minimised.
    QTRY_VERIFY(TestFryWindow()->isMinimized());
    const int rebuilds = TestFryWindow()->RebuildCount();
    // Neither a direct call nor a change of size may rebuild a plot that nobody can see.
    TestFryWindow()->ResizeFryPlotArea();
    TestFryWindow()->resize(400, 400);
    QCOMPARE(TestFryWindow()->RebuildCount(), rebuilds);
    TestFryWindow()->showNormal();
    // The work skipped while minimised is done when the window returns, so the plot does not stay
    // out of date.
    QTRY_VERIFY(TestFryWindow()->RebuildCount() > rebuilds);
}

void TestViews::tinyWindowsDoNotCrash()
{
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(50, 80);
    TestFryWindow()->resize(40, 40);
    // The window is smaller than its margins, so the plot's width is held at 0 instead of turning
    // negative.
    QCOMPARE(FryCtl().picFryPlot->width(), 0);
    // Changes the zoom while the Fry plot has no size, a case in which no range can be worked out.
    FryCtl().spnZoom->setValue(1000);
    TestDataWindow()->resize(100, 100);
    TestDataWindow()->resize(600, 500);
    QVERIFY(DataCtl().picDataPlots->width() > 100);
    // The plot comes back complete after having been squeezed: both points are drawn again in
    // full.
    QCOMPARE(BlackPixels(DataCtl().picDataPlots), 8);
    // Back to zoom 1 before the check. At 96 the plot would reach only about 17 units from the
    // origin, and the pair lies at (50, 80).
    FryCtl().spnZoom->setValue(50);
    SetOuterSize(TestFryWindow(), 4656, 5124);
    QVERIFY(BlackPixels(FryCtl().picFryPlot) > 0);
}

// Unlike a guiless main, this creates the application object that widgets need, with a platform
// behind it for focus, activation and minimising.
QTEST_MAIN(TestViews)
#include "tst_views.moc"
