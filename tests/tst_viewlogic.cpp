/*
 * Checks the calculations behind the two plots without opening a window: point lookup, the
 * document's edits, reference line geometry, number texts, zoom rules, picture placement and
 * window placement. Most tests come in pairs: a slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name once for each row, which fetches its values by column name. A
 * column's name and type must therefore match in both halves. The class has no fields, so no test
 * depends on another having run. Expected values are worked out by hand and written as literals or
 * short formulas.
 */
#include "core/document/document.h"
#include "core/geometry/ellipsemath.h"
#include "core/geometry/firststart.h"
#include "core/geometry/imageplacement.h"
#include "core/geometry/referenceline.h"
#include "core/geometry/zoom.h"
#include "util/angles.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace fry;

// Qt Test finds the private slots through the meta-object, so a new test must be declared here,
// and a table slot must carry exactly the test's name plus _data to be paired with it.
class TestViewLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstPointWithin_data();
    void firstPointWithin();
    void datasetOperations();
    void refDirection_data();
    void refDirection();
    void refLineEnds();
    void readouts_data();
    void readouts();
    void handFitOrder_data();
    void handFitOrder();
    void zoomToFit_data();
    void zoomToFit();
    void zoomTextState_data();
    void zoomTextState();
    void pictureOutOfView_data();
    void pictureOutOfView();
    void placement_data();
    void placement();
    void pictureMapping_data();
    void pictureMapping();
    void pictureAsShown();
    void firstStartPlacement_data();
    void firstStartPlacement();
    void placementBeside_data();
    void placementBeside();
    void vacancyZoom_data();
    void vacancyZoom();
    void fryPlotRange_data();
    void fryPlotRange();
};

void TestViewLogic::firstPointWithin_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<std::optional<int>>("found");
    // Points at indices 0 (100, 100), 1 (110, 105), 2 (500, 500).
    const std::optional<int> none;
    QTest::newRow("exact") << 500.0 << 500.0 << std::optional<int>(2);
    // Both of the first two points are in reach, 5 and 2 away from index 0 and 5 and 3 away from
    // index 1. The lower index wins.
    QTest::newRow("first of two within reach") << 105.0 << 102.0 << std::optional<int>(0);
    // Index 0 is 25 away on x and drops out, while index 1 is 15 and 5 away.
    QTest::newRow("only the second within reach") << 125.0 << 110.0 << std::optional<int>(1);
    // The reach is tested on each axis separately: the straight distance here is about 28, yet the
    // point is found.
    QTest::newRow("19.9 away on both axes") << 519.9 << 480.1 << std::optional<int>(2);
    // The limit itself is excluded, so a point at exactly 20 does not count.
    QTest::newRow("20 away is too far") << 520.0 << 500.0 << none;
    QTest::newRow("near on x only") << 500.0 << 600.0 << none;
}

void TestViewLogic::firstPointWithin()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(std::optional<int>, found);
    const std::vector<DataPoint> points = {{100, 100}, {110, 105}, {500, 500}};
    QCOMPARE(FirstPointWithin(points, x, y, 20), found);
    // An empty list must give no index. The braces build an empty vector, and the call repeats for
    // each row because it needs no table values.
    QCOMPARE(FirstPointWithin({}, 100, 100, 20), std::nullopt);
}

