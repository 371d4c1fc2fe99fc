/*
 * Table test of ClipSegment against one fixed rectangle: each row gives the two ends of a segment
 * and the part expected to remain, or an empty optional where nothing does. The direction of the
 * segment has to survive the clipping.
 */
#include "util/clip.h"

#include <QTest>

using namespace fry;

using OptionalLine = std::optional<QLineF>;
// Lets the optional line be the type of a test data column.
Q_DECLARE_METATYPE(OptionalLine)

// The part of a segment inside a rectangle: what the plots draw of lines that run past them.
class TestClip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clipSegment_data();
    void clipSegment();
};

void TestClip::clipSegment_data()
{
    // Against the rectangle from (0, 0) to (10, 10).
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<OptionalLine>("expected");
    const auto line = [](double x1, double y1, double x2, double y2) {
        return OptionalLine(QLineF(x1, y1, x2, y2));
    };
    QTest::newRow("inside: unchanged") << QPointF(2, 3) << QPointF(8, 7) << line(2, 3, 8, 7);
    QTest::newRow("leaves through the right edge") << QPointF(5, 5) << QPointF(15, 5) << line(5, 5, 10, 5);
    QTest::newRow("enters through the top edge") << QPointF(4, -6) << QPointF(4, 6) << line(4, 0, 4, 6);
    QTest::newRow("crosses from corner to corner")
        << QPointF(-5, -5) << QPointF(15, 15) << line(0, 0, 10, 10);
    QTest::newRow("crosses, drawn the other way") << QPointF(15, 15) << QPointF(-5, -5) << line(10, 10, 0, 0);
    // x grows by 1 for every 10 in y, so the line meets y = 0 at x = 3 and y = 10 at x = 4.
    QTest::newRow("steep line through two edges") << QPointF(2, -10) << QPointF(6, 30) << line(3, 0, 4, 10);
    QTest::newRow("outside to one side") << QPointF(12, 0) << QPointF(20, 10) << OptionalLine();
    // The segment's bounding box overlaps the rectangle, but at x = 10 the line is still at y =
    // -2, so comparing boxes would not be enough.
    QTest::newRow("passes by a corner") << QPointF(8, -4) << QPointF(14, 2) << OptionalLine();
    QTest::newRow("parallel to an edge, outside") << QPointF(-2, -1) << QPointF(12, -1) << OptionalLine();
    QTest::newRow("along an edge: kept") << QPointF(-2, 10) << QPointF(12, 10) << line(0, 10, 10, 10);
    // A single shared point counts as a hit and gives a line of length zero, not an empty
    // optional.
    QTest::newRow("touches a corner only") << QPointF(-5, 5) << QPointF(5, 15) << line(0, 10, 0, 10);
    QTest::newRow("ends short of the rectangle") << QPointF(-8, 5) << QPointF(-1, 5) << OptionalLine();
    QTest::newRow("a point inside") << QPointF(3, 3) << QPointF(3, 3) << line(3, 3, 3, 3);
    QTest::newRow("a point outside") << QPointF(3, 11) << QPointF(3, 11) << OptionalLine();
}

void TestClip::clipSegment()
{
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(OptionalLine, expected);
    const OptionalLine clipped = ClipSegment(a, b, QRectF(0, 0, 10, 10));
    // Comes first, so that clipped is known to hold a line before it is dereferenced below.
    QCOMPARE(clipped.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*clipped, *expected);
}

QTEST_GUILESS_MAIN(TestClip)
#include "tst_clip.moc"
