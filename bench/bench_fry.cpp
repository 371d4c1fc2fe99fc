// Fry plot drawing: a full rebuild of the real Fry plot window (ResizeFryPlotArea) against a
// baseline that draws every dot with its own QPainter call and against a plain stand-alone
// vector kernel (below); the portable kernel forced; adding and deleting one point; redrawing
// the data plot. Prints the medians and the ratios.

#include "benchutil.h"

#include "core/document/session.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "core/fry/fryraster.h"
#include "util/cpucount.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <time.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using namespace fry;
using namespace fry::test;

namespace {

constexpr int kPlotPixels = 500;

void FillRandomPoints(int n)
{
    QRandomGenerator rng(20261214u);
    std::vector<DataPoint> points;
    for (int k = 0; k < n; ++k)
        points.push_back({rng.bounded(0, 10000), rng.bounded(0, 10000)});
    TestDocument().Reset();
    TestDocument().AppendPoints(points);
}

// The Fry plot window with a plot of kPlotPixels square at zoom 1: the plot is as high as the
// window less 1890 twips (tool strip, two-line status line, title and menu).
void SizeFryWindow()
{
    SetOuterSize(TestFryWindow(), 9000, PixelsToTwips(kPlotPixels) + 1890);
    // The plot takes the window's width too: widen or narrow the window by the difference.
    SetOuterSize(TestFryWindow(), 9000 + PixelsToTwips(kPlotPixels - FryCtl().picFryPlot->width()),
                 PixelsToTwips(kPlotPixels) + 1890);
    if (FryCtl().picFryPlot->width() != kPlotPixels || FryCtl().picFryPlot->height() != kPlotPixels)
        qFatal("the Fry plot is %dx%d pixels, not %d square", FryCtl().picFryPlot->width(),
               FryCtl().picFryPlot->height(), kPlotPixels);
}

void BM_FryRebuild(benchmark::State &state)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    for (auto _ : state)
        TestFryWindow()->ResizeFryPlotArea();
    state.counters["dots"] = double(int64_t(TestDocument().State().gPoints.size()) *
                                    (int64_t(TestDocument().State().gPoints.size()) - 1));
}

// Baseline: every dot its own QPainter drawPoint with a square 2-pixel pen, at the pixels the
// program's rounding gives. For even widths that pen covers exactly the program's stamp.
QImage PerDotPicture(const UserPixelMap &map)
{
    QImage image(kPlotPixels, kPlotPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap));
    for (size_t n = 1; n < TestDocument().State().gPoints.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            const float dx =
                float(int64_t(TestDocument().State().gPoints[n].x) - TestDocument().State().gPoints[i].x);
            const float dy =
                float(int64_t(TestDocument().State().gPoints[n].y) - TestDocument().State().gPoints[i].y);
            painter.drawPoint(QPoint(map.MapX(dx), map.MapY(dy)));
            painter.drawPoint(QPoint(map.MapX(-dx), map.MapY(-dy)));
        }
    return image;
}

void BM_PerDotQPainter(benchmark::State &state)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestFryWindow()->ResizeFryPlotArea();
    const UserPixelMap map = FryCtl().picFryPlot->Mapping();
    for (auto _ : state) {
        QImage image = PerDotPicture(map);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Both ways must draw the same picture.
    const QImage baseline = PerDotPicture(map);
    const bool same = baseline == FryCtl().picFryPlot->Image().convertToFormat(QImage::Format_RGB32);
    state.counters["identical"] = same ? 1 : 0;
    if (!same)
        state.SkipWithError("the per-dot picture differs from the Fry plot");
}

