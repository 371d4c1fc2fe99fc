// Brush strokes painted on a photograph's grid: the pixels a brush of a width covers along a
// path, clipped to the picture; the eraser; strokes of another size started again.

#include "core/detect/paintstrokes.h"

#include <QTest>

#include <limits>

using namespace fry;

class TestPaintStrokes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void painted_data();
    void painted();
    void erasedToNothing();
    void otherSizeStartsAgain();
};

void TestPaintStrokes::painted_data()
{
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QPoint>("inside");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Centres within 2.5 of (10.5, 10.5): the 5 x 5 square less its corners.
    QTest::newRow("dot") << QList<QPointF>({QPointF(10.5, 10.5)}) << 5.0 << 21 << QPoint(12, 11);
    QTest::newRow("line one pixel wide") << QList<QPointF>({QPointF(2.5, 5.5), QPointF(12.5, 5.5)}) << 1.0 << 11
                                         << QPoint(7, 5);
    QTest::newRow("bent line") << QList<QPointF>({QPointF(2.5, 5.5), QPointF(6.5, 5.5), QPointF(6.5, 9.5)}) << 1.0 << 9
                               << QPoint(6, 8);
    QTest::newRow("clipped at the corner") << QList<QPointF>({QPointF(0, 0)}) << 5.0 << 4 << QPoint(1, 1);
    QTest::newRow("outside the picture") << QList<QPointF>({QPointF(-20, -20), QPointF(-10, -30)}) << 5.0 << 0
                                         << QPoint(-1, -1);
    QTest::newRow("not a number") << QList<QPointF>({QPointF(nan, 3)}) << 5.0 << 0 << QPoint(-1, -1);
    QTest::newRow("no width") << QList<QPointF>({QPointF(5, 5)}) << 0.0 << 0 << QPoint(-1, -1);
}

void TestPaintStrokes::painted()
{
    QFETCH(QList<QPointF>, path);
    QFETCH(double, width);
    QFETCH(int, pixels);
    QFETCH(QPoint, inside);
    TeachingStrokes strokes;
    QCOMPARE(PaintStroke(strokes, 21, 17, QPolygonF(path), width, kStrokeNotGrain), pixels > 0);
    if (pixels == 0)
        return;
    QCOMPARE(strokes.width, 21);
    QCOMPARE(strokes.height, 17);
    QCOMPARE(strokes.count(kStrokeNotGrain), int64_t(pixels));
    QCOMPARE(strokes.count(kStrokeGrain), int64_t(0));
    QCOMPARE(strokes.at(inside.x(), inside.y()), uint8_t(kStrokeNotGrain));
    // The same stroke again changes nothing; grain painted over it takes its pixels.
    QVERIFY(!PaintStroke(strokes, 21, 17, QPolygonF(path), width, kStrokeNotGrain));
    QVERIFY(PaintStroke(strokes, 21, 17, QPolygonF(path), width, kStrokeGrain));
    QCOMPARE(strokes.count(kStrokeGrain), int64_t(pixels));
    QCOMPARE(strokes.count(kStrokeNotGrain), int64_t(0));
}

void TestPaintStrokes::erasedToNothing()
{
    TeachingStrokes strokes;
    QVERIFY(!PaintStroke(strokes, 30, 20, {QPointF(5, 5)}, 4, kStrokeNone)); // nothing to rub out
    QVERIFY(strokes.empty());
    QVERIFY(PaintStroke(strokes, 30, 20, {QPointF(5, 5)}, 4, kStrokeGrain));
    QVERIFY(PaintStroke(strokes, 30, 20, {QPointF(20, 10)}, 4, kStrokeNotGrain));
    const int64_t notGrain = strokes.count(kStrokeNotGrain);
    // Part rubbed out, then the rest: a grid with nothing left on it is no strokes.
    QVERIFY(PaintStroke(strokes, 30, 20, {QPointF(5, 5)}, 10, kStrokeNone));
    QCOMPARE(strokes.count(kStrokeGrain), int64_t(0));
    QCOMPARE(strokes.count(kStrokeNotGrain), notGrain);
    QVERIFY(PaintStroke(strokes, 30, 20, {QPointF(0, 10), QPointF(30, 10)}, 20, kStrokeNone));
    QVERIFY(strokes.empty());
    QCOMPARE(strokes, TeachingStrokes{});
}

void TestPaintStrokes::otherSizeStartsAgain()
{
    TeachingStrokes strokes;
    QVERIFY(PaintStroke(strokes, 10, 10, {QPointF(5, 5)}, 3, kStrokeGrain));
    QVERIFY(PaintStroke(strokes, 12, 8, {QPointF(1.2, 1.7)}, 1, kStrokeGrain)); // the pixel under it
    QCOMPARE(strokes.width, 12);
    QCOMPARE(strokes.height, 8);
    QCOMPARE(strokes.count(kStrokeGrain), int64_t(1));
    QCOMPARE(strokes.at(1, 1), uint8_t(kStrokeGrain));
    QVERIFY(!PaintStroke(strokes, 0, 8, {QPointF(1, 1)}, 1, kStrokeGrain));
}

QTEST_APPLESS_MAIN(TestPaintStrokes)
#include "tst_paintstrokes.moc"