void TestViewLogic::datasetOperations()
{
    Document dataset;
    // The spies must be connected before the first edit, because a spy records only signals sent
    // after its creation.
    QSignalSpy added(&dataset, &Document::PointAdded);
    QSignalSpy removed(&dataset, &Document::PointRemoved);
    QSignalSpy name(&dataset, &Document::NameChanged);
    QVERIFY(dataset.AppendPoint(-5, 7));
    QVERIFY(dataset.AppendPoint(30, -2));
    QVERIFY(dataset.AppendPoint(12, 40));
    // A reference to the live state, not a snapshot: the checks below see each later edit through
    // it without asking again.
    const DocumentState &s = dataset.State();
    QCOMPARE(s.gPoints.size(), size_t(3));
    QCOMPARE(added.at(2).at(0).toInt(), 2); // the index of the point added
    // The order is min x, min y, max x, max y. The x values -5, 30, 12 and the y values 7, -2, 40
    // give -5, -2, 30, 40.
    QCOMPARE(s.box, DataBox({-5, -2, 30, 40}));
    dataset.DeletePoint(0);
    QCOMPARE(s.gPoints.size(), size_t(2));
    // Later points move down one index and keep their order, so 30, which was at index 1, is now
    // at 0.
    QCOMPARE(s.gPoints[0].x, 30);
    QCOMPARE(s.gPoints[1].x, 12);
    // A delete never shrinks the box.
    QCOMPARE(s.box, DataBox({-5, -2, 30, 40}));
    // A delete is announced by PointRemoved alone; the count of added points stays at three.
    QCOMPARE(added.count(), 3);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toInt(), 0);
    // No such point: nothing happens.
    dataset.DeletePoint(2);
    // With two points left the valid indices are 0 and 1, so 2 is just past the end and -1 just
    // before the start. Neither may change the list or send a signal.
    dataset.DeletePoint(-1);
    QCOMPARE(s.gPoints.size(), size_t(2));
    QCOMPARE(removed.count(), 1);
    dataset.SetName(QStringLiteral("quartzite"));
    dataset.SetName(QStringLiteral("quartzite"));
    // Setting the name it already has sends no second signal, so listeners react only to a real
    // change.
    QCOMPARE(name.count(), 1);
    dataset.Reset();
    QVERIFY(s.gPoints.empty());
    // The box is empty rather than zero-sized after a reset. A box of zeros would pull the origin
    // into the extent of the next data.
    QVERIFY(!s.box);
    QVERIFY(!s.gRefSlope);
    QCOMPARE(s.name, kUnnamedDataset);
    // Fills the document to its limit. The reset above left it empty, so exactly kMaxPoints
    // appends must succeed.
    for (int k = 0; k < kMaxPoints; ++k)
        QVERIFY(dataset.AppendPoint(k, k));
    // One point more is refused by the return value, and the count checked next shows that nothing
    // was stored.
    QVERIFY(!dataset.AppendPoint(1, 1));
    QCOMPARE(s.PointCount(), kMaxPoints);
}

void TestViewLogic::refDirection_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("y2");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("degrees");
    QTest::newRow("45 up") << 0.0 << 0.0 << 10.0 << 10.0 << 1.0 << 45.0;
    // Both differences change sign together, -10 / -10, so the slope does not depend on which end
    // was given first.
    QTest::newRow("ends swapped give the same line") << 10.0 << 10.0 << 0.0 << 0.0 << 1.0 << 45.0;
    // -1 / 2 gives -0.5, and its arctangent is -26.56505 degrees: a falling line has a negative
    // angle.
    QTest::newRow("falling") << 0.0 << 0.0 << 2.0 << -1.0 << -0.5 << -26.56505;
    // Equal x values leave nothing to divide by, so the slope is the marker kVerticalRefLine and
    // the angle is +90, never -90.
    QTest::newRow("vertical") << 5.0 << 0.0 << 5.0 << 9.0 << kVerticalRefLine << 90.0;
    QTest::newRow("horizontal") << 0.0 << 3.0 << 7.0 << 3.0 << 0.0 << 0.0;
    // The slope is held in single precision: 1/3 as a float.
    QTest::newRow("one third") << 0.0 << 0.0 << 3.0 << 1.0 << double(1.0f / 3.0f) << 18.43495;
}

void TestViewLogic::refDirection()
{
    QFETCH(double, x1);
    QFETCH(double, y1);
    QFETCH(double, x2);
    QFETCH(double, y2);
    QFETCH(double, slope);
    QFETCH(double, degrees);
    const RefDirection d = RefDirectionFromEnds(x1, y1, x2, y2);
    // The slope is compared as a double, so the one third row passes only if the result was
    // rounded to single precision first.
    QCOMPARE(d.slope, slope);
    // The table gives degrees to five decimals, so the comparison allows a ten-thousandth of a
    // degree.
    QVERIFY(std::fabs(RadToDeg(d.angle) - degrees) < 1e-4);
    // For a vertical line the loose check above is not enough: the angle must be kHalfPi itself,
    // so that code comparing against the constant recognises it.
    if (slope == kVerticalRefLine)
        QCOMPARE(d.angle, kHalfPi);
}

