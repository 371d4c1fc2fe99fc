/*
 * Drives the data plot and the Fry plot and checks the document state, labels, overlay lines and
 * pixels that result. Input takes two paths: plot coordinates handed straight to the press
 * handlers, which allows exact and extreme values, or Qt mouse events on the plot widgets, which
 * also cover the pixel mapping. The document, session and windows are reached through shared
 * accessors, so the fixture starts before a test body and stops after it. Data clicks need
 * cmdAddData switched on first, and ellipse tests that press on the Fry plot switch on cmdEllipse
 * first.
 */
#include "fixture.h"

#include "core/geometry/ellipsemath.h"
#include "util/angles.h"
#include "util/textfields.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

using namespace fry;
using namespace fry::test;

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data slots. A slot
// named like a test plus _data supplies its rows, so the two names must stay in step.
class TestDigitize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clicksDoNothingWhileOff();
    void toggleColoursAndInfo();
    void clickRounding_data();
    void clickRounding();
    void realClicksAddPointsAndGrowFry();
    void scrollStepsFromFirstPoint();
    void deleteFirstWithinTolerance();
    void deleteNothingAtTwenty();
    void deleteOnlyPointKeepsBox();
    void referenceLine_data();
    void referenceLine();
    void referenceLineShownOnlyWhenChecked();
    void shiftRightHidesDataLine();
    void fullListRefusesMore();
    void clickBeyondIntegerRangeRefused();
    void ellipseCases_data();
    void ellipseCases();
    void realPressesFitEllipse();
    void angleToReference_data();
    void angleToReference();
    void xorEllipseTwiceRestores();
    void rightPressWithoutMajorDoesNothing();
    void erasesTheEllipseActuallyDrawn();
    void zeroMinorShowsMark();
    void toggleOnRedrawsHiddenEllipse();
    void menuWhileFittingOnlyStopsFitting();

private:
    // One fixture object serves the whole run; init and cleanup restart it around each test and
    // each data row.
    ProgramFixture m_fixture;
};

namespace {

// Skips the pixel mapping, so fractions and huge values arrive exactly as written. Button 1 is
// left and 2 is right; shift 0 means no modifier and 1 means Shift alone.
void Click(int button, int shift, float x, float y)
{
    DataPress(button, shift, x, y);
}

// With cmdEllipse on, button 1 sets the major axis and button 2 the minor axis, so a fit needs the
// presses in that order.
void Press(int button, float x, float y)
{
    FryPress(button, 0, x, y);
}

// The pen the Fry plot must be left with after every drawing step.
void VerifyFryPen()
{
    // A failed QCOMPARE returns from this helper, not from the calling test, which may carry on
    // and report further failures.
    QCOMPARE(FryCtl().picFryPlot->ForeColor(), TestSession().styles.colour[1]);
    QCOMPARE(FryCtl().picFryPlot->DrawWidth(), int(TestSession().styles.size[1]));
    // Ellipses are drawn in XOR mode. If that mode stayed set, later dots would invert the picture
    // instead of covering it.
    QCOMPARE(FryCtl().picFryPlot->DrawMode(), PenMode::CopyPen);
}

} // namespace

void TestDigitize::init()
{
    m_fixture.Start();
}

// Qt Test calls this even when a check has failed, so settings written by a failing test do not
// reach the next one.
void TestDigitize::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestDigitize::clicksDoNothingWhileOff()
{
    // A press while adding is off changes neither the point count nor the coordinate label, but a
    // mouse move still updates the label. 12.5 is exact in a float, so its text shows no rounding
    // noise.
    Click(1, 0, 100, 100);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("0"));
    QCOMPARE(DataCtl().lblXY->text(), QString());
    DataMove(0, 0, 12.5f, 3);
    QCOMPARE(DataCtl().lblXY->text(), QStringLiteral("12.5, 3"));
}

