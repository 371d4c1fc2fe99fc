// The objective strain fit with its 500 resamples, as the FryPlot window runs it: 300 centres, and
// the largest dataset (32767 centres) undeformed and strained. Undeformed data used to be the
// slowest case.

#include "benchutil.h"

#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"

#include <cmath>

using namespace fry;

namespace {

// The side of the square grows with the square root of n, which keeps 10000 square units per point
// at every size: about 1732 for 300 points, 18102 for 32767. The fixed seed makes runs of one size
// differ only in the strain ratio.
std::vector<DataPoint> Dataset(int n, double ratio)
{
    SyntheticOptions options;
    options.points = n;
    options.width = options.height = 100.0 * std::sqrt(double(n));
    options.seed = 11;
    return PureShear(HardCorePoints(options), ratio, 0.5);
}

void BM_FitWithResamples(benchmark::State &state)
{
    // Benchmark arguments are integers, so the ratio comes in tenths: 20 means 2.0, and 10 means
    // 1.0, the undeformed case. Building the points before the loop keeps that work out of the
    // timing.
    const auto points = Dataset(int(state.range(0)), double(state.range(1)) / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(points));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Repeated(benchmark::RegisterBenchmark("FitWithResamples", BM_FitWithResamples), 5, 1)
        ->Args({300, 20})
        ->Args({300, 10})
        ->Args({32767, 10})
        ->Args({32767, 20})
        ->Args({32767, 50});
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each key repeats the registered name and its arguments, so a change to the Args above must
    // be made here too. A case that did not run reads as -1 and prints as -1000.0 ms or -1.00 s.
    std::printf("\nObjective fit with 500 resamples, medians: 300 centres R 2 %.1f ms, undeformed %.1f ms; "
                "32767 centres undeformed %.2f s, R 2 %.2f s, R 5 %.2f s\n",
                reporter.seconds("FitWithResamples/300/20") * 1e3,
                reporter.seconds("FitWithResamples/300/10") * 1e3,
                reporter.seconds("FitWithResamples/32767/10"), reporter.seconds("FitWithResamples/32767/20"),
                reporter.seconds("FitWithResamples/32767/50"));
    return 0;
}
