/*
 * Builds point sets whose strain ratio and axis are known, runs the objective fit on them and
 * checks the estimate, the region around it and the sentence that reports it. Most tests come in
 * pairs: a _data slot fills a table, and the slot of the same name reads one row at a time with
 * QFETCH. The accuracy tests repeat the fit over many seeds and judge medians and counts, because
 * a single random dataset may miss by chance. Generators and fits take fixed seeds, so a failure
 * can be repeated. Angles are radians inside the fit and degrees in the tables and messages.
 */
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"
#include "poissondisc.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

using namespace fry;

// The objective fit on centres of known strain from both generators (tarnwick-synth's hard-core
// process and a Poisson-disc sample), its confidence region, its text and its progress and cancel.
class TestObjectiveFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot ending in _data first and then calls the slot without the suffix once
    // per row, so the two names must stay matched.
    void regimes_data();
    void regimes();
    void accuracyAndCoverage_data();
    void accuracyAndCoverage();
    void roundingBiasTakenOff();
    void centreErrorTakenOff_data();
    void centreErrorTakenOff();
    void toldRegionOnMixedSizes();
    void noCentreErrorKeepsTheFit();
    void simpleShear();
    void duplicatesAndCollinearPoints();
    void tooFewDistinctCentres_data();
    void tooFewDistinctCentres();
    void sectorWidths_data();
    void sectorWidths();
    void latticeWarning_data();
    void latticeWarning();
    void noLatticeWarningOnRandomCentres();
    void lineText_data();
    void lineText();
    void progressAndCancel();
    void cancelStopsALargeFitQuickly();
};

namespace {

// Radians per degree: multiply by it on the way into the fit, divide by it for messages and limits
// in degrees.
constexpr double kDeg = kTruePi / 180;

// An axis has no head or tail, so angles 180 degrees apart are equal. std::remainder subtracts the
// nearest multiple of 180, which leaves a result from 0 to 90 after fabs: for 89 and -89 the raw
// difference 178 becomes -2, hence 2 degrees.
double AxisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 180 * kDeg));
}

// Whether the counter-clockwise axis interval low..high holds `angle`.
bool AxisInside(double angle, double low, double high)
{
    // Folds an angle into 0 up to 180 degrees, so both sides are measured counter-clockwise from
    // low and an interval across 90 needs no special case. With low 80 and high -84 the width is
    // 16: the axis 88 lies 8 past low and is inside, the axis 0 lies 100 past low and is not.
    auto turn = [](double a) { return a - 180 * kDeg * std::floor(a / (180 * kDeg)); };
    return turn(angle - low) <= turn(high - low);
}

// Takes a copy because it sorts. The vector must not be empty; an even count gives the mean of the
// two middle values, so 20 errors give the mean of the 10th and 11th.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The strain is applied after the points are generated, so n and spacing describe the undeformed
// state; ratio 1 leaves the arrangement undeformed.
std::vector<DataPoint> HardCore(int n, double ratio, double angle, double spacing, uint64_t seed)
{
    SyntheticOptions options;
    options.points = n;
    // A square of this side gives each point an area of spacing squared whatever n is: 300 points
    // at spacing 80 get a side of about 1386.
    options.width = options.height = spacing * std::sqrt(double(n));
    options.seed = seed;
    return PureShear(HardCorePoints(options), ratio, angle);
}

} // namespace

// What a row of regimes() expects, and so which group of checks it runs. Wrapped is a detected
// strain whose angle interval must also cross 90 degrees.
enum class Regime { Refused, NoStrain, Covered, Wrapped };
// QTest::addColumn and QFETCH carry values through Qt's metatype system, so the test's own column
// types are declared here, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(Regime)
Q_DECLARE_METATYPE(fry::ObjectiveFit)
Q_DECLARE_METATYPE(std::vector<fry::DataPoint>)

void TestObjectiveFit::regimes_data()
{
    QTest::addColumn<Regime>("regime");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<uint64_t>("seed");
    // The subtraction binds tighter than the stream operator, so the row holds one number, 29 with
    // the floor of 30.
    QTest::newRow("one point short of the floor: refused")
        << Regime::Refused << kMinPointsForObjectiveFit - 1 << 3.0 << 20.0 << uint64_t(1);
    QTest::newRow("undeformed, 300 centres: no strain")
        << Regime::NoStrain << 300 << 1.0 << 0.0 << uint64_t(2);
    QTest::newRow("undeformed, 3000 centres: no strain")
        << Regime::NoStrain << 3000 << 1.0 << 0.0 << uint64_t(3);
    QTest::newRow("R 3 at 70 deg, 1000 centres: covered")
        << Regime::Covered << 1000 << 3.0 << 70.0 << uint64_t(4);
    // 40 centres lie between the floor and the few-points limit: the fit is accepted but its text
    // must carry the warning.
    QTest::newRow("R 5 at -35 deg, 40 centres: covered, warned")
        << Regime::Covered << 40 << 5.0 << -35.0 << uint64_t(5);
    // The true axis is half a degree short of the wrap at 90, so an interval reaching more than
    // that past it must come out on the negative side.
    QTest::newRow("R 1.5 at 89.5 deg: interval across 90")
        << Regime::Wrapped << 150 << 1.5 << 89.5 << uint64_t(6);
}

