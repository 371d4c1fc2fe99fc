#include "core/output/rfphiplot.h"
#include "core/strain/rfphi.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

using namespace fry;

// The Rf/phi fit on deformed grains of known strain, its orientation test, its reference curves
// and its plot.
class TestRfPhi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownStrainRecovered_data();
    void knownStrainRecovered();
    void regionCoversTruth_data();
    void regionCoversTruth();
    void shapeErrorsWidenTheRegion_data();
    void shapeErrorsWidenTheRegion();
    void measuredShapesCovered();
    void circlesGiveTheStrainExactly_data();
    void circlesGiveTheStrainExactly();
    void alignedFabricsRejected_data();
    void alignedFabricsRejected();
    void randomFabricsAccepted();
    void thetaCurves_data();
    void thetaCurves();
    void thetaCurvesWithoutPassingStrain();
    void chiSquareSurvival_data();
    void chiSquareSurvival();
    void refusalsAndSkippedGrains_data();
    void refusalsAndSkippedGrains();
    void resamplesFollowTheSeed();
    void progressAndCancel();
    void curvesAreDeformedEllipses_data();
    void curvesAreDeformedEllipses();
    void plotDrawsDotsAndCurves_data();
    void plotDrawsDotsAndCurves();
    void plotSurvivesEmptyAndDegenerateInput();
};

namespace {

// The tables give angles in degrees because they read more easily, while the calls take radians:
// 20 * kDegree is about 0.349.
constexpr double kDegree = kTruePi / 180;

// The order matters: the grains are placed with their initial shapes and only then strained by
// ratio along angle (radians). A ratio of 1 therefore returns the initial fabric, and an
// initialRatio of 1 gives circles that all end with the strain's own shape.
std::vector<Grain> Grains(int n, double initialRatio, double spread, double ratio, double angle,
                          uint64_t seed, bool aligned = false)
{
    GrainSetOptions options;
    options.grains = n;
    options.initialRatio = initialRatio;
    options.radiusSpread = spread;
    options.alignedInitial = aligned;
    // Room enough that elongated grains all find a place: the fit does not depend on it.
    options.coverage = 0.25;
    options.seed = seed;
    return DeformGrains(NonOverlappingGrains(options), ratio, angle);
}

// An axis has no head or tail, so angles a half turn apart are equal. The remainder goes to the
// nearest multiple of pi, which gives 0 to pi / 2: for 89 and -89 degrees the difference 178
// becomes -2, and the result is 2 degrees.
double AxisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, kTruePi));
}

// The interval runs anticlockwise from low to high and may cross the fold at 90 degrees. With low
// 80 and high -80 it is turn(-160) = 20 degrees wide: 85 lies 5 past low and is inside, 70 gives
// turn(-10) = 170 and is outside.
bool AxisInside(double angle, double low, double high)
{
    // Brings an angle into 0 to pi. Rounding down with floor, not toward zero, is what makes
    // negative angles land there too.
    auto turn = [](double a) { return a - kTruePi * std::floor(a / kTruePi); };
    // The small allowance keeps an angle at the high end inside in spite of rounding.
    return turn(angle - low) <= turn(high - low) + 1e-12;
}

// Searches the whole warning, since that text can also name skipped grains. The phrase must match
// the fit's own wording: if the wording changes, the tests for aligned fabrics fail and the one
// for random fabrics can no longer count a rejection.
bool NotRandom(const StrainMethodFit &fit)
{
    return fit.warning.contains(QStringLiteral("initial orientations not random"));
}

} // namespace

void TestRfPhi::knownStrainRecovered_data()
{
    // The rows below must stream their values in the order of these columns and with exactly these
    // types, hence 2.0 and not 2 for a double. QFETCH asks for the same type by the same name.
    QTest::addColumn<int>("grains");
    QTest::addColumn<double>("initialRatio");
    QTest::addColumn<double>("spread");
    // Has to stay above 1 in this table, because the angle check divides by its logarithm. The
    // axis gets harder to find as the ratio nears 1: R 1.5 with tolerance 0.05 allows 0.1 / 0.405
    // = 0.247 rad, about 14 degrees, while R 5 with 0.04 allows 0.08 / 1.609 = 0.05 rad, under 3
    // degrees.
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDegrees");
    // Limit on the logarithm of fitted over true ratio, so errors up and down count alike. 0.05 is
    // about 5 %: for R 3 fits from 2.85 to 3.15 pass. Fewer grains and higher initial ratios
    // scatter the fit more and get wider limits.
    QTest::addColumn<double>("lnTolerance");

    QTest::newRow("300 grains Ri 1.5, R 1.5 at 20") << 300 << 1.5 << 0.0 << 1.5 << 20.0 << 0.05;
    QTest::newRow("300 grains Ri 1.5, R 3 at -65") << 300 << 1.5 << 0.3 << 3.0 << -65.0 << 0.05;
    // The strain axis lies on the fold, so the fit may return an angle just below 90 or just above
    // -90 degrees. Both pass, since AxisDifference works modulo a half turn.
    QTest::newRow("300 grains Ri 2, R 2 at 90") << 300 << 2.0 << 0.0 << 2.0 << 90.0 << 0.07;
    QTest::newRow("1000 grains Ri 2, R 5 at 45") << 1000 << 2.0 << 0.3 << 5.0 << 45.0 << 0.04;
    QTest::newRow("100 grains Ri 1.5, R 2 at -10") << 100 << 1.5 << 0.0 << 2.0 << -10.0 << 0.08;
    // Initial ratios above the strain's: the grains' axes spread over every angle.
    QTest::newRow("300 grains Ri 3, R 1.5 at 0") << 300 << 3.0 << 0.0 << 1.5 << 0.0 << 0.12;
}

