// The grain detector on a 22-megapixel photograph (5400 x 4050, about 6800 grains, a fifth of
// them touching), against a plain OpenCV pipeline (Gaussian blur, Otsu threshold, external
// contours, their moments) on the same decoded picture; and the whole of tarnwick-detect's work
// (the checked reader, then the detector) against a plain decode by Qt's PNG reader followed by
// the plain pipeline. Medians of repeated runs; the ratios are printed at the end.

#include "core/detect/graindetector.h"
#include "core/detect/syntheticphoto.h"
#include "core/formats/picturefile.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

using namespace fry;

namespace {

// Keeps each benchmark's median real time in seconds. Local rather than bench/benchutil.h's,
// which brings the windows with it.
class Medians : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    [[nodiscard]] double seconds(const std::string &name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QImage decoded; // as the checked reader gives it to the detector
    size_t grains = 0;
};

Fixture &Photo()
{
    static Fixture fixture = [] {
        Fixture f;
        SyntheticPhotoOptions options;
        options.width = 5400;
        options.height = 4050;
        options.grains = 6800;
        options.touching = 0.2;
        options.seed = 22;
        const SyntheticPhoto photo = MakeSyntheticPhoto(options);
        f.grains = photo.grains.size();
        // A colour photograph, as a camera gives it.
        f.path = f.dir.filePath(QStringLiteral("outcrop.png"));
        photo.image.convertToFormat(QImage::Format_RGB32).save(f.path);
        f.decoded = ReadPictureForDetection(f.path).image;
        return f;
    }();
    return fixture;
}

cv::Mat Wrap(const QImage &grey)
{
    return cv::Mat(grey.height(), grey.width(), CV_8U, const_cast<uchar *>(grey.constBits()),
                   size_t(grey.bytesPerLine()));
}

size_t PlainPipeline(const cv::Mat &grey)
{
    cv::Mat smooth, mask;
    cv::GaussianBlur(grey, smooth, cv::Size(0, 0), 1.5);
    cv::threshold(smooth, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    size_t kept = 0;
    for (const auto &contour : contours) {
        const cv::Moments m = cv::moments(contour);
        kept += m.m00 >= 12;
    }
    return kept;
}

void BM_PlainPipeline(benchmark::State &state)
{
    const cv::Mat grey = Wrap(Photo().decoded);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainPipeline(grey));
}

void BM_Detector(benchmark::State &state)
{
    const QImage &picture = Photo().decoded;
    size_t found = 0;
    for (auto _ : state)
        found = DetectGrains(picture).grains.size();
    state.counters["grains"] = double(found);
}

// The same photograph worked as packed grains: the boundary map, the seeded watershed, merging and
// plausibility, whatever the picture would have chosen.
void BM_DetectorPacked(benchmark::State &state)
{
    const QImage &picture = Photo().decoded;
    GrainDetectionOptions options;
    options.scene = GrainScene::Packed;
    size_t found = 0;
    for (auto _ : state)
        found = DetectGrains(picture, options).grains.size();
    state.counters["grains"] = double(found);
}

void BM_PlainDecodeAndPipeline(benchmark::State &state)
{
    const QString path = Photo().path;
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAllocationLimit(1024);
        const QImage grey = reader.read().convertToFormat(QImage::Format_Grayscale8);
        benchmark::DoNotOptimize(PlainPipeline(Wrap(grey)));
    }
}

void BM_ReadAndDetect(benchmark::State &state)
{
    const QString path = Photo().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectGrains(ReadPictureForDetection(path).image).grains.size());
}

} // namespace

int main(int argc, char **argv)
{
    using Body = void (*)(benchmark::State &);
    const std::pair<const char *, Body> benchmarks[] = {{"PlainPipeline", BM_PlainPipeline},
                                                        {"Detector", BM_Detector},
                                                        {"DetectorPacked", BM_DetectorPacked},
                                                        {"PlainDecodeAndPipeline", BM_PlainDecodeAndPipeline},
                                                        {"ReadAndDetect", BM_ReadAndDetect}};
    for (const auto &[name, body] : benchmarks)
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    std::printf("Photograph: 5400 x 4050, %zu grains drawn\n", Photo().grains);
    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    const double plain = medians.seconds("PlainPipeline"), detector = medians.seconds("Detector");
    const double plainWhole = medians.seconds("PlainDecodeAndPipeline"),
                 whole = medians.seconds("ReadAndDetect");
    const double packed = medians.seconds("DetectorPacked");
    std::printf("\nAfter decoding: detector (scene chosen: matrix) %.0f ms, plain pipeline %.0f ms, ratio %.2f\n",
                detector * 1e3, plain * 1e3, detector / plain);
    std::printf("After decoding: packed scene %.0f ms, plain pipeline %.0f ms, ratio %.2f\n", packed * 1e3,
                plain * 1e3, packed / plain);
    std::printf("With decoding: read and detect %.0f ms, plain decode and pipeline %.0f ms, ratio %.2f\n",
                whole * 1e3, plainWhole * 1e3, whole / plainWhole);
    return 0;
}