void TestObjectiveFit::regimes()
{
    QFETCH(Regime, regime);
    QFETCH(int, points);
    QFETCH(double, ratio);
    QFETCH(double, degrees);
    QFETCH(uint64_t, seed);
    const auto data = validation::StrainedPoissonDisc(points, ratio, degrees * kDeg, 100, seed).points;
    // The checks below compare counts with the row's number, so the generator must first have
    // delivered exactly that many.
    QCOMPARE(int(data.size()), points);
    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data);
    const QString text = ObjectiveFitText(fit, 0);
    QCOMPARE(fit.used, points);
    // The warning belongs only to fits that were made on few points: a refused dataset has no
    // interval to call wide, and from the limit upward it must be gone.
    QCOMPARE(text.contains(QStringLiteral("wide interval")),
             points < kObjectiveFitFewPoints && points >= kMinPointsForObjectiveFit);
    switch (regime) {
    case Regime::Refused:
        QVERIFY(!fit.ok);
        QCOMPARE(text, ObjectiveFitRefusal(points));
        QVERIFY(text.contains(QStringLiteral("at least %1 points").arg(kMinPointsForObjectiveFit)));
        // The floor itself is accepted: an empty refusal means the fit may run.
        QVERIFY(ObjectiveFitRefusal(kMinPointsForObjectiveFit).isEmpty());
        break;
    case Regime::NoStrain:
        QVERIFY(fit.ok);
        QVERIFY(fit.region.noStrain);
        // No ratio is below 1, so a region that includes the undeformed state ends exactly there
        // and not at some value near it.
        QCOMPARE(fit.region.ratioLow, 1.0);
        QVERIFY(fit.region.ratioHigh >= fit.ratio);
        QVERIFY2(text.startsWith(QStringLiteral("Objective fit: no strain detected (R = ")),
                 qPrintable(text));
        // A circle has no long axis, so the text must not offer a direction.
        QVERIFY(!text.contains(QStringLiteral("angle")));
        break;
    case Regime::Covered:
        QVERIFY(fit.ok);
        QVERIFY(!fit.region.noStrain);
        QVERIFY2(fit.region.ratioLow <= ratio && ratio <= fit.region.ratioHigh,
                 qPrintable(QStringLiteral("%1 to %2").arg(fit.region.ratioLow).arg(fit.region.ratioHigh)));
        // The region must hold the fit's own estimate as well as the truth; the same pair of
        // checks follows for the angle.
        QVERIFY(fit.region.ratioLow <= fit.ratio && fit.ratio <= fit.region.ratioHigh);
        QVERIFY(AxisInside(degrees * kDeg, fit.region.angleLow, fit.region.angleHigh));
        QVERIFY(AxisInside(fit.angle, fit.region.angleLow, fit.region.angleHigh));
        QVERIFY2(text.startsWith(QStringLiteral("Objective fit: R = ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(", %1 points").arg(points)));
        break;
    case Regime::Wrapped:
        QVERIFY(fit.ok);
        QVERIFY(!fit.region.noStrain);
        // Low above high is how the region states an interval that runs through 90 degrees; a
        // plain low <= angle <= high test would find it empty.
        QVERIFY(fit.region.angleLow > fit.region.angleHigh);
        QVERIFY(AxisInside(degrees * kDeg, fit.region.angleLow, fit.region.angleHigh));
        QVERIFY2(text.contains(QStringLiteral(" through 90)")), qPrintable(text));
        break;
    }
}

// Medians over 20 datasets at 300 centres: small enough to run in seconds, large enough that a
// biased estimator or an interval that is too narrow fails.
void TestObjectiveFit::accuracyAndCoverage_data()
{
    QTest::addColumn<bool>("poissonDisc");
    QTest::addColumn<double>("ratio");
    for (bool disc : {false, true})
        for (double r : {1.5, 3.0})
            QTest::addRow("%s, R %.1f", disc ? "Poisson-disc" : "hard-core", r) << disc << r;
}

void TestObjectiveFit::accuracyAndCoverage()
{
    QFETCH(bool, poissonDisc);
    QFETCH(double, ratio);
    std::vector<double> lnErrors, angleErrors;
    int covered = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        // Steps of 37 degrees spread the axes round the half circle without repeating one in 20
        // seeds. Later values pass 90 (seed 20 gives 650, the same axis as -70), which
        // AxisDifference and AxisInside fold back.
        const double angle = (double(seed) * 37 - 90) * kDeg;
        const auto data = poissonDisc ? validation::StrainedPoissonDisc(300, ratio, angle, 80, seed).points
                                      : HardCore(300, ratio, angle, 80, seed);
        StrainMethodOptions options;
        options.seed = seed;
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data, options);
        QVERIFY(fit.ok);
        // The logarithm treats too large and too small by the same factor alike, and the sign is
        // kept so that a one-sided bias shifts the median instead of hiding in the scatter.
        lnErrors.push_back(std::log(fit.ratio / ratio));
        angleErrors.push_back(AxisDifference(fit.angle, angle) / kDeg);
        // Counts a dataset only when ratio and axis are both inside. Both ratios in the table are
        // strained, so a verdict of no strain is a miss.
        covered += !fit.region.noStrain && fit.region.ratioLow <= ratio && ratio <= fit.region.ratioHigh &&
                   AxisInside(angle, fit.region.angleLow, fit.region.angleHigh);
    }
    const double lnMedian = Median(lnErrors), angleMedian = Median(angleErrors);
    qInfo("median ln R error %+.4f, median angle error %.2f deg, truth inside in %d of 20", lnMedian,
          angleMedian, covered);
    // 0.02 in ln R is about 2 percent of the ratio: for R = 3, a median between 2.94 and 3.06.
    QVERIFY2(std::fabs(lnMedian) < 0.02, qPrintable(QString::number(lnMedian)));
    QVERIFY2(angleMedian < 2.0, qPrintable(QString::number(angleMedian)));
    // A region that holds the truth 95 % of the time averages 19 of 20; 17 leaves room for chance.
    QVERIFY2(covered >= 17, qPrintable(QString::number(covered)));
}

