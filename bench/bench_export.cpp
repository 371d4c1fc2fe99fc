// Exporting figures: the Fry plot of 32767 points as SVG, PDF and PNG (time and file size), and
// the cost of vector dot marks against their number, which sets where figures switch to an image.

#include "benchutil.h"

#include "core/output/figure.h"
#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "core/strain/synthetic.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <limits>

using namespace fry;

namespace {

constexpr int kPlotPixels = 500;

// A Fry plot of n random points in a 10000-unit square at zoom 1 on a 500-pixel plot, with
// both ellipses, the reference line and the caption.
FigureDescription Figure(int n)
{
    SyntheticOptions options;
    options.points = n;
    options.width = options.height = 10000;
    options.seed = 5;
    FigureDescription f;
    f.points = PureShear(HardCorePoints(options), 2.0, 0.5);
    const double r = kPlotPixels * 15 / 2.0; // twips per pixel 15, zoom 1
    f.view = {-r, r, 2 * r, -2 * r, kPlotPixels, kPlotPixels};
    f.handEllipse = FigureEllipse{400, 200, 0.5, Qt::red, 2};
    f.objectiveEllipse = FigureEllipse{410, 205, 0.52, QColor(0, 0x80, 0), 2};
    f.refAngle = 0.1;
    f.caption = QStringLiteral("Hand fit: R = 2.00, angle to ref. line 23°\nObjective fit: R = 2.00");
    return f;
}

double gBytes[3] = {0, 0, 0}; // size of each format's file
double gLimitMegapixels = 0;  // the PNG drawn at the largest picture Export Figure allows

// The resolution at which the figure's picture comes nearest below Export Figure's limit.
double DpiAtLimit(const FigureDescription &f)
{
    const QSize at300 = FigurePixelSize(PlotFigureDrawing(f).size, 300);
    double dpi = 300 * std::sqrt(kMaxFigurePixels / (double(at300.width()) * at300.height()));
    while (dpi > 1) {
        const QSize pixels = FigurePixelSize(PlotFigureDrawing(f).size, dpi);
        if (double(pixels.width()) * pixels.height() <= kMaxFigurePixels)
            break;
        dpi *= 0.995;
    }
    return dpi;
}

// The PNG at the largest picture Export Figure allows: how long the window waits at worst.
void BM_PngAtLimit(benchmark::State &state)
{
    const FigureDescription f = Figure(int(state.range(0)));
    const double dpi = DpiAtLimit(f);
    const QSize pixels = FigurePixelSize(PlotFigureDrawing(f).size, dpi);
    QByteArray bytes;
    for (auto _ : state) {
        bytes = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Png, dpi);
        benchmark::DoNotOptimize(bytes.data());
    }
    gLimitMegapixels = double(pixels.width()) * pixels.height() / 1e6;
    state.counters["megapixels"] = gLimitMegapixels;
    state.counters["MB"] = bytes.size() / 1e6;
}

void BM_Export(benchmark::State &state)
{
    const FigureDescription f = Figure(int(state.range(0)));
    const int format = int(state.range(1));
    QByteArray bytes;
    for (auto _ : state) {
        bytes = EncodeFigure(PlotFigureDrawing(f), FigureFormat(format), 300);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["MB"] = bytes.size() / 1e6;
    gBytes[format] = double(bytes.size());
}

// Baseline: the screen's rebuild of the same Fry plot, dot centres and stamps at 500 pixels.
void BM_ScreenRaster(benchmark::State &state)
{
    const FigureDescription f = Figure(int(state.range(0)));
    std::vector<int32_t> xs, ys;
    for (const DataPoint &p : f.points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    const FigureView &v = f.view;
    const UserPixelMap map(v.scaleLeft, v.scaleTop, v.scaleWidth, v.scaleHeight, v.pixelWidth, v.pixelHeight);
    QImage image(v.pixelWidth, v.pixelHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        const DotMask mask = FryPairCentres(xs.data(), ys.data(), 0, int(xs.size()), map, f.dotSize, 2);
        StampMask(image, mask, f.dotSize, 0xFF000000u);
    }
}

// n points give about n^2 dots; all of them as vector marks, then drawn again by an SVG renderer.
void BM_VectorMarks(benchmark::State &state)
{
    FigureDescription f = Figure(int(state.range(0)));
    f.maxVectorDots = std::numeric_limits<qint64>::max();
    QByteArray svg;
    double writeSeconds = 0, renderSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        svg = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg);
        writeSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        QSvgRenderer renderer(svg);
        QImage image(FigureSize(f), QImage::Format_RGB32);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        renderSeconds = timer.nsecsElapsed() / 1e9;
    }
    state.counters["dots"] = double(FigureDotCount(f));
    state.counters["marks"] = double(svg.count("<rect") - 3); // less the page, the plot and its frame
    state.counters["MB"] = svg.size() / 1e6;
    state.counters["write_s"] = writeSeconds;
    state.counters["render_s"] = renderSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenProgram program(argc, argv);
    for (int format = 0; format < 3; ++format)
        bench::Repeated(benchmark::RegisterBenchmark("Export", BM_Export), 5, 1)->Args({kMaxPoints, format});
    bench::Repeated(benchmark::RegisterBenchmark("ScreenRaster", BM_ScreenRaster), 5, 1)->Arg(kMaxPoints);
    bench::Repeated(benchmark::RegisterBenchmark("PngAtLimit", BM_PngAtLimit), 3, 1)->Arg(kMaxPoints);
    benchmark::RegisterBenchmark("VectorMarks", BM_VectorMarks)
        ->Arg(72)  // 5112 dots
        ->Arg(142) // 20022
        ->Arg(284) // 80372
        ->Arg(566) // 319790
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *names[] = {"SVG", "PDF", "PNG at 300 dpi"};
    const double screen = reporter.seconds("ScreenRaster/" + std::to_string(kMaxPoints));
    std::printf("\nFigure of a %d-point Fry plot (%lld dots), medians:\n", kMaxPoints,
                static_cast<long long>(qint64(kMaxPoints) * (kMaxPoints - 1)));
    for (int format = 0; format < 3; ++format) {
        const std::string key = "Export/" + std::to_string(kMaxPoints) + "/" + std::to_string(format);
        std::printf("  %-15s %7.0f ms %8.2f MB\n", names[format], reporter.seconds(key) * 1e3,
                    gBytes[format] / 1e6);
    }
    std::printf("  screen rebuild  %7.0f ms\n", screen * 1e3);
    std::printf("  PNG at Export Figure's limit (%.0f megapixels): %.1f s\n", gLimitMegapixels,
                reporter.seconds("PngAtLimit/" + std::to_string(kMaxPoints)));
    return 0;
}
