// Mending grains by hand: outlines measured as the detector measures its regions, grains cut
// along a line and joined again, and exclusion regions.

#include "core/detect/grainedit.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace fry;

class TestGrainEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outlines_data();
    void outlines();
    void splitAlongALine_data();
    void splitAlongALine();
    void splitPiecesMatchTheDetector();
    void mergeTouchingPieces_data();
    void mergeTouchingPieces();
    void exclusion_data();
    void exclusion();
};

namespace {

constexpr QSize kPicture(200, 150);

QPolygonF Rectangle(double x0, double y0, double x1, double y1)
{
    return QPolygonF({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// An ellipse of semi-axes a, b with its long axis at `angle` (counter-clockwise as seen on
// screen, y down), as a polygon of many corners.
QPolygonF Ellipse(double x, double y, double a, double b, double angle)
{
    QPolygonF polygon;
    for (int k = 0; k < 360; ++k) {
        const double t = 2 * std::numbers::pi * k / 360;
        const double u = a * std::cos(t), v = b * std::sin(t);
        polygon << QPointF(x + u * std::cos(angle) + v * std::sin(angle), y - u * std::sin(angle) + v * std::cos(angle));
    }
    return polygon;
}

DetectedGrain Outlined(const QPolygonF &polygon)
{
    const std::optional<DetectedGrain> g = GrainFromOutline(polygon, kPicture);
    if (!g)
        qFatal("no grain from the outline");
    return *g;
}

} // namespace

void TestGrainEdit::outlines_data()
{
    QTest::addColumn<QPolygonF>("polygon");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDeg");
    QTest::addColumn<bool>("edge");
    // Pixels whose centres lie inside: a rectangle on pixel corners holds exactly its pixels.
    QTest::newRow("square") << Rectangle(10, 10, 30, 30) << 400.0 << 20.0 << 20.0 << 1.0 << 0.0 << false;
    QTest::newRow("wide rectangle") << Rectangle(40, 20, 100, 40) << 1200.0 << 70.0 << 30.0 << 3.0 << 0.0 << false;
    QTest::newRow("on the border") << Rectangle(0, 50, 30, 60) << 300.0 << 15.0 << 55.0 << 3.0 << 0.0 << true;
    QTest::newRow("ellipse at +30 degrees")
        << Ellipse(100, 75, 40, 20, std::numbers::pi / 6) << std::numbers::pi * 800 << 100.0 << 75.0 << 2.0
        << 30.0 << false;
    QTest::newRow("ellipse at -60 degrees")
        << Ellipse(60.3, 80.7, 30, 12, -std::numbers::pi / 3) << std::numbers::pi * 360 << 60.3 << 80.7 << 2.5
        << -60.0 << false;
}

void TestGrainEdit::outlines()
{
    QFETCH(QPolygonF, polygon);
    QFETCH(double, area);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, ratio);
    QFETCH(double, angleDeg);
    QFETCH(bool, edge);
    const DetectedGrain g = Outlined(polygon);
    // Pixelisation costs a fraction of the rim's length in area, and a tenth of a pixel or so
    // in the centre of a small grain.
    QVERIFY2(std::abs(g.area - area) <= 0.01 * area + 2, qPrintable(QString::number(g.area)));
    QVERIFY2(std::hypot(g.x - x, g.y - y) < 0.15, qPrintable(QStringLiteral("%1 %2").arg(g.x).arg(g.y)));
    QVERIFY2(std::abs(g.a / g.b - ratio) < 0.03 * ratio, qPrintable(QString::number(g.a / g.b)));
    if (ratio > 1)
        QVERIFY2(std::abs(std::remainder(g.angle * 180 / std::numbers::pi - angleDeg, 180)) < 0.5,
                 qPrintable(QString::number(g.angle * 180 / std::numbers::pi)));
    QCOMPARE(g.edge, edge);
    QVERIFY(g.outline.size() >= 4);
    for (const QPointF &p : g.outline)
        QVERIFY(g.outline.boundingRect().contains(p));
    // The rim lies on the outline drawn.
    QVERIFY(std::abs(g.outline.boundingRect().width() - polygon.boundingRect().width()) <= 2);
}

void TestGrainEdit::splitAlongALine_data()
{
    QTest::addColumn<QLineF>("cut");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<double>("minArea");
    QTest::newRow("across the middle") << QLineF(70, 10, 70, 50) << 2 << 12.0;
    QTest::newRow("slanted, corner to corner") << QLineF(35, 15, 105, 45) << 2 << 12.0;
    QTest::newRow("twice across (a zigzag's one leg)") << QLineF(50, 0, 50, 60) << 2 << 12.0;
    QTest::newRow("stops inside: no cut") << QLineF(70, 10, 70, 30) << 0 << 12.0;
    QTest::newRow("outside the grain") << QLineF(150, 10, 150, 50) << 0 << 12.0;
    QTest::newRow("a sliver too small") << QLineF(41.5, 10, 41.5, 50) << 0 << 50.0;
}

void TestGrainEdit::splitAlongALine()
{
    QFETCH(QLineF, cut);
    QFETCH(int, pieces);
    QFETCH(double, minArea);
    const DetectedGrain whole = Outlined(Rectangle(40, 20, 100, 40));
    const std::vector<DetectedGrain> parts = SplitGrain(whole, cut, kPicture, minArea);
    QCOMPARE(int(parts.size()), pieces);
    if (pieces == 0)
        return;
    double area = 0, mx = 0;
    for (const DetectedGrain &p : parts) {
        area += p.area;
        mx += p.area * p.x;
        QVERIFY(!p.edge);
    }
    QVERIFY(parts[0].area >= parts[1].area);
    // Only the line's own pixels are lost: one a step along its longer direction, at most the
    // grain's length.
    QVERIFY2(area < whole.area && area >= whole.area - 60 - 2, qPrintable(QString::number(area)));
    // The pieces lie either side of the line.
    QVERIFY((parts[0].x - cut.center().x()) * (parts[1].x - cut.center().x()) < 0);
    QVERIFY(std::abs(mx / area - whole.x) < 1.5);
}

// Pieces cut from a grain the detector found hold its pixels, less the line's: their areas and
// their area-weighted centroid are the detector's own.
void TestGrainEdit::splitPiecesMatchTheDetector()
{
    QImage picture(kPicture, QImage::Format_Grayscale8);
    picture.fill(220);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(QPointF(90, 70), 35, 18);
    }
    GrainDetectionOptions options;
    options.smoothing = 0;
    options.split = false;
    const GrainDetection found = DetectGrains(picture, options);
    QCOMPARE(found.grains.size(), size_t(1));
    const DetectedGrain &g = found.grains.front();
    const std::vector<DetectedGrain> parts = SplitGrain(g, QLineF(90, 40, 90, 100), kPicture, 12);
    QCOMPARE(parts.size(), size_t(2));
    const double area = parts[0].area + parts[1].area;
    // The line's pixels: one a row over the grain's height.
    QVERIFY2(std::abs(g.area - area - 2 * 18) <= 2, qPrintable(QStringLiteral("%1 %2").arg(g.area).arg(area)));
    const double x = (parts[0].area * parts[0].x + parts[1].area * parts[1].x) / area;
    const double y = (parts[0].area * parts[0].y + parts[1].area * parts[1].y) / area;
    QVERIFY(std::abs(x - g.x) < 0.05 && std::abs(y - g.y) < 0.05);
    // Joined again, the grain the detector found, its line's pixels filled back in.
    const std::optional<DetectedGrain> merged = MergeGrains(parts, kPicture);
    QVERIFY(merged);
    QCOMPARE(merged->area, g.area);
    QVERIFY(std::abs(merged->x - g.x) < 1e-9 && std::abs(merged->y - g.y) < 1e-9);
    // Its shape is its pixels' ellipse; the detector's comes from the grey with the rim's blur
    // taken off, which on this sharp drawing differs from the pixels' by a fraction of a pixel.
    QVERIFY2(std::abs(merged->a - g.a) < 0.1 && std::abs(merged->b - g.b) < 0.1,
             qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(merged->a).arg(merged->b).arg(g.a).arg(g.b)));
    QVERIFY(std::abs(merged->angle - g.angle) < 1e-3);
    // Given the grey and the picture's blur, the shape is the detector's own.
    DetectedGrain shaped = *merged;
    TakeGreyShape(shaped, picture, found.polarity == GrainPolarity::Dark, found.rimBlur * found.rimBlur, {});
    QVERIFY2(std::abs(shaped.a - g.a) < 1e-9 && std::abs(shaped.b - g.b) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(shaped.a).arg(shaped.b).arg(g.a).arg(g.b)));
    QVERIFY(std::abs(shaped.angle - g.angle) < 1e-9);
    QCOMPARE(shaped.x, merged->x);
}