// At 30 units between centres the short axis of R = 5 is about 10 units long, and rounding the
// coordinates to whole units alone made ln R 0.011-0.018 too large before it was taken off.
void TestObjectiveFit::roundingBiasTakenOff()
{
    std::vector<double> lnErrors;
    // An odd number of datasets makes the median one of the fits, with no averaging.
    for (uint64_t seed = 1; seed <= 9; ++seed) {
        const auto data = HardCore(3000, 5.0, (double(seed) * 23 - 80) * kDeg, 30, seed);
        StrainMethodOptions options;
        // Only the ratio is judged here, so the resampling is switched off to save its time.
        options.resamples = 0;
        lnErrors.push_back(std::log(FitObjectiveEllipse(data, options).ratio / 5.0));
    }
    const double median = Median(lnErrors);
    qInfo("R 5 at 30 units spacing: median ln R error %+.4f", median);
    // The limit lies below the smallest bias quoted above, 0.011, so a fit that stopped taking the
    // rounding off would fail.
    QVERIFY2(std::fabs(median) < 0.006, qPrintable(QString::number(median)));
}

// Grains whose centres were digitized with a Gaussian error, given as a data file holds them.
void TestObjectiveFit::centreErrorTakenOff_data()
{
    QTest::addColumn<int>("grains");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("spread");     // sd of ln radius
    QTest::addColumn<double>("fraction");   // error per coordinate, of the mean neighbour distance
    QTest::addColumn<double>("untoldBias"); // the least median ln R error of the fit not told
    QTest::addColumn<double>("toldBias");   // the largest |median ln R error| of the fit told
    // Mixed sizes blur the vacancy's rim by themselves: the error is taken off, the sizes' bias
    // is not.
    QTest::newRow("1000 equal grains, R 3, 3 %") << 1000 << 3.0 << 0.0 << 0.03 << 0.025 << 0.015;
    // The two limits work as a pair: the untold fit must be more than 0.04 too large and the told
    // one within 0.015, so stating the error has to remove at least 0.025 of ln R.
    QTest::newRow("2000 equal grains, R 2, 5 %") << 2000 << 2.0 << 0.0 << 0.05 << 0.04 << 0.015;
    QTest::newRow("1000 polydisperse grains, R 5, 5 %") << 1000 << 5.0 << 0.3 << 0.05 << 0.06 << 0.04;
}

void TestObjectiveFit::centreErrorTakenOff()
{
    // Told the error, the fit takes off the bias it gives (the fit not told keeps it) and its
    // interval holds the truth in nearly every dataset.
    QFETCH(int, grains);
    QFETCH(double, ratio);
    QFETCH(double, spread);
    QFETCH(double, fraction);
    QFETCH(double, untoldBias);
    QFETCH(double, toldBias);
    std::vector<double> told, untold;
    int covered = 0;
    constexpr int kDatasets = 8;
    for (uint64_t seed = 1; seed <= kDatasets; ++seed) {
        GrainSetOptions options;
        options.grains = grains;
        options.radiusSpread = spread;
        options.seed = seed;
        const double angle = (double(seed) * 41 - 90) * kDeg;
        std::vector<Grain> deformed = DeformGrains(NonOverlappingGrains(options), ratio, angle);
        // Sigma is scaled from the deformed grains before the error moves them; measured
        // afterwards, the distance would already contain the error.
        const double sigma = fraction * MeanNearestNeighbourDistance(deformed);
        // The offset keeps the seeds of the errors, 101 to 108, apart from those of the grains, 1
        // to 8.
        AddCentreError(deformed, sigma, seed + 100);
        const std::vector<DataPoint> centres = GrainCentres(deformed);
        StrainMethodOptions fitOptions;
        fitOptions.seed = seed;
        // Both fits get the same centres and the same seed and differ only in the stated error, so
        // the gap between their medians is the effect of stating it.
        const ObjectiveFit plain = FitObjectiveEllipseWithConfidence(centres, fitOptions);
        fitOptions.centreError = sigma;
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(centres, fitOptions);
        QVERIFY(plain.ok);
        QVERIFY(fit.ok);
        untold.push_back(std::log(plain.ratio / ratio));
        told.push_back(std::log(fit.ratio / ratio));
        covered += !fit.region.noStrain && fit.region.ratioLow <= ratio && ratio <= fit.region.ratioHigh &&
                   AxisInside(angle, fit.region.angleLow, fit.region.angleHigh);
    }
    const double toldMedian = Median(told), untoldMedian = Median(untold);
    qInfo("median ln R error told %+.4f, not told %+.4f; told truth inside in %d of %d", toldMedian,
          untoldMedian, covered, kDatasets);
    // Shows that the error really biases these datasets. Without this check the told fit could
    // pass on data that had nothing to take off.
    QVERIFY2(untoldMedian > untoldBias, qPrintable(QString::number(untoldMedian)));
    QVERIFY2(std::fabs(toldMedian) < toldBias, qPrintable(QString::number(toldMedian)));
    // One miss in 8 is allowed.
    QVERIFY2(covered >= kDatasets - 1, qPrintable(QString::number(covered)));
}

