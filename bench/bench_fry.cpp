// Fry plot drawing: a full rebuild of the real Fry plot window (ResizeFryPlotArea) against a
// baseline that draws every dot with its own QPainter call; adding one point; redrawing the
// data plot. Prints the medians and the ratio to the baseline.

#include "benchutil.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

using namespace fry;
using namespace fry::test;

namespace {

constexpr int kPlotPixels = 500;

void FillRandomPoints(int n)
{
    QRandomGenerator rng(20261214u);
    gNumPoints = 0;
    gPoints.assign(1, DataPoint{0, 0});
    gDataMinX = gDataMinY = kBoxMinSentinel;
    gDataMaxX = gDataMaxY = 0;
    for (int k = 0; k < n; ++k)
        TheDataset().AppendPoint(rng.bounded(0, 10000), rng.bounded(0, 10000));
}

// The Fry plot window with a plot of kPlotPixels square at zoom 1.
void SizeFryWindow()
{
    SetOuterSize(frmPlot, 9000, PixelsToTwips(kPlotPixels) + 1650);
}

void BM_FryRebuild(benchmark::State &state)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    gPlotSize[1] = 2;
    for (auto _ : state)
        frmPlot->ResizeFryPlotArea();
    state.counters["dots"] = double(int64_t(gNumPoints) * (gNumPoints - 1));
}

// Baseline: every dot its own QPainter drawPoint with a square 2-pixel pen, at the pixels the
// program's rounding gives. For even widths that pen covers exactly the program's stamp.
QImage PerDotPicture(const UserPixelMap &map)
{
    QImage image(kPlotPixels, kPlotPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap));
    for (int n = 2; n <= gNumPoints; ++n)
        for (int i = 1; i < n; ++i) {
            const float dx = float(int64_t(gPoints[size_t(n)].x) - gPoints[size_t(i)].x);
            const float dy = float(int64_t(gPoints[size_t(n)].y) - gPoints[size_t(i)].y);
            painter.drawPoint(QPoint(map.MapX(dx), map.MapY(dy)));
            painter.drawPoint(QPoint(map.MapX(-dx), map.MapY(-dy)));
        }
    return image;
}

void BM_PerDotQPainter(benchmark::State &state)
{
    FillRandomPoints(int(state.range(0)));
    SizeFryWindow();
    frmPlot->ResizeFryPlotArea();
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

void BM_AddOnePoint(benchmark::State &state)
{
    FillRandomPoints(kMaxPoints);
    SizeFryWindow();
    for (auto _ : state)
        PlotFryPairs(gNumPoints);
}

void BM_RedrawDataPoints(benchmark::State &state)
{
    FillRandomPoints(kMaxPoints);
    SetOuterSize(frmData, 9000, 9000);
    for (auto _ : state)
        frmData->RedrawDataPoints();
}

// Reading a 32767-point file: parse, zoom to the data, full Fry rebuild.
void BM_LoadDataFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    FillRandomPoints(kMaxPoints);
    {
        std::vector<DataPoint> points(gPoints.begin() + 1, gPoints.end());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the data file");
        file.write(WriteDataFile(QStringLiteral("bench"), 0, 0, 0, -99999, points));
    }
    SizeFryWindow();
    for (auto _ : state)
        LoadDataFromPath(path);
    if (gNumPoints != kMaxPoints)
        state.SkipWithError("the file did not load");
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenProgram program(argc, argv);

    benchmark::RegisterBenchmark("FryRebuild", BM_FryRebuild)
        ->Arg(1000)
        ->Arg(4000)
        ->Arg(32767)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("PerDotQPainter", BM_PerDotQPainter)
        ->Arg(1000)
        ->Arg(4000)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("AddOnePoint", BM_AddOnePoint)
        ->Arg(32767)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("LoadDataFile", BM_LoadDataFile)
        ->Arg(32767)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("RedrawDataPoints", BM_RedrawDataPoints)
        ->Arg(32767)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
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
    std::printf("  add one point to 32767: %.2f ms; redraw 32767 data points: %.2f ms\n",
                reporter.seconds("AddOnePoint/32767") * 1e3,
                reporter.seconds("RedrawDataPoints/32767") * 1e3);
    std::printf("  load a 32767-point file (read, zoom, Fry rebuild): %.1f ms\n",
                reporter.seconds("LoadDataFile/32767") * 1e3);
    return 0;
}