// Checks where a line of a given slope leaves the view. Which pair of edges it meets depends on
// the slope against the view's proportions.
void TestViewLogic::refLineEnds()
{
    // Shallow: side to side through the centre of a view 0..100 by 80..0.
    const LineEnds shallow = RefLineAcross(0.5, 0, 80, 100, -80);
    // At slope 0.5 the line rises 50 over the full width of 100, which fits in the height of 80,
    // so it ends on the left and right edges at y 15 and 65.
    QCOMPARE(shallow.x1, 0.0);
    QCOMPARE(shallow.x2, 100.0);
    QCOMPARE((shallow.y1 + shallow.y2) / 2, 40.0);
    QCOMPARE(shallow.y2 - shallow.y1, 50.0);
    // Steep: top edge to bottom edge.
    const LineEnds steep = RefLineAcross(2, 0, 80, 100, -80);
    // At slope 2 the full width would need a rise of 200, more than the 80 there is. The line ends
    // on the top and bottom edges instead and covers only 40 in x, from 70 to 30.
    QCOMPARE(steep.y1, 80.0);
    QCOMPARE(steep.y2, 0.0);
    QCOMPARE((steep.x1 + steep.x2) / 2, 50.0);
    // Through the origin, symmetric about it, to the nearer edge.
    const LineEnds fry = RefLineThroughOrigin(0.5, 200, -200);
    // The view reaches 100 either side of the origin, so slope 0.5 meets the side edges first, at
    // (100, 50), and the second end is the same point with both signs changed.
    QCOMPARE(fry.x1, 100.0);
    QCOMPARE(fry.y1, 50.0);
    QCOMPARE(fry.x2, -100.0);
    QCOMPARE(fry.y2, -50.0);
    const LineEnds vertical = RefLineThroughOrigin(kVerticalRefLine, 200, 200);
    QCOMPARE(vertical.y1, 100.0);
    // The x need only be close to 0, which leaves room for a vertical line worked out as a very
    // steep one.
    QVERIFY(std::fabs(vertical.x1) < 1e-3);
}

void TestViewLogic::readouts_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("file");
    // The two texts differ on purpose: the clicked readout drops an empty fraction, while the file
    // readout keeps the decimal point.
    QTest::newRow("whole") << 45.0 << "45"
                           << "Refline = 45.";
    QTest::newRow("tenths") << 12.5 << "12.5"
                            << "Refline = 12.5";
    // The clicked readout shows the five decimals; the file readout rounds to one, -26.56505 to
    // -26.6.
    QTest::newRow("many digits") << -26.56505 << "-26.56505"
                                 << "Refline = -26.6";
    QTest::newRow("zero") << 0.0 << "0"
                          << "Refline = 0.";
    // Rounded to one decimal this is zero, and the file text must then lose the minus sign too:
    // "0." and not "-0.".
    QTest::newRow("tiny negative") << -0.01 << "-0.01"
                                   << "Refline = 0.";
}

void TestViewLogic::readouts()
{
    QFETCH(double, degrees);
    QFETCH(QString, clicked);
    QFETCH(QString, file);
    // The readouts take radians, while the table is in degrees so that a row can be read against
    // its texts.
    const double radians = degrees * kProgramPi / 180;
    QCOMPARE(RefAngleReadout(radians), clicked);
    QCOMPARE(RefLineFileReadout(radians), file);
    // Positions are single precision, so the samples are whole numbers and halves, which a float
    // of this size holds exactly. Whole values print without a decimal point.
    QCOMPARE(PositionReadout(2285, 2786.5f), QStringLiteral("2285, 2786.5"));
    QCOMPARE(PositionReadout(-12345.5f, -23456.5f), QStringLiteral("-12345.5, -23456.5"));
}

void TestViewLogic::handFitOrder_data()
{
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("outMajor");
    QTest::addColumn<double>("outMinor");
    QTest::addColumn<double>("outAngle");
    QTest::newRow("in order") << 5.0 << 2.0 << 0.3 << 5.0 << 2.0 << 0.3;
    // Equal axes are already in order. Swapping them would turn the angle by 90 degrees for no
    // gain.
    QTest::newRow("equal stays") << 4.0 << 4.0 << 0.3 << 4.0 << 4.0 << 0.3;
    // With the axes exchanged, the longer one lies a quarter turn from the given angle: 0.3 -
    // 1.5708 is about -1.2708, still within range.
    QTest::newRow("swapped, turned") << 2.0 << 5.0 << 0.3 << 5.0 << 2.0 << 0.3 - kHalfPi;
    // Here the quarter turn gives about -1.8708, below -90 degrees, so half a turn is added and
    // the angle becomes about 1.2708. An ellipse looks the same after half a turn.
    QTest::newRow("swapped, folded") << 2.0 << 5.0 << -0.3 << 5.0 << 2.0 << -0.3 - kHalfPi + kProgramPi;
}