// Grains of mixed sizes blur the vacancy's rim by themselves, so the told fit's passes follow
// their frame closely and its region rests on measuring that feedback well: measured too roughly
// (and dropped where strong) the region held the truth in 91 % of 900 such datasets, 89 % at
// R = 1. 100 datasets of 300 grains per case; each case must reach 90 %, and all together the
// stated 95 %: a region that holds the truth 98 % of the time (as this one did on those 900)
// falls short of that about once in 1000 draws, one that holds it 91 % of the time passes about
// once in 100.
void TestObjectiveFit::toldRegionOnMixedSizes()
{
    struct Case {
        double ratio;
        double fraction; // error per coordinate, of the mean neighbour distance
    };
    constexpr int kDatasets = 100;
    int total = 0;
    for (const Case c : {Case{1.0, 0.01}, Case{1.5, 0.01}, Case{5.0, 0.03}}) {
        int covered = 0;
        for (uint64_t seed = 1; seed <= kDatasets; ++seed) {
            GrainSetOptions options;
            options.grains = 300;
            options.radiusSpread = 0.3;
            // Grains, centre errors and fits take their seeds from separate ranges (5001 to 5100,
            // 7001 to 7100 and 1 to 100), so no two of them start from the same number.
            options.seed = seed + 5000;
            // The modulo is taken on whole numbers and the 90 subtracted only after the conversion
            // to double, as an unsigned value would wrap below zero. Seed 4 gives 188, then 8,
            // then -82 degrees.
            const double angle = (double(seed * 47 % 180) - 90) * kDeg;
            std::vector<Grain> deformed = DeformGrains(NonOverlappingGrains(options), c.ratio, angle);
            const double sigma = c.fraction * MeanNearestNeighbourDistance(deformed);
            AddCentreError(deformed, sigma, seed + 7000);
            StrainMethodOptions fitOptions;
            fitOptions.seed = seed;
            fitOptions.centreError = sigma;
            const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(GrainCentres(deformed), fitOptions);
            QVERIFY(fit.ok);
            QVERIFY(fit.region.ok);
            // At R = 1 the truth is inside when no strain is detected; a region that holds R = 1
            // holds every axis.
            if (c.ratio == 1)
                covered += fit.region.noStrain;
            else
                covered += fit.region.ratioLow <= c.ratio && c.ratio <= fit.region.ratioHigh &&
                           (fit.region.noStrain || AxisInside(angle, fit.region.angleLow, fit.region.angleHigh));
        }
        qInfo("R %g, error %g of the neighbour distance: truth inside the told region in %d of %d", c.ratio,
              c.fraction, covered, kDatasets);
        // The limit for one case is looser than the joint one because 100 datasets scatter more
        // than 300.
        QVERIFY2(covered >= 90, qPrintable(QString::number(covered)));
        total += covered;
    }
    // 285 of 300 is 95 %. Three cases that each just reach 90 add up to 270 and fail here.
    QVERIFY2(total >= 285, qPrintable(QString::number(total)));
}

void TestObjectiveFit::noCentreErrorKeepsTheFit()
{
    // An error of 0 is the fit without one, bit for bit; these values are the fit's before the
    // error could be stated.
    SyntheticOptions synth;
    synth.points = 1000;
    synth.width = synth.height = 40 * std::sqrt(1000.0);
    synth.seed = 1007;
    const auto points = PureShear(HardCorePoints(synth), 2.5, 0.4);
    StrainMethodOptions options;
    // The region limits below belong to this number of resamples and the default seed; changing
    // either calls for new numbers.
    options.resamples = 200;
    const ObjectiveFit before = FitObjectiveEllipseWithConfidence(points, options);
    // The first fit leaves the option at its default and the second sets 0 explicitly: both must
    // take the same path.
    options.centreError = 0;
    const ObjectiveFit zero = FitObjectiveEllipseWithConfidence(points, options);
    for (const ObjectiveFit *fit : {&before, &zero}) {
        QVERIFY(fit->ok);
        // Compared with == on purpose: QCOMPARE on doubles accepts a small relative difference and
        // would let a change in the last digits through.
        QVERIFY(fit->ratio == 2.4761570767664249);
        QVERIFY(fit->angle == 0.40235320484546716);
        QVERIFY(fit->region.ratioLow == 2.397218555689181);
        QVERIFY(fit->region.ratioHigh == 2.557695056764556);
        QVERIFY(fit->region.angleLow == 0.3855136097063554);
        QVERIFY(fit->region.angleHigh == 0.41920073346111336);
        QCOMPARE(fit->resamplesUsed, 200);
    }
    // A negative error is none.
    options.centreError = -3;
    QVERIFY(FitObjectiveEllipseWithConfidence(points, options).ratio == 2.4761570767664249);
}