void TestDigitize::toggleColoursAndInfo()
{
    DataCtl().cmdAddData->click();
    // Colour numbers hold red in the lowest byte and blue in the highest, so 0x00C000 is green and
    // 0x0000C0 below is red.
    QCOMPARE(DataCtl().cmdAddData->backColour(), 0x00C000);
    QCOMPARE(DataCtl().lblDataAdd->text(), QStringLiteral("Stop Data"));
    QCOMPARE(DataCtl().panInfoLine->text(),
             QStringLiteral(" Left: add point  Right: set Ref.Line  Shift/Left: delete point  Shift/Right: "
                            "delete Ref. Line"));
    DataCtl().cmdAddData->click();
    QCOMPARE(DataCtl().cmdAddData->backColour(), 0x0000C0);
    QCOMPARE(DataCtl().lblDataAdd->text(), QStringLiteral("Add Data"));
    QCOMPARE(DataCtl().panInfoLine->text(), QString());
}

void TestDigitize::clickRounding_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("sx");
    QTest::addColumn<int>("sy");
    QTest::addColumn<int>("shift");
    // Rounding half away from zero would give 101 and 201 here, and -3 for y in the next row.
    QTest::newRow("halves down to even") << 100.5f << 200.5f << 100 << 200 << 0;
    QTest::newRow("halves up to even") << 101.5f << -2.5f << 102 << -2 << 0;
    // Shift value 1 deletes, yet 3 must add. A handler that tested just the lowest bit would look
    // for a point to delete here.
    QTest::newRow("shift with ctrl adds") << 7.0f << 8.0f << 7 << 8 << 3;
}

void TestDigitize::clickRounding()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, sx);
    QFETCH(int, sy);
    QFETCH(int, shift);
    DataCtl().cmdAddData->setChecked(true);
    Click(1, shift, x, y);
    // The size check comes first because a failure leaves the test before gPoints[0] is read from
    // an empty list.
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QCOMPARE(TestDocument().State().gPoints[0].x, sx);
    QCOMPARE(TestDocument().State().gPoints[0].y, sy);
    // The bounding box starts from the first point, whatever its sign or size.
    const std::optional<DataBox> &box = TestDocument().State().box;
    QVERIFY(box);
    // A box that started from zero instead would give minX 0 for x = 100 and maxY 0 for y = -2.
    QCOMPARE(box->minX, sx);
    QCOMPARE(box->maxY, sy);
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("1"));
}

void TestDigitize::realClicksAddPointsAndGrowFry()
{
    // Zoom 15: one data unit per pixel, so pixel clicks land on whole data units.
    DataCtl().spnZoom->setValue(190);
    FryCtl().spnZoom->setValue(190);
    DataCtl().cmdAddData->click();
    PlotSurface *plot = DataCtl().picDataPlots;
    const int h = plot->height();
    // Pixel rows count down from the top while data y counts up from the bottom edge, so row h -
    // 30 is y = 30.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(40, h - 30));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(50, h - 35));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    QCOMPARE(TestDocument().State().gPoints[0].x, 40);
    QCOMPARE(TestDocument().State().gPoints[0].y, 30);
    QCOMPARE(TestDocument().State().gPoints[1].x, 50);
    QCOMPARE(TestDocument().State().gPoints[1].y, 35);
    QCOMPARE(DataCtl().lblXY->text(), QStringLiteral("50, 35"));
    // Both points drawn, and the Fry plot holds (10, 5) and (-10, -5).
    QCOMPARE(CountColour(plot->Image(), qRgb(0, 0, 0)), 8);
    // Two points form one pair, drawn in both directions: (50 - 40, 35 - 30) = (10, 5) and its
    // negative. A dot covers four pixels, hence 8 on either plot.
    PlotSurface *fry = FryCtl().picFryPlot;
    QCOMPARE(CountColour(fry->Image(), qRgb(0, 0, 0)), 8);
    const QPoint p = PixelOf(fry, 10, 5);
    QCOMPARE(fry->Image().pixel(p.x(), p.y()), qRgb(0, 0, 0));
    const QPoint q = PixelOf(fry, -10, -5);
    QCOMPARE(fry->Image().pixel(q.x(), q.y()), qRgb(0, 0, 0));
    // Shift-click deletes the first point: its dot is erased on the white plot.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ShiftModifier, QPoint(41, h - 31));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QCOMPARE(TestDocument().State().gPoints[0].x, 50);
    QCOMPARE(CountColour(plot->Image(), qRgb(0, 0, 0)), 4);
    // The Fry plot drops the deleted point's dots at once: one point has none.
    QCOMPARE(CountColour(fry->Image(), qRgb(0, 0, 0)), 0);
    // Passing through the resize routine must not bring the deleted dots back.
    TestFryWindow()->ResizeFryPlotArea();
    QCOMPARE(CountColour(fry->Image(), qRgb(0, 0, 0)), 0);
}