void TestRfPhi::knownStrainRecovered()
{
    QFETCH(int, grains);
    QFETCH(double, initialRatio);
    QFETCH(double, spread);
    QFETCH(double, ratio);
    QFETCH(double, angleDegrees);
    QFETCH(double, lnTolerance);
    const double angle = angleDegrees * kDegree;
    // No options are passed, so this also checks the defaults, among them the resample count
    // tested below.
    const StrainMethodFit fit = FitRfPhi(Grains(grains, initialRatio, spread, ratio, angle, 5));
    QVERIFY2(fit.ok, qPrintable(fit.refusal));
    // A generated grain that was skipped as invalid would show here as a smaller count.
    QCOMPARE(fit.used, grains);
    QVERIFY2(std::fabs(std::log(fit.ratio / ratio)) < lnTolerance, qPrintable(QString::number(fit.ratio)));
    // The axis is known to about lnTolerance / (2 ln R) radians.
    QVERIFY2(AxisDifference(fit.angle, angle) < 2 * lnTolerance / std::log(ratio),
             qPrintable(QString::number(fit.angle / kDegree)));
    QVERIFY(fit.region.ok);
    // The weakest strain in the table is R 1.5, and even that has to be told apart from no strain.
    QVERIFY(!fit.region.noStrain);
    QCOMPARE(fit.resamplesUsed, 500);
    // Strict on both sides: a region shrunk to the estimate itself, as a fit without resamples
    // gives, fails here.
    QVERIFY(fit.region.ratioLow < fit.ratio && fit.ratio < fit.region.ratioHigh);
}

void TestRfPhi::regionCoversTruth_data()
{
    QTest::addColumn<double>("initialRatio");
    QTest::addColumn<double>("ratio");

    // The value 1.0 is a switch as well as a ratio: the test compares it exactly with 1 and then
    // asks for the no-strain verdict, as an undeformed fabric has no axis to cover.
    QTest::newRow("no strain, Ri 1.5") << 1.5 << 1.0;
    QTest::newRow("R 2, Ri 1.5") << 1.5 << 2.0;
    QTest::newRow("R 3, Ri 2") << 2.0 << 3.0;
}

// Over many datasets the 95 % region holds the truth about 95 % of the time (at R = 1: no strain
// is detected). 85 of 100 leaves room for chance (4 standard deviations), not for a region a
// third too narrow.
void TestRfPhi::regionCoversTruth()
{
    QFETCH(double, initialRatio);
    QFETCH(double, ratio);
    constexpr int kDraws = 100;
    int covered = 0;
    for (int d = 0; d < kDraws; ++d) {
        // Sweeps the strain axis from -89 to 89.2 degrees in steps of 1.8, so draws near both ends
        // have angle intervals that can cross the fold.
        const double angle = (-89 + 1.8 * d) * kDegree;
        StrainMethodOptions options;
        // Seeds the resampling only. The grains take 100 + d below, so each draw has a new dataset
        // as well as new resamples.
        options.seed = uint64_t(d);
        const StrainMethodFit fit =
            FitRfPhi(Grains(150, initialRatio, 0, ratio, angle, 100 + uint64_t(d)), options);
        QVERIFY(fit.ok);
        const ConfidenceRegion &r = fit.region;
        // The conditional binds more loosely than &&, so the whole chain after the colon belongs
        // to the strained case: ratio inside, strain detected and axis inside must hold together.
        // The bool adds 0 or 1.
        covered += ratio == 1 ? r.noStrain
                              : r.ratioLow <= ratio && ratio <= r.ratioHigh && !r.noStrain &&
                                    AxisInside(angle, r.angleLow, r.angleHigh);
    }
    QVERIFY2(covered >= 85, qPrintable(QStringLiteral("%1 of %2").arg(covered).arg(kDraws)));
}

namespace {

double HalfWidth(const StrainMethodFit &fit)
{
    return std::log(fit.region.ratioHigh / fit.region.ratioLow) / 2;
}

// Each grain's measurement error: `sd` of its log shape, and its semi-axes in pixels scaled so
// that its minor one is `minorPixels` times its share of the grains' mean (0: no blur taken off).
std::vector<GrainShapeError> ErrorsOf(const std::vector<Grain> &grains, double sd, double minorPixels)
{
    double mean = 0;
    for (const Grain &g : grains)
        mean += std::min(g.a, g.b) / double(grains.size());
    std::vector<GrainShapeError> errors;
    for (const Grain &g : grains) {
        const double scale = minorPixels / mean;
        errors.push_back({sd, scale * std::max(g.a, g.b), scale * std::min(g.a, g.b)});
    }
    return errors;
}

// Grains as a picture's measurement gives them: each grain's log shape point moved by its own
// error, and every grain's shape by one error of the blur taken off.
std::vector<Grain> Measured(const std::vector<Grain> &grains, const std::vector<GrainShapeError> &errors,
                            double blurError, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0, 1);
    std::vector<Grain> measured;
    for (size_t i = 0; i < grains.size(); ++i) {
        Grain g = grains[i];
        const GrainShapeError &e = errors[i];
        const auto shape = GrainShape(g);
        const double rho = std::log(shape->rf) + LnRatioWithBlurError(e, blurError) - LnRatioWithBlurError(e, 0);
        const double x = rho * std::cos(2 * shape->phi) + e.logShapeSd * normal(random);
        const double y = rho * std::sin(2 * shape->phi) + e.logShapeSd * normal(random);
        const double b = std::sqrt(g.a * g.b);
        g.a = b * std::exp(std::hypot(x, y));
        g.b = b;
        g.angle = FoldAxisAngle(std::atan2(y, x) / 2);
        measured.push_back(g);
    }
    return measured;
}

} // namespace

