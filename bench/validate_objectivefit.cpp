// Validation of the objective fit on strained centres of known strain from two independent
// generators: tarnwick-synth's hard-core process (random sequential addition in a square, then
// pure shear) and Poisson-disc sampling framed by a rectangle of the deformed rock.
// Every dataset has a random long-axis direction and a random spacing of 30-150 units, so that
// the rounding of coordinates to whole units is felt at the small spacings. Prints one table row
// per generator, N and R: median ln R error, median angle error, how often the 95 % region held
// the truth (for R = 1: how often no strain was detected) and the median time of one fit with its
// resamples.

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

std::vector<DataPoint> Dataset(int generator, int n, double ratio, double angle, double spacing,
                               uint64_t seed)
{
    if (generator == 0) {
        SyntheticOptions options;
        options.points = n;
        options.width = options.height = spacing * std::sqrt(double(n));
        options.seed = seed;
        return PureShear(HardCorePoints(options), ratio, angle);
    }
    return validation::StrainedPoissonDisc(n, ratio, angle, spacing, seed).points;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Validates the objective fit on synthetic strain."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("datasets"), QStringLiteral("Datasets per cell up to N = 3000 (default 20)."),
         QStringLiteral("k"), QStringLiteral("20")},
        {QStringLiteral("large"), QStringLiteral("Datasets per cell at N = 10000 and 32767 (default 20)."),
         QStringLiteral("k"), QStringLiteral("20")},
        {QStringLiteral("sizes"), QStringLiteral("Comma-separated N (default 30,...,32767)."),
         QStringLiteral("list"), QStringLiteral("30,100,300,1000,3000,10000,32767")},
        {QStringLiteral("ratios"), QStringLiteral("Comma-separated R (default 1,1.5,2,3,5)."),
         QStringLiteral("list"), QStringLiteral("1,1.5,2,3,5")},
        {QStringLiteral("generator"), QStringLiteral("synth, disc or both (default both)."),
         QStringLiteral("which"), QStringLiteral("both")},
    });
    parser.process(app);
    const int datasets = parser.value(QStringLiteral("datasets")).toInt();
    const int large = parser.value(QStringLiteral("large")).toInt();
    const QString which = parser.value(QStringLiteral("generator"));
    std::vector<int> generators;
    if (which != QStringLiteral("disc"))
        generators.push_back(0);
    if (which != QStringLiteral("synth"))
        generators.push_back(1);

    std::printf(
        "| generator | N | R | datasets | median ln R error | median angle error (deg) | 95 %% region holds "
        "the truth (R = 1: no strain detected) | median time (s) |\n|---|---|---|---|---|---|---|---|\n");
    for (int generator : generators)
        for (const QString &sizeText : parser.value(QStringLiteral("sizes")).split(u',')) {
            const int n = sizeText.toInt();
            const int count = n >= 10000 ? large : datasets;
            for (const QString &ratioText : parser.value(QStringLiteral("ratios")).split(u',')) {
                const double ratio = ratioText.toDouble();
                std::mt19937_64 rng(uint64_t(n) * 1000003u + uint64_t(ratio * 1000) * 7919u +
                                    uint64_t(generator));
                std::uniform_real_distribution<double> direction(-kTruePi / 2, kTruePi / 2), spacing(30, 150);
                std::vector<double> lnErrors, angleErrors, times;
                int good = 0, fitted = 0;
                for (int d = 0; d < count; ++d) {
                    const double angle = direction(rng);
                    const auto points = Dataset(generator, n, ratio, angle, spacing(rng), rng());
                    StrainMethodOptions options;
                    options.seed = uint64_t(d) + 1;
                    const auto start = std::chrono::steady_clock::now();
                    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(points, options);
                    times.push_back(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                    if (!fit.ok)
                        continue;
                    ++fitted;
                    lnErrors.push_back(std::log(fit.ratio / ratio));
                    if (ratio > 1) {
                        angleErrors.push_back(std::fabs(std::remainder(fit.angle - angle, kTruePi)) *
                                              180 / kTruePi);
                        const bool ratioInside = fit.region.ratioLow <= ratio && ratio <= fit.region.ratioHigh;
                        good +=
                            ratioInside && (fit.region.noStrain || AxisInside(angle, fit.region.angleLow, fit.region.angleHigh));
                    } else {
                        good += fit.region.noStrain;
                    }
                }
                const QString failed =
                    fitted < count ? QStringLiteral(" (%1 not fitted)").arg(count - fitted) : QString();
                std::printf("| %s | %d | %g | %d | %+.4f | %s | %d of %d%s | %.3f |\n",
                            generator == 0 ? "synth" : "Poisson-disc", n, ratio, count, Median(lnErrors),
                            ratio > 1 ? qPrintable(QString::number(Median(angleErrors), 'f', 2)) : "-", good,
                            count, qPrintable(failed), Median(times));
                std::fflush(stdout);
            }
        }
    return 0;
}
