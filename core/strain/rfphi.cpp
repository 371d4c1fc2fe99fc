#include "core/strain/rfphi.h"

#include "core/strain/resampling.h"
#include "util/angles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace fry {

namespace {

// A unit-determinant shape tensor [[c + x, y], [y, c - x]] as its point (c, x, y) on the
// hyperboloid c^2 - x^2 - y^2 = 1. Sums of such points stay inside the cone c > hypot(x, y).
struct ShapeVector {
    double c = 0;
    double x = 0;
    double y = 0;
};

ShapeVector ShapeVectorOf(double rf, double phi)
{
    const double s = (rf - 1 / rf) / 2;
    return {(rf + 1 / rf) / 2, s * std::cos(2 * phi), s * std::sin(2 * phi)};
}

// F S F^T for the pure shear F of axial ratio `ratio` with its long axis at `angle`: in these
// coordinates a rotation by -2 angle, a boost of rapidity ln ratio along x, and the rotation back.
ShapeVector Strained(ShapeVector v, double ratio, double angle)
{
    const double c2 = std::cos(2 * angle), s2 = std::sin(2 * angle);
    const double u = c2 * v.x + s2 * v.y, w = -s2 * v.x + c2 * v.y;
    const double l = std::log(ratio), ch = std::cosh(l), sh = std::sinh(l);
    const double c = ch * v.c + sh * u, u2 = sh * v.c + ch * u;
    return {c, c2 * u2 - s2 * w, s2 * u2 + c2 * w};
}

// The strain point (ln R cos 2t, ln R sin 2t) of the tensor a sum of shape vectors points to.
// False when the sum is not inside the cone (no grains, or rounding on absurd shapes).
bool StrainPointOfSum(const ShapeVector &sum, PlanePoint &point)
{
    return StrainOfMoment(sum.c, sum.x, sum.y, point);
}

// The refusal of a shape method given too few grains with valid axes.
QString TooFewGrainsText(const QString &method, int used)
{
    return QStringLiteral("%1 needs at least %2 grains with valid axes; the dataset has %3.")
        .arg(method)
        .arg(kMinGrainsForRfPhi)
        .arg(used);
}

QString InvalidGrainsWarning(int skipped)
{
    return skipped == 1 ? QStringLiteral("1 grain with invalid axes skipped")
                        : QStringLiteral("%1 grains with invalid axes skipped").arg(skipped);
}

// ln Gamma(a) Q(a, x) by its continued fraction, good for x >= a + 1 (modified Lentz).
double UpperGammaFraction(double a, double x)
{
    constexpr double kTiny = 1e-300;
    double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-15)
            break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

// P(a, x) by its series, good for x < a + 1.
double LowerGammaSeries(double a, double x)
{
    double term = 1 / a, sum = term;
    for (int n = 1; n < 1000; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * 1e-16)
            break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

} // namespace

QString NotRandomWarningText()
{
    return QStringLiteral("initial orientations not random");
}

std::optional<RfPhiShape> GrainShape(const Grain &grain)
{
    if (!(grain.a > 0) || !(grain.b > 0) || !std::isfinite(grain.a) || !std::isfinite(grain.b) ||
        !std::isfinite(grain.angle))
        return std::nullopt;
    // A grain listed with a < b has its long axis across the stated angle.
    const bool across = grain.a < grain.b;
    const double rf = across ? grain.b / grain.a : grain.a / grain.b;
    if (!std::isfinite(rf))
        return std::nullopt;
    return RfPhiShape{rf, FoldAxisAngle(across ? grain.angle + kTruePi / 2 : grain.angle)};
}

double RegularizedUpperGamma(double a, double x)
{
    if (!(a > 0) || !(x >= 0) || std::isnan(x))
        return std::nan("");
    if (x == 0)
        return 1;
    if (std::isinf(x))
        return 0;
    if (x < a + 1)
        return 1 - LowerGammaSeries(a, x);
    return UpperGammaFraction(a, x);
}

double ChiSquareSurvival(double chiSquare, int degreesOfFreedom)
{
    if (degreesOfFreedom <= 0)
        return std::nan("");
    return RegularizedUpperGamma(degreesOfFreedom / 2.0, std::max(chiSquare, 0.0) / 2);
}

OrientationTest InitialOrientationTest(const std::vector<Grain> &grains, double ratio, double angle)
{
    OrientationTest test;
    if (!(ratio > 0) || !std::isfinite(ratio) || !std::isfinite(angle))
        return test;
    std::vector<double> thetas;
    thetas.reserve(grains.size());
    for (const Grain &g : grains) {
        const auto shape = GrainShape(g);
        if (!shape)
            continue;
        const ShapeVector v = Strained(ShapeVectorOf(shape->rf, shape->phi), 1 / ratio, angle);
        // A grain that unstrains to a circle (to rounding) has no initial axis.
        if (!(std::hypot(v.x, v.y) > 1e-9))
            continue;
        double theta = std::atan2(v.y, v.x) / 2; // (-pi/2, pi/2]
        if (theta < 0)
            theta += kTruePi;
        thetas.push_back(std::min(theta, std::nextafter(kTruePi, 0.0)));
    }
    test.grains = int(thetas.size());
    if (test.grains < kMinGrainsForRfPhi)
        return test;
    test.classes = std::min(18, test.grains / 5);
    std::vector<int> counts(size_t(test.classes), 0);
    for (const double theta : thetas)
        ++counts[std::min(size_t(theta / kTruePi * test.classes), counts.size() - 1)];
    const double expected = double(test.grains) / test.classes;
    for (const int n : counts)
        test.chiSquare += (n - expected) * (n - expected) / expected;
    test.degreesOfFreedom = test.classes - 1;
    test.pValue = ChiSquareSurvival(test.chiSquare, test.degreesOfFreedom);
    test.ok = true;
    return test;
}

double LnRatioWithBlurError(const GrainShapeError &error, double blurError)
{
    if (!(error.b > 0) || !(error.a >= error.b) || !std::isfinite(error.a))
        return 0;
    const double a2 = error.a * error.a, b2 = error.b * error.b;
    const double major = std::max(a2 - 4 * blurError, a2 / 4), minor = std::max(b2 - 4 * blurError, b2 / 4);
    return 0.5 * std::log(major / minor);
}

namespace {

// The valid grains' log shape points and measurement errors, for drawing measured shapes; empty
// when the errors do not match the grains one for one.
struct MeasuredShapes {
    std::vector<PlanePoint> logShapes;
    std::vector<GrainShapeError> errors;
    double blurSd = 0;
    [[nodiscard]] bool empty() const { return logShapes.empty(); }
};

MeasuredShapes MeasuredShapesOf(const std::vector<Grain> &grains, const GrainShapeErrors &errors)
{
    MeasuredShapes m;
    if (errors.grains.size() != grains.size() || grains.empty())
        return m;
    for (size_t i = 0; i < grains.size(); ++i) {
        const auto shape = GrainShape(grains[i]);
        if (!shape)
            continue;
        const double rho = std::log(shape->rf);
        m.logShapes.push_back({rho * std::cos(2 * shape->phi), rho * std::sin(2 * shape->phi)});
        GrainShapeError e = errors.grains[i];
        if (!std::isfinite(e.logShapeSd) || e.logShapeSd < 0)
            e.logShapeSd = 0;
        if (!(e.b > 0) || !(e.a >= e.b) || !std::isfinite(e.a))
            e.a = e.b = 0;
        m.errors.push_back(e);
    }
    m.blurSd = std::isfinite(errors.blurVarianceSd) ? std::max(0.0, errors.blurVarianceSd) : 0.0;
    return m;
}

// Grain i's shape vector as a measurement may have given it: its blur taken off wrongly by
// `blurError` and its log shape moved by a draw of its own error.
ShapeVector DrawnShape(const MeasuredShapes &m, size_t i, double blurError, std::mt19937_64 &rng,
                       std::normal_distribution<double> &normal)
{
    const PlanePoint &p = m.logShapes[i];
    const GrainShapeError &e = m.errors[i];
    const double rho = std::hypot(p.x, p.y);
    const double moved = e.b > 0 ? rho + LnRatioWithBlurError(e, blurError) - std::log(e.a / e.b) : rho;
    const double stretch = rho > 0 ? moved / rho : 1.0;
    const double x = p.x * stretch + e.logShapeSd * normal(rng);
    const double y = p.y * stretch + e.logShapeSd * normal(rng);
    const double r = std::hypot(x, y);
    return r > 0 ? ShapeVector{std::cosh(r), std::sinh(r) * x / r, std::sinh(r) * y / r} : ShapeVector{1, 0, 0};
}

// The shape vectors of the grains with valid axes; counts them as the fit's grains used and
// warns of the others.
std::vector<ShapeVector> ValidShapeVectors(const std::vector<Grain> &grains, StrainMethodFit &fit)
{
    std::vector<ShapeVector> vectors;
    vectors.reserve(grains.size());
    for (const Grain &g : grains)
        if (const auto shape = GrainShape(g))
            vectors.push_back(ShapeVectorOf(shape->rf, shape->phi));
    const int skipped = int(grains.size() - vectors.size());
    fit.used = int(vectors.size());
    if (skipped > 0)
        AddWarning(fit.warning, InvalidGrainsWarning(skipped));
    return vectors;
}

} // namespace

StrainMethodFit FitRfPhi(const std::vector<Grain> &grains, const StrainMethodOptions &options,
                         const GrainShapeErrors &errors)
{
    StrainMethodFit fit;
    const std::vector<ShapeVector> vectors = ValidShapeVectors(grains, fit);
    // With measurement errors: each valid grain's log shape point and its error.
    const MeasuredShapes measured = MeasuredShapesOf(grains, errors);
    const bool perturbed = !measured.empty();
    if (fit.used < kMinGrainsForRfPhi) {
        fit.refusal = TooFewGrainsText(QStringLiteral("The Rf/φ fit"), fit.used);
        return fit;
    }

    ShapeVector sum;
    for (const ShapeVector &v : vectors) {
        sum.c += v.c;
        sum.x += v.x;
        sum.y += v.y;
    }
    PlanePoint estimate;
    if (!StrainPointOfSum(sum, estimate)) {
        fit.refusal = QStringLiteral("The grains' shapes are too extreme for the Rf/φ fit.");
        return fit;
    }
    fit.ok = true;
    fit.ratio = StrainRatioOf(estimate);
    fit.angle = StrainAngleOf(estimate);

    BlockDraws draws(vectors.size()); // each grain its own block, summed in the order drawn
    std::normal_distribution<double> normal(0.0, 1.0);
    std::optional<std::vector<PlanePoint>> resampled =
        ResampledDeviations(options, [&](std::mt19937_64 &random) -> std::optional<PlanePoint> {
            // With measurement errors: one error of the blur reading for the whole picture, then
            // each drawn grain's own.
            const double blurError = perturbed ? measured.blurSd * normal(random) : 0.0;
            ShapeVector resum;
            for (size_t k = 0; k < vectors.size(); ++k) {
                const size_t i = draws.Pick(random);
                const ShapeVector v = perturbed ? DrawnShape(measured, i, blurError, random, normal) : vectors[i];
                resum.c += v.c;
                resum.x += v.x;
                resum.y += v.y;
            }
            PlanePoint z;
            if (!StrainPointOfSum(resum, z))
                return std::nullopt;
            return PlanePoint{z.x - estimate.x, z.y - estimate.y};
        });
    if (!resampled)
        return CancelledFit(fit.used);
    const std::vector<PlanePoint> &deviations = *resampled;
    fit.resamplesUsed = int(deviations.size());
    fit.region = RegionFromDeviations(estimate, deviations);
    // Grains all of one shape resample to the estimate itself: a region of no size, which holds
    // R = 1 only when the estimate is R = 1.
    if (!fit.region.ok && estimate.x == 0 && estimate.y == 0 && fit.resamplesUsed >= kMinResamplesForInterval)
        fit.region.noStrain = true;

    const OrientationTest test = InitialOrientationTest(grains, fit.ratio, fit.angle);
    if (test.ok && test.pValue < 0.05)
        AddWarning(fit.warning, NotRandomWarningText());
    return fit;
}

QString NoThetaStrainText()
{
    return QStringLiteral("no strain passes the θ-curve test");
}

namespace {

// The chi-square of the grains' initial long axes over `classes` equal classes of [0, 180),
// each grain unstrained by (ratio, angle); grains that unstrain to circles are left out.
struct ThetaTrial {
    double chiSquare = 0;
    int grains = 0;
};

ThetaTrial ThetaChiSquare(const std::vector<ShapeVector> &vectors, double ratio, double angle, int classes,
                          std::vector<int> &counts)
{
    ThetaTrial t;
    counts.assign(size_t(classes), 0);
    // Strained(v, 1 / ratio, angle) with its constants taken out of the loop.
    const double c2 = std::cos(2 * angle), s2 = std::sin(2 * angle);
    const double l = -std::log(ratio), ch = std::cosh(l), sh = std::sinh(l);
    for (const ShapeVector &v0 : vectors) {
        const double u = c2 * v0.x + s2 * v0.y, w = -s2 * v0.x + c2 * v0.y;
        const double u2 = sh * v0.c + ch * u;
        const ShapeVector v{0, c2 * u2 - s2 * w, s2 * u2 + c2 * w};
        if (!(std::hypot(v.x, v.y) > 1e-9))
            continue;
        double theta = std::atan2(v.y, v.x) / 2;
        if (theta < 0)
            theta += kTruePi;
        ++counts[std::min(size_t(theta / kTruePi * classes), counts.size() - 1)];
        ++t.grains;
    }
    if (t.grains == 0)
        return t;
    const double expected = double(t.grains) / classes;
    for (const int n : counts)
        t.chiSquare += (n - expected) * (n - expected) / expected;
    return t;
}

// The chi-square that a variable of `degreesOfFreedom` exceeds with probability 0.05.
double ChiSquareCritical(int degreesOfFreedom)
{
    double low = 0, high = 10.0 * degreesOfFreedom + 50;
    for (int k = 0; k < 100; ++k) {
        const double mid = (low + high) / 2;
        (ChiSquareSurvival(mid, degreesOfFreedom) > 0.05 ? low : high) = mid;
    }
    return (low + high) / 2;
}

} // namespace

StrainMethodFit FitThetaCurves(const std::vector<Grain> &grains, const StrainMethodOptions &options,
                               const GrainShapeErrors &errors)
{
    StrainMethodFit fit;
    std::vector<ShapeVector> vectors = ValidShapeVectors(grains, fit);
    if (fit.used < kMinGrainsForRfPhi) {
        fit.refusal = TooFewGrainsText(QStringLiteral("The θ-curve test"), fit.used);
        return fit;
    }
    // The grid reaches well past the mean tensor's strain: three times its ln R, and at least
    // ln R 1.
    ShapeVector sum;
    double widest = 0;
    for (const ShapeVector &v : vectors) {
        sum.c += v.c;
        sum.x += v.x;
        sum.y += v.y;
        widest = std::max(widest, std::asinh(std::hypot(v.x, v.y)));
    }
    PlanePoint mean;
    if (!StrainPointOfSum(sum, mean)) {
        fit.refusal = QStringLiteral("The grains' shapes are too extreme for the θ-curve test.");
        return fit;
    }
    const double meanLog = std::hypot(mean.x, mean.y);
    const double reach = std::min(std::max({3 * meanLog, meanLog + 0.5, 1.0}), std::max(1.0, widest));
    const int classes = std::min(18, fit.used / 5);
    const double critical = ChiSquareCritical(classes - 1);

    // Trial strains on a coarse grid, then a fine one over what the coarse grid accepted (or
    // round its best trial): ln R in steps, axes in degrees.
    struct Trial {
        double lnRatio, angle, chiSquare;
    };
    std::vector<int> counts;
    std::vector<Trial> trials;
    const auto scan = [&](double lnLow, double lnHigh, int lnSteps, double angleLow, double angleSpan,
                          int angleSteps) {
        trials.clear();
        for (int i = 0; i <= lnSteps; ++i) {
            if (Cancelled(options.cancel))
                return false;
            const double l = lnLow + (lnHigh - lnLow) * i / lnSteps;
            // ln R 0 is one trial whatever its axis.
            const int steps = l <= 0 ? 1 : angleSteps;
            for (int k = 0; k < steps; ++k) {
                const double angle = FoldAxisAngle(angleLow + angleSpan * k / angleSteps);
                const ThetaTrial t = ThetaChiSquare(vectors, std::exp(std::max(0.0, l)), angle, classes, counts);
                trials.push_back({std::max(0.0, l), angle, t.chiSquare});
            }
        }
        return true;
    };
    // With measurement errors, the grains' shapes are drawn this many times more, and the
    // strains that any draw's test accepts join the region.
    const MeasuredShapes measured = MeasuredShapesOf(grains, errors);
    const int draws = measured.empty() ? 0 : kThetaMeasurementDraws;
    const int passes = 2 * (1 + draws);
    int passesDone = 0, tested = 0;
    // The coarse grid, then the fine one over what it accepted: `trials` holds the fine one.
    const auto twoScans = [&]() -> bool {
        if (!scan(0, reach, 60, -kTruePi / 2, kTruePi, 90))
            return false;
        tested += int(trials.size());
        if (options.progress)
            options.progress(++passesDone, passes);
        // The fine grid: the ln R and axes the coarse one accepted, two coarse steps wider, or
        // round its best trial; all axes when R = 1 was accepted.
        Trial best = trials.front();
        for (const Trial &t : trials)
            if (t.chiSquare < best.chiSquare)
                best = t;
        double lnLow = best.lnRatio, lnHigh = best.lnRatio, turnLow = 0, turnHigh = 0;
        bool anyAxis = best.lnRatio <= 0;
        for (const Trial &t : trials) {
            if (t.chiSquare > critical)
                continue;
            lnLow = std::min(lnLow, t.lnRatio);
            lnHigh = std::max(lnHigh, t.lnRatio);
            anyAxis = anyAxis || t.lnRatio <= 0;
            const double turn = std::remainder(2 * (t.angle - best.angle), 2 * kTruePi);
            turnLow = std::min(turnLow, turn);
            turnHigh = std::max(turnHigh, turn);
        }
        const double coarseStep = reach / 60, coarseTurn = 2 * kTruePi / 90;
        const double fineLow = std::max(0.0, lnLow - 2 * coarseStep), fineHigh = lnHigh + 2 * coarseStep;
        double angleLow = -kTruePi / 2, angleSpan = kTruePi;
        if (!anyAxis && turnHigh - turnLow + 4 * coarseTurn < 2 * kTruePi) {
            angleLow = best.angle + (turnLow - 2 * coarseTurn) / 2;
            angleSpan = (turnHigh - turnLow + 4 * coarseTurn) / 2;
        }
        // Steps of about 0.004 in ln R and half a degree, at most 150 of each.
        const int lnSteps = std::clamp(int((fineHigh - fineLow) / 0.004), 20, 150);
        const int angleSteps = std::clamp(int(angleSpan / (kTruePi / 360)), 20, 150);
        if (!scan(fineLow, fineHigh, lnSteps, angleLow, angleSpan, angleSteps))
            return false;
        tested += int(trials.size());
        if (options.progress)
            options.progress(++passesDone, passes);
        return true;
    };
    if (!twoScans())
        return CancelledFit(fit.used);

    // The estimate: the least chi-square; its ties averaged as strain points.
    double least = trials.front().chiSquare;
    for (const Trial &t : trials)
        least = std::min(least, t.chiSquare);
    PlanePoint estimate{0, 0};
    int ties = 0;
    std::vector<PlanePoint> accepted;
    for (const Trial &t : trials) {
        const PlanePoint p{t.lnRatio * std::cos(2 * t.angle), t.lnRatio * std::sin(2 * t.angle)};
        if (t.chiSquare <= least + 1e-9) {
            estimate.x += p.x;
            estimate.y += p.y;
            ++ties;
        }
        if (t.chiSquare <= critical)
            accepted.push_back(p);
    }
    estimate.x /= ties;
    estimate.y /= ties;
    fit.ok = true;
    fit.ratio = StrainRatioOf(estimate);
    fit.angle = StrainAngleOf(estimate);
    fit.resamplesUsed = tested;
    fit.region.ratioLow = fit.region.ratioHigh = fit.ratio;
    fit.region.angleLow = fit.region.angleHigh = fit.angle;
    if (draws > 0) {
        std::mt19937_64 rng(options.seed);
        std::normal_distribution<double> normal(0.0, 1.0);
        const std::vector<ShapeVector> shapes = vectors;
        for (int d = 0; d < draws; ++d) {
            const double blurError = measured.blurSd * normal(rng);
            for (size_t i = 0; i < vectors.size(); ++i)
                vectors[i] = DrawnShape(measured, i, blurError, rng, normal);
            if (!twoScans())
                return CancelledFit(fit.used);
            for (const Trial &t : trials)
                if (t.chiSquare <= critical)
                    accepted.push_back({t.lnRatio * std::cos(2 * t.angle), t.lnRatio * std::sin(2 * t.angle)});
        }
        vectors = shapes;
        fit.resamplesUsed = tested;
    }
    if (accepted.empty()) {
        AddWarning(fit.warning, NoThetaStrainText());
        return fit;
    }
    // The accepted region's extent: ln R, and the doubled axes as turns from the estimate's.
    double low = std::numeric_limits<double>::infinity(), high = 0, lowTurn = 0, highTurn = 0;
    const double centre = 2 * fit.angle;
    for (const PlanePoint &p : accepted) {
        const double l = std::hypot(p.x, p.y);
        low = std::min(low, l);
        high = std::max(high, l);
        if (l <= 0) {
            fit.region.noStrain = true;
            continue;
        }
        const double turn = std::remainder(std::atan2(p.y, p.x) - centre, 2 * kTruePi);
        lowTurn = std::min(lowTurn, turn);
        highTurn = std::max(highTurn, turn);
    }
    fit.region.ok = true;
    fit.region.ratioLow = fit.region.noStrain ? 1.0 : std::exp(low);
    fit.region.ratioHigh = std::exp(high);
    fit.region.lnRatioSd = std::max(high - low, 1e-6) / (2 * 1.96);
    if (!fit.region.noStrain) {
        fit.region.angleLow = FoldAxisAngle(fit.angle + lowTurn / 2);
        fit.region.angleHigh = FoldAxisAngle(fit.angle + highTurn / 2);
        fit.region.doubledAngleSd = std::max(highTurn - lowTurn, 1e-6) / (2 * 1.96);
    } else {
        fit.region.doubledAngleSd = std::numeric_limits<double>::infinity();
    }
    return fit;
}

std::vector<RfPhiCurve> RfPhiCurves(double ratio, double angle, const std::vector<double> &initialRatios,
                                    int samples)
{
    std::vector<RfPhiCurve> curves;
    if (!(ratio > 0) || !std::isfinite(ratio) || !std::isfinite(angle) || samples < 1)
        return curves;
    for (const double ri : initialRatios) {
        if (!(ri >= 1) || !std::isfinite(ri))
            continue;
        RfPhiCurve curve;
        curve.initialRatio = ri;
        curve.points.reserve(size_t(samples));
        for (int k = 0; k < samples; ++k) {
            const double theta = kTruePi * k / samples;
            const ShapeVector v = Strained(ShapeVectorOf(ri, theta), ratio, angle);
            const double h = std::hypot(v.x, v.y);
            // rf from sinh(ln rf) = h, without the cancellation of c - h.
            const double rf = std::exp(std::asinh(h));
            curve.points.push_back({theta, rf, FoldAxisAngle(std::atan2(v.y, v.x) / 2)});
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

} // namespace fry