void TestDigitize::scrollStepsFromFirstPoint()
{
    DataCtl().cmdAddData->setChecked(true);
    // Taken before the first click and the zoom change, because the steps must reflect the view in
    // which the first point was placed. fabs drops the direction of the scale.
    const double w = std::fabs(DataCtl().picDataPlots->ScaleWidth());
    const double h = std::fabs(DataCtl().picDataPlots->ScaleHeight());
    Click(1, 0, 10, 10);
    QCOMPARE(TestSession().gScrollStepX, w / 50);
    QCOMPARE(TestSession().gScrollStepY, h / 50);
    // Changes the visible width, so a step wrongly recomputed at the second click would no longer
    // equal w / 50.
    DataCtl().spnZoom->setValue(60);
    Click(1, 0, 20, 20);
    QCOMPARE(TestSession().gScrollStepX, w / 50);
}

void TestDigitize::deleteFirstWithinTolerance()
{
    DataCtl().cmdAddData->setChecked(true);
    Click(1, 0, 0, 0);
    Click(1, 0, 10, 10);
    // (15, 15) is 5 units per axis from the second point and 15 from the first. Both are in reach,
    // and list order wins over distance, so (10, 10) remains.
    Click(1, 1, 15, 15);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QCOMPARE(TestDocument().State().gPoints[0].x, 10);
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("1"));
}

void TestDigitize::deleteNothingAtTwenty()
{
    DataCtl().cmdAddData->setChecked(true);
    Click(1, 0, 100, 100);
    // The tolerance excludes 20 itself: this click is 20 away in x and the next one is -20 away,
    // so neither deletes.
    Click(1, 1, 120, 100);
    Click(1, 1, 80, 110);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    // At 19.5 on both axes the point goes, though the straight distance is about 27.6, so the axes
    // are tested separately. The raw position is used: rounded to 120 it would be out of reach.
    Click(1, 1, 119.5f, 119.5f);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
}

void TestDigitize::deleteOnlyPointKeepsBox()
{
    DataCtl().cmdAddData->setChecked(true);
    Click(1, 0, 321, 654);
    Click(1, 1, 321, 654);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    // Deleting does not shrink or clear the box, so a box that is set does not prove that the list
    // holds points.
    QCOMPARE(TestDocument().State().box, DataBox({321, 654, 321, 654}));
}

void TestDigitize::referenceLine_data()
{
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<double>("slope");
    QTest::addColumn<QString>("text");
    QTest::newRow("slope 1") << QPointF(0, 0) << QPointF(100, 100) << 1.0 << "45";
    QTest::newRow("slope 0.5") << QPointF(0, 0) << QPointF(100, 50) << 0.5 << "26.56505";
    // A vertical line has no finite slope, so 999999 stands in for it and the text is exactly 90.
    QTest::newRow("vertical") << QPointF(30, 0) << QPointF(30, 100) << 999999.0 << "90";
    QTest::newRow("falling") << QPointF(0, 0) << QPointF(100, -200) << -2.0 << "-63.43495";
}