// A plain reference for the Fry rebuild, on purpose without the program's refinements: one
// byte mask per thread, the pixel of each dot computed in single precision with the
// conversion instruction's rounding (halves to even), eight partner points per AVX2 vector,
// dots off the surface sent to a spare byte, the opposite dots added by rotating the mask
// 180 degrees, two threads, then the 2x2 stamp coloured into a picture. Its single-precision
// pixels differ from the program's on a few ties; it is here for its speed only.
struct ReferencePlot {
    float left, top, kx, ky;
    int lo, width, height; // mask region (square, both axes) and its size
    int cx, cy;            // twice the centre of symmetry
};

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void ReferenceRows(const int32_t *xs, const int32_t *ys, int jFrom, int jTo,
                                           const ReferencePlot &plot, uint8_t *mask)
{
    const __m256 left = _mm256_set1_ps(plot.left), top = _mm256_set1_ps(plot.top);
    const __m256 kx = _mm256_set1_ps(plot.kx), ky = _mm256_set1_ps(plot.ky);
    const __m256i lo = _mm256_set1_epi32(plot.lo);
    const __m256i lastX = _mm256_set1_epi32(plot.width - 1), lastY = _mm256_set1_epi32(plot.height - 1);
    const __m256i stride = _mm256_set1_epi32(plot.width);
    const __m256i spare = _mm256_set1_epi32(plot.width * plot.height);
    alignas(32) uint32_t index[8];
    for (int j = jFrom; j < jTo; ++j) {
        const __m256i xj = _mm256_set1_epi32(xs[j]), yj = _mm256_set1_epi32(ys[j]);
        int i = 0;
        for (; i + 8 <= j; i += 8) {
            const __m256 dx = _mm256_cvtepi32_ps(
                _mm256_sub_epi32(xj, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(xs + i))));
            const __m256 dy = _mm256_cvtepi32_ps(
                _mm256_sub_epi32(yj, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ys + i))));
            const __m256i px =
                _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_sub_ps(dx, left), kx)), lo);
            const __m256i py =
                _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_sub_ps(dy, top), ky)), lo);
            const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(px, lastX), px),
                                                    _mm256_cmpeq_epi32(_mm256_min_epu32(py, lastY), py));
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, stride), px);
            _mm256_store_si256(reinterpret_cast<__m256i *>(index), _mm256_blendv_epi8(spare, at, inside));
            for (int k = 0; k < 8; ++k)
                mask[index[k]] = 1;
        }
        for (; i < j; ++i) {
            const int px = int(std::nearbyint((float(xs[j] - xs[i]) - plot.left) * plot.kx)) - plot.lo;
            const int py = int(std::nearbyint((float(ys[j] - ys[i]) - plot.top) * plot.ky)) - plot.lo;
            if (unsigned(px) < unsigned(plot.width) && unsigned(py) < unsigned(plot.height))
                mask[py * plot.width + px] = 1;
        }
    }
}
#endif

