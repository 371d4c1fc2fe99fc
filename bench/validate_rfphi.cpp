// Validation of the Rf/phi fit on grains of known strain: non-overlapping ellipses of initial
// ratios drawn uniformly from 1..Ri, their long axes random (or all along +x), deformed exactly by
// pure shear of ratio R with its long axis at a random angle (at 30 degrees for aligned fabrics).
// One undeformed set per dataset is deformed at every R. Prints, per grain count, size spread,
// Ri and R: the median ln R error, the median angle error, how often the 95 % region held the
// truth, how often no strain was detected, how often the orientation test rejected the fabric,
// and the median time of one fit with its resamples. A second table gives the test's rejection
// rate for aligned initial fabrics.

#include "core/strain/rfphi.h"
#include "core/strain/synthetic.h"
#include "bench/validation.h"
#include "util/angles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace fry;
using fry::validation::AxisInside;
using fry::validation::Median;

namespace {

struct Cell {
    std::vector<double> lnErrors, angleErrors, millis;
    long used = 0;
    int fits = 0, covered = 0, noStrain = 0, rejected = 0, refused = 0;
};

bool NotRandom(const StrainMethodFit &fit)
{
    return fit.warning.contains(NotRandomWarningText());
}

} // namespace

int main(int argc, char *argv[])
{
    int datasets = 100;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--datasets") == 0 && i + 1 < argc)
            datasets = std::max(1, std::atoi(argv[++i]));

    const int counts[] = {100, 300, 1000};
    const double spreads[] = {0, 0.3};
    const double initialRatios[] = {1.5, 2};
    const double ratios[] = {1, 1.5, 2, 3, 5};
    constexpr int kRatios = 5;
    // Loose enough that elongated grains all find a place (the generator stops when they cannot).
    constexpr double kCoverage = 0.25;

    std::printf("Rf/phi fit, %d datasets per row, 500 resamples each; random initial orientations\n",
                datasets);
    std::printf("%6s %6s %4s %4s %11s %11s %9s %9s %9s %8s %12s\n", "grains", "spread", "Ri", "R", "med dlnR",
                "med dangle", "coverage", "noStrain", "rejected", "ms", "grains used");
    for (const int n : counts)
        for (const double spread : spreads)
            for (const double ri : initialRatios) {
                Cell cells[kRatios];
                for (int d = 0; d < datasets; ++d) {
                    GrainSetOptions options;
                    options.grains = n;
                    options.radiusSpread = spread;
                    options.initialRatio = ri;
                    options.coverage = kCoverage;
                    options.seed = 1000003ull * uint64_t(n) + 7919ull * uint64_t(d) + uint64_t(spread * 10) +
                                   uint64_t(ri * 100);
                    const std::vector<Grain> initial = NonOverlappingGrains(options);
                    std::mt19937_64 rng(options.seed ^ 0x5eed);
                    const double angle =
                        std::uniform_real_distribution<double>(-kTruePi / 2, kTruePi / 2)(rng);
                    for (int r = 0; r < kRatios; ++r) {
                        const double ratio = ratios[r];
                        const std::vector<Grain> grains = DeformGrains(initial, ratio, angle);
                        StrainMethodOptions fitOptions;
                        fitOptions.seed = options.seed + uint64_t(r);
                        const auto start = std::chrono::steady_clock::now();
                        const StrainMethodFit fit = FitRfPhi(grains, fitOptions);
                        const auto stop = std::chrono::steady_clock::now();
                        Cell &cell = cells[r];
                        if (!fit.ok) {
                            ++cell.refused;
                            continue;
                        }
                        ++cell.fits;
                        cell.used += fit.used;
                        cell.millis.push_back(
                            std::chrono::duration<double, std::milli>(stop - start).count());
                        cell.lnErrors.push_back(std::log(fit.ratio) - std::log(ratio));
                        if (ratio > 1)
                            cell.angleErrors.push_back(std::remainder(fit.angle - angle, kTruePi) * 180 /
                                                       kTruePi);
                        const ConfidenceRegion &region = fit.region;
                        const bool ratioInside = region.ratioLow <= ratio && ratio <= region.ratioHigh;
                        cell.covered += ratioInside && (region.noStrain ||
                                                        AxisInside(angle, region.angleLow, region.angleHigh));
                        cell.noStrain += region.noStrain;
                        cell.rejected += NotRandom(fit);
                    }
                }
                for (int r = 0; r < kRatios; ++r) {
                    const Cell &cell = cells[r];
                    const double f = std::max(cell.fits, 1);
                    std::printf(
                        "%6d %6.1f %4.1f %4.1f %+11.4f %+11.2f %8.1f%% %8.1f%% %8.1f%% %8.2f %12.1f%s\n", n,
                        spread, ri, ratios[r], Median(cell.lnErrors), Median(cell.angleErrors),
                        100.0 * cell.covered / f, 100.0 * cell.noStrain / f, 100.0 * cell.rejected / f,
                        Median(cell.millis), double(cell.used) / f, cell.refused ? " (refusals)" : "");
                    std::fflush(stdout);
                }
            }

    std::printf("\nAligned initial fabrics (long axes along +x), strain at 30 degrees: rejection rate\n");
    std::printf("%6s %6s %4s", "grains", "spread", "Ri");
    for (const double ratio : ratios)
        std::printf("  R=%-4.1f", ratio);
    std::printf("\n");
    for (const int n : counts)
        for (const double ri : initialRatios) {
            int rejected[kRatios] = {}, fits[kRatios] = {};
            for (int d = 0; d < datasets; ++d) {
                GrainSetOptions options;
                options.grains = n;
                options.initialRatio = ri;
                options.alignedInitial = true;
                options.coverage = kCoverage;
                options.seed = 31ull * uint64_t(n) + 104729ull * uint64_t(d) + uint64_t(ri * 100);
                const std::vector<Grain> initial = NonOverlappingGrains(options);
                for (int r = 0; r < kRatios; ++r) {
                    StrainMethodOptions fitOptions;
                    fitOptions.resamples = 0; // the test does not use the region
                    const StrainMethodFit fit =
                        FitRfPhi(DeformGrains(initial, ratios[r], kTruePi / 6), fitOptions);
                    fits[r] += fit.ok;
                    rejected[r] += fit.ok && NotRandom(fit);
                }
            }
            std::printf("%6d %6.1f %4.1f", n, 0.0, ri);
            for (int r = 0; r < kRatios; ++r)
                std::printf("  %5.1f%%", 100.0 * rejected[r] / std::max(fits[r], 1));
            std::printf("\n");
            std::fflush(stdout);
        }
    return 0;
}