void TestViewLogic::handFitOrder()
{
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(double, angle);
    QFETCH(double, outMajor);
    QFETCH(double, outMinor);
    QFETCH(double, outAngle);
    const HandFit fit = OrderHandFit(major, minor, angle);
    QCOMPARE(fit.major, outMajor);
    QCOMPARE(fit.minor, outMinor);
    QCOMPARE(fit.angle, outAngle);
    // Whatever the input order, the angle stays between -90 and 90 degrees, both ends included.
    QVERIFY(fit.angle >= -kHalfPi && fit.angle <= kHalfPi);
}

void TestViewLogic::zoomToFit_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("wp");
    QTest::addColumn<double>("hp");
    QTest::addColumn<double>("zoom"); // -1: no zoom
    // The data would allow a zoom of 4, but the result stops at 1: fitting only shrinks, it does
    // not magnify.
    QTest::newRow("fits already") << 100.0 << 100.0 << 500.0 << 400.0 << 1.0;
    // The smaller ratio decides: 500 / 1000 is 0.5 across and 400 / 100 is 4 up, so the width sets
    // the zoom.
    QTest::newRow("too wide") << 1000.0 << 100.0 << 500.0 << 400.0 << 0.5;
    QTest::newRow("too tall") << 100.0 << 1600.0 << 500.0 << 400.0 << 0.25;
    // An extent of 0 sets no limit and must not be divided by, so the other axis decides alone:
    // 500 / 2000 is 0.25.
    QTest::newRow("one line across") << 2000.0 << 0.0 << 500.0 << 400.0 << 0.25;
    QTest::newRow("one line up") << 0.0 << 800.0 << 500.0 << 400.0 << 0.5;
    // A plot without width has no zoom that fits. The result is empty, not 0.
    QTest::newRow("no plot") << 1000.0 << 1000.0 << 0.0 << 400.0 << -1.0;
}

void TestViewLogic::zoomToFit()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, wp);
    QFETCH(double, hp);
    QFETCH(double, zoom);
    const auto z = ZoomToFit(dx, dy, wp, hp);
    // A negative zoom in the table means that no result is expected, so presence is compared first
    // and the value is read only when there is one.
    QCOMPARE(z.has_value(), zoom >= 0);
    if (z)
        QCOMPARE(*z, zoom);
}

void TestViewLogic::zoomTextState_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ZoomTextState>("state");
    // The three answers drive the box while a person types: Acceptable can be used now, Incomplete
    // may still become a zoom with more keys, Refused cannot.
    const auto ok = ZoomTextState::Acceptable;
    const auto wait = ZoomTextState::Incomplete;
    const auto refused = ZoomTextState::Refused;
    QTest::newRow("empty") << "" << wait;
    QTest::newRow("blank") << " " << wait;
    QTest::newRow("plus") << "+" << wait;
    QTest::newRow("0") << "0" << wait;
    QTest::newRow("00") << "00" << wait;
    QTest::newRow("point") << "." << wait;
    QTest::newRow("0.") << "0." << wait;
    // Still waiting, because one more digit can reach the smallest zoom: 0.0 followed by 2 gives
    // 0.02.
    QTest::newRow("0.0") << "0.0" << wait;
    QTest::newRow("0.00 can reach at most 0.0099") << "0.00" << refused;
    QTest::newRow("0.01 can reach at most 0.0199") << "0.01" << refused;
    QTest::newRow("0.019999") << "0.019999" << refused;
    QTest::newRow("0.02 smallest zoom") << "0.02" << ok;
    QTest::newRow(".5") << ".5" << ok;
    QTest::newRow("0.5") << "0.5" << ok;
    QTest::newRow("1.") << "1." << ok;
    QTest::newRow("96") << "96" << ok;
    // The upper limit is judged by value and not by length: 96.0 is still 96, while 96.01 in the
    // next row is above it.
    QTest::newRow("96.0") << "96.0" << ok;
    QTest::newRow("96.01") << "96.01" << refused;
    QTest::newRow("97") << "97" << refused;
    QTest::newRow("100") << "100" << refused;
    // A plus may still lead to a zoom, but no number that starts with a minus lies in the range,
    // so the sign is refused at once.
    QTest::newRow("minus") << "-" << refused;
    QTest::newRow("minus 0.") << "-0." << refused;
    QTest::newRow("letters") << "abc" << refused;
    QTest::newRow("0 then letter") << "0x" << refused;
    QTest::newRow("0. then blank") << "0. " << refused;
    // Only the leading number is read, here 2, and the rest is ignored. In the rows with 0 before
    // other characters the leading number is 0 and no further key can change it, so those are
    // refused.
    QTest::newRow("number then text") << "2abc" << ok;
    QTest::newRow("two points") << "0.." << refused;
}

