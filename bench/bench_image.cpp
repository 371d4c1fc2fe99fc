// Redraw of the data plot over a 6000 x 4000 photograph after one scroll step and after one
// zoom step, against a baseline that scales the whole photograph on every redraw.

#include "benchutil.h"

#include "core/formats/picturefile.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

using namespace fry;
using namespace fry::test;

namespace {

// Builds the picture from arithmetic alone, so every run gets the same pixels. The masks wrap each
// channel at 256: pixel (100, 3) gets red 703 & 255 = 191, green 100 ^ 3 = 103 and blue 9.
QImage Photograph()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on Format_RGB32 holding one 32-bit QRgb per pixel; another format would
        // need a different element type here.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (y * 3) & 0xFF);
    }
    return image;
}

// Steps forward and back in turn, so the scroll bar stays within one step of its start however
// many iterations run. A walk in one direction would reach the end of the range, where setValue
// changes nothing and no redraw would be timed.
void BM_ScrollStep(benchmark::State &state)
{
    int direction = 1;
    for (auto _ : state) {
        DataCtl().scrlHorz->setValue(DataCtl().scrlHorz->value() + direction);
        direction = -direction;
    }
}

// Alternates between two neighbouring zoom values, so the picture's size on the plot does not
// drift over a long run.
void BM_ZoomStep(benchmark::State &state)
{
    int direction = 1;
    for (auto _ : state) {
        DataCtl().spnZoom->setValue(DataCtl().spnZoom->value() + direction);
        direction = -direction;
    }
}

// Baseline: the whole photograph scaled, with the same filtering, into the picture's place on
// every redraw.
void BM_FullScaleRedraw(benchmark::State &state)
{
    // The target and the picture's corners are worked out once, before the loop, so only filling,
    // scaling and drawing are timed.
    PlotSurface *plot = DataCtl().picDataPlots;
    QImage target(plot->size(), QImage::Format_RGB32);
    const QPoint topLeft = plot->UserToPixel(TestPicture().place.left, TestPicture().place.top);
    // User y grows upwards, so the lower edge is top minus height.
    const QPoint bottomRight = plot->UserToPixel(TestPicture().place.left + TestPicture().place.width,
                                                 TestPicture().place.top - TestPicture().place.height);
    for (auto _ : state) {
        target.fill(Qt::white);
        // A QRect built from two corners includes both: corners at x = 10 and x = 19 give a width
        // of 10.
        const QRect place(topLeft, bottomRight);
        const QImage scaled =
            TestPicture().gImage.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&target);
        painter.drawImage(place.topLeft(), scaled);
        // Ends painting on the image before its pixels are handed to DoNotOptimize.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

// A 60-megapixel camera JPEG, read by the program's picture reader (every check included)
// and, as the baseline, by a bare QImageReader with the same decode limit.
QString gCameraJpeg;

void BM_ReadCameraJpeg(benchmark::State &state)
{
    for (auto _ : state) {
        const PictureRead read = ReadPictureFile(gCameraJpeg);
        // SkipWithError stops further iterations but does not leave this one, so the line below
        // still runs, on a null image.
        if (read.image.isNull())
            state.SkipWithError(qPrintable(read.error));
        benchmark::DoNotOptimize(read.image.constBits());
    }
}

void BM_BareReadCameraJpeg(benchmark::State &state)
{
    for (auto _ : state) {
        QImageReader reader(gCameraJpeg);
        // This limit is static in QImageReader and counts megabytes. At 32 bits per pixel the
        // picture takes 9500 * 6316 * 4 = 240,008,000 bytes.
        reader.setAllocationLimit(kPictureAllocationLimitMB);
        // The conversion is part of the timed work.
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenProgram program(argc, argv);
    SetOuterSize(TestDataWindow(), 11000, 9000); // a plot of about 700 x 400 pixels

    const QString path = program.scratchPath(QStringLiteral("photo.png"));
    Photograph().save(path);
    // The answer has to be in place before the click, which is what asks for the file.
    program.dialogs().AnswerOpen(path);
    DataCtl().cmdImage[0]->click();
    std::printf("picture %dx%d, plot %dx%d pixels\n", TestPicture().gImage.width(),
                TestPicture().gImage.height(), DataCtl().picDataPlots->width(),
                DataCtl().picDataPlots->height());

    // With points on the plot a zoom step rescales the picture (without, it is refitted to
    // the same pixels).
    TestDocument().AppendPoint(int(TestPicture().place.width / 3), int(TestPicture().place.top / 2));
    TestDocument().AppendPoint(int(TestPicture().place.width / 2), int(TestPicture().place.top / 3));
    TestDataWindow()->ResizeDataArea();
    bench::Repeated(benchmark::RegisterBenchmark("ScrollStep", BM_ScrollStep), 5);
    bench::Repeated(benchmark::RegisterBenchmark("ZoomStep", BM_ZoomStep), 5);
    bench::Repeated(benchmark::RegisterBenchmark("FullScaleRedraw", BM_FullScaleRedraw), 5);
    {
        // 9500 x 6316 pixels: 60.0 megapixels, a photograph's noise-free stand-in.
        gCameraJpeg = program.scratchPath(QStringLiteral("camera.jpg"));
        // The enclosing block frees this image of about 240 MB before any benchmark runs.
        QImage camera(9500, 6316, QImage::Format_RGB32);
        for (int y = 0; y < camera.height(); ++y) {
            // In the green channel x * y peaks at 9499 * 6315 = 59,986,185, which fits an int.
            QRgb *line = reinterpret_cast<QRgb *>(camera.scanLine(y));
            for (int x = 0; x < camera.width(); ++x)
                line[x] = qRgb((x / 7 + y / 5) & 0xFF, (x * y / 97) & 0xFF, (y / 3) & 0xFF);
        }
        camera.save(gCameraJpeg, "JPG", 90);
    }
    bench::Repeated(benchmark::RegisterBenchmark("ReadCameraJpeg", BM_ReadCameraJpeg), 5, 1);
    bench::Repeated(benchmark::RegisterBenchmark("BareReadCameraJpeg", BM_BareReadCameraJpeg), 5, 1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    // The benchmarks registered above run only here, so the picture, the points and the JPEG must
    // all be ready by now.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double scroll = reporter.seconds("ScrollStep/");
    const double zoom = reporter.seconds("ZoomStep/");
    const double full = reporter.seconds("FullScaleRedraw/");
    // Both ratios divide the baseline by the step: 50 ms against 2 ms prints 25x.
    std::printf("\nRedraw over a 6000x4000 picture, medians: scroll step %.2f ms, zoom step %.2f ms;\n"
                "scaling the whole picture on each redraw instead: %.1f ms (%.0fx the zoom step, %.0fx the "
                "scroll step)\n",
                scroll * 1e3, zoom * 1e3, full * 1e3, full / zoom, full / scroll);
    const double read = reporter.seconds("ReadCameraJpeg/");
    const double bare = reporter.seconds("BareReadCameraJpeg/");
    // Here the program's reader is divided by the bare one, so 600 ms against 500 ms prints 1.20x.
    std::printf("Reading a 9500x6316 (60 megapixel) JPEG, medians: %.0f ms through the picture reader, "
                "%.0f ms by a bare QImageReader (%.2fx)\n",
                read * 1e3, bare * 1e3, read / bare);
    return 0;
}
