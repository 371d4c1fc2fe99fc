// The centre-based strain fits with 500 resamples at their largest sizes: today's objective fit of
// 32767 centres, the same fit told the centres' digitizing error, and normalized Fry of 5000
// grains; printed with their ratios to the plain fit.

#include "benchutil.h"

#include "core/strain/normalizedfry.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"

#include <cmath>

using namespace fry;

namespace {

constexpr double kErrorFraction = 0.05; // of the mean nearest-neighbour distance

struct Dataset {
    std::vector<Grain> grains;
    std::vector<DataPoint> centres;
    double sigma = 0;
};

Dataset MakeDataset(int n, double spread)
{
    GrainSetOptions options;
    options.grains = n;
    options.radiusSpread = spread;
    options.seed = 11;
    Dataset d;
    d.grains = DeformGrains(NonOverlappingGrains(options), 2, 0.5);
    d.sigma = kErrorFraction * MeanNearestNeighbourDistance(d.grains);
    AddCentreError(d.grains, d.sigma, 12);
    d.centres = GrainCentres(d.grains);
    return d;
}

const Dataset &Large()
{
    static const Dataset d = MakeDataset(kMaxPoints, 0);
    return d;
}

void BM_FitPlain(benchmark::State &state)
{
    const Dataset &d = Large();
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(d.centres));
}

void BM_FitToldError(benchmark::State &state)
{
    const Dataset &d = Large();
    StrainMethodOptions options;
    options.centreError = d.sigma;
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(d.centres, options));
}

void BM_NormalizedFry(benchmark::State &state)
{
    static const Dataset d = MakeDataset(5000, 0.3);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitNormalizedFry(d.grains));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Repeated(benchmark::RegisterBenchmark("FitPlain", BM_FitPlain), 5, 1);
    bench::Repeated(benchmark::RegisterBenchmark("FitToldError", BM_FitToldError), 5, 1);
    bench::Repeated(benchmark::RegisterBenchmark("NormalizedFry", BM_NormalizedFry), 5, 1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.seconds("FitPlain/");
    const double told = reporter.seconds("FitToldError/");
    const double normalized = reporter.seconds("NormalizedFry/");
    if (!(plain > 0 && told > 0 && normalized > 0))
        return 0; // a filter left one out: no ratios to print
    std::printf("\nWith 500 resamples, medians: objective fit of 32767 centres (5 %% error) %.2f s; told the "
                "error %.2f s (%.2f x); normalized Fry of 5000 polydisperse grains %.3f s (%.2f x)\n",
                plain, told, told / plain, normalized, normalized / plain);
    return 0;
}