void TestRfPhi::shapeErrorsWidenTheRegion_data()
{
    QTest::addColumn<double>("sd");          // each grain's own error of its log shape
    QTest::addColumn<double>("minorPixels"); // the grains' mean minor semi-axis, pixels
    QTest::addColumn<double>("blurSd");      // the blur reading's error, pixels squared
    QTest::addColumn<double>("lowest");      // the half width's growth, at least and at most
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("thetaLowest"); // the same for the theta-curves
    QTest::addColumn<double>("thetaHighest");

    // A large grain's shape is known to a few thousandths: the grains' own scatter rules (the
    // resamples draw other grains, so the width moves by their own chance; the theta-curves'
    // region gains the jitter of grains that cross a class's edge).
    QTest::newRow("large grains") << 0.005 << 30.0 << 0.05 << 0.93 << 1.07 << 1.0 << 1.2;
    // A small grain on a noisy matrix, known to 0.2: the interval grows.
    QTest::newRow("small grains") << 0.2 << 0.0 << 0.0 << 1.1 << 2.0 << 1.3 << 3.0;
    // One error of the blur reading shared by all grains: resampling grains alone never sees it.
    QTest::newRow("blur reading, narrow grains") << 0.0 << 4.0 << 0.5 << 1.5 << 5.0 << 1.3 << 5.0;
}

// Each resample draws every grain's measurement error and one error of the blur: the estimate
// stays, the region grows by what the measurement leaves unknown.
void TestRfPhi::shapeErrorsWidenTheRegion()
{
    QFETCH(double, sd);
    QFETCH(double, minorPixels);
    QFETCH(double, blurSd);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, thetaLowest);
    QFETCH(double, thetaHighest);
    const std::vector<Grain> grains = Grains(150, 1.5, 0, 2.0, 30 * kDegree, 21);
    GrainShapeErrors errors;
    errors.grains = ErrorsOf(grains, sd, minorPixels);
    errors.blurVarianceSd = blurSd;
    const StrainMethodFit exact = FitRfPhi(grains);
    const StrainMethodFit measured = FitRfPhi(grains, {}, errors);
    QVERIFY(exact.region.ok && measured.region.ok);
    QCOMPARE(measured.ratio, exact.ratio);
    QCOMPARE(measured.angle, exact.angle);
    const double growth = HalfWidth(measured) / HalfWidth(exact);
    QVERIFY2(growth >= lowest && growth <= highest, qPrintable(QString::number(growth)));
    QVERIFY(measured.region.ratioLow < measured.ratio && measured.ratio < measured.region.ratioHigh);
    // The theta-curves keep their estimate and take in what the drawn shapes' tests accept: a
    // region that holds the measured shapes' own, and grows where the shapes are poorly known.
    const StrainMethodFit thetaExact = FitThetaCurves(grains);
    const StrainMethodFit thetaMeasured = FitThetaCurves(grains, {}, errors);
    QVERIFY(thetaExact.region.ok && thetaMeasured.region.ok);
    QCOMPARE(thetaMeasured.ratio, thetaExact.ratio);
    QVERIFY(thetaMeasured.region.ratioLow <= thetaExact.region.ratioLow);
    QVERIFY(thetaMeasured.region.ratioHigh >= thetaExact.region.ratioHigh);
    const double thetaGrowth = HalfWidth(thetaMeasured) / HalfWidth(thetaExact);
    QVERIFY2(thetaGrowth >= thetaLowest && thetaGrowth <= thetaHighest,
             qPrintable(QString::number(thetaGrowth)));
    // Errors that do not match the grains one for one are not used.
    errors.grains.pop_back();
    const StrainMethodFit unmatched = FitRfPhi(grains, {}, errors);
    QCOMPARE(unmatched.region.ratioLow, exact.region.ratioLow);
    QCOMPARE(unmatched.region.ratioHigh, exact.region.ratioHigh);
    const StrainMethodFit thetaUnmatched = FitThetaCurves(grains, {}, errors);
    QCOMPARE(thetaUnmatched.region.ratioLow, thetaExact.region.ratioLow);
    QCOMPARE(thetaUnmatched.region.ratioHigh, thetaExact.region.ratioHigh);
}

// Shapes measured with a blur error common to the picture miss the true R with the grains'
// scatter alone; with their errors stated the region holds it about 95 % of the time.
void TestRfPhi::measuredShapesCovered()
{
    constexpr int kDraws = 60;
    constexpr double kBlurSd = 0.5;
    int exactCovered = 0, statedCovered = 0;
    std::mt19937_64 random(77);
    std::normal_distribution<double> normal(0, 1);
    for (int d = 0; d < kDraws; ++d) {
        const double ratio = 2.0, angle = (-80 + 2.7 * d) * kDegree;
        const std::vector<Grain> truth = Grains(100, 1.5, 0, ratio, angle, 300 + uint64_t(d));
        GrainShapeErrors errors;
        errors.grains = ErrorsOf(truth, 0.05, 3.5);
        errors.blurVarianceSd = kBlurSd;
        const std::vector<Grain> grains = Measured(truth, errors.grains, kBlurSd * normal(random), uint64_t(d));
        StrainMethodOptions options;
        options.seed = uint64_t(d) + 1;
        const StrainMethodFit exact = FitRfPhi(grains, options);
        const StrainMethodFit stated = FitRfPhi(grains, options, errors);
        QVERIFY(exact.ok && stated.ok);
        exactCovered += exact.region.ratioLow <= ratio && ratio <= exact.region.ratioHigh;
        statedCovered += stated.region.ratioLow <= ratio && ratio <= stated.region.ratioHigh;
    }
    QVERIFY2(exactCovered < 0.8 * kDraws, qPrintable(QString::number(exactCovered)));
    QVERIFY2(statedCovered >= 0.88 * kDraws, qPrintable(QString::number(statedCovered)));
}