void TestObjectiveFit::simpleShear()
{
    // For a shear of 1 the ratio is ((1 + sqrt 5) / 2) squared = 2.618 and the axis lies at half
    // of atan 2, 31.7175 degrees. The two checks pin the reference itself before the fit is
    // measured against it.
    const KnownStrain truth = SimpleShearStrain(1.0);
    QVERIFY(std::fabs(truth.ratio - 2.618034) < 1e-5);
    QVERIFY(std::fabs(truth.angle / kDeg - 31.7175) < 1e-3);
    SyntheticOptions options;
    options.points = 300;
    options.seed = 5;
    const EllipseEstimate e = FitObjectiveEllipse(SimpleShear(HardCorePoints(options), 1.0));
    QVERIFY(e.ok);
    // A single dataset scatters more than a median, so the limit is wider than in
    // accuracyAndCoverage.
    QVERIFY(std::fabs(std::log(e.ratio / truth.ratio)) < 0.05);
    QVERIFY(AxisDifference(e.angle, truth.angle) < 2 * kDeg);
}

void TestObjectiveFit::duplicatesAndCollinearPoints()
{
    // All on one line: no ellipse, and no crash or endless search.
    std::vector<DataPoint> line;
    // 50 distinct points are above the floor of 30, so it is the geometry and not the count that
    // stops this fit, and the text checked below must name that cause.
    for (int k = 0; k < 50; ++k)
        line.push_back({k * 10, 0});
    QVERIFY(!FitObjectiveEllipse(line).ok);
    const ObjectiveFit lineFit = FitObjectiveEllipseWithConfidence(line);
    QVERIFY(!lineFit.ok);
    QCOMPARE(ObjectiveFitText(lineFit, 0),
             QStringLiteral("No ellipse fits these points (do they lie on one line?)."));
    // Every point twice: the copies add nothing; the fit and the count are those of one copy.
    const auto once = HardCore(100, 2.0, 0.3, 300, 1);
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const ObjectiveFit a = FitObjectiveEllipseWithConfidence(once),
                       b = FitObjectiveEllipseWithConfidence(twice);
    QVERIFY(a.ok && b.ok);
    QCOMPARE(b.ratio, a.ratio);
    QCOMPARE(b.region.ratioHigh, a.region.ratioHigh);
    // used counts distinct centres, so 200 given points report 100.
    QCOMPARE(b.used, 100);
    // 29 distinct centres, each twice, are still too few.
    const std::vector<DataPoint> few(once.begin(), once.begin() + kMinPointsForObjectiveFit - 1);
    auto fewTwice = few;
    fewTwice.insert(fewTwice.end(), few.begin(), few.end());
    QVERIFY(!FitObjectiveEllipseWithConfidence(fewTwice).ok);
}

void TestObjectiveFit::tooFewDistinctCentres_data()
{
    QTest::addColumn<std::vector<DataPoint>>("points");
    QTest::addColumn<QString>("refusal");
    std::vector<DataPoint> identical(100, DataPoint{500, 700});
    // The expected sentences spell out the floor as 30 and switch between place and places, so a
    // new floor or wording has to be entered in these rows too.
    QTest::newRow("100 identical points") << identical
                                          << "The objective fit needs at least 30 distinct points; the "
                                             "dataset's 100 points lie at only 1 place.";
    std::vector<DataPoint> nineSites;
    // k % 3 picks the column and k / 3 % 3 the row: k = 5 gives (200, 100). The first nine values
    // visit every site and the rest repeat them.
    for (int k = 0; k < 1000; ++k)
        nineSites.push_back({k % 3 * 100, k / 3 % 3 * 100});
    QTest::newRow("1000 points on 9 sites") << nineSites
                                            << "The objective fit needs at least 30 distinct points; the "
                                               "dataset's 1000 points lie at only 9 places.";
    const auto few = HardCore(kMinPointsForObjectiveFit - 1, 2.0, 0.3, 300, 1);
    auto fewTwice = few;
    fewTwice.insert(fewTwice.end(), few.begin(), few.end());
    QTest::newRow("29 distinct points, each twice") << fewTwice
                                                    << "The objective fit needs at least 30 distinct points; "
                                                       "the dataset's 58 points lie at only 29 places.";
    // With no copies among the points the sentence is the shorter one, without the word distinct.
    QTest::newRow("29 points") << few << "The objective fit needs at least 30 points; the dataset has 29.";
    QTest::newRow("no points") << std::vector<DataPoint>()
                               << "The objective fit needs at least 30 points; the dataset has 0.";
}

void TestObjectiveFit::tooFewDistinctCentres()
{
    // Refused by the count of distinct centres, in the same words before and after the fit runs.
    QFETCH(std::vector<DataPoint>, points);
    QFETCH(QString, refusal);
    // Asks by the points alone, as a caller can before fitting; the last check asks again through
    // the finished result.
    QCOMPARE(ObjectiveFitRefusal(points), refusal);
    QVERIFY(!FitObjectiveEllipse(points).ok);
    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(points);
    QVERIFY(!fit.ok);
    // A refused fit still reports both counts, because its text is built from them: used holds the
    // places, pointsGiven all points including copies.
    QCOMPARE(fit.used, DistinctCentreCount(points));
    QCOMPARE(fit.pointsGiven, int(points.size()));
    QCOMPARE(ObjectiveFitText(fit, 0), refusal);
}

