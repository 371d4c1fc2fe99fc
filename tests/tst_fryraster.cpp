#include "core/fry/fryraster.h"
#include "dotreference.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace fry;

// The fast Fry raster against the per-dot reference: every dot drawn on its own with a
// QPainter fill of its square stamp, at the pixel the program's rounding (halves to even)
// gives. They must agree pixel for pixel.
class TestFryRaster : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void matchesPerDotReference_data();
    void matchesPerDotReference();
    void randomPlotsMatchPerDotReference_data();
    void randomPlotsMatchPerDotReference();
    void incrementalEqualsFullRebuild();
    void removingPointsLeavesTheirDots_data();
    void removingPointsLeavesTheirDots();
    void extremeCoordinatesStayOffTheOrigin();
    void singlePairPixels();
};

namespace {

struct Scale {
    double left, top, width, height;
    int pw, ph;
};

QImage Reference(const std::vector<int32_t> &xs, const std::vector<int32_t> &ys, const Scale &s, int stamp)
{
    QImage image(s.pw, s.ph, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double kx = s.pw / s.width;
    const double ky = s.ph / s.height;
    auto dot = [&](float ux, float uy) {
        const double px = std::nearbyint((double(ux) - s.left) * kx);
        const double py = std::nearbyint((double(uy) - s.top) * ky);
        if (std::fabs(px) > 1e8 || std::fabs(py) > 1e8)
            return;
        painter.fillRect(QRect(int(px) - stamp / 2, int(py) - stamp / 2, stamp, stamp), Qt::black);
    };
    for (size_t n = 1; n < xs.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            const float dx = float(int64_t(xs[n]) - xs[i]);
            const float dy = float(int64_t(ys[n]) - ys[i]);
            dot(dx, dy);
            dot(-dx, -dy);
        }
    return image;
}

QImage Fast(const std::vector<int32_t> &xs, const std::vector<int32_t> &ys, const Scale &s, int stamp,
            int threads)
{
    const UserPixelMap map(s.left, s.top, s.width, s.height, s.pw, s.ph);
    QImage image(s.pw, s.ph, QImage::Format_RGB32);
    image.fill(Qt::white);
    const DotMask mask = FryPairCentres(xs.data(), ys.data(), 0, int(xs.size()), map, stamp, threads);
    StampMask(image, mask, stamp, qRgb(0, 0, 0));
    return image;
}

void RandomPoints(int n, int range, quint32 seed, std::vector<int32_t> &xs, std::vector<int32_t> &ys)
{
    QRandomGenerator rng(seed);
    xs.resize(size_t(n));
    ys.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        // In 64 bits: the range may reach the ends of the 32-bit coordinates.
        xs[size_t(k)] = int32_t(rng.bounded(-qint64(range), qint64(range) + 1));
        ys[size_t(k)] = int32_t(rng.bounded(-qint64(range), qint64(range) + 1));
    }
}

constexpr PairKernel kKernels[] = {PairKernel::Portable, PairKernel::Avx2, PairKernel::Avx512};

int DifferingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace

void TestFryRaster::matchesPerDotReference_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("pw");
    QTest::addColumn<int>("ph");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("stamp");
    QTest::addColumn<int>("threads");

    // A Fry plot 220 pixels square at zoom 1: symmetric mapping, dots across every edge.
    for (int stamp : {1, 2, 5, 20}) {
        // Wide dots need fewer points to leave some of the plot blank.
        const int few = stamp < 20 ? 1 : 4;
        QTest::addRow("square w%d", stamp)
            << -1650.0 << 1650.0 << 3300.0 << -3300.0 << 220 << 220 << 120 / few << 2000 << stamp << 1;
        // Enough pairs for the threaded path, at zoom 10 so that the plot does not fill up.
        QTest::addRow("square threaded w%d", stamp)
            << -165.0 << 165.0 << 330.0 << -330.0 << 220 << 220 << 1600 << 20000 * few << stamp << 2;
        // An odd, off-centre mapping: no point symmetry, both directions drawn.
        QTest::addRow("asymmetric w%d", stamp)
            << -777.3 << 512.9 << 1678.4 << -846.2 << 201 << 157 << 300 / few / few << 1500 << stamp << 2;
    }
    // Zoom 0.37 on a 333-pixel plot: many differences share a pixel, ties round to even.
    QTest::newRow("zoomed out w2") << -6750.0 << 6750.0 << 13500.0 << -13500.0 << 333 << 333 << 400 << 9000
                                   << 2 << 2;
    QTest::newRow("zoomed in w3") << -52.5 << 52.5 << 105.0 << -105.0 << 211 << 211 << 250 << 80 << 3 << 1;
    // Points spread far wider than the plot: most differences on either axis lie far beyond
    // any that can reach it.
    QTest::newRow("spread out w2") << -1650.0 << 1650.0 << 3300.0 << -3300.0 << 220 << 220 << 1600 << 100000
                                   << 2 << 2;
    QTest::newRow("asymmetric spread out w2")
        << -777.3 << 512.9 << 1678.4 << -846.2 << 201 << 157 << 1600 << 100000 << 2 << 2;
}