// Circles have no initial shape of their own, so after strain each grain carries exactly the ratio
// and axis applied. Nothing is left to chance, which is why the limits are 1e-9 here and not a few
// per cent.
void TestRfPhi::circlesGiveTheStrainExactly_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDegrees");

    QTest::newRow("undeformed") << 1.0 << 0.0;
    QTest::newRow("R 1.2 at 10") << 1.2 << 10.0;
    QTest::newRow("R 4 at -90 (folds to 90)") << 4.0 << -90.0;
    QTest::newRow("R 10 at 133") << 10.0 << 133.0;
}

void TestRfPhi::circlesGiveTheStrainExactly()
{
    QFETCH(double, ratio);
    QFETCH(double, angleDegrees);
    const double angle = angleDegrees * kDegree;
    // The radius spread makes grains of different sizes, which must not affect the result, as the
    // fit rests on shape.
    const StrainMethodFit fit = FitRfPhi(Grains(60, 1, 0.3, ratio, angle, 9));
    QVERIFY(fit.ok);
    QVERIFY2(std::fabs(fit.ratio - ratio) < 1e-9 * ratio, qPrintable(QString::number(fit.ratio, 'g', 17)));
    // At ratio 1 the ellipse is a circle and its fitted angle means nothing, so the angle is
    // compared only for a real strain.
    if (ratio > 1) {
        QVERIFY(AxisDifference(fit.angle, angle) < 1e-9);
        QVERIFY(!fit.region.noStrain);
    } else {
        QVERIFY(fit.region.noStrain);
    }
    // Circles unstrained are circles: no initial axes to test, so no warning.
    QCOMPARE(fit.warning, QString());
}

void TestRfPhi::alignedFabricsRejected_data()
{
    QTest::addColumn<int>("grains");
    QTest::addColumn<double>("initialRatio");
    QTest::addColumn<double>("ratio");

    QTest::newRow("100 grains Ri 1.5 unstrained") << 100 << 1.5 << 1.0;
    QTest::newRow("300 grains Ri 1.5, R 1.5") << 300 << 1.5 << 1.5;
    QTest::newRow("300 grains Ri 2, R 3") << 300 << 2.0 << 3.0;
    QTest::newRow("300 grains Ri 1.5, R 5") << 300 << 1.5 << 5.0;
}

// Initial long axes all along +x, strained at 30 degrees to them.
void TestRfPhi::alignedFabricsRejected()
{
    QFETCH(int, grains);
    QFETCH(double, initialRatio);
    QFETCH(double, ratio);
    // With a strain axis 30 degrees from the grains' common direction, the fit returns some blend
    // of fabric and strain. The ratio is therefore not checked; what counts is that the fit still
    // succeeds and carries the warning.
    const auto data = Grains(grains, initialRatio, 0, ratio, 30 * kDegree, 17, true);
    const StrainMethodFit fit = FitRfPhi(data);
    QVERIFY(fit.ok);
    QVERIFY2(NotRandom(fit), qPrintable(fit.warning));
    // The fit reports only a warning text, so the test is run again directly to see its classes
    // and p-value. It gets the fitted strain, not the true one, because that is all a user would
    // have.
    const OrientationTest test = InitialOrientationTest(data, fit.ratio, fit.angle);
    QVERIFY(test.ok);
    QCOMPARE(test.grains, grains);
    // Five grains a class, capped at 18 classes: 100 grains give min(18, 20) and 300 give min(18,
    // 60). Each row here therefore reaches the cap, which leaves 17 degrees of freedom.
    QCOMPARE(test.classes, std::min(18, grains / 5));
    QCOMPARE(test.degreesOfFreedom, test.classes - 1);
    QVERIFY(test.pValue < 1e-3);
}

// At the 5 % level a random fabric is rejected about once in twenty: at most 6 of 40 here.
void TestRfPhi::randomFabricsAccepted()
{
    constexpr int kDraws = 40;
    int rejected = 0;
    for (int d = 0; d < kDraws; ++d) {
        StrainMethodOptions options;
        // Only the estimate and its warning matter here. Leaving out the resamples keeps 40 fits
        // quick.
        options.resamples = 0;
        // Over the 40 draws the ratio rises from 1 to 4.9 and the axis from 0 to 78 degrees, while
        // the initial ratio alternates between 1.5 and 2, so the rejection rate is not that of one
        // lucky setting.
        const auto data =
            Grains(300, d % 2 ? 2.0 : 1.5, 0, 1 + 0.1 * d, 2.0 * d * kDegree, 300 + uint64_t(d));
        const StrainMethodFit fit = FitRfPhi(data, options);
        QVERIFY(fit.ok);
        rejected += NotRandom(fit);
        // Unstrained by the true strain, the initial axes are random too.
        const OrientationTest truth = InitialOrientationTest(data, 1 + 0.1 * d, 2.0 * d * kDegree);
        QVERIFY(truth.ok);
        // A much looser limit than the fit's 5 %, because here a single draw may not fail. A
        // chance of 1 in 10000 for each of 40 draws makes an accidental failure about 0.4 % likely
        // for a given choice of seeds.
        QVERIFY(truth.pValue > 1e-4);
    }
    QVERIFY2(rejected <= 6, qPrintable(QStringLiteral("%1 of %2").arg(rejected).arg(kDraws)));
}