// Returns false where the processor has no AVX2. Runs its rows on `threads` threads, each with
// its own mask and an equal share of the pairs.
bool ReferenceRebuild(const std::vector<int32_t> &xs, const std::vector<int32_t> &ys, const UserPixelMap &map,
                      QImage &image, int threads = 2)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (!__builtin_cpu_supports("avx2"))
        return false;
    const int n = int(xs.size());
    ReferencePlot plot{};
    plot.left = float(map.left());
    plot.top = float(map.top());
    plot.kx = float(map.pixelsPerUnitX());
    plot.ky = float(map.pixelsPerUnitY());
    // Centres from -1 to size: every 2x2 stamp that touches the picture (a symmetric plot).
    plot.lo = -1;
    plot.width = map.pixelWidth() + 2;
    plot.height = map.pixelHeight() + 2;
    plot.cx = 2 * int(std::nearbyint(-plot.left * plot.kx));
    plot.cy = 2 * int(std::nearbyint(-plot.top * plot.ky));
    const size_t cells = size_t(plot.width) * size_t(plot.height);
    threads = std::max(1, threads);
    std::vector<std::vector<uint8_t>> masks(size_t(threads), std::vector<uint8_t>(cells + 1, 0));
    // Equal numbers of pairs on every thread: row j holds j pairs, rows below n sqrt(k / T)
    // hold k / T of them.
    std::vector<int> bounds;
    for (int k = 0; k <= threads; ++k)
        bounds.push_back(k == 0 ? 1 : int(std::lround(n * std::sqrt(double(k) / threads))));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back([&, t] {
            ReferenceRows(xs.data(), ys.data(), bounds[size_t(t)], bounds[size_t(t) + 1], plot, masks[size_t(t)].data());
        });
    ReferenceRows(xs.data(), ys.data(), bounds[0], bounds[1], plot, masks[0].data());
    for (std::thread &helper : helpers)
        helper.join();
    // Merge, then add the 180-degree rotation about (cx/2, cy/2) in mask coordinates.
    std::vector<uint8_t> &first = masks[0];
    std::vector<uint8_t> second(cells + 1, 0);
    for (int t = 1; t < threads; ++t)
        for (size_t k = 0; k < cells; ++k)
            first[k] |= masks[size_t(t)][k];
    const int rx = plot.cx - 2 * plot.lo, ry = plot.cy - 2 * plot.lo;
    for (int y = 0; y < plot.height; ++y)
        for (int x = 0; x < plot.width; ++x) {
            const int ox = rx - x, oy = ry - y;
            if (ox >= 0 && ox < plot.width && oy >= 0 && oy < plot.height)
                second[size_t(y) * size_t(plot.width) + size_t(x)] =
                    first[size_t(y) * size_t(plot.width) + size_t(x)] |
                    first[size_t(oy) * size_t(plot.width) + size_t(ox)];
        }
    // The 2x2 stamp covers the centre and the pixels up and to the left of it.
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < plot.height; ++y)
        for (int x = 0; x < plot.width; ++x) {
            if (!second[size_t(y) * size_t(plot.width) + size_t(x)])
                continue;
            const int px = x + plot.lo, py = y + plot.lo;
            for (int sy = py - 1; sy <= py; ++sy)
                for (int sx = px - 1; sx <= px; ++sx)
                    if (sx >= 0 && sx < image.width() && sy >= 0 && sy < image.height())
                        reinterpret_cast<QRgb *>(image.scanLine(sy))[sx] = black;
        }
    return true;
#else
    (void)xs, (void)ys, (void)map, (void)image;
    return false;
#endif
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// CPU time of all the process's threads: on a machine shared with other builds this varies
// far less than the wall clock.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The full rebuild and the reference, alternating in one loop so that both see the same load
// on this shared machine; reports both medians and their ratio.
void BM_RebuildVsReference(benchmark::State &state)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    TestFryWindow()->ResizeFryPlotArea();
    const UserPixelMap map = FryCtl().picFryPlot->Mapping();
    std::vector<int32_t> xs, ys;
    for (const DataPoint &p : TestDocument().State().gPoints) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    QImage image(map.pixelWidth(), map.pixelHeight(), QImage::Format_RGB32);
    std::vector<double> rebuild, reference, rebuildCpu, referenceCpu;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        TestFryWindow()->ResizeFryPlotArea();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = ProcessCpuSeconds();
        if (!ReferenceRebuild(xs, ys, map, image)) {
            state.SkipWithError("no AVX2 on this processor");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = ProcessCpuSeconds();
        rebuild.push_back(Seconds(t1 - t0));
        reference.push_back(Seconds(t2 - t1));
        rebuildCpu.push_back(c1 - c0);
        referenceCpu.push_back(c2 - c1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["rebuild_ms"] = Median(rebuild) * 1e3;
    state.counters["reference_ms"] = Median(reference) * 1e3;
    state.counters["ratio"] = Median(rebuild) / Median(reference);
    state.counters["rebuild_cpu_ms"] = Median(rebuildCpu) * 1e3;
    state.counters["reference_cpu_ms"] = Median(referenceCpu) * 1e3;
    // The reference must have drawn the same plot, but for its single-precision ties.
    const QImage plot = FryCtl().picFryPlot->Image().convertToFormat(QImage::Format_RGB32);
    const QRgb dot = BgrToRgb(TestSession().styles.colour[1]);
    int differing = 0;
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x)
            differing += (plot.pixel(x, y) == dot) != (image.pixel(x, y) == qRgb(0, 0, 0));
    state.counters["differing_pixels"] = differing;
}