void TestDigitize::referenceLine()
{
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QFETCH(double, slope);
    QFETCH(QString, text);
    // Checks the menu item first; without it the Fry plot's line would stay hidden after the
    // second click.
    FryCtl().mnuOptionsReference->trigger();
    DataCtl().cmdAddData->setChecked(true);
    // The first right click just stores an end point and marks the line as pending. The second one
    // computes the slope and shows the lines.
    Click(2, 0, float(first.x()), float(first.y()));
    QVERIFY(TestDocument().State().gRefLinePending);
    QVERIFY(!DataCtl().RefLine->Visible());
    QVERIFY(!FryCtl().RefLine->Visible());
    Click(2, 0, float(second.x()), float(second.y()));
    QVERIFY(!TestDocument().State().gRefLinePending);
    QCOMPARE(TestDocument().State().gRefSlope, std::optional<double>(slope));
    QCOMPARE(DataCtl().txtRefLine->text(), text);
    QVERIFY(DataCtl().RefLine->Visible());
    QVERIFY(FryCtl().RefLine->Visible());
    const OverlayLine *fryLine = FryCtl().RefLine;
    PlotSurface *fry = FryCtl().picFryPlot;
    if (std::fabs(slope) > 1) {
        // Spans the full height through the origin.
        QCOMPARE(fryLine->Y1(), fry->ScaleHeight() / 2);
        QCOMPARE(fryLine->X1(), fryLine->Y1() / slope);
    } else {
        // Slope 1 belongs to this branch: the line reaches the side edges and Y1 follows from X1.
        // Steeper lines end at the top and bottom, so X1 is derived by division.
        QCOMPARE(fryLine->X1(), fry->ScaleWidth() / 2);
        QCOMPARE(fryLine->Y1(), slope * fryLine->X1());
    }
    QCOMPARE(fryLine->X2(), -fryLine->X1());
    QCOMPARE(fryLine->Y2(), -fryLine->Y1());
    // The vertical case stores exactly half of kProgramPi. The arctangent of 999999 falls about
    // 0.000001 short of that, which this comparison would notice.
    QCOMPARE(TestDocument().State().gRefAngle, slope == 999999.0 ? kProgramPi / 2 : std::atan(slope));
}

void TestDigitize::referenceLineShownOnlyWhenChecked()
{
    DataCtl().cmdAddData->setChecked(true);
    Click(2, 0, 0, 0);
    Click(2, 0, 100, 100);
    QVERIFY(DataCtl().RefLine->Visible());
    QVERIFY(!FryCtl().RefLine->Visible());
    // The line is absent from the Fry plot's picture; the menu item shows it where placed.
    FryCtl().mnuOptionsReference->trigger();
    QVERIFY(FryCtl().RefLine->Visible());
    // ComposedImage includes the overlay lines and Image leaves them out, so a difference shows
    // that the line is really painted.
    QVERIFY(FryCtl().picFryPlot->ComposedImage() != FryCtl().picFryPlot->Image());
    FryCtl().mnuOptionsReference->trigger();
    QVERIFY(!FryCtl().RefLine->Visible());
    QVERIFY(!FryCtl().mnuOptionsReference->isChecked());
}

void TestDigitize::shiftRightHidesDataLine()
{
    DataCtl().cmdAddData->setChecked(true);
    Click(2, 0, 0, 0);
    Click(2, 0, 100, 100);
    // Shift with the right button hides the line on the data plot but keeps the slope and its
    // text, so angles can still be measured against it.
    Click(2, 1, 5, 5);
    QVERIFY(!DataCtl().RefLine->Visible());
    QCOMPARE(TestDocument().State().gRefSlope, std::optional<double>(1.0));
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("45"));
}

void TestDigitize::fullListRefusesMore()
{
    std::vector<DataPoint> points;
    // Runs to kMaxPoints inclusive, one point too many. The coordinates encode k, so the last
    // point kept, k = 32766, can be recognised as (766, 32).
    for (int k = 0; k <= kMaxPoints; ++k)
        points.push_back({k % 1000, k / 1000});
    // One more than the list holds: the last is left out.
    TestDocument().AppendPoints(points);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(kMaxPoints));
    DataCtl().cmdAddData->setChecked(true);
    // Beeps is a running count, so the tests compare it with a value taken just before the action.
    const int beeps = m_fixture.dialogs().Beeps();
    Click(1, 0, 5, 5);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(kMaxPoints));
    // The list is intact: the last point kept is the last one that fitted.
    QCOMPARE(TestDocument().State().gPoints.back().x, (kMaxPoints - 1) % 1000);
    QCOMPARE(TestDocument().State().gPoints.back().y, (kMaxPoints - 1) / 1000);
    QCOMPARE(m_fixture.dialogs().Beeps(), beeps + 1);
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("full")));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("32767"));
    QVERIFY(!TestDocument().AppendPoint(1, 1));
}