void TestRfPhi::thetaCurves_data()
{
    QTest::addColumn<double>("initialRatio");
    QTest::addColumn<double>("ratio");
    QTest::newRow("no strain, Ri 1.5") << 1.5 << 1.0;
    QTest::newRow("R 1.5, Ri 1.5") << 1.5 << 1.5;
    QTest::newRow("R 2.4, Ri 1.5") << 1.5 << 2.4;
    QTest::newRow("R 3, Ri 2") << 2.0 << 3.0;
}

// The theta-curve estimate lies near the truth, beside the mean tensor's, and the strains the
// test accepts hold the truth in most datasets (at R = 1: no strain detected).
void TestRfPhi::thetaCurves()
{
    QFETCH(double, initialRatio);
    QFETCH(double, ratio);
    constexpr int kDraws = 16;
    int covered = 0;
    std::vector<double> errors;
    for (int d = 0; d < kDraws; ++d) {
        const double angle = (-89 + 11.25 * d) * kDegree;
        const std::vector<Grain> grains = Grains(150, initialRatio, 0, ratio, angle, 300 + uint64_t(d));
        const StrainMethodFit fit = FitThetaCurves(grains);
        QVERIFY(fit.ok);
        QVERIFY(fit.warning.isEmpty());
        const ConfidenceRegion &r = fit.region;
        QVERIFY(r.ok);
        QVERIFY(r.ratioLow <= fit.ratio && fit.ratio <= r.ratioHigh);
        QVERIFY(r.lnRatioSd > 0);
        errors.push_back(std::abs(std::log(fit.ratio / ratio)));
        covered += ratio == 1 ? r.noStrain
                              : r.ratioLow <= ratio && ratio <= r.ratioHigh && !r.noStrain &&
                                    AxisInside(angle, r.angleLow, r.angleHigh);
        if (ratio > 1.4 && !r.noStrain)
            QVERIFY(AxisDifference(fit.angle, angle) < 10 * kDegree);
    }
    std::sort(errors.begin(), errors.end());
    QVERIFY2(errors[kDraws / 2] < 0.05, qPrintable(QString::number(errors[kDraws / 2])));
    QVERIFY2(covered >= 13, qPrintable(QStringLiteral("%1 of %2").arg(covered).arg(kDraws)));
}

// Initial long axes all parallel: no trial strain makes them random, and the fit says so in its
// own words; too few grains are refused.
void TestRfPhi::thetaCurvesWithoutPassingStrain()
{
    const StrainMethodFit aligned = FitThetaCurves(Grains(300, 2.0, 0, 1.5, 0.4, 5, true));
    QVERIFY(aligned.ok);
    QVERIFY(!aligned.region.ok);
    QVERIFY2(aligned.warning.contains(NoThetaStrainText()), qPrintable(aligned.warning));
    QVERIFY(!NotRandom(aligned));
    const StrainMethodFit few = FitThetaCurves(Grains(kMinGrainsForRfPhi - 1, 1.5, 0, 2, 0, 6));
    QVERIFY(!few.ok);
    QVERIFY(few.refusal.contains(QString::number(kMinGrainsForRfPhi)));
}

void TestRfPhi::chiSquareSurvival_data()
{
    QTest::addColumn<double>("chiSquare");
    QTest::addColumn<int>("dof");
    QTest::addColumn<double>("p");

    // Tabled 5 % and 1 % points, and exp(-x / 2) for two degrees of freedom.
    QTest::newRow("1 dof, 5 %") << 3.841459 << 1 << 0.05;
    QTest::newRow("3 dof, 5 %") << 7.814728 << 3 << 0.05;
    QTest::newRow("17 dof, 5 %") << 27.587112 << 17 << 0.05;
    QTest::newRow("17 dof, 1 %") << 33.408664 << 17 << 0.01;
    QTest::newRow("10 dof, 99 %") << 2.558212 << 10 << 0.99;
    QTest::newRow("2 dof, x 3") << 3.0 << 2 << std::exp(-1.5);
    // The expected value is about 4e-44. A function that took 1 minus the lower tail would return
    // 0 or rounding noise, so this row requires the upper tail to be computed directly.
    QTest::newRow("2 dof, x 200") << 200.0 << 2 << std::exp(-100.0);
    QTest::newRow("zero") << 0.0 << 5 << 1.0;
}

void TestRfPhi::chiSquareSurvival()
{
    QFETCH(double, chiSquare);
    QFETCH(int, dof);
    QFETCH(double, p);
    const double got = ChiSquareSurvival(chiSquare, dof);
    // The limit is relative to p, so tiny tails are tested as strictly as large ones. It cannot be
    // much tighter, as the tabled points are rounded to six decimals.
    QVERIFY2(std::fabs(got - p) <= 2e-6 * p, qPrintable(QString::number(got, 'g', 12)));
    // With no degrees of freedom there is no distribution, and the answer is NaN, not a
    // probability that a caller might compare with 5 %.
    QVERIFY(std::isnan(ChiSquareSurvival(1, 0)));
}