void TestFryRaster::cleanup()
{
    ForcePairKernel(PairKernel::Best);
}

void TestFryRaster::matchesPerDotReference()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, pw);
    QFETCH(int, ph);
    QFETCH(int, points);
    QFETCH(int, range);
    QFETCH(int, stamp);
    QFETCH(int, threads);
    std::vector<int32_t> xs, ys;
    RandomPoints(points, range, 1234u + quint32(points) + quint32(stamp), xs, ys);
    const Scale s{left, top, width, height, pw, ph};
    const QImage reference = Reference(xs, ys, s, stamp);
    const DotMask direct = test::DirectCentres(xs, ys, UserPixelMap(left, top, width, height, pw, ph), stamp);
    for (PairKernel kernel : kKernels) {
        ForcePairKernel(kernel);
        const char *name = PairKernelName(ActivePairKernel());
        QVERIFY2(DifferingPixels(reference, Fast(xs, ys, s, stamp, threads)) == 0, name);
        const UserPixelMap map(left, top, width, height, pw, ph);
        QVERIFY2(FryPairCentres(xs.data(), ys.data(), 0, points, map, stamp, threads) == direct, name);
    }
    // The fixture must actually draw something and leave something blank.
    int black = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            black += reference.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY(black > 0 && black < pw * ph);
}

// Fry plots as the window lays them out: a square plot of `side` pixels (15 twips each) at a
// zoom from the spinner's grid gives the half-range r = side * 15 / (zoom * 2), rounded halves
// to even, and the scale (-r, r)-(r, -r). Many of these mappings are not point-symmetric.
void TestFryRaster::randomPlotsMatchPerDotReference_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("stamp");
    QTest::addColumn<int>("points");
    QTest::addColumn<quint32>("seed");
    QRandomGenerator rng(20240617u);
    for (int row = 0; row < 16; ++row) {
        const int side = rng.bounded(300, 601);
        const int spin = rng.bounded(1, 200); // zooms 0.02 .. 16
        const double zoom = spin >= 50 ? (spin - 40) / 10.0 : spin / 50.0;
        const int stamp = rng.bounded(1, 21);
        const int points = rng.bounded(30, 900);
        QTest::addRow("side %d zoom %g width %d n %d", side, zoom, stamp, points)
            << side << zoom << stamp << points << rng.generate();
    }
}

void TestFryRaster::randomPlotsMatchPerDotReference()
{
    QFETCH(int, side);
    QFETCH(double, zoom);
    QFETCH(int, stamp);
    QFETCH(int, points);
    QFETCH(quint32, seed);
    const double r = std::nearbyint(side * 15.0 / (zoom * 2));
    const Scale s{-r, r, 2 * r, -2 * r, side, side};
    // Points spread over about twice the plot's range, so that many dots fall off it.
    std::vector<int32_t> xs, ys;
    RandomPoints(points, int(std::min(2 * r, 1e8)), seed, xs, ys);
    const QImage reference = Reference(xs, ys, s, stamp);
    const UserPixelMap map(s.left, s.top, s.width, s.height, side, side);
    const DotMask direct = test::DirectCentres(xs, ys, map, stamp);
    for (PairKernel kernel : kKernels) {
        ForcePairKernel(kernel);
        const char *name = PairKernelName(ActivePairKernel());
        QVERIFY2(DifferingPixels(reference, Fast(xs, ys, s, stamp, 2)) == 0, name);
        QVERIFY2(FryPairCentres(xs.data(), ys.data(), 0, points, map, stamp, 2) == direct, name);
    }
}

void TestFryRaster::incrementalEqualsFullRebuild()
{
    std::vector<int32_t> xs, ys;
    RandomPoints(400, 1500, 99u, xs, ys);
    const UserPixelMap map(-1650, 1650, 3300, -3300, 220, 220);
    for (PairKernel kernel : kKernels) {
        ForcePairKernel(kernel);
        const char *name = PairKernelName(ActivePairKernel());
        QImage full(220, 220, QImage::Format_RGB32);
        full.fill(Qt::white);
        StampMask(full, FryPairCentres(xs.data(), ys.data(), 0, 400, map, 2, 2), 2, qRgb(0, 0, 0));
        // One point at a time, then the rest in one go.
        QImage grown(220, 220, QImage::Format_RGB32);
        grown.fill(Qt::white);
        for (int n = 0; n < 120; ++n)
            StampMask(grown, FryPairCentres(xs.data(), ys.data(), n, n + 1, map, 2, 1), 2, qRgb(0, 0, 0));
        StampMask(grown, FryPairCentres(xs.data(), ys.data(), 120, 400, map, 2, 2), 2, qRgb(0, 0, 0));
        QVERIFY2(DifferingPixels(full, grown) == 0, name);
    }
}