void TestGrainEdit::mergeTouchingPieces_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<bool>("merged");
    QTest::newRow("touching") << 0.0 << true;
    QTest::newRow("a split's one-pixel gap") << 1.0 << true;
    QTest::newRow("two pixels") << 2.0 << true;
    QTest::newRow("five pixels apart") << 5.0 << false;
}

void TestGrainEdit::mergeTouchingPieces()
{
    QFETCH(double, gap);
    QFETCH(bool, merged);
    const DetectedGrain left = Outlined(Rectangle(40, 20, 70, 40));
    const DetectedGrain right = Outlined(Rectangle(70 + gap, 20, 100 + gap, 40));
    const std::optional<DetectedGrain> one = MergeGrains({left, right}, kPicture);
    QCOMPARE(one.has_value(), merged);
    if (!merged)
        return;
    // Both pieces and the gap between them: one rectangle, its centre between the two.
    QCOMPARE(one->area, 20 * (60 + gap));
    QVERIFY(std::abs(one->x - (70 + gap / 2)) < 1e-9);
    QVERIFY(std::abs(one->a / one->b - (60 + gap) / 20) < 0.02 * (60 + gap) / 20);
    QVERIFY(!MergeGrains({left}, kPicture));
}

void TestGrainEdit::exclusion_data()
{
    QTest::addColumn<PictureRegion>("region");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("holds the centre") << PictureRegion{{60, 25}, {80, 25}, {80, 35}, {60, 35}} << true;
    QTest::newRow("covers an end only") << PictureRegion{{95, 0}, {150, 0}, {150, 60}, {95, 60}} << true;
    QTest::newRow("a triangle clear of it") << PictureRegion{{0, 100}, {50, 100}, {0, 140}} << false;
    QTest::newRow("round it, not touching")
        << PictureRegion{{30, 10}, {110, 10}, {110, 12}, {30, 12}} << false;
    QTest::newRow("two corners: no region") << PictureRegion{{0, 0}, {200, 150}} << false;
}

void TestGrainEdit::exclusion()
{
    QFETCH(PictureRegion, region);
    QFETCH(bool, excluded);
    GrainDetection detection;
    detection.grains = {Outlined(Rectangle(40, 20, 100, 40)), Outlined(Rectangle(150, 100, 170, 120))};
    QCOMPARE(Excluded(detection.grains.front(), {region}), excluded);
    QCOMPARE(DropExcluded(detection, {region}), excluded ? 1 : 0);
    QCOMPARE(detection.grains.size(), size_t(excluded ? 1 : 2));
    QCOMPARE(detection.grains.back().x, 160.0);
}

QTEST_GUILESS_MAIN(TestGrainEdit)
#include "tst_grainedit.moc"