void TestRfPhi::refusalsAndSkippedGrains_data()
{
    QTest::addColumn<int>("valid");
    QTest::addColumn<QList<int>>("invalidKinds");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("warning");

    // Kinds of invalid grain: 0 b = 0, 1 b < 0, 2 a NaN, 3 b infinite, 4 angle NaN, 5 a = 0.
    QTest::newRow("none") << 0 << QList<int>{} << false << QString();
    QTest::newRow("one short of the minimum") << kMinGrainsForRfPhi - 1 << QList<int>{} << false << QString();
    QTest::newRow("the minimum") << kMinGrainsForRfPhi << QList<int>{} << true << QString();
    // One grain of each invalid kind brings the total to five above the minimum. The fit must
    // still refuse, because the minimum applies to the valid grains alone.
    QTest::newRow("invalid grains do not count")
        << kMinGrainsForRfPhi - 1 << QList<int>{0, 1, 2, 3, 4, 5} << false
        << QStringLiteral("6 grains with invalid axes skipped");
    // Also pins the singular wording, "1 grain".
    QTest::newRow("one skipped") << 40 << QList<int>{0} << true
                                 << QStringLiteral("1 grain with invalid axes skipped");
    QTest::newRow("all invalid") << 0 << QList<int>{2, 3, 3} << false
                                 << QStringLiteral("3 grains with invalid axes skipped");
}

void TestRfPhi::refusalsAndSkippedGrains()
{
    QFETCH(int, valid);
    QFETCH(QList<int>, invalidKinds);
    QFETCH(bool, ok);
    // Only the part of the fit's warning before the first "; " is compared with this. If the
    // orientation warning stands there alone it is removed, which leaves the empty string that the
    // rows without invalid grains expect.
    QFETCH(QString, warning);
    std::vector<Grain> grains;
    if (valid > 0)
        grains = Grains(valid, 1.5, 0, 2, 0.3, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (const int kind : invalidKinds) {
        // Starts as a valid grain with a 5 and b 2, whose last value is close to pi * 5 * 2 =
        // 31.4. Each case then spoils one field, so a failure points to the check for that field.
        Grain g{10, 10, 5, 2, 0.1, 31};
        switch (kind) {
        case 0:
            g.b = 0;
            break;
        case 1:
            g.b = -1;
            break;
        case 2:
            g.a = nan;
            break;
        case 3:
            g.b = inf;
            break;
        case 4:
            g.angle = nan;
            break;
        default:
            g.a = 0;
            break;
        }
        // Goes into the middle, so valid grains follow the bad one and a fit that stopped at it
        // would count too few. In an empty list the offset is 0, which is a valid place to insert.
        grains.insert(grains.begin() + std::ptrdiff_t(grains.size() / 2), g);
    }
    const StrainMethodFit fit = FitRfPhi(grains);
    QCOMPARE(fit.ok, ok);
    QCOMPARE(fit.used, valid);
    // The refusal text is filled exactly when the fit fails, so callers may test either.
    QCOMPARE(fit.refusal.isEmpty(), ok);
    if (!ok)
        QVERIFY(fit.refusal.contains(QString::number(kMinGrainsForRfPhi)));
    // A random fabric of 20 to 40 grains might fail the orientation test by chance: compare the
    // part that names the skipped grains.
    QCOMPARE(fit.warning.section(QStringLiteral("; "), 0, 0).remove(NotRandomWarningText()), warning);
}

void TestRfPhi::resamplesFollowTheSeed()
{
    const auto grains = Grains(150, 1.5, 0.3, 1.8, 0.7, 21);
    StrainMethodOptions options;
    options.seed = 77;
    // Two runs with equal input: any state kept between calls, or an order that depends on
    // threads, would make the regions differ.
    const StrainMethodFit a = FitRfPhi(grains, options), b = FitRfPhi(grains, options);
    QVERIFY(a.region.ok);
    QCOMPARE(a.region.ratioLow, b.region.ratioLow);
    QCOMPARE(a.region.ratioHigh, b.region.ratioHigh);
    QCOMPARE(a.region.angleLow, b.region.angleLow);
    QCOMPARE(a.region.angleHigh, b.region.angleHigh);
    options.seed = 78;
    const StrainMethodFit c = FitRfPhi(grains, options);
    QCOMPARE(c.ratio, a.ratio); // the estimate does not resample
    // Shows that the seed really reaches the resampling. Without this the equal regions above
    // would also pass if the seed were ignored.
    QVERIFY(c.region.ratioLow != a.region.ratioLow);
    // Without resamples there is no region: its intervals are the estimate's.
    options.resamples = 0;
    const StrainMethodFit none = FitRfPhi(grains, options);
    QVERIFY(none.ok);
    QVERIFY(!none.region.ok);
    QCOMPARE(none.region.ratioLow, none.region.ratioHigh);
}

void TestRfPhi::progressAndCancel()
{
    const auto grains = Grains(100, 1.5, 0, 2, 0.3, 4);
    std::atomic<bool> cancel = false;
    StrainMethodOptions options;
    int calls = 0, lastDone = 0, lastTotal = 0;
    // Reports must rise strictly. A QVERIFY that fails in here returns from the lambda only: the
    // fit runs on, and the test is still marked as failed.
    options.progress = [&](int done, int total) {
        ++calls;
        QVERIFY(done > lastDone);
        lastDone = done;
        lastTotal = total;
        if (done >= 250)
            cancel = true;
    };
    // The flag is set at 250 in this run too, but options.cancel does not point to it yet, so all
    // 500 resamples run. 100 calls for 500 resamples means one report for every 5.
    StrainMethodFit fit = FitRfPhi(grains, options);
    QCOMPARE(lastDone, 500);
    QCOMPARE(lastTotal, 500);
    QCOMPARE(calls, 100);
    QVERIFY(!fit.cancelled);
    // Both resets are needed before the second run: the first left lastDone at 500, so the next
    // report would fail the check for rising counts, and it left the flag set, which would cancel
    // the fit too early.
    lastDone = 0;
    cancel = false;
    options.cancel = &cancel;
    fit = FitRfPhi(grains, options);
    QVERIFY(fit.cancelled);
    QVERIFY(!fit.ok);
    QCOMPARE(fit.used, 100);
    // The flag set during the report at 250 is noticed before the next one, due at 255.
    QCOMPARE(lastDone, 250);
}

void TestRfPhi::curvesAreDeformedEllipses_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDegrees");

    QTest::newRow("R 2 at 0") << 2.0 << 0.0;
    QTest::newRow("R 3 at 30") << 3.0 << 30.0;
    QTest::newRow("R 1.1 at -75") << 1.1 << -75.0;
}

