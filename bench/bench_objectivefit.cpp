// The objective strain fit: one fit plus 500 bootstrap refits of 300 points, and single fits of
// large datasets with the neighbour grid against looking at every pair.

#include "benchutil.h"

#include "core/objectivefit.h"
#include "core/synthetic.h"

#include <cmath>

using namespace fry;

namespace {

std::vector<DataPoint> Dataset(int n)
{
    SyntheticOptions options;
    options.points = n;
    options.width = options.height = 100.0 * std::sqrt(double(n));
    options.seed = 11;
    return PureShear(HardCorePoints(options), 2.0, 0.5);
}

void BM_FitWithBootstrap(benchmark::State &state)
{
    const auto points = Dataset(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(points));
}

void BM_Fit(benchmark::State &state)
{
    const auto points = Dataset(int(state.range(0)));
    ObjectiveFitOptions options;
    options.allPairs = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipse(points, options));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("FitWithBootstrap", BM_FitWithBootstrap)
        ->Arg(300)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Fit", BM_Fit)
        ->Args({2000, 0})
        ->Args({2000, 1})
        ->Args({32767, 0})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double grid = reporter.seconds("Fit/2000/0"), all = reporter.seconds("Fit/2000/1");
    std::printf(
        "\nObjective fit, medians: 300 points with 500 resamples %.0f ms; one fit of 2000 points %.1f ms "
        "(every pair: %.1f ms, %.0fx); one fit of 32767 points %.0f ms\n",
        reporter.seconds("FitWithBootstrap/300") * 1e3, grid * 1e3, all * 1e3, all / grid,
        reporter.seconds("Fit/32767/0") * 1e3);
    return 0;
}
