// The detector taught by strokes on a 22-megapixel photograph (5400 x 4050, grains of
// equivalent radius 22 px, sd of its logarithm 0.1, so that 3 sd below is 16 px; deformed by R 2),
// with strokes painted from its own grains as a person would (a disc in each of 12 grains on a
// 4 x 3 grid, a ring just outside each): training on them and mapping the whole picture, which
// Detect asks for; and what the live preview asks after a stroke: training again and mapping a
// view of 1920 x 1080 photograph pixels. Run it on 2 cores with `taskset -c 0,1`.

#include "benchutil.h"
#include "core/detect/labelstrokes.h"
#include "core/detect/pixelclassifier.h"
#include "core/detect/taughtdetector.h"
#include "core/detect/syntheticphoto.h"
#include "util/cpucount.h"

#include <cstdio>

using namespace fry;

namespace {

struct Fixture {
    SyntheticPhoto photo;
    LabelStrokes strokes;
    PixelClassifierSettings settings;
    double radius = 0;
    TeachingPhoto reduced;
};

Fixture &Photo()
{
    static Fixture fixture = [] {
        Fixture f;
        SyntheticPhotoOptions options;
        options.width = 5400;
        options.height = 4050;
        options.grains = 7000;
        options.radius = 22;
        options.radiusSpread = 0.1;
        options.touching = 0.2;
        options.seed = 40;
        f.photo = MakeSyntheticPhoto(options);
        f.photo.image = f.photo.image.convertToFormat(QImage::Format_RGB32); // as a camera gives it
        f.strokes = StrokesFromLabels(LabelsOfGrains(f.photo.image.size(), f.photo.grains));
        f.radius = TeachingRadius(f.strokes.strokes, f.settings);
        f.reduced = TeachingPhoto(f.photo.image, f.radius);
        return f;
    }();
    return fixture;
}

// Detect: the photograph reduced, the forest trained, the whole picture mapped.
void BM_TrainAndMapWhole(benchmark::State &state)
{
    Fixture &f = Photo();
    double share = 0;
    for (auto _ : state) {
        const TeachingPhoto reduced(f.photo.image, f.radius);
        const TeachOutcome taught = TrainPixelClassifier(reduced, f.strokes.strokes, f.settings);
        const ProbabilityMap map = PredictGrainProbability(reduced, taught.classifier);
        share = double(std::count_if(map.interior.begin(), map.interior.end(), [](float p) { return p > 0.5f; })) /
                double(map.interior.size());
    }
    state.counters["grain_share"] = share;
}

// The preview after a stroke: the reduced photograph kept, the forest trained again, the view mapped.
void BM_TrainAndMapView(benchmark::State &state)
{
    Fixture &f = Photo();
    const QRect view(1700, 1500, 1920, 1080);
    for (auto _ : state) {
        const TeachOutcome taught = TrainPixelClassifier(f.reduced, f.strokes.strokes, f.settings);
        benchmark::DoNotOptimize(PredictGrainProbability(f.reduced, taught.classifier, view).interior.data());
    }
}

// The Detect Grains dialog's preview after a stroke, as it runs: taught from the photograph
// and its strokes, and the view's part of the photograph detected, grains segmented and measured.
size_t gPreviewGrains = 0;

void BM_PreviewView(benchmark::State &state)
{
    Fixture &f = Photo();
    const QRect view(1700, 1500, 1920, 1080);
    for (auto _ : state) {
        const TaughtDetector taught = TeachDetector(f.photo.image, f.strokes.strokes, f.settings);
        gPreviewGrains = DetectTaughtGrains(f.photo.image.copy(view), taught).grains.size();
    }
}

// The whole of a taught detection: trained, mapped, and the grains segmented and measured.
size_t gTaughtGrains = 0;

void BM_TeachAndDetect(benchmark::State &state)
{
    Fixture &f = Photo();
    for (auto _ : state) {
        const TaughtDetector taught = TeachDetector(f.photo.image, f.strokes.strokes, f.settings);
        gTaughtGrains = DetectTaughtGrains(f.photo.image, taught).grains.size();
    }
}

void BM_Reduce(benchmark::State &state)
{
    Fixture &f = Photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(TeachingPhoto(f.photo.image, f.radius).gridSize());
}

void BM_Train(benchmark::State &state)
{
    Fixture &f = Photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrainPixelClassifier(f.reduced, f.strokes.strokes, f.settings).grainSamples);
}

} // namespace

int main(int argc, char **argv)
{
    using Body = void (*)(benchmark::State &);
    const std::pair<const char *, Body> benchmarks[] = {{"TrainAndMapWhole", BM_TrainAndMapWhole},
                                                        {"TrainAndMapView", BM_TrainAndMapView},
                                                        {"PreviewView", BM_PreviewView},
                                                        {"TeachAndDetect", BM_TeachAndDetect},
                                                        {"Reduce", BM_Reduce},
                                                        {"Train", BM_Train}};
    for (const auto &[name, body] : benchmarks)
        bench::Repeated(benchmark::RegisterBenchmark(name, body), 5, 1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    const Fixture &f = Photo();
    std::printf("Photograph: %d x %d, %zu grains drawn; strokes: %lld px grain, %lld px not grain; "
                "grain radius from the strokes %.1f px; working grid %d x %d; %d cores usable\n",
                f.photo.image.width(), f.photo.image.height(), f.photo.grains.size(),
                (long long)f.strokes.strokes.count(kStrokeGrain), (long long)f.strokes.strokes.count(kStrokeNotGrain),
                f.radius, f.reduced.gridSize().width(), f.reduced.gridSize().height(), UsableCores());
    bench::MedianReporter medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    std::printf("\nTrain and map the whole picture: %.2f s (target 10 s)\n", medians.seconds("TrainAndMapWhole/"));
    std::printf("Train again and map a 1920 x 1080 view: %.2f s (target 1 s)\n", medians.seconds("TrainAndMapView/"));
    std::printf("The dialog's preview after a stroke, taught and a 1920 x 1080 view detected: %.2f s "
                "(target 1 s), %zu grains found\n",
                medians.seconds("PreviewView/"), gPreviewGrains);
    std::printf("Teach and detect the whole picture, grains segmented and measured: %.2f s, %zu grains found\n",
                medians.seconds("TeachAndDetect/"), gTaughtGrains);
    return 0;
}