void TestFryRaster::removingPointsLeavesTheirDots_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("stamp");
    QTest::addColumn<int>("range");
    QTest::newRow("symmetric w2") << -1650.0 << 1650.0 << 3300.0 << -3300.0 << 2 << 2000;
    QTest::newRow("asymmetric w5") << -777.3 << 512.9 << 1678.4 << -846.2 << 5 << 1500;
    // Differences beyond 32 bits take the path that works in 64-bit integers.
    QTest::newRow("extreme coordinates w1") << -1650.0 << 1650.0 << 3300.0 << -3300.0 << 1 << 2147483647;
}

void TestFryRaster::removingPointsLeavesTheirDots()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, stamp);
    QFETCH(int, range);
    const UserPixelMap map(left, top, width, height, 220, 220);
    // Each kernel counts the dots per centre on the first removal.
    for (PairKernel kernel : kKernels) {
        ForcePairKernel(kernel);
        std::vector<int32_t> xs, ys;
        RandomPoints(400, range, 4242u, xs, ys);
        // Two points far from all others: their dots are the only ones at their pixels.
        xs[17] = 1400;
        ys[17] = 1400;
        xs[18] = -1400;
        ys[18] = 1400;
        FryRaster raster;
        raster.Rebuild(xs.data(), ys.data(), int(xs.size()), map, stamp, 2);
        QCOMPARE(raster.Centres(), test::DirectCentres(xs, ys, map, stamp));
        // The first removal counts the dots per centre, the later ones take them off the counts;
        // additions in between must keep the counts right.
        for (int index : {17, 0, 250, 17, 390}) {
            const DotMask after = raster.RemovePoint(index);
            xs.erase(xs.begin() + index);
            ys.erase(ys.begin() + index);
            QCOMPARE(raster.PointCount(), int(xs.size()));
            QCOMPARE(after, test::DirectCentres(xs, ys, map, stamp));
            if (index == 0) {
                const DotMask before = raster.Centres();
                const DotMask added = raster.AddPoint(310, -45);
                xs.push_back(310);
                ys.push_back(-45);
                QCOMPARE(raster.Centres(), test::DirectCentres(xs, ys, map, stamp));
                // What AddPoint returns, drawn over the old plot, gives the new one.
                DotMask combined = before;
                for (size_t k = 0; k < combined.bits.size(); ++k)
                    combined.bits[k] |= added.bits[k];
                QCOMPARE(combined, raster.Centres());
            }
        }
        // The last points: the plot empties.
        while (raster.PointCount() > 1)
            raster.RemovePoint(0);
        QCOMPARE(std::count(raster.Centres().bits.begin(), raster.Centres().bits.end(), uint8_t(1)), 0);
        QCOMPARE(raster.RemovePoint(5).bits.size(), raster.Centres().bits.size());
    }
}

void TestFryRaster::extremeCoordinatesStayOffTheOrigin()
{
    // The difference 4294967295 does not fit in 32 bits; wrapped, it would land near the origin.
    const std::vector<int32_t> xs = {2147483647, int32_t(-2147483648LL)};
    const std::vector<int32_t> ys = {0, 0};
    const UserPixelMap map(-1650, 1650, 3300, -3300, 220, 220);
    const DotMask mask = FryPairCentres(xs.data(), ys.data(), 0, 2, map, 2, 1);
    QCOMPARE(std::count(mask.bits.begin(), mask.bits.end(), uint8_t(1)), 0);
    // At a scale that shows +-4.3e9, the two dots sit at the left and right edges.
    const UserPixelMap wide(-4294967295.0 * 1.25, 100, 4294967295.0 * 2.5, -200, 200, 20);
    const DotMask far = FryPairCentres(xs.data(), ys.data(), 0, 2, wide, 1, 1);
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    StampMask(image, far, 1, qRgb(0, 0, 0));
    QCOMPARE(image.pixel(wide.MapX(4294967295.0), 10), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(wide.MapX(-4294967295.0), 10), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(100, 10), qRgb(255, 255, 255));
}

void TestFryRaster::singlePairPixels()
{
    // (0, 0) and (10, 5) on a 220-pixel plot at scale 15 user units per pixel (zoom 1).
    const std::vector<int32_t> xs = {0, 150}, ys = {0, 75};
    const UserPixelMap map(-1650, 1650, 3300, -3300, 220, 220);
    QImage image(220, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    StampMask(image, FryPairCentres(xs.data(), ys.data(), 0, 2, map, 2, 1), 2, qRgb(0, 0, 0));
    // Centre pixel 110; +150 -> 120, +75 -> 110 - 5 = 105; the stamp covers p-1..p.
    QCOMPARE(image.pixel(119, 104), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(120, 105), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(99, 114), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(100, 115), qRgb(0, 0, 0));
    int black = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 220; ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0);
    QCOMPARE(black, 8);
}

QTEST_GUILESS_MAIN(TestFryRaster)
#include "tst_fryraster.moc"
