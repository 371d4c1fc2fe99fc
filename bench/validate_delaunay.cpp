// Validation of the Delaunay natural-neighbour strain method on centres of known strain from two
// independent generators: non-overlapping grains (random sequential addition in a square, equal-
// sized or of a size spread, then deformed exactly) and Poisson-disc sampling framed by
// a rectangle of the deformed rock. Each dataset has a random long-axis direction; Gaussian
// digitizing error of a given share of the deformed centres' mean nearest-neighbour distance is
// added to each coordinate. Prints one table row per cell: median ln R error, median axis error,
// how often the 95 % region held the truth, how often no strain was detected, and the median time
// of one fit with its resamples.

#include "core/strain/delaunaystrain.h"
#include "core/strain/synthetic.h"
#include "bench/validation.h"
#include "tests/poissondisc.h"
#include "util/angles.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

using namespace fry;
using fry::validation::AxisInside;
using fry::validation::Median;

namespace {

// One table row's settings. Run() also builds its random seed from these fields, so a change to
// any term of that seed redraws the datasets.
struct Cell {
    int generator; // 0 grains, 1 Poisson-disc
    double spread; // grains' ln radius spread (grains only)
    int n;
    double ratio;
    double error; // digitizing error, share of the mean nearest-neighbour distance
};

// The defaults describe a fit that was refused: a dataset that could not be fitted keeps covered
// == false and so counts against the coverage.
struct Outcome {
    bool fitted = false;
    double lnError = 0;
    double angleError = 0;
    bool covered = false;
    bool noStrain = false;
    // Set for refused fits too, so the median time covers all datasets of the cell.
    double seconds = 0;
};

// Builds the deformed centres in three steps: generate and deform, scatter, then drop the shapes.
// The order matters because the scatter is scaled by the spacing after deformation.
std::vector<PlanePoint> Dataset(const Cell &cell, double angle, uint64_t seed)
{
    std::vector<Grain> grains;
    if (cell.generator == 0) {
        GrainSetOptions options;
        options.grains = cell.n;
        options.radiusSpread = cell.spread;
        options.seed = seed;
        grains = DeformGrains(NonOverlappingGrains(options), cell.ratio, angle);
    } else {
        // Spacing of 1000 units: the generator's rounding to whole units is negligible.
        for (const DataPoint &p :
             validation::StrainedPoissonDisc(cell.n, cell.ratio, angle, 1000, seed).points)
            grains.push_back({double(p.x), double(p.y), 1, 1, 0, kTruePi});
    }
    // The mean distance is an argument, so it is measured on the exact centres before any of them
    // moves. With error 0.03 and a mean distance of 1000 units, the scatter is 30 units. The
    // changed seed keeps the error from starting on the same random stream as the generator.
    AddCentreError(grains, cell.error * MeanNearestNeighbourDistance(grains), seed ^ 0x9E3779B97F4A7C15ULL);
    std::vector<PlanePoint> points;
    points.reserve(grains.size());
    // Only the centres go on to the fit; radii, axes and areas are left behind.
    for (const Grain &g : grains)
        points.push_back({g.x, g.y});
    return points;
}

// Makes, fits and scores dataset number `index` of a cell. Its random draws depend on the cell and
// the index alone, not on the thread that runs it or on what ran before.
Outcome Run(const Cell &cell, int index, int resamples)
{
    // Settings enter as thousandths, cut to whole numbers: R = 1.5 gives 1500, and so would
    // 1.5001. The sums and products may wrap, which is well defined for unsigned integers. As the
    // error is part of the seed, rows that differ only in error use different point patterns.
    std::mt19937_64 rng(uint64_t(cell.n) * 1000003u + uint64_t(cell.ratio * 1000) * 7919u +
                        uint64_t(cell.error * 1000) * 104729u + uint64_t(cell.spread * 1000) * 15485863u +
                        uint64_t(cell.generator) * 2654435761u + uint64_t(index) * 0x2545F4914F6CDD1DULL);
    // An axis repeats after 180 degrees, so this half turn covers each direction once.
    std::uniform_real_distribution<double> direction(-kTruePi / 2, kTruePi / 2);
    const double angle = direction(rng);
    const auto points = Dataset(cell, angle, rng());
    StrainMethodOptions options;
    options.resamples = resamples;
    options.seed = uint64_t(index) + 1;
    // The clock starts after the dataset is built, so only the fit and its resamples are timed.
    const auto start = std::chrono::steady_clock::now();
    const StrainMethodFit fit = FitDelaunayStrain(points, options);
    Outcome out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!fit.ok)
        return out;
    out.fitted = true;
    // Signed, so that a bias shows in the median: a fit of 3.3 for a true 3 gives ln 1.1 = +0.095,
    // and an exact fit gives 0.
    out.lnError = std::log(fit.ratio / cell.ratio);
    // The remainder folds the difference into -90..90 degrees, as an axis has no head or tail: a
    // fit at 89 degrees for a truth of -89 differs by 178, which folds to -2, an error of 2.
    out.angleError = std::fabs(std::remainder(fit.angle - angle, kTruePi)) * 180 / kTruePi;
    out.noStrain = fit.region.noStrain;
    if (cell.ratio > 1) {
        const bool ratioInside = fit.region.ratioLow <= cell.ratio && cell.ratio <= fit.region.ratioHigh;
        // A region that includes no strain puts no limit on the axis, so there the ratio alone
        // decides.
        out.covered = ratioInside &&
                      (fit.region.noStrain || AxisInside(angle, fit.region.angleLow, fit.region.angleHigh));
    } else {
        // At R = 1 there is no long axis to compare, so a hit means that the fit found no strain.
        out.covered = fit.region.noStrain;
    }
    return out;
}

