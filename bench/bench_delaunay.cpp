// The Delaunay natural-neighbour strain method with its 500 resamples beside the objective fit
// (today's Fry method) on the largest dataset, 32767 centres, strained to R = 2, in one run.

#include "benchutil.h"

#include "core/strain/delaunaystrain.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"

#include <cmath>

using namespace fry;

namespace {

// Times two strain fits on the same synthetic centres and prints their medians together. Each
// benchmark body builds its points before the timed loop, so generating them is not measured, and
// the fixed seed gives both fits identical input. The main function registers the cases, runs them
// through one reporter, then looks the medians up by name.
std::vector<DataPoint> Dataset(int n, double ratio)
{
    SyntheticOptions options;
    options.points = n;
    // The side grows with the square root of n, keeping 10000 square units per centre: 300 centres
    // give a side of about 1732.
    options.width = options.height = 100.0 * std::sqrt(double(n));
    options.seed = 11;
    return PureShear(HardCorePoints(options), ratio, 0.5);
}

void BM_Delaunay(benchmark::State &state)
{
    // Benchmark arguments are integers, so the ratio comes in tenths: 20 means R = 2.
    const auto points = Dataset(int(state.range(0)), double(state.range(1)) / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitDelaunayStrain(points));
}

void BM_Objective(benchmark::State &state)
{
    const auto points = Dataset(int(state.range(0)), double(state.range(1)) / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(points));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Repeated(benchmark::RegisterBenchmark("Delaunay", BM_Delaunay), 5, 1)
        ->Args({32767, 20})
        ->Args({300, 20});
    bench::Repeated(benchmark::RegisterBenchmark("Objective", BM_Objective), 5, 1)
        ->Args({32767, 20})
        ->Args({300, 20});
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each key is the registered name and its arguments joined by slashes, so it must change with
    // them.
    const double delaunay = reporter.seconds("Delaunay/32767/20"),
                 objective = reporter.seconds("Objective/32767/20");
    std::printf("\nWith 500 resamples, medians: 32767 centres R 2: Delaunay %.2f s, objective fit %.2f s "
                "(ratio %.2f); "
                "300 centres: Delaunay %.1f ms, objective fit %.1f ms\n",
                delaunay, objective, delaunay / objective, reporter.seconds("Delaunay/300/20") * 1e3,
                reporter.seconds("Objective/300/20") * 1e3);
    return 0;
}