void TestRfPhi::curvesAreDeformedEllipses()
{
    QFETCH(double, ratio);
    QFETCH(double, angleDegrees);
    const double angle = angleDegrees * kDegree;
    // Chosen to fall on both sides of the strain ratios. Where the two are equal, as 2 is with R
    // 2, one initial direction is strained into a circle; its axis is undefined, so neither of the
    // spread checks at the end applies.
    const std::vector<double> initialRatios{1, 1.5, 2, 4};
    const auto curves = RfPhiCurves(ratio, angle, initialRatios, 72);
    QCOMPARE(curves.size(), initialRatios.size());
    for (const RfPhiCurve &curve : curves) {
        QCOMPARE(curve.points.size(), size_t(72));
        double low = 1e9, high = 0, phiLow = 1e9, phiHigh = -1e9;
        // p.theta is the long axis before strain. The comparison grain has axes sqrt(Ri) and 1 /
        // sqrt(Ri), whose quotient is Ri and whose product is 1, which gives the area pi passed
        // with it.
        for (const RfPhiPoint &p : curve.points) {
            // The same ellipse deformed by the grain generator's own exact deformation.
            const Grain g = DeformGrains({Grain{0, 0, std::sqrt(curve.initialRatio),
                                                1 / std::sqrt(curve.initialRatio), p.theta, kTruePi}},
                                         ratio, angle)
                                .front();
            QVERIFY(std::fabs(p.rf - g.a / g.b) < 1e-9 * p.rf);
            if (p.rf > 1 + 1e-9)
                QVERIFY(AxisDifference(p.phi, g.angle) < 1e-7);
            // The range is open at -90 and closed at 90 degrees, so each axis has just one value.
            QVERIFY(p.phi > -kTruePi / 2 && p.phi <= kTruePi / 2);
            low = std::min(low, p.rf);
            high = std::max(high, p.rf);
            // Measured from the strain axis, because a fan about -75 degrees crosses the fold:
            // some of its raw angles would come out near +90 and make the fan look almost a half
            // turn wide.
            const double relative = std::remainder(p.phi - angle, kTruePi);
            phiLow = std::min(phiLow, relative);
            phiHigh = std::max(phiHigh, relative);
        }
        // Along the strain axis the ratios multiply, across it they divide.
        const double ri = curve.initialRatio;
        // For R 3 and Ri 2 the curve runs from 3 / 2 = 1.5 to 3 * 2 = 6. Meeting these to 1e-9
        // needs curve points practically on the strain axis and across it, so the spacing of the
        // 72 points has to include both.
        QVERIFY(std::fabs(high - ratio * ri) < 1e-9 * high);
        QVERIFY(std::fabs(low - std::max(ratio / ri, ri / ratio)) < 1e-9 * high);
        // A curve of Ri below R keeps to a fan about the strain axis; one above it goes all round.
        if (ri < ratio)
            QVERIFY(phiHigh - phiLow < kTruePi * 0.9);
        else if (ri > ratio)
            QVERIFY(phiHigh - phiLow > kTruePi * 0.9);
    }
    // A ratio of 0 or NaN is no ellipse, and gives no curves at all instead of curves full of
    // invalid points.
    QVERIFY(RfPhiCurves(0, 0).empty());
    QVERIFY(RfPhiCurves(std::nan(""), 0).empty());
}

void TestRfPhi::plotDrawsDotsAndCurves_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("labels");

    QTest::newRow("from +x, labelled") << false << true;
    QTest::newRow("from the fitted axis, labelled") << true << true;
    QTest::newRow("bare") << false << false;
}