void TestDigitize::clickBeyondIntegerRangeRefused()
{
    DataCtl().cmdAddData->setChecked(true);
    const int beeps = m_fixture.dialogs().Beeps();
    // 3.0e9 lies above the largest 32-bit integer and -2.2e9 below the smallest. Converting such a
    // float to int is undefined in C++, so the range has to be tested before the conversion. A
    // refused click must not start the box either.
    Click(1, 0, 3.0e9f, 10);
    Click(1, 0, 10, -2.2e9f);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(m_fixture.dialogs().Beeps(), beeps + 2);
    QVERIFY(!TestDocument().State().box);
}

void TestDigitize::ellipseCases_data()
{
    QTest::addColumn<QPointF>("major");
    QTest::addColumn<QPointF>("minor");
    QTest::addColumn<QPointF>("perpendicular");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("angle");
    // The semi-major axis is the length of (3, 4), which is 5. The semi-minor axis is the distance
    // of the second press from the major axis: |-2 * 4 + 1.5 * -3| / 5 = 2.5. The angle is atan(4
    // / 3), about 53 degrees.
    QTest::newRow("(3,4) then (-2,1.5)")
        << QPointF(3, 4) << QPointF(-2, 1.5) << QPointF(4, -3) << 5.0 << 2.5 << "2.00"
        << "53";
    QTest::newRow("(0,2) then (1.5,7)")
        << QPointF(0, 2) << QPointF(1.5, 7) << QPointF(2, 0) << 2.0 << 1.5 << "1.33"
        << "90";
    // The second press lies farther out than the first, so the axes swap to 3 and 1 and the angle
    // turns by 90 degrees, reported as -90. The perpendicular end is (-y, x) here but (y, -x) in
    // the rows above.
    QTest::newRow("swap (1,0) then (0,3)")
        << QPointF(1, 0) << QPointF(0, 3) << QPointF(0, 1) << 3.0 << 1.0 << "3.00"
        << "-90";
}

void TestDigitize::ellipseCases()
{
    QFETCH(QPointF, major);
    QFETCH(QPointF, minor);
    QFETCH(QPointF, perpendicular);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QString, ratio);
    QFETCH(QString, angle);
    FryCtl().cmdEllipse->setChecked(true);
    QCOMPARE(FryCtl().picFryPlot->MousePointer(), 2);
    QCOMPARE(FryCtl().panInfoLine->text(), QStringLiteral("Left: major axis  Right: minor axis"));
    Press(1, float(major.x()), float(major.y()));
    VerifyFryPen();
    QVERIFY(FryCtl().AxisLine[0]->Visible() && FryCtl().AxisLine[1]->Visible());
    // The axis line runs through the origin from the pressed point to its mirror image, so the far
    // end has both signs reversed.
    QCOMPARE(FryCtl().AxisLine[0]->X1(), major.x());
    QCOMPARE(FryCtl().AxisLine[0]->Y2(), -major.y());
    QVERIFY(std::fabs(FryCtl().AxisLine[1]->X1() - perpendicular.x()) < 1e-6);
    QVERIFY(std::fabs(FryCtl().AxisLine[1]->Y1() - perpendicular.y()) < 1e-6);
    Press(2, float(minor.x()), float(minor.y()));
    VerifyFryPen();
    // value_or avoids reading an empty optional if the fit was not stored.
    QVERIFY(std::fabs(TestDocument().State().gEllipse.value_or(HandFit{}).major - a) < 1e-9);
    QVERIFY(std::fabs(TestDocument().State().gEllipse.value_or(HandFit{}).minor - b) < 1e-6);
    QVERIFY(TestDataset().ellipseShown);
    QVERIFY(!FryCtl().AxisLine[0]->Visible());
    QVERIFY(FryCtl().mnuOptionsEllipse->isVisible());
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), ratio);
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), angle);
}

