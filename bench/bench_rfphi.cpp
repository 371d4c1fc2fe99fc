// The Rf/phi fit with its 500 resamples at 5000 grains, beside the objective fit with its 500
// resamples at the largest dataset (32767 centres), in one run.

#include "benchutil.h"

#include "core/strain/objectivefit.h"
#include "core/strain/rfphi.h"
#include "core/strain/synthetic.h"

#include <cmath>

using namespace fry;

namespace {

// Grains are generated and strained once, before the loop, so only FitRfPhi is timed. The seed is
// fixed, which gives repeated runs the same grains.
void BM_RfPhi(benchmark::State &state)
{
    GrainSetOptions options;
    options.grains = int(state.range(0));
    options.initialRatio = 1.5;
    options.radiusSpread = 0.3;
    options.seed = 11;
    const auto grains = DeformGrains(NonOverlappingGrains(options), 2, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitRfPhi(grains));
}

// With 32767 centres this builds the same input as the 32767/20 case of bench_objectivefit.cpp:
// same seed, same spacing rule, ratio 2. Figures from the two programs can therefore be compared.
void BM_ObjectiveFit(benchmark::State &state)
{
    SyntheticOptions options;
    options.points = int(state.range(0));
    options.width = options.height = 100.0 * std::sqrt(double(options.points));
    options.seed = 11;
    const auto points = PureShear(HardCorePoints(options), 2, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitObjectiveEllipseWithConfidence(points));
}

} // namespace

int main(int argc, char **argv)
{
    // Five repetitions of one iteration each; the reporter keeps their median.
    bench::Repeated(benchmark::RegisterBenchmark("RfPhi", BM_RfPhi), 5, 1)->Arg(5000);
    bench::Repeated(benchmark::RegisterBenchmark("ObjectiveFit", BM_ObjectiveFit), 5, 1)->Arg(32767);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The number in each key is the Arg registered above, and the two must change together, since
    // seconds() returns -1 for an unknown key.
    const double rfphi = reporter.seconds("RfPhi/5000");
    const double objective = reporter.seconds("ObjectiveFit/32767");
    // The ratio is taken in seconds before scaling for print: 0.5 s against 2 s gives 0.250, and
    // below 1 the Rf/phi fit is the faster.
    std::printf("\nMedians with 500 resamples: Rf/phi fit of 5000 grains %.1f ms; objective fit of 32767 "
                "centres %.2f s; ratio %.3f\n",
                rfphi * 1e3, objective, rfphi / objective);
    return 0;
}