void TestObjectiveFit::sectorWidths_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("used");
    // Sectors must divide the half circle evenly, so each expected width is 180 / k with k whole
    // and between 3 and 90. 50 gives 3.6, rounded to 4, hence 45; 70 gives 2.57, hence k = 3 and
    // 60; 1.5 gives 120, held at 90, hence 2.
    QTest::newRow("45, the default") << 45.0 << 45.0;
    QTest::newRow("25.714: 180/7") << 25.714 << 180.0 / 7;
    QTest::newRow("50: nearest k is 4") << 50.0 << 45.0;
    QTest::newRow("70: the widest") << 70.0 << 60.0;
    QTest::newRow("90: the widest") << 90.0 << 60.0;
    QTest::newRow("1.5: the narrowest") << 1.5 << 2.0;
    // 180 / 1e-300 does not fit an int: once it gave the widest sectors.
    QTest::newRow("1e-300: the narrowest") << 1e-300 << 2.0;
    // 180 / 0 is infinite in floating point, which lands at the upper end of k, the narrowest
    // sectors.
    QTest::newRow("0: the narrowest") << 0.0 << 2.0;
    QTest::newRow("negative: the widest") << -5.0 << 60.0;
    QTest::newRow("infinite: the widest") << std::numeric_limits<double>::infinity() << 60.0;
    QTest::newRow("NaN: the widest") << std::numeric_limits<double>::quiet_NaN() << 60.0;
}

void TestObjectiveFit::sectorWidths()
{
    QFETCH(double, given);
    QFETCH(double, used);
    QCOMPARE(SectorWidthUsed(given), used);
    // The fit works with the width SectorWidthUsed names.
    const auto data = HardCore(300, 2.0, 0.5, 100, 9);
    StrainMethodOptions asGiven, asUsed;
    asGiven.sectorDegrees = given;
    asUsed.sectorDegrees = used;
    asGiven.resamples = asUsed.resamples = 0;
    // Equal results from the raw and the adjusted width show that the fit adjusts it by the same
    // rule, so a width shown through SectorWidthUsed is the one that was used.
    const EllipseEstimate a = FitObjectiveEllipse(data, asGiven), b = FitObjectiveEllipse(data, asUsed);
    QVERIFY(a.ok && b.ok);
    QCOMPARE(a.ratio, b.ratio);
    QCOMPARE(a.angle, b.angle);
}

namespace {

// Jitter is the standard deviation of the error in each coordinate as a fraction of the spacing:
// 0.1 at spacing 100 moves a centre by 10 units per axis, typically.
std::vector<DataPoint> SquareGrid(int side, double spacing, double jitter, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> error(0, jitter * spacing);
    std::vector<DataPoint> grid;
    // Values in a braced list are evaluated left to right, so the x error is drawn before the y
    // error and a seed gives the same grid each time.
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            grid.push_back({int32_t(std::lround(i * spacing + error(rng))),
                            int32_t(std::lround(j * spacing + error(rng)))});
    return grid;
}

// Odd rows are shifted by half a spacing and rows lie sqrt(3) / 2 of it apart, which puts all
// neighbours at the same distance: at 100, a step of 50 across and 86.6 up is again 100, before
// rounding to whole units.
std::vector<DataPoint> HexagonalGrid(int side, double spacing)
{
    std::vector<DataPoint> grid;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            grid.push_back({int32_t(std::lround((i + 0.5 * (j % 2)) * spacing)),
                            int32_t(std::lround(j * spacing * std::sqrt(3.0) / 2))});
    return grid;
}

} // namespace

void TestObjectiveFit::latticeWarning_data()
{
    QTest::addColumn<std::vector<DataPoint>>("points");
    QTest::addColumn<bool>("warned");
    // The fit finds a confident R 1.72 at -45 degrees in a perfect square grid.
    QTest::newRow("square grid, 40 x 40") << SquareGrid(40, 100, 0, 1) << true;
    QTest::newRow("hexagonal grid, 40 x 40") << HexagonalGrid(40, 100) << true;
    // 36 centres, just above the floor: a lattice must be noticed in the smallest datasets too.
    QTest::newRow("hexagonal grid, 6 x 6") << HexagonalGrid(6, 100) << true;
    QTest::newRow("square grid, centres moved by 10 % of the spacing") << SquareGrid(40, 100, 0.1, 2) << true;
    QTest::newRow("hard-core, undeformed") << HardCore(1600, 1.0, 0, 100, 3) << false;
    QTest::newRow("hard-core, R 3") << HardCore(1600, 3.0, 0.7, 100, 4) << false;
    QTest::newRow("Poisson-disc, R 2")
        << validation::StrainedPoissonDisc(1600, 2.0, -0.4, 100, 5).points << false;
    // Coordinates on a 4-unit spacing: whole units make a grid of their own, too fine to count.
    QTest::newRow("hard-core at 4 units spacing") << HardCore(1000, 1.5, 0.2, 4, 6) << false;
}