std::vector<double> Numbers(const QString &list)
{
    std::vector<double> out;
    for (const QString &t : list.split(u','))
        out.push_back(t.toDouble());
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Validates the Delaunay strain method on synthetic strain."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("datasets"), QStringLiteral("Datasets per cell (default 100)."), QStringLiteral("k"),
         QStringLiteral("100")},
        {QStringLiteral("sizes"), QStringLiteral("Comma-separated N (default 300,1000,3000)."),
         QStringLiteral("list"), QStringLiteral("300,1000,3000")},
        {QStringLiteral("ratios"), QStringLiteral("Comma-separated R (default 1,1.5,3,5)."),
         QStringLiteral("list"), QStringLiteral("1,1.5,3,5")},
        {QStringLiteral("spreads"), QStringLiteral("Grain size spreads, sd of ln r (default 0,0.3)."),
         QStringLiteral("list"), QStringLiteral("0,0.3")},
        {QStringLiteral("errors"),
         QStringLiteral(
             "Digitizing errors, shares of the mean nearest-neighbour distance (default 0,0.01,0.03,0.05)."),
         QStringLiteral("list"), QStringLiteral("0,0.01,0.03,0.05")},
        {QStringLiteral("generator"), QStringLiteral("grains, disc or both (default both)."),
         QStringLiteral("which"), QStringLiteral("both")},
        {QStringLiteral("resamples"), QStringLiteral("Resamples per fit (default 500)."), QStringLiteral("k"),
         QStringLiteral("500")},
        {QStringLiteral("threads"), QStringLiteral("Datasets fitted at once (default 1)."),
         QStringLiteral("k"), QStringLiteral("1")},
    });
    // Ends the program itself on --help or an unknown option, so the code below sees only accepted
    // options.
    parser.process(app);
    const int datasets = parser.value(QStringLiteral("datasets")).toInt();
    const int resamples = parser.value(QStringLiteral("resamples")).toInt();
    // Zero, negative or unreadable values become 1, the main thread alone.
    const int threads = std::max(1, parser.value(QStringLiteral("threads")).toInt());
    const QString which = parser.value(QStringLiteral("generator"));
    std::vector<Cell> cells;
    for (int generator = 0; generator < 2; ++generator) {
        // Only the exact words "disc" and "grains" drop a generator; any other word runs both.
        if ((generator == 0 && which == QStringLiteral("disc")) ||
            (generator == 1 && which == QStringLiteral("grains")))
            continue;
        // The Poisson-disc points have no sizes: one spread.
        const std::vector<double> spreads =
            generator == 0 ? Numbers(parser.value(QStringLiteral("spreads"))) : std::vector<double>{0};
        // The error varies fastest, then R, N and the spread, which sets the order of the rows.
        // The defaults give 2 x 3 x 4 x 4 = 96 grain cells and 48 Poisson-disc cells.
        for (double spread : spreads)
            for (double n : Numbers(parser.value(QStringLiteral("sizes"))))
                for (double ratio : Numbers(parser.value(QStringLiteral("ratios"))))
                    for (double error : Numbers(parser.value(QStringLiteral("errors"))))
                        cells.push_back({generator, spread, int(n), ratio, error});
    }

    std::printf(
        "| generator | size spread | N | R | error (%% of NN) | datasets | median ln R error | median axis "
        "error (deg) | 95 %% region holds the truth | no strain detected | median time (s) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    int missedCells = 0;
    for (const Cell &cell : cells) {
        // Sized before the threads start and not resized while they run, so each worker can write
        // its own element without a lock.
        std::vector<Outcome> outcomes(static_cast<size_t>(datasets));
        std::atomic<int> next{0};
        // Each next++ hands out a different index, and a worker stops at the first one past the
        // end: with 100 datasets and 4 threads, `next` finishes at 104. The lambda refers to
        // locals of this loop pass, so the threads must be joined before the pass ends.
        auto work = [&] {
            for (int d = next++; d < datasets; d = next++)
                outcomes[size_t(d)] = Run(cell, d, resamples);
        };
        std::vector<std::thread> pool;
        // Counts from 1 because the main thread is a worker too; with one thread the pool stays
        // empty.
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        // Joining makes the workers' results visible here, so the outcomes must not be read
        // earlier.
        for (std::thread &t : pool)
            t.join();
        std::vector<double> lnErrors, angleErrors, times;
        int covered = 0, noStrain = 0, fitted = 0;
        for (const Outcome &o : outcomes) {
            times.push_back(o.seconds);
            if (!o.fitted)
                continue;
            ++fitted;
            lnErrors.push_back(o.lnError);
            angleErrors.push_back(o.angleError);
            covered += o.covered;
            noStrain += o.noStrain;
        }
        // Divides by all datasets, not by the fitted ones: 92 hits of 100 with 5 not fitted is
        // 0.92.
        const double coverage = double(covered) / datasets;
        // Looser than the nominal 95 % to leave room for chance: of 100 datasets, 89 hits count as
        // a miss and 90 do not.
        missedCells += coverage < 0.9;
        const QString notFitted =
            fitted < datasets ? QStringLiteral(" (%1 not fitted)").arg(datasets - fitted) : QString();
        std::printf("| %s | %s | %d | %g | %g | %d | %+.4f | %s | %.0f %%%s | %.0f %% | %.3f |\n",
                    cell.generator == 0 ? "grains" : "Poisson-disc",
                    cell.generator == 0 ? qPrintable(QString::number(cell.spread)) : "-", cell.n, cell.ratio,
                    cell.error * 100, datasets, Median(lnErrors),
                    cell.ratio > 1 ? qPrintable(QString::number(Median(angleErrors), 'f', 2)) : "-",
                    100 * coverage, qPrintable(notFitted), 100.0 * noStrain / datasets, Median(times));
        // Shows each row as soon as it is done, even when the output goes to a file or pipe.
        std::fflush(stdout);
    }
    std::printf("\nCells with coverage below 90 %%: %d of %zu\n", missedCells, cells.size());
    // Low coverage is only reported above; it does not change the exit status.
    return 0;
}
