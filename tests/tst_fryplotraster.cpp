/*
 * Drives a FryPlotRaster through a rebuild, an optional background count, optional additions or a
 * second rebuild, and then three removals. The test keeps xs and ys in step with the raster's own
 * points, so marking every dot of those vectors directly gives the expected centres at each stage.
 * Both sides are stamped onto white images and compared as pixels. The data rows differ in what
 * happens between PrepareRemovalInBackground and the first RemovePoint.
 */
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
#include "tst_fryplotraster.moc"