void TestDigitize::realPressesFitEllipse()
{
    // Zoom 15 puts one Fry unit on one pixel; presses at pixels land on whole units.
    FryCtl().spnZoom->setValue(190);
    FryCtl().cmdEllipse->click();
    PlotSurface *fry = FryCtl().picFryPlot;
    const QPoint origin = PixelOf(fry, 0, 0);
    // A deep copy, so later painting on the plot cannot alter the baseline.
    const QImage blank = fry->ImageWithOverlayPath().copy();
    // Pixel y grows downward, so this is Fry (30, 40) with length 50. The right press below is
    // (-20, 15), at a distance of 25 from that axis.
    QTest::mousePress(fry, Qt::LeftButton, {}, origin + QPoint(30, -40));
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, 50.0);
    QTest::mousePress(fry, Qt::RightButton, {}, origin + QPoint(-20, -15));
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).minor, 25.0);
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), QStringLiteral("2.00"));
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("53"));
    // The ellipse is in the retained drawing in the XOR colour of 0xC0C000 on white.
    QVERIFY(CountColour(fry->ImageWithOverlayPath(), qRgb(0xFF, 0x3F, 0x3F)) > 100);
    // The end of the major axis lies on the ellipse, so this pixel must carry its colour.
    const QPoint end = PixelOf(fry, 30, 40);
    QCOMPARE(fry->ImageWithOverlayPath().pixel(end), qRgb(0xFF, 0x3F, 0x3F));
    // A new major axis erases it.
    QTest::mousePress(fry, Qt::LeftButton, {}, origin + QPoint(10, 0));
    QCOMPARE(fry->ImageWithOverlayPath(), blank);
    VerifyFryPen();
}

void TestDigitize::angleToReference_data()
{
    QTest::addColumn<double>("ellipseAngle");
    QTest::addColumn<double>("refAngle");
    QTest::addColumn<QString>("text");
    // 1.2 - (-0.6) = 1.8 radians, about 103 degrees. That is beyond 90, so 180 is taken off,
    // giving -76.9, shown as -77.
    QTest::newRow("wraps to -77") << 1.2 << -0.6 << "-77";
    QTest::newRow("44.5 to even") << 44.5 * kProgramPi / 180 << 0.0 << "44";
    QTest::newRow("45.5 to even") << 45.5 * kProgramPi / 180 << 0.0 << "46";
    QTest::newRow("exactly -90 kept") << -kHalfPi << 0.0 << "-90";
}

void TestDigitize::angleToReference()
{
    QFETCH(double, ellipseAngle);
    QFETCH(double, refAngle);
    QFETCH(QString, text);
    // Sets the angles directly, since mouse positions could not give exact halves of a degree.
    EditState([&](DocumentState &s) {
        s.gEllipse = HandFit{2, 1, ellipseAngle};
        s.gRefAngle = refAngle;
    });
    TestDocument().ShowEllipseResult();
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), text);
    QVERIFY(TestDocument().State().shownFit.angleToReference >= -kHalfPi && TestDocument().State().shownFit.angleToReference <= kHalfPi);
}

void TestDigitize::xorEllipseTwiceRestores()
{
    // The three points put dots on the plot, so the test also covers ellipse pixels that cross
    // existing drawing.
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(300, 100);
    TestDocument().AppendPoint(-200, 400);
    TestFryWindow()->ResizeFryPlotArea();
    PlotSurface *fry = FryCtl().picFryPlot;
    const QImage before = fry->ComposedImage().copy();
    TestDocument().SetEllipse(900, 400, 0.7);
    // The item normally appears after a fit. This test makes no presses, so it shows the item
    // itself.
    FryCtl().mnuOptionsEllipse->setVisible(true);
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Hide ellipse"));
    QVERIFY(fry->ComposedImage() != before);
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(!TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Show ellipse"));
    // XOR with the same colour twice gives back the old pixel, provided that path, pen and width
    // are the same both times.
    QCOMPARE(fry->ComposedImage(), before);
    VerifyFryPen();
}

void TestDigitize::rightPressWithoutMajorDoesNothing()
{
    FryCtl().cmdEllipse->setChecked(true);
    const QImage before = FryCtl().picFryPlot->Image().copy();
    // No major axis is set yet, so there is nothing to measure a minor axis against; the press
    // must leave state and picture alone.
    Press(2, 40, 40);
    QVERIFY(!TestDocument().State().gEllipse);
    QVERIFY(!TestDataset().ellipseShown);
    QCOMPARE(FryCtl().picFryPlot->Image(), before);
    // Points added afterwards are drawn in the Fry point colour.
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(150, 150);
    PlotFryPairs(TestDataset(), 1);
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 8);
}