// The rebuild's work (the dot centres of every pair, then the dots drawn on the plot, as the
// window's rebuild does) on a given number of threads, alternating with the reference kernel
// on as many threads in one loop.
void BM_RebuildThreads(benchmark::State &state)
{
    const int threads = int(state.range(1));
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    TestFryWindow()->ResizeFryPlotArea();
    PlotSurface *plot = FryCtl().picFryPlot;
    const UserPixelMap map = plot->Mapping();
    std::vector<int32_t> xs, ys;
    for (const DataPoint &p : TestDocument().State().gPoints) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    QImage image(map.pixelWidth(), map.pixelHeight(), QImage::Format_RGB32);
    FryRaster raster;
    std::vector<double> rebuild, reference;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const DotMask &centres = raster.Rebuild(xs.data(), ys.data(), int(xs.size()), map, 2, threads);
        plot->Cls();
        plot->DrawDotMask(centres);
        const auto t1 = std::chrono::steady_clock::now();
        if (!ReferenceRebuild(xs, ys, map, image, threads)) {
            state.SkipWithError("no AVX2 on this processor");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        rebuild.push_back(Seconds(t1 - t0));
        reference.push_back(Seconds(t2 - t1));
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["rebuild_ms"] = Median(rebuild) * 1e3;
    state.counters["reference_ms"] = Median(reference) * 1e3;
}

// The full rebuild with the pair loop's instruction set forced.
void BM_FryRebuildWith(benchmark::State &state, PairKernel kernel)
{
    ForcePairKernel(kernel);
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    for (auto _ : state)
        TestFryWindow()->ResizeFryPlotArea();
    state.SetLabel(PairKernelName(ActivePairKernel()));
    ForcePairKernel(PairKernel::Best);
}

// Deleting one point at a time from the Fry plot's raster and redrawing the plot from the
// remaining centres. The first delete after a rebuild counts the dots per centre.
void BM_DeletePoint(benchmark::State &state, bool first)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    TestFryWindow()->ResizeFryPlotArea();
    PlotSurface *plot = FryCtl().picFryPlot;
    std::vector<int32_t> xs, ys;
    for (const DataPoint &p : TestDocument().State().gPoints) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    FryRaster raster;
    raster.Rebuild(xs.data(), ys.data(), int(xs.size()), plot->Mapping(), plot->DrawWidth());
    if (!first)
        raster.PrepareRemoval();
    QRandomGenerator rng(7u);
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            raster.Rebuild(xs.data(), ys.data(), int(xs.size()), plot->Mapping(), plot->DrawWidth());
            state.ResumeTiming();
        }
        const DotMask &centres = raster.RemovePoint(int(rng.bounded(raster.PointCount())));
        plot->Cls();
        plot->DrawDotMask(centres);
    }
}