void TestViewLogic::zoomTextState()
{
    QFETCH(QString, text);
    QFETCH(ZoomTextState, state);
    QCOMPARE(ClassifyZoomText(text), state);
}

void TestViewLogic::pictureOutOfView_data()
{
    // The view: x 0 to 5000, y 0 to 2500 (ScaleLeft 0, ScaleTop 2500, ScaleHeight negative).
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("scroll"); // empty: in view, nothing said
    QTest::newRow("inside") << 100.0 << 2000.0 << QString();
    // The picture is 400 wide and so reaches from -300 to 100. Any overlap counts as in view.
    QTest::newRow("overlapping the left edge") << -300.0 << 2000.0 << QString();
    // It covers x 4900 to 5300 and y 2300 to 2600, so only a corner of 100 by 200 units is inside.
    QTest::newRow("overlapping the top-right corner") << 4900.0 << 2600.0 << QString();
    // A shared edge shows nothing of the picture, so touching counts as out of view.
    QTest::newRow("touching the right edge") << 5000.0 << 2000.0 << "scroll right";
    QTest::newRow("left") << -1000.0 << 2000.0 << "scroll left";
    QTest::newRow("above") << 100.0 << 9000.0 << "scroll up";
    QTest::newRow("below") << 100.0 << -600.0 << "scroll down";
    // When both directions are needed, the vertical one is named first.
    QTest::newRow("below and left") << -200000.0 << -150000.0 << "scroll down and left";
    QTest::newRow("above and right") << 7000.0 << 3200.0 << "scroll up and right";
}

void TestViewLogic::pictureOutOfView()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QString, scroll);
    // A picture 400 wide and 300 high with its top-left corner at (left, top).
    const DataRect picture = DataRect::Picture({left, top, 400, 300});
    // The height is negative because y grows upwards: starting from the top at 2500, it leads down
    // to 0.
    const DataRect view = DataRect::View(0, 2500, 5000, -2500);
    const QString text = PictureOutOfViewText(picture, view);
    if (scroll.isEmpty()) {
        QCOMPARE(text, QString());
        return;
    }
    // Only the direction and this phrase are checked, so the rest of the message can change. The
    // whole text is printed when the check fails.
    QVERIFY2(
        text.contains(QStringLiteral("zoom out or ") + scroll + QStringLiteral(" to bring it into view")),
        qPrintable(text));
    // The limits are given from low to high on both axes, although the picture is placed by its
    // top. In the below and left row they read x -200000 to -199600 and y -150300 to -150000.
    QVERIFY2(text.contains(QStringLiteral("(x %1 to %2, y %3 to %4)")
                               .arg(qint64(left))
                               .arg(qint64(left + 400))
                               .arg(qint64(top - 300))
                               .arg(qint64(top))),
             qPrintable(text));
}

void TestViewLogic::placement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("sw");
    QTest::addColumn<double>("sh");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("wide into wide: fits the height")
        << QSize(4000, 3000) << 5000.0 << -2500.0 << 2500 * 4.0 / 3 << 2500;
    // The aspect is 0.75. Fitting the height would make the picture only 1875 wide, so it takes
    // the full width of 5000 and a height of 5000 / 0.75, rounded to 6667, which runs past the
    // view.
    QTest::newRow("tall into wide: fills the width")
        << QSize(3000, 4000) << 5000.0 << -2500.0 << 5000.0 << 6667;
    // At the view's height of 2500 the picture is 1875 wide, already more than the view's 1000, so
    // the height decides.
    QTest::newRow("tall into narrow: fills the height")
        << QSize(3000, 4000) << 1000.0 << -2500.0 << 1875.0 << 2500;
    QTest::newRow("square into wide") << QSize(500, 500) << 5000.0 << -2500.0 << 2500.0 << 2500;
}

void TestViewLogic::placement()
{
    QFETCH(QSize, picture);
    QFETCH(double, sw);
    QFETCH(double, sh);
    QFETCH(double, width);
    QFETCH(int, height);
    const PicturePlacement p = PlaceImageIn(double(picture.width()) / picture.height(), sw, sh);
    QCOMPARE(p.left, 0.0);
    // The top equals the view's height, not the picture's. A picture of height 2500 thus stands on
    // y 0, and a higher one extends below it.
    QCOMPARE(p.top, 2500.0);
    // The width is held in single precision, so the expected value takes the same rounding;
    // 3333.33... as a double would not match.
    QCOMPARE(p.width, double(float(width)));
    QCOMPARE(p.height, double(height));
    QCOMPARE(ImageScrollStep(sw), sw / 50);
    // A step is a fiftieth of the view and positive on both axes, which is why the negative height
    // is negated: 2500 / 50 gives 50.
    QCOMPARE(ImageScrollStep(sh), -sh / 50);
}