void TestDigitize::erasesTheEllipseActuallyDrawn()
{
    // An ellipse shown from the menu (as after reading a file), then the colour changes:
    // the next fit must still remove it completely.
    PlotSurface *fry = FryCtl().picFryPlot;
    const QImage blank = fry->ImageWithOverlayPath().copy();
    TestDocument().SetEllipse(600, 300, 0.3);
    FryCtl().mnuOptionsEllipse->setVisible(true);
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(TestDataset().ellipseShown);
    // Erasing with this new colour would turn an old ellipse pixel from (FF, 3F, 3F) into (00, 3F,
    // 3F) instead of white. The colour used for drawing must therefore be remembered until the
    // erase.
    TestSession().styles.colour[4] = 0x0000FF;
    FryCtl().cmdEllipse->setChecked(true);
    Press(1, 100, 100);
    QCOMPARE(fry->ImageWithOverlayPath(), blank);
    Press(2, -50, 50);
    // The new ellipse is drawn in the new colour (XOR of red on white is cyan).
    QVERIFY(CountColour(fry->ImageWithOverlayPath(), qRgb(0, 0xFF, 0xFF)) > 0);
    Press(1, 100, 0);
    QCOMPARE(fry->ImageWithOverlayPath(), blank);
}

void TestDigitize::zeroMinorShowsMark()
{
    FryCtl().cmdEllipse->setChecked(true);
    Press(1, 100, 0);
    // This press lies on the major axis, so the semi-minor axis is 0. The ratio would divide by
    // zero, so a mark is shown in its place, while the angle is still valid.
    Press(2, 50, 0);
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).minor, 0.0);
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), kNoRatioMark);
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("0"));
}

void TestDigitize::toggleOnRedrawsHiddenEllipse()
{
    FryCtl().cmdEllipse->setChecked(true);
    Press(1, 300, 0);
    Press(2, 0, 100);
    // Fitting must be off first, because during a fit the menu item just ends the fitting and
    // would not hide the ellipse.
    FryCtl().cmdEllipse->setChecked(false);
    FryCtl().mnuOptionsEllipse->trigger();
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Show ellipse"));
    QVERIFY(!TestDataset().ellipseShown);
    FryCtl().cmdEllipse->setChecked(true);
    QVERIFY(TestDataset().ellipseShown);
    QCOMPARE(FryCtl().mnuOptionsEllipse->text(), QStringLiteral("Hide ellipse"));
}

void TestDigitize::menuWhileFittingOnlyStopsFitting()
{
    FryCtl().cmdEllipse->setChecked(true);
    Press(1, 300, 0);
    Press(2, 0, 100);
    // Starts another fit, which removes the finished ellipse and shows the axis lines again.
    Press(1, 200, 200);
    QVERIFY(FryCtl().AxisLine[0]->Visible());
    // Image excludes the overlay lines, so hiding the axes cannot affect the comparison below.
    // Equality means that the menu action drew no ellipse.
    const QImage drawing = FryCtl().picFryPlot->Image().copy();
    FryCtl().mnuOptionsEllipse->trigger();
    QVERIFY(!FryCtl().cmdEllipse->isChecked());
    QCOMPARE(FryCtl().cmdEllipse->backColour(), 0x008000);
    QVERIFY(!FryCtl().AxisLine[0]->Visible() && !FryCtl().AxisLine[1]->Visible());
    QCOMPARE(FryCtl().picFryPlot->Image(), drawing);
    QCOMPARE(FryCtl().picFryPlot->MousePointer(), 0);
}

// Supplies main with the Qt application that widgets need. The moc include below is required
// because a class with Q_OBJECT is defined in a source file rather than a header.
QTEST_MAIN(TestDigitize)
#include "tst_digitize.moc"
