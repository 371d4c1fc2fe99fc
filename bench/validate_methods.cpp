// Validation of the centre-based strain fits on grains of known strain with digitizing error:
// the objective (Fry) fit told the centres' error, the same fit not told, and normalized Fry.
// Two generators: non-overlapping grains of a size spread (random sequential addition, deformed
// exactly) and Poisson-disc centres carrying equal-sized round grains, deformed the same
// way. Every dataset has a random long-axis direction; its centres get Gaussian errors of a given
// fraction of the deformed grains' mean nearest-neighbour distance (per coordinate). The Fry fits
// are given the centres rounded to whole units, as a data file holds them, at a scale where the
// grains' mean radius is 50 units; normalized Fry is given the grains' shapes and their centres
// with the error. Prints one table row per method and cell: median ln R error, how often the 95 %
// region held the truth (for R = 1: how often no strain was detected) and the median time of one
// fit with its resamples.

#include "core/strain/normalizedfry.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "bench/validation.h"
#include "tests/poissondisc.h"
#include "util/angles.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace fry;
using fry::validation::AxisInside;
using fry::validation::Median;

namespace {

// Sets the scale for both generators. Rounding a coordinate to whole units moves it by at most
// half a unit, 1 % of this radius.
constexpr double kMeanRadius = 50;

// Undeformed round grains of radius kMeanRadius on Poisson-disc centres 2.1 radii apart
// at least: the `count` nearest the middle of the square.
std::vector<Grain> DiscGrains(int count, uint64_t seed)
{
    std::mt19937_64 rng(seed ^ 0x5DEECE66DULL);
    // 105 units between centres for grains 100 units across, so neighbours keep a gap of at least
    // 5 units and never overlap.
    const double spacing = 2.1 * kMeanRadius;
    // The pattern has about 0.65 points per r^2: a square with 20 % to spare.
    const double side = spacing * std::sqrt(1.2 * double(count) / 0.65);
    // For 1000 grains the side is about 4510 units, which yields some 1200 points to choose from.
    auto points = validation::PoissonDiscPoints(side, spacing, rng);
    const double middle = side / 2;
    // Sorting by distance from the middle makes the cut below keep a round patch and drop the
    // points nearest the square's corners and edges.
    std::sort(points.begin(), points.end(), [&](const auto &p, const auto &q) {
        return std::hypot(p[0] - middle, p[1] - middle) < std::hypot(q[0] - middle, q[1] - middle);
    });
    // The minimum matters when the pattern has too few points: a plain resize to `count` would
    // then append made-up ones. The result can therefore be shorter than asked.
    points.resize(std::min(points.size(), size_t(count)));
    std::vector<Grain> grains;
    // Moves the origin to the middle of the pattern. The grains are circles, so both semi-axes are
    // the radius, the angle is 0 and the last value is the area.
    for (const auto &p : points)
        grains.push_back(
            {p[0] - middle, p[1] - middle, kMeanRadius, kMeanRadius, 0, kTruePi * kMeanRadius * kMeanRadius});
    return grains;
}

// The values index kMethodNames, run and cells, so the three must keep the same order. kMethods is
// the number of methods and must stay last.
enum Method { kTold, kNotTold, kNormalized, kMethods };
const char *const kMethodNames[kMethods] = {"Fry, told the error", "Fry, not told", "normalized Fry"};

// Collects one method's results over the datasets of one row. `times` has an entry for each
// dataset, `lnErrors` only for the fitted ones, and `good` counts the regions that held the truth.
struct Cell {
    std::vector<double> lnErrors, times;
    int good = 0, fitted = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Validates the centre-based strain fits on grains with digitizing error."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("datasets"), QStringLiteral("Datasets per cell (default 10)."), QStringLiteral("k"),
         QStringLiteral("10")},
        {QStringLiteral("sizes"), QStringLiteral("Comma-separated N (default 300,1000,3000)."),
         QStringLiteral("list"), QStringLiteral("300,1000,3000")},
        {QStringLiteral("ratios"), QStringLiteral("Comma-separated R (default 1,1.5,3,5)."),
         QStringLiteral("list"), QStringLiteral("1,1.5,3,5")},
        {QStringLiteral("spreads"),
         QStringLiteral("Comma-separated grain-size spreads, sd of ln radius (default 0,0.3)."),
         QStringLiteral("list"), QStringLiteral("0,0.3")},
        {QStringLiteral("errors"),
         QStringLiteral("Comma-separated digitizing errors as fractions of the mean nearest-neighbour "
                        "distance (default 0,0.01,0.03,0.05)."),
         QStringLiteral("list"), QStringLiteral("0,0.01,0.03,0.05")},
        {QStringLiteral("generator"), QStringLiteral("grains, disc or both (default both)."),
         QStringLiteral("which"), QStringLiteral("both")},
        {QStringLiteral("methods"),
         QStringLiteral("Comma-separated: told, untold, normalized (default all)."), QStringLiteral("list"),
         QStringLiteral("told,untold,normalized")},
        {QStringLiteral("resamples"), QStringLiteral("Resamples per fit (default 500)."), QStringLiteral("n"),
         QStringLiteral("500")},
    });
    parser.process(app);
    const int datasets = parser.value(QStringLiteral("datasets")).toInt();
    const int resamples = parser.value(QStringLiteral("resamples")).toInt();
    const QString which = parser.value(QStringLiteral("generator"));
    const QStringList methodNames = parser.value(QStringLiteral("methods")).split(u',');
    bool run[kMethods] = {methodNames.contains(QStringLiteral("told")),
                          methodNames.contains(QStringLiteral("untold")),
                          methodNames.contains(QStringLiteral("normalized"))};
    auto numbers = [&](const QString &name) {
        std::vector<double> values;
        for (const QString &text : parser.value(name).split(u','))
            values.push_back(text.toDouble());
        return values;
    };

    std::printf(
        "| method | generator | size spread | error (of NN distance) | N | R | datasets | median ln R "
        "error | 95 %% region holds the truth (R = 1: no strain detected) | median time (s) |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
    for (int generator = 0; generator < 2; ++generator) {
        if ((generator == 0 && which == QStringLiteral("disc")) ||
            (generator == 1 && which == QStringLiteral("grains")))
            continue;
        for (const double spread : numbers(QStringLiteral("spreads"))) {
            if (generator == 1 && spread != 0)
                continue; // the Poisson-disc grains are equal-sized
            for (const double errorFraction : numbers(QStringLiteral("errors")))
                for (const double sizeValue : numbers(QStringLiteral("sizes"))) {
                    const int n = int(sizeValue);
                    for (const double ratio : numbers(QStringLiteral("ratios"))) {
                        std::mt19937_64 rng(uint64_t(n) * 1000003u + uint64_t(ratio * 1000) * 7919u +
                                            uint64_t(spread * 100) * 131u +
                                            uint64_t(errorFraction * 1000) * 17u + uint64_t(generator));
                        std::uniform_real_distribution<double> direction(-kTruePi / 2, kTruePi / 2);
                        Cell cells[kMethods];
                        for (int d = 0; d < datasets; ++d) {
                            const double angle = direction(rng);
                            std::vector<Grain> undeformed;
                            if (generator == 0) {
                                GrainSetOptions options;
                                options.grains = n;
                                options.meanRadius = kMeanRadius;
                                options.radiusSpread = spread;
                                options.seed = rng();
                                undeformed = NonOverlappingGrains(options);
                            } else {
                                undeformed = DiscGrains(n, rng());
                            }
                            std::vector<Grain> grains = DeformGrains(undeformed, ratio, angle);
                            const double sigma = errorFraction * MeanNearestNeighbourDistance(grains);
                            AddCentreError(grains, sigma, rng());
                            const std::vector<DataPoint> centres = GrainCentres(grains);
                            for (int m = 0; m < kMethods; ++m) {
                                if (!run[m])
                                    continue;
                                StrainMethodOptions options;
                                options.resamples = resamples;
                                options.seed = uint64_t(d) + 1;
                                options.centreError = m == kTold ? sigma : 0;
                                const auto start = std::chrono::steady_clock::now();
                                const StrainMethodFit fit = m == kNormalized
                                                                ? FitNormalizedFry(grains, options)
                                                                : FitObjectiveEllipseWithConfidence(centres, options);
                                Cell &cell = cells[m];
                                cell.times.push_back(
                                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                                        .count());
                                if (!fit.ok)
                                    continue;
                                ++cell.fitted;
                                cell.lnErrors.push_back(std::log(fit.ratio / ratio));
                                const ConfidenceRegion &region = fit.region;
                                if (ratio > 1)
                                    cell.good += region.ratioLow <= ratio && ratio <= region.ratioHigh &&
                                                 (region.noStrain ||
                                                  AxisInside(angle, region.angleLow, region.angleHigh));
                                else
                                    cell.good += region.noStrain;
                            }
                        }
                        for (int m = 0; m < kMethods; ++m) {
                            if (!run[m])
                                continue;
                            const Cell &cell = cells[m];
                            const QString failed =
                                cell.fitted < datasets
                                    ? QStringLiteral(" (%1 not fitted)").arg(datasets - cell.fitted)
                                    : QString();
                            std::printf("| %s | %s | %g | %g | %d | %g | %d | %+.4f | %d of %d (%.0f %%)%s | "
                                        "%.3f |\n",
                                        kMethodNames[m], generator == 0 ? "grains" : "Poisson-disc", spread,
                                        errorFraction, n, ratio, datasets, Median(cell.lnErrors), cell.good,
                                        datasets, 100.0 * cell.good / std::max(datasets, 1),
                                        qPrintable(failed), Median(cell.times));
                        }
                        std::fflush(stdout);
                    }
                }
        }
    }
    return 0;
}