void TestViewLogic::pictureMapping_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QPointF>("pixel");
    QTest::addColumn<QPointF>("data");
    QTest::newRow("top-left corner") << 0.0 << 300.0 << 400.0 << 300.0 << QSize(400, 300) << QPointF(0, 0)
                                     << QPointF(0, 300);
    QTest::newRow("bottom-right corner") << 0.0 << 300.0 << 400.0 << 300.0 << QSize(400, 300)
                                         << QPointF(400, 300) << QPointF(400, 0);
    // 80 units over 40 pixels make 2 units a pixel. Pixel (10, 15) is 20 to the right and 30 down,
    // so x is -12.5 + 20 and y is 7.25 - 30.
    QTest::newRow("two units a pixel, moved") << -12.5 << 7.25 << 80.0 << 60.0 << QSize(40, 30)
                                              << QPointF(10, 15) << QPointF(7.5, -22.75);
    // 1000 / 40 and 750 / 30 both give 25 units a pixel, so pixel (20, 30) lies 500 to the right
    // of and 750 below the top-left corner.
    QTest::newRow("pixels squeezed across") << 1000.0 << 3000.0 << 1000.0 << 750.0 << QSize(40, 30)
                                            << QPointF(20, 30) << QPointF(1500, 2250);
}

void TestViewLogic::pictureMapping()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSize, pixels);
    QFETCH(QPointF, pixel);
    QFETCH(QPointF, data);
    const PicturePlacement place{left, top, width, height, pixels.width(), pixels.height()};
    QVERIFY(place.valid());
    QCOMPARE(place.ToData(pixel.x(), pixel.y()), data);
    // The mapping back must return the same pixel, so the two directions stay inverses of each
    // other.
    QCOMPARE(place.ToPicture(data.x(), data.y()), pixel);
    QCOMPARE(place.bottom(), top - height);
    // The place in data units is the same without its pixels, and maps nothing.
    const PicturePlacement stored = place.WithPixels(0, 0);
    QVERIFY(stored.SamePlace(place));
    // Full equality also compares the pixel counts; code that only asks whether a picture has
    // moved needs SamePlace.
    QVERIFY(!(stored == place));
    QVERIFY(!stored.valid());
}

// The data plot keeps a picture's place as it always has: left, top and width in single
// precision, the height in whole units with halves away from zero.
void TestViewLogic::pictureAsShown()
{
    const PicturePlacement exact{0.1, 1.0 / 3, 2736.0 / 3, 2.5, 7, 9};
    const PicturePlacement shown = exact.AsShown();
    QCOMPARE(shown.left, double(0.1f));
    QCOMPARE(shown.top, double(float(1.0 / 3)));
    QCOMPARE(shown.width, double(float(2736.0 / 3)));
    QCOMPARE(shown.height, 3.0);
    // A negative half shows the rule that rounding up would miss: -2.5 goes to -3, not to -2.
    QCOMPARE(PicturePlacement({0, 0, 1, -2.5}).AsShown().height, -3.0);
    QCOMPARE(shown.pixelsWide, 7);
    QCOMPARE(shown.pixelsHigh, 9);
    // The comparison is exact: 0.1 changes when stored as a float, so the rounded place is no
    // longer the same place.
    QVERIFY(!shown.SamePlace(exact));
    // Rounding a second time changes nothing, so a place can pass through AsShown repeatedly
    // without drifting.
    QVERIFY(shown.AsShown() == shown);
}