void TestObjectiveFit::latticeWarning()
{
    QFETCH(std::vector<DataPoint>, points);
    QFETCH(bool, warned);
    StrainMethodOptions options;
    // The region is not judged here, so a few resamples are enough.
    options.resamples = 50;
    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(points, options);
    QVERIFY(fit.ok);
    QCOMPARE(fit.latticeWarning, warned);
    // The order is a fraction from 0 to 1; the small allowance is for floating-point rounding in a
    // perfect lattice.
    QVERIFY(fit.latticeOrder >= 0 && fit.latticeOrder <= 1 + 1e-12);
    QVERIFY(fit.latticeDirections >= fit.used / 2 && fit.latticeDirections <= fit.used);
    // Checked in one direction only: a warning requires an order at or above the floor, but an
    // order above the floor need not bring a warning.
    if (warned)
        QVERIFY2(fit.latticeOrder >= kLatticeOrderFloor, qPrintable(QString::number(fit.latticeOrder)));
    // The warning has to come last in the text, and has to be absent when it is not due.
    QCOMPARE(ObjectiveFitText(fit, 0).endsWith(QStringLiteral("; ") + LatticeWarningText()), warned);
}

// The check must not cry wolf: random centres of both generators, every size class, strained and
// not, with coordinates from 30 to 150 units apart.
void TestObjectiveFit::noLatticeWarningOnRandomCentres()
{
    int fits = 0, warnings = 0;
    double strongest = 0, mostSignificant = 0;
    for (const int n : {30, 100, 300})
        for (uint64_t seed = 1; seed <= 100; ++seed)
            for (const bool disc : {false, true}) {
                // Ratios run from 1 to 5 in steps of 0.5, so undeformed sets are included. The
                // angle grows past a half turn, which only repeats axes.
                const double ratio = 1 + 0.5 * double(seed % 9), angle = double(seed) * 0.37;
                const double spacing = 30 + double(seed * 7 % 120);
                const auto data = disc
                                      ? validation::StrainedPoissonDisc(n, ratio, angle, spacing, seed).points
                                      : HardCore(n, ratio, angle, spacing, seed);
                StrainMethodOptions options;
                options.resamples = 0;
                const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data, options);
                // Skipping keeps a refused fit out of the maxima, but it is not forgiven: 3 sizes,
                // 100 seeds and 2 generators must give 600 fits at the end.
                if (!fit.ok)
                    continue;
                ++fits;
                warnings += fit.latticeWarning;
                strongest = std::max(strongest, fit.latticeOrder);
                // Multiplying by the root of the number of directions puts small and large
                // datasets on one scale: an order of 0.5 from 25 directions counts as 2.5. The
                // value is only logged, to show how near random centres come to a warning.
                mostSignificant =
                    std::max(mostSignificant, fit.latticeOrder * std::sqrt(double(fit.latticeDirections)));
            }
    qInfo("%d lattice warnings in %d fits of random centres; strongest order %.3f, at most %.2f standard "
          "deviations",
          warnings, fits, strongest, mostSignificant);
    QCOMPARE(fits, 600);
    QCOMPARE(warnings, 0);
}

void TestObjectiveFit::lineText_data()
{
    QTest::addColumn<ObjectiveFit>("fit");
    QTest::addColumn<double>("refDegrees");
    QTest::addColumn<QString>("text");
    // Fills in a result by hand, with angles in degrees, so the wording and rounding are tested
    // without running a fit.
    auto strained = [](double ratio, double low, double high, double deg, double lowDeg, double highDeg,
                       int n) {
        ObjectiveFit f;
        f.ok = true;
        f.ratio = ratio;
        f.angle = deg * kDeg;
        f.region.ratioLow = low;
        f.region.ratioHigh = high;
        f.region.angleLow = lowDeg * kDeg;
        f.region.angleHigh = highDeg * kDeg;
        f.used = n;
        return f;
    };
    QTest::newRow("strained") << strained(2.0345, 1.951, 2.114, 30, 27.94, 31.46, 300) << 0.0
                              << QStringLiteral(
                                     "Objective fit: R = 2.03 (1.95 to 2.11), angle to ref. line 30.0 "
                                     "(27.9 to 31.5), 300 points");
    // The reference angle is taken from the axis and both limits before rounding: 27.94 - 40 =
    // -12.06 prints as -12.1, and 31.46 - 40 = -8.54 as -8.5.
    QTest::newRow("to a reference line at 40 deg")
        << strained(2.0345, 1.951, 2.114, 30, 27.94, 31.46, 300) << 40.0
        << QStringLiteral("Objective fit: R = 2.03 (1.95 to 2.11), angle to ref. line -10.0 (-12.1 to -8.5), "
                          "300 points");
    QTest::newRow("interval across 90")
        << strained(1.5, 1.4, 1.6, 88, 80, -84, 150) << 0.0
        << QStringLiteral(
               "Objective fit: R = 1.50 (1.40 to 1.60), angle to ref. line 88.0 (80.0 to -84.0 through 90), "
               "150 points");
    // Relative to -75 the limits 2 and 18 become 77 and 93, and 93 folds to -87. Whether the
    // interval crosses 90 must therefore be decided after the subtraction, not from the stored
    // limits.
    QTest::newRow("across 90 only after the reference line")
        << strained(1.5, 1.4, 1.6, 10, 2, 18, 150) << -75.0
        << QStringLiteral(
               "Objective fit: R = 1.50 (1.40 to 1.60), angle to ref. line 85.0 (77.0 to -87.0 through 90), "
               "150 points");
    // -0.04 rounds to zero at one decimal and must lose its minus sign.
    QTest::newRow("a hair below zero is 0.0")
        << strained(3, 2.9, 3.1, -0.04, -1, 1, 500) << 0.0
        << QStringLiteral(
               "Objective fit: R = 3.00 (2.90 to 3.10), angle to ref. line 0.0 (-1.0 to 1.0), 500 points");
    QTest::newRow("few points: warned")
        << strained(3, 2.5, 3.6, 45, 40, 50, 45) << 0.0
        << QStringLiteral(
               "Objective fit: R = 3.00 (2.50 to 3.60), angle to ref. line 45.0 (40.0 to 50.0), 45 points: "
               "wide interval");
    // Carries an angle as well, which the expected sentence leaves out once noStrain is set.
    ObjectiveFit none = strained(1.043, 1.0, 1.121, 12, 12, 12, 300);
    none.region.noStrain = true;
    QTest::newRow("no strain") << none << 0.0
                               << QStringLiteral(
                                      "Objective fit: no strain detected (R = 1.04, 95 %: up to 1.12), "
                                      "300 points");
    ObjectiveFit lattice = strained(1.7243, 1.7217, 1.7269, -45, -45.07, -44.92, 1600);
    lattice.latticeWarning = true;
    QTest::newRow("lattice-like centres")
        << lattice << 0.0
        << QStringLiteral(
               "Objective fit: R = 1.72 (1.72 to 1.73), angle to ref. line -45.0 (-45.1 to -44.9), "
               "1600 points; lattice-like centres: the fit assumes an isotropic arrangement");
    // The earlier row keeps its own copy of the value, so changing none here does not touch it.
    none.latticeWarning = true;
    QTest::newRow("no strain, lattice-like centres")
        << none << 0.0
        << QStringLiteral("Objective fit: no strain detected (R = 1.04, 95 %: up to 1.12), 300 points; "
                          "lattice-like centres: the fit assumes an isotropic arrangement");
    // A default result is not ok, so setting the count alone is enough to get the refusal
    // sentence.
    ObjectiveFit refused;
    refused.used = 12;
    QTest::newRow("refused") << refused << 0.0
                             << QStringLiteral(
                                    "The objective fit needs at least 30 points; the dataset has 12.");
}