// Waits, taking events, until the Fry plot window has counted its dots for deletes (a worker
// does it once input has paused after a rebuild).
bool WaitUntilDeletePrepared()
{
    const auto start = std::chrono::steady_clock::now();
    while (!TestFryWindow()->DeleteIsPrepared()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

enum class DeleteCase { RightAfterRebuild, AfterPause, Later };

// Deleting a point as the user does (Shift+left on it in the data window) at 32767 points: the
// data plot drawn again and the point's dots taken off the Fry plot. The first delete right
// after a rebuild counts the dots per centre itself; after a pause a worker has counted them.
void BM_WindowDelete(benchmark::State &state, DeleteCase which)
{
    FillRandomPoints(kMaxPoints);
    SizeFryWindow();
    SetOuterSize(TestDataWindow(), 9000, 9000);
    TestSession().styles.size[1] = 2;
    TestFryWindow()->ResizeFryPlotArea();
    DataCtl().cmdAddData->setChecked(true);
    if (which == DeleteCase::Later && !WaitUntilDeletePrepared())
        state.SkipWithError("the dots were never counted");
    QRandomGenerator rng(11u);
    std::vector<double> times;
    int rebuilds = 0;
    for (auto _ : state) {
        if (which != DeleteCase::Later) {
            TestFryWindow()->ResizeFryPlotArea();
            if (which == DeleteCase::AfterPause && !WaitUntilDeletePrepared())
                state.SkipWithError("the dots were never counted");
        }
        const DataPoint p =
            TestDocument().State().gPoints[size_t(rng.bounded(int(TestDocument().State().gPoints.size())))];
        const int before = TestFryWindow()->RebuildCount();
        const auto t0 = std::chrono::steady_clock::now();
        DataPress(1, kShiftKey, float(p.x), float(p.y));
        const auto t1 = std::chrono::steady_clock::now();
        rebuilds += TestFryWindow()->RebuildCount() - before;
        times.push_back(Seconds(t1 - t0));
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["delete_ms"] = Median(times) * 1e3;
    state.counters["rebuilds"] = rebuilds;
    // What the deletes left equals a full rebuild of the remaining points.
    const QImage left = FryCtl().picFryPlot->Image().copy();
    TestFryWindow()->ResizeFryPlotArea();
    const bool same = left == FryCtl().picFryPlot->Image();
    state.counters["identical"] = same ? 1 : 0;
    if (!same)
        state.SkipWithError("the plot after the deletes differs from a rebuild");
    DataCtl().cmdAddData->setChecked(false);
}

// Twenty zoom spinner steps in a row at 32767 points, then the events taken until the plot is
// final: the time from the first step to the final plot and the rebuilds run.
// Without coalescing each step would run a rebuild of its own.
void BM_ZoomTwentySteps(benchmark::State &state)
{
    FillRandomPoints(kMaxPoints);
    SizeFryWindow();
    TestSession().styles.size[1] = 2;
    TestFryWindow()->ResizeFryPlotArea();
    QCoreApplication::processEvents();
    std::vector<double> times;
    std::vector<double> rebuilds;
    int base = 50;
    for (auto _ : state) {
        const int before = TestFryWindow()->RebuildCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 1; k <= 20; ++k)
            FryCtl().spnZoom->setValue(base + k);
        while (TestFryWindow()->RebuildPending())
            QCoreApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(Seconds(t1 - t0));
        rebuilds.push_back(TestFryWindow()->RebuildCount() - before);
        state.SetIterationTime(Seconds(t1 - t0));
        base = base == 50 ? 30 : 50; // 51..70, then 31..50: every step changes the zoom
    }
    state.counters["twenty_steps_ms"] = Median(times) * 1e3;
    state.counters["rebuilds"] = *std::max_element(rebuilds.begin(), rebuilds.end());
    // One rebuild at the last zoom the steps reached, for comparison.
    std::vector<double> single;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        TestFryWindow()->ResizeFryPlotArea();
        single.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }
    state.counters["one_rebuild_ms"] = Median(single) * 1e3;
}

// Painting the rebuilt plot widget (its paint handler, rendered into a pixmap).
void BM_FryRepaint(benchmark::State &state, bool withEllipse)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    TestFryWindow()->ResizeFryPlotArea();
    // The hand ellipse lies over the dots in XOR, composed at every paint.
    TestDataset().ellipseShown = withEllipse;
    TestDocument().SetEllipse(200, 90, 0.5);
    for (auto _ : state) {
        QPixmap shot = FryCtl().picFryPlot->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

void BM_AddOnePoint(benchmark::State &state)
{
    FillRandomPoints(kMaxPoints);
    SizeFryWindow();
    for (auto _ : state)
        PlotFryPairs(TestDataset(), int(TestDocument().State().gPoints.size()) - 1);
}

void BM_RedrawDataPoints(benchmark::State &state)
{
    FillRandomPoints(kMaxPoints);
    SetOuterSize(TestDataWindow(), 9000, 9000);
    for (auto _ : state)
        TestDataWindow()->RedrawDataPoints();
}

// Reading a 32767-point file: parse, zoom to the data, full Fry rebuild.
void BM_LoadDataFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    FillRandomPoints(kMaxPoints);
    {
        const std::vector<DataPoint> points = TestDocument().State().gPoints;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the data file");
        file.write(WriteDataFile(QStringLiteral("bench"), 0, 0, 0, std::nullopt, points));
    }
    SizeFryWindow();
    for (auto _ : state)
        LoadDataFromPath(TestDataset(), path);
    if (TestDocument().State().gPoints.size() != size_t(kMaxPoints))
        state.SkipWithError("the file did not load");
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenProgram program(argc, argv);

    using bench::Repeated;
    constexpr bool kWithCpu = true;
    Repeated(benchmark::RegisterBenchmark("FryRebuild", BM_FryRebuild), 5, 1, kWithCpu)
        ->Arg(1000)
        ->Arg(4000)
        ->Arg(32767);
    benchmark::RegisterBenchmark("RebuildVsReference", BM_RebuildVsReference)
        ->Arg(32767)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(9);
    // One thread, two, and every core the process may run on (run it under taskset to choose).
    std::vector<int> threadCounts = {1, 2};
    if (UsableCores() > 2)
        threadCounts.push_back(UsableCores());
    for (int threads : threadCounts)
        benchmark::RegisterBenchmark("RebuildThreads", BM_RebuildThreads)
            ->Args({32767, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(9);
    Repeated(benchmark::RegisterBenchmark("FryRebuildPortable", BM_FryRebuildWith, PairKernel::Portable), 3,
             1, kWithCpu)
        ->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("FryRebuildAvx2", BM_FryRebuildWith, PairKernel::Avx2), 3, 1,
             kWithCpu)
        ->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("DeleteFirstPoint", BM_DeletePoint, true), 3, 1, kWithCpu)
        ->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("DeleteNextPoint", BM_DeletePoint, false), 5, 20, kWithCpu)
        ->Arg(32767);
    for (const auto &[name, deleteCase, iterations] :
         {std::tuple{"WindowDeleteRightAfterRebuild", DeleteCase::RightAfterRebuild, 5},
          std::tuple{"WindowDeleteAfterPause", DeleteCase::AfterPause, 5},
          std::tuple{"WindowDeleteLater", DeleteCase::Later, 21}})
        benchmark::RegisterBenchmark(name, BM_WindowDelete, deleteCase)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    benchmark::RegisterBenchmark("ZoomTwentySteps", BM_ZoomTwentySteps)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    Repeated(benchmark::RegisterBenchmark("FryRepaint", BM_FryRepaint, false), 5)->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("FryRepaintEllipse", BM_FryRepaint, true), 5)->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("PerDotQPainter", BM_PerDotQPainter), 3, 1)->Arg(1000)->Arg(4000);
    Repeated(benchmark::RegisterBenchmark("AddOnePoint", BM_AddOnePoint), 5)->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("LoadDataFile", BM_LoadDataFile), 3, 1)->Arg(32767);
    Repeated(benchmark::RegisterBenchmark("RedrawDataPoints", BM_RedrawDataPoints), 5)->Arg(32767);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nFry plot, %d-pixel plot, DrawWidth 2, medians:\n", kPlotPixels);
    for (const char *n : {"1000", "4000", "32767"}) {
        const double fast = reporter.seconds(std::string("FryRebuild/") + n);
        const double slow = reporter.seconds(std::string("PerDotQPainter/") + n);
        if (fast < 0)
            continue;
        std::printf("  N = %5s: rebuild %8.1f ms", n, fast * 1e3);
        if (slow > 0)
            std::printf(", per-dot QPainter %8.1f ms, ratio %.0fx", slow * 1e3, slow / fast);
        std::printf("\n");
    }
    auto paired = [&](const char *name) { return reporter.counter("RebuildVsReference/32767", name); };
    std::printf(
        "  N = 32767, paired runs: rebuild %.1f ms, reference kernel %.1f ms, ratio %.2f (pair loop: %s)\n",
        paired("rebuild_ms"), paired("reference_ms"), paired("ratio"), PairKernelName(ActivePairKernel()));
    std::printf(
        "                          CPU time of all threads: rebuild %.1f ms, reference %.1f ms, ratio %.2f\n",
        paired("rebuild_cpu_ms"), paired("reference_cpu_ms"),
        paired("rebuild_cpu_ms") / paired("reference_cpu_ms"));
    std::printf("  N = 32767 on 1, 2 and all %d usable cores (the window's rebuild uses them all), paired "
                "medians:\n",
                UsableCores());
    const double oneRebuild = reporter.counter("RebuildThreads/32767/1", "rebuild_ms");
    const double oneReference = reporter.counter("RebuildThreads/32767/1", "reference_ms");
    for (int threads : threadCounts) {
        const std::string name = "RebuildThreads/32767/" + std::to_string(threads);
        const double r = reporter.counter(name, "rebuild_ms"), ref = reporter.counter(name, "reference_ms");
        std::printf("    %d thread(s): rebuild %.1f ms (%.2fx of 1 thread, %.2f of its time; at most 1.2/n "
                    "asked: %.2f), reference kernel %.1f ms (%.2fx of 1 thread), rebuild / reference %.2f\n",
                    threads, r, oneRebuild / r, r / oneRebuild, 1.2 / threads, ref, oneReference / ref, r / ref);
    }
    std::printf("  N = 32767 forced kernel: portable %.1f ms, AVX2 %.1f ms\n",
                reporter.seconds("FryRebuildPortable/32767") * 1e3,
                reporter.seconds("FryRebuildAvx2/32767") * 1e3);
    std::printf("  delete one of 32767 points and redraw: first after a rebuild %.1f ms, later %.2f ms\n",
                reporter.seconds("DeleteFirstPoint/32767") * 1e3,
                reporter.seconds("DeleteNextPoint/32767") * 1e3);
    auto windowDelete = [&](const char *name) { return reporter.counter(name, "delete_ms"); };
    std::printf("  delete one of 32767 points in the window (data plot and Fry plot drawn again):\n"
                "    right after a rebuild %.1f ms, after a pause %.2f ms, later deletes %.2f ms "
                "(full rebuilds run: %.0f, %.0f, %.0f; plot equal to a rebuild: %s)\n",
                windowDelete("WindowDeleteRightAfterRebuild/"), windowDelete("WindowDeleteAfterPause/"),
                windowDelete("WindowDeleteLater/"),
                reporter.counter("WindowDeleteRightAfterRebuild/", "rebuilds"),
                reporter.counter("WindowDeleteAfterPause/", "rebuilds"),
                reporter.counter("WindowDeleteLater/", "rebuilds"),
                reporter.counter("WindowDeleteLater/", "identical") == 1 ? "yes" : "NO");
    std::printf("  20 zoom spinner steps in a row, to the final plot: %.1f ms, %.0f rebuild(s); one rebuild "
                "at the last zoom %.1f ms\n",
                reporter.counter("ZoomTwentySteps/", "twenty_steps_ms"),
                reporter.counter("ZoomTwentySteps/", "rebuilds"),
                reporter.counter("ZoomTwentySteps/", "one_rebuild_ms"));
    std::printf("  repaint the Fry plot widget: %.2f ms; with the hand ellipse shown %.2f ms\n",
                reporter.seconds("FryRepaint/32767") * 1e3,
                reporter.seconds("FryRepaintEllipse/32767") * 1e3);
    std::printf("  add one point to 32767: %.2f ms; redraw 32767 data points: %.2f ms\n",
                reporter.seconds("AddOnePoint/32767") * 1e3,
                reporter.seconds("RedrawDataPoints/32767") * 1e3);
    std::printf("  load a 32767-point file (read, zoom, Fry rebuild): %.1f ms\n",
                reporter.seconds("LoadDataFile/32767") * 1e3);
    return 0;
}