void TestViewLogic::firstStartPlacement_data()
{
    // Worked by hand: side by side and centred, together 90 % of the width (a gap of 1 % between
    // them) and 85 % of the height, the data window 55 % of the two windows' width. Twips.
    QTest::addColumn<QRectF>("available");
    QTest::addColumn<QRectF>("data");
    QTest::addColumn<QRectF>("fry");
    const QRectF data(660, 2376, 5712, 5172), fry(7320, 2472, 4656, 5124);
    // An empty area stands for an unknown screen, and the fixed design positions come back
    // unscaled.
    QTest::newRow("no area: the design") << QRectF() << data << fry;
    // 90 % of 12000 is 10800; less the gap of 120 that leaves 10680, of which 55 % is 5874 and the
    // rest 4806. The second window starts at 600 + 5874 + 120 = 6594.
    QTest::newRow("800 x 800") << QRectF(0, 0, 12000, 12000) << QRectF(600, 900, 5874, 10200)
                               << QRectF(6594, 900, 4806, 10200);
    QTest::newRow("1600 x 1000") << QRectF(0, 0, 24000, 15000) << QRectF(1200, 1125, 11748, 12750)
                                 << QRectF(13188, 1125, 9612, 12750);
    // An area that does not start at 0 shifts the result: the unused height of 4252.5 is halved
    // and added to the offset, 450 + 2126.25.
    QTest::newRow("portrait below a panel")
        << QRectF(0, 450, 16200, 28350) << QRectF(810, 2576.25, 7929.9, 24097.5)
        << QRectF(8901.9, 2576.25, 6488.1, 24097.5);
}

void TestViewLogic::firstStartPlacement()
{
    QFETCH(QRectF, available);
    QFETCH(QRectF, data);
    QFETCH(QRectF, fry);
    const FirstStartPlacement placement = FirstStartPlacementFor(available);
    QCOMPARE(placement.data, data);
    QCOMPARE(placement.fry, fry);
    // These relations hold for a real area only; an empty rectangle contains nothing, so the
    // design row must skip them.
    if (!available.isEmpty()) {
        QVERIFY(placement.data.width() > placement.fry.width());
        QVERIFY(available.contains(placement.data) && available.contains(placement.fry));
        QVERIFY(placement.fry.left() > placement.data.right());
    }
}

void TestViewLogic::placementBeside_data()
{
    // On a 1600 x 1000 screen (24000 x 15000 twips; the gap is 240). Worked by hand.
    QTest::addColumn<QRectF>("stored");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QRectF>("expected");
    // 1500 + 9000 + 240 gives 10740, and the window ends at 19740, inside the 24000 available.
    QTest::newRow("right of it") << QRectF(1500, 900, 9000, 12000) << QSizeF(9000, 12000) << true
                                 << QRectF(10740, 900, 9000, 12000);
    // On the right the window would start at 22240 and run off the screen, so it goes to the other
    // side: 12000 - 240 - 8000 = 3760.
    QTest::newRow("no room right: left") << QRectF(12000, 1000, 10000, 9000) << QSizeF(8000, 9000) << true
                                         << QRectF(3760, 1000, 8000, 9000);
    QTest::newRow("left of it, kept on the screen's height")
        << QRectF(13000, 1000, 9000, 9000) << QSizeF(11000, 12750) << false << QRectF(1760, 1000, 11000, 12750);
    // Either side leaves 3760 where 9000 are wanted. The side asked for is kept and the width cut
    // to what is there.
    QTest::newRow("room on neither side: narrowed")
        << QRectF(4000, 0, 16000, 15000) << QSizeF(9000, 12000) << true << QRectF(20240, 0, 3760, 12000);
    QTest::newRow("larger than the screen: cut")
        << QRectF(0, 0, 6000, 6000) << QSizeF(30000, 20000) << true << QRectF(6240, 0, 17760, 15000);
    // From y 10000 a height of 9000 would end at 19000, so the window moves up to 15000 - 9000 =
    // 6000 instead of being cut.
    QTest::newRow("stored low: raised to fit")
        << QRectF(1000, 10000, 5000, 5000) << QSizeF(8000, 9000) << true << QRectF(6240, 6000, 8000, 9000);
    // No space is left beside the stored window, and narrowing would leave nothing. The size is
    // kept and the window put against the right edge, 24000 - 8000.
    QTest::newRow("stored fills the screen: overlaps at the edge")
        << QRectF(0, 0, 24000, 15000) << QSizeF(8000, 9000) << true << QRectF(16000, 0, 8000, 9000);
}

void TestViewLogic::placementBeside()
{
    QFETCH(QRectF, stored);
    QFETCH(QSizeF, size);
    QFETCH(bool, right);
    QFETCH(QRectF, expected);
    QCOMPARE(PlacementBeside(stored, size, QRectF(0, 0, 24000, 15000), right), expected);
}

