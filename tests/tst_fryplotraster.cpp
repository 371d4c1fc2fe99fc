#include "core/fry/fryplotraster.h"
#include "dotreference.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <thread>

using namespace fry;

// The Fry plot's raster with dot counts prepared on a worker thread: whatever happens while the
// worker counts, the centres after a removal are those of the remaining points.
class TestFryPlotRaster : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removalAfterBackgroundCount_data();
    void removalAfterBackgroundCount();
    void addNextPoint_data();
    void addNextPoint();
};

namespace {

// 3300 user units over 220 pixels make 15 units per pixel. Points lie in -1500..1499, so their
// differences reach 2999, past the edge at 1650, and some dots fall off the plot.
const UserPixelMap kMap(-1650, 1650, 3300, -3300, 220, 220);
constexpr int kStamp = 2;

QImage Stamped(const DotMask &centres)
{
    QImage image(kMap.pixelWidth(), kMap.pixelHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    StampMask(image, centres, kStamp, qRgb(0, 0, 0));
    return image;
}

// Every dot of the points marked one by one.
QImage Expected(const std::vector<int32_t> &xs, const std::vector<int32_t> &ys)
{
    return Stamped(test::DirectCentres(xs, ys, kMap, kStamp));
}

// Gives up with false after 20 seconds, so a count that never finishes fails the caller's QVERIFY
// instead of hanging the run.
bool WaitPrepared(FryPlotRaster &raster)
{
    QElapsedTimer clock;
    clock.start();
    while (!raster.RemovalPrepared()) {
        if (clock.elapsed() > 20000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

void TestFryPlotRaster::removalAfterBackgroundCount_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("waitForCount");
    QTest::newRow("count finished first") << QString() << true;
    QTest::newRow("removal waits for the count") << QString() << false;
    QTest::newRow("points added while counting") << "add" << false;
    QTest::newRow("points added, count finished") << "add" << true;
    QTest::newRow("rebuilt while counting") << "rebuild" << false;
    QTest::newRow("no background count") << "none" << false;
}

void TestFryPlotRaster::removalAfterBackgroundCount()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, waitForCount);
    QRandomGenerator rng(77u);
    std::vector<int32_t> xs, ys;
    for (int k = 0; k < 600; ++k) {
        xs.push_back(rng.bounded(-1500, 1500));
        ys.push_back(rng.bounded(-1500, 1500));
    }
    FryPlotRaster raster;
    raster.Rebuild(xs.data(), ys.data(), int(xs.size()), kMap, kStamp);
    QVERIFY(!raster.RemovalPrepared());
    if (meanwhile != QLatin1String("none"))
        raster.PrepareRemovalInBackground();
    if (meanwhile == QLatin1String("add")) {
        for (int k = 0; k < 3; ++k) {
            xs.push_back(rng.bounded(-1500, 1500));
            ys.push_back(rng.bounded(-1500, 1500));
            raster.AddPoint(xs.back(), ys.back());
        }
    } else if (meanwhile == QLatin1String("rebuild")) {
        xs.resize(400);
        ys.resize(400);
        raster.Rebuild(xs.data(), ys.data(), int(xs.size()), kMap, kStamp);
        // The earlier count belongs to other points: it is never taken over.
        QVERIFY(!raster.RemovalPrepared());
        raster.PrepareRemovalInBackground();
    }
    if (waitForCount)
        QVERIFY(WaitPrepared(raster));
    QCOMPARE(raster.PointCount(), int(xs.size()));
    QCOMPARE(Stamped(raster.Centres()), Expected(xs, ys));
    // With 600 points the indices are 17, 0 and then 597, the last of the 598 left. Erasing the
    // same index from xs and ys keeps later indices aligned with the raster.
    for (const int at : {17, 0, -1}) {
        const int index = at >= 0 ? at : int(xs.size()) - 1; // -1: the last point
        const DotMask &after = raster.RemovePoint(index);
        xs.erase(xs.begin() + index);
        ys.erase(ys.begin() + index);
        QCOMPARE(Stamped(after), Expected(xs, ys));
    }
    // Holds for the "none" row too: a removal without a background count leaves the counts ready.
    QVERIFY(raster.RemovalPrepared());
}

QTEST_GUILESS_MAIN(TestFryPlotRaster)
// A point added to the plot joins the raster only when the raster holds exactly the points
// before it, built for the plot's mapping and stamp; otherwise its dots must be drawn another
// way, and the raster stays as it was.
void TestFryPlotRaster::addNextPoint_data()
{
    QTest::addColumn<int>("held");   // points the raster was built with
    QTest::addColumn<int>("index");  // the point added
    QTest::addColumn<int>("stamp");  // the stamp the plot draws with now
    QTest::addColumn<bool>("added");
    QTest::newRow("the next point") << 4 << 4 << kStamp << true;
    QTest::newRow("the second point of a raster of none") << 0 << 1 << kStamp << true;
    QTest::newRow("a point after a gap") << 3 << 5 << kStamp << false;
    QTest::newRow("a point it holds already") << 5 << 4 << kStamp << false;
    QTest::newRow("another stamp") << 4 << 4 << kStamp + 1 << false;
    QTest::newRow("beyond the points") << 6 << 6 << kStamp << false;
}

void TestFryPlotRaster::addNextPoint()
{
    QFETCH(int, held);
    QFETCH(int, index);
    QFETCH(int, stamp);
    QFETCH(bool, added);
    std::vector<DataPoint> points;
    std::vector<int32_t> xs, ys;
    for (int i = 0; i < 6; ++i) {
        points.push_back({int32_t(37 * i - 90), int32_t(-23 * i + 55)});
        xs.push_back(points.back().x);
        ys.push_back(points.back().y);
    }
    FryPlotRaster raster;
    raster.Rebuild(xs.data(), ys.data(), held, kMap, kStamp);
    const std::optional<DotMask> dots = raster.AddNextPoint(points, size_t(index), kMap, stamp);
    QCOMPARE(dots.has_value(), added);
    if (!added) {
        QCOMPARE(raster.PointCount(), held);
        return;
    }
    QCOMPARE(raster.PointCount(), index + 1);
    // All the raster's dots are those of the points so far, and the new ones are those of the
    // added point with each before it.
    const std::vector<int32_t> xsSoFar(xs.begin(), xs.begin() + index + 1);
    const std::vector<int32_t> ysSoFar(ys.begin(), ys.begin() + index + 1);
    QCOMPARE(Stamped(raster.Centres()), Expected(xsSoFar, ysSoFar));
    QCOMPARE(Stamped(*dots), Stamped(FryPairCentres(xsSoFar.data(), ysSoFar.data(), index, index + 1, kMap, kStamp)));
}

#include "tst_fryplotraster.moc"