void TestRfPhi::plotDrawsDotsAndCurves()
{
    QFETCH(bool, relative);
    QFETCH(bool, labels);
    const double angle = 35 * kDegree;
    const auto grains = Grains(60, 1.5, 0, 2.5, angle, 8);
    const StrainMethodFit fit = FitRfPhi(grains);
    QVERIFY(fit.ok);
    RfPhiPlotStyle style;
    style.dotSize = 5;
    style.relativeToStrainAxis = relative;
    style.labels = labels;
    // Differs from the black of the dots and the frame, so that curve pixels and the note can be
    // picked out by their colour.
    style.curveColour = QColor(0, 0, 255);
    QImage image(500, 360, QImage::Format_RGB32);
    // Green is used nowhere in the plot, so a pixel that is still green was not painted.
    image.fill(Qt::green);
    const QRectF area(20, 10, 460, 340);
    {
        // The inner block ends the painter before any pixel is read.
        QPainter painter(&image);
        PaintRfPhiPlot(painter, area, grains, fit, style);
    }
    // Must get the same area, grains, fit and style as the painter, or Map would point to other
    // pixels than the ones drawn.
    const RfPhiPlotFrame frame = RfPhiPlotLayout(area, grains, fit, style);
    QVERIFY(frame.valid());
    QVERIFY(area.contains(frame.plot()));
    if (labels)
        QVERIFY(frame.plot().left() > area.left() + 15 && frame.plot().bottom() < area.bottom() - 15);
    // The area is filled, and nothing outside it.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::green));
    QCOMPARE(image.pixelColor(int(area.left()) + 2, int(area.top()) + 2), QColor(Qt::white));
    auto dark = [&](QPointF at) {
        return qGray(image.pixel(int(std::floor(at.x())), int(std::floor(at.y())))) < 100;
    };
    for (const Grain &g : grains) {
        const RfPhiShape s = *GrainShape(g);
        // Taking off the fitted axis can leave the half-turn range, so the angle is folded again:
        // -80 degrees seen from an axis at 35 is -115, which is drawn at 65.
        const double phi = relative ? FoldAxisAngle(s.phi - fit.angle) : s.phi;
        const QPointF at = frame.Map(phi, s.rf);
        // Dots are 5 pixels wide, so one centred within 3 pixels of the frame may be cut off or
        // merge with it. Those, and grains beyond the ratio axis, are left out.
        if (frame.plot().adjusted(3, 3, -3, -3).contains(at))
            QVERIFY2(dark(at), qPrintable(QStringLiteral("no dot at %1, %2").arg(at.x()).arg(at.y())));
    }
    // Curve pixels along the Ri 3 curve, away from the dots.
    int curvePixels = 0, checked = 0;
    // The style leaves the plotted initial ratios at their default, so this relies on 3 being
    // among them. Ri 3 is above the strain's 2.5, and its curve therefore crosses the plot at all
    // angles.
    for (const RfPhiCurve &curve : RfPhiCurves(fit.ratio, fit.angle, {3}, 36))
        for (const RfPhiPoint &p : curve.points) {
            const QPointF at = frame.Map(relative ? FoldAxisAngle(p.phi - fit.angle) : p.phi, p.rf);
            if (!frame.plot().adjusted(3, 3, -3, -3).contains(at))
                continue;
            ++checked;
            bool found = false;
            // A match anywhere in the 3 by 3 pixels around the point will do, as the mapped
            // position is cut to whole pixels.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const QColor c = image.pixelColor(int(at.x()) + dx, int(at.y()) + dy);
                    found = found || (c.blue() > 150 && c.red() < 120 && c.green() < 120);
                }
            curvePixels += found;
        }
    // Without this the share below could pass on a handful of points, or on none, if the curve
    // fell outside the plot.
    QVERIFY(checked > 10);
    // Dots drawn over the curve may hide some points, so four in five are enough: 24 of 30, for
    // example.
    QVERIFY2(curvePixels >= checked * 8 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(curvePixels).arg(checked)));
    // The frame: black on its left edge halfway up.
    QVERIFY(qGray(image.pixel(int(frame.plot().left()), int(frame.plot().center().y()))) < 100);
    // Above the plot's right half, the note of the curves' initial ratios in their colour.
    int notePixels = 0;
    for (int x = int(frame.plot().center().x()); x < int(frame.plot().right()); ++x)
        for (int y = int(area.top()); y < int(frame.plot().top()) - 1; ++y) {
            const QColor c = image.pixelColor(x, y);
            notePixels += c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
    // Works in both directions: labelled plots need more than 20 pixels of the note, the bare one
    // may have at most 20.
    QCOMPARE(notePixels > 20, labels);
}

void TestRfPhi::plotSurvivesEmptyAndDegenerateInput()
{
    QImage image(200, 150, QImage::Format_RGB32);
    const QRectF area(0, 0, 200, 150);
    // Marked as successful but with an infinite ratio, so drawing code that relies on ok alone
    // would carry the infinity into its scale and curves.
    StrainMethodFit badFit;
    badFit.ok = true;
    badFit.ratio = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In order: a NaN axis, a zero axis, a ratio of 1e600 that overflows to infinity although both
    // axes are valid numbers, and a plain circle.
    const std::vector<Grain> oddGrains{
        {0, 0, nan, 1, 0, 1}, {0, 0, 1, 0, 0, 1}, {0, 0, 1e300, 1e-300, 0.2, 1}, {0, 0, 1, 1, 0, 1}};
    RfPhiPlotStyle tiny;
    tiny.dotSize = 0;
    tiny.maxRatio = nan;
    for (const auto &[grains, fit, style] :
         {std::tuple{std::vector<Grain>{}, StrainMethodFit{}, RfPhiPlotStyle{}},
          std::tuple{oddGrains, badFit, RfPhiPlotStyle{}}, std::tuple{oddGrains, StrainMethodFit{}, tiny}}) {
        image.fill(Qt::green);
        {
            QPainter painter(&image);
            PaintRfPhiPlot(painter, area, grains, fit, style);
        }
        const RfPhiPlotFrame frame = RfPhiPlotLayout(area, grains, fit, style);
        // Even without usable data there is an axis frame to draw, with a finite top ratio to
        // scale by.
        QVERIFY(frame.valid());
        QVERIFY(std::isfinite(frame.maxRatio()));
        QVERIFY(qGray(image.pixel(int(frame.plot().left()), int(frame.plot().center().y()))) < 100);
    }
    // An area of no size draws nothing.
    image.fill(Qt::green);
    {
        // The first rectangle has no width, the second a negative height. (10, 10) is a corner of
        // both, and (30, 30) lies level with the first, where anything drawn past its width would
        // show.
        QPainter painter(&image);
        PaintRfPhiPlot(painter, QRectF(10, 10, 0, 50), oddGrains, badFit, RfPhiPlotStyle{});
        PaintRfPhiPlot(painter, QRectF(10, 10, 50, -5), oddGrains, badFit, RfPhiPlotStyle{});
    }
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::green));
    QCOMPARE(image.pixelColor(30, 30), QColor(Qt::green));
}

// Supplies main() with the application object that Qt needs for drawing text. The .moc file is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRfPhi)
#include "tst_rfphi.moc"