void TestViewLogic::vacancyZoom_data()
{
    // The zoom z = side / (6 x distance), put on the spinner's steps (even positions below 70,
    // tens from there; zoom = v / 50 below 1, (v - 40) / 10 from 1 on). -1: no zoom.
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("side");
    QTest::addColumn<int>("spinner");
    QTest::newRow("zoom 1") << 1000.0 << 6000.0 << 50;
    // 0.97 x 50 is 48.5, and the nearest even position is 48.
    QTest::newRow("zoom 0.97: 48.5 to 48") << 1000.0 / 0.97 << 6000.0 << 48;
    QTest::newRow("zoom 1.35: 53.5 to 54") << 1000.0 / 1.35 << 6000.0 << 54;
    // 2.9 gives position 69, where the two step sizes meet, and it ends on 70, the first of the
    // tens.
    QTest::newRow("zoom 2.9: 69 to 70") << 1000.0 / 2.9 << 6000.0 << 70;
    QTest::newRow("zoom 3.4: 74 to 70") << 1000.0 / 3.4 << 6000.0 << 70;
    QTest::newRow("zoom 3.6: 76 to 80") << 1000.0 / 3.6 << 6000.0 << 80;
    QTest::newRow("zoom 10") << 100.0 << 6000.0 << 140;
    // The raw zoom is 100000 and is held at the last position, 1000, which stands for (1000 - 40)
    // / 10 = 96.
    QTest::newRow("beyond the largest zoom") << 0.01 << 6000.0 << 1000;
    // The raw zoom of 0.001 would be position 0.05; the lowest even position, 2, is used instead.
    QTest::newRow("below the smallest zoom") << 1e6 << 6000.0 << 2;
    QTest::newRow("no distance (all points on one)") << 0.0 << 6000.0 << -1;
    QTest::newRow("no plot") << 100.0 << 0.0 << -1;
    // NaN compares false with every number, so a test such as distance <= 0 would let it through.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 6000.0 << -1;
}

void TestViewLogic::vacancyZoom()
{
    QFETCH(double, distance);
    QFETCH(double, side);
    QFETCH(int, spinner);
    const std::optional<int> got = VacancyZoomSpinner(distance, side);
    // Positions run from 2 to 1000 here, so -1 cannot be mistaken for a real one.
    QCOMPARE(got.value_or(-1), spinner);
}

void TestViewLogic::fryPlotRange_data()
{
    // Plot width and height in twips, the zoom; the corners expected (x1 = nan: no range).
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<double>>("corners");
    QTest::newRow("square at zoom 1") << 6000.0 << 6000.0 << 1.0 << QList<double>{-3000, 3000, 3000, -3000};
    // The height sets the scale, 3000 units either side of the origin, and the width follows from
    // it: 3000 x 9000 / 6000 = 4500. The corners are left, top, right, bottom.
    QTest::newRow("wide: one scale for x and y") << 9000.0 << 6000.0 << 1.0 << QList<double>{-4500, 3000, 4500, -3000};
    QTest::newRow("zoom 2 halves the range") << 9000.0 << 6000.0 << 2.0 << QList<double>{-2250, 1500, 2250, -1500};
    // 7005 twips across at 1500 units up: 1751.25 units either side, the left edge on a whole
    // unit, the origin a quarter unit off the centre.
    QTest::newRow("left edge on a whole unit") << 7005.0 << 6000.0 << 2.0
                                               << QList<double>{-1751, 1500, 1751.5, -1500};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("no height") << 9000.0 << 0.0 << 1.0 << QList<double>{nan};
    QTest::newRow("no width") << 0.0 << 6000.0 << 1.0 << QList<double>{nan};
    // Half the height would be 0.000003 units, which comes to nothing in whole units, so there is
    // no range to draw.
    QTest::newRow("zoom too large for a unit") << 9000.0 << 6000.0 << 1e9 << QList<double>{nan};
}

void TestViewLogic::fryPlotRange()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, zoom);
    QFETCH(QList<double>, corners);
    const std::optional<FryPlotRange> range = FryPlotRangeFor(width, height, zoom);
    // NaN is not equal even to itself, so it must be asked for with isnan. Such a row has a single
    // entry, so the test has to return before the other corners are used.
    if (std::isnan(corners[0])) {
        QVERIFY(!range);
        return;
    }
    // Stops the test on an empty result, before the next line dereferences it.
    QVERIFY(range);
    QCOMPARE(QList<double>({range->x1, range->y1, range->x2, range->y2}), corners);
}

// Runs without a GUI application, so no test in this class may create a widget; those that need
// windows belong in a program with a QApplication.
QTEST_GUILESS_MAIN(TestViewLogic)
#include "tst_viewlogic.moc"