void TestObjectiveFit::lineText()
{
    QFETCH(ObjectiveFit, fit);
    QFETCH(double, refDegrees);
    QFETCH(QString, text);
    QCOMPARE(ObjectiveFitText(fit, refDegrees * kDeg), text);
}

void TestObjectiveFit::progressAndCancel()
{
    const auto data = HardCore(2000, 2.0, 0.4, 100, 7);
    std::vector<std::pair<int, int>> calls;
    StrainMethodOptions options;
    options.progress = [&](int done, int total) { calls.emplace_back(done, total); };
    const ObjectiveFit whole = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(whole.ok && !whole.cancelled);
    // 500 is the default number of resamples, as the options leave it unset.
    QCOMPARE(whole.resamplesUsed, 500);
    QVERIFY(calls.size() >= 10);
    QCOMPARE(calls.back(), std::make_pair(500, 500));
    // Pairs compare by their first member and then the second, so this requires that the reported
    // count never goes back; a repeated report would pass.
    QVERIFY(std::is_sorted(calls.begin(), calls.end()));

    // Cancelled from the progress report half way: it stops there and says so.
    std::atomic<bool> cancel{false};
    // The fit gets only a pointer to the flag, so the flag must outlive every call that uses these
    // options.
    options.cancel = &cancel;
    int last = 0;
    options.progress = [&](int done, int) {
        last = done;
        if (done >= 250)
            cancel = true;
    };
    const ObjectiveFit stopped = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(stopped.cancelled);
    // Equality checks two things: a report falls exactly on 250, and none follows once the flag is
    // set.
    QCOMPARE(last, 250);

    // Cancelled before it starts: nothing is fitted.
    const ObjectiveFit never = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(never.cancelled);
    QVERIFY(!never.ok);
}

void TestObjectiveFit::cancelStopsALargeFitQuickly()
{
    const auto data = HardCore(kMaxPoints, 1.0, 0, 60, 8);
    // The delays differ so that the cancel falls at different points of the fit's work.
    for (int delayMs : {20, 150, 400}) {
        std::atomic<bool> cancel{false};
        StrainMethodOptions options;
        options.cancel = &cancel;
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // The time is noted before the flag is raised, so the fit cannot see the cancel
            // earlier than the moment it is measured from. The main thread reads it only after the
            // join, so the two accesses do not race.
            cancelledAt = std::chrono::steady_clock::now();
            cancel = true;
        });
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data, options);
        // Taken before the join, so waiting for the other thread is not counted as delay of the
        // fit.
        const auto returned = std::chrono::steady_clock::now();
        // The join must come before any check: QVERIFY2 returns from the function when it fails,
        // and destroying a thread that is still joinable ends the program.
        canceller.join();
        // On a fast machine the fit may be done before the flag is raised; there is then no delay
        // to measure, and the case is logged instead of failed.
        if (!fit.cancelled) {
            qInfo("the fit finished in less than %d ms", delayMs);
            continue;
        }
        const double late = std::chrono::duration<double>(returned - cancelledAt).count();
        qInfo("cancelled after %d ms: returned %.3f s later", delayMs, late);
        QVERIFY2(late < 0.2, qPrintable(QString::number(late)));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestObjectiveFit)
#include "tst_objectivefit.moc"
