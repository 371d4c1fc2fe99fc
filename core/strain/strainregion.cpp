/*
 * Converts strains between ratio and axis angle and points of a plane whose origin is R = 1,
 * builds the maps that undo a strain, and turns resampled deviations into a 95 % region.
 * RegionFromDeviations takes its ellipse's shape from the covariance and its size from the 95th
 * percentile of the distances, then reads the intervals off a walk round the outline.
 */
#include "core/strain/strainregion.h"

#include "util/angles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fry {

namespace {

// Sorts its own copy and needs at least one value. With 20 values and q = 0.95, pos is 18.05, so
// values[19] gets a weight of 0.05.
double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double pos = q * double(values.size() - 1);
    const size_t lo = size_t(std::floor(pos));
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (pos - double(lo)) * (values[hi] - values[lo]);
}

} // namespace

double FoldAxisAngle(double angle)
{
    // fmod leaves less than one half turn either way, so a single shift is enough: 170 degrees
    // becomes -10, and -90 becomes 90.
    double a = std::fmod(angle, kTruePi);
    if (a <= -kTruePi / 2)
        a += kTruePi;
    else if (a > kTruePi / 2)
        a -= kTruePi;
    return a;
}

PlanePoint StrainPlanePoint(double ratio, double angle)
{
    const double l = std::log(ratio);
    return {l * std::cos(2 * angle), l * std::sin(2 * angle)};
}

double StrainRatioOf(PlanePoint strain)
{
    return std::exp(std::hypot(strain.x, strain.y));
}

double StrainAngleOf(PlanePoint strain)
{
    return FoldAxisAngle(std::atan2(strain.y, strain.x) / 2);
}

Unstrain::Unstrain(PlanePoint strain)
{
    const double l = std::hypot(strain.x, strain.y);
    // No strain has no direction to divide out, so the identity defaults stay.
    if (l == 0)
        return;
    const double ch = std::cosh(l / 2), sh = std::sinh(l / 2);
    const double c = strain.x / l, s = strain.y / l;
    // R = 4 along x gives ch = 1.25 and sh = 0.75, hence xx = 0.5 and yy = 2.
    xx = ch - sh * c;
    xy = -sh * s;
    yy = ch + sh * c;
}

Unstrain::Unstrain(double ratio, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double k = std::sqrt(ratio);
    const double along = 1 / k, across = k;
    xx = along * c * c + across * s * s;
    xy = (along - across) * c * s;
    yy = along * s * s + across * c * c;
}

bool StrainOfMoment(double mean, double d, double xy, PlanePoint &strain)
{
    const double h = std::hypot(d, xy);
    // The product of the eigenvalues mean - h and mean + h. With mean 5 and h 3 they are 2 and 8,
    // norm2 is 16 and rho is asinh(3/4) = ln 2, so R = 2. The negated tests below also reject NaN.
    const double norm2 = (mean - h) * (mean + h);
    if (!(mean - h > 0) || !(norm2 > 0) || !std::isfinite(norm2))
        return false;
    if (h == 0) {
        strain = {0, 0};
        return true;
    }
    // ln R = atanh(h / mean), in the form that keeps its precision near R = 1.
    const double rho = std::asinh(h / std::sqrt(norm2));
    strain = {rho * d / h, rho * xy / h};
    return std::isfinite(strain.x) && std::isfinite(strain.y);
}

ConfidenceRegion RegionFromDeviations(PlanePoint estimate, const std::vector<PlanePoint> &deviations)
{
    ConfidenceRegion region;
    region.ratioLow = region.ratioHigh = StrainRatioOf(estimate);
    region.angleLow = region.angleHigh = StrainAngleOf(estimate);
    if (deviations.size() < size_t(kMinResamplesForInterval))
        return region;
    double sxx = 0, sxy = 0, syy = 0, mx = 0, my = 0;
    for (const PlanePoint &d : deviations) {
        mx += d.x;
        my += d.y;
    }
    mx /= double(deviations.size());
    my /= double(deviations.size());
    for (const PlanePoint &d : deviations) {
        sxx += (d.x - mx) * (d.x - mx);
        sxy += (d.x - mx) * (d.y - my);
        syy += (d.y - my) * (d.y - my);
    }
    sxx /= double(deviations.size() - 1);
    sxy /= double(deviations.size() - 1);
    syy /= double(deviations.size() - 1);
    const double det = sxx * syy - sxy * sxy;
    // Deviations that coincide or lie on one line have no invertible covariance, so the intervals
    // stay at the estimate.
    if (!(det > 0))
        return region;
    auto distance2 = [&](double x, double y) { return (syy * x * x - 2 * sxy * x * y + sxx * y * y) / det; };
    std::vector<double> d2;
    d2.reserve(deviations.size());
    for (const PlanePoint &d : deviations)
        d2.push_back(distance2(d.x, d.y));
    // These distances start at the estimate, not at the deviations' mean, so an offset they share
    // counts towards the size.
    const double radius = std::sqrt(Quantile(d2, 0.95));
    region.ok = true;
    region.noStrain = distance2(estimate.x, estimate.y) <= radius * radius;
    // The spreads along the estimate's direction (ln R) and across it (ln R times 2t).
    const double length = std::hypot(estimate.x, estimate.y);
    if (length > 0) {
        const double ux = estimate.x / length, uy = estimate.y / length;
        region.lnRatioSd = std::sqrt(std::max(0.0, ux * ux * sxx + 2 * ux * uy * sxy + uy * uy * syy));
        // Dividing by the length turns a sideways spread into radians: 0.05 at ln R = 0.5 is 0.1.
        region.doubledAngleSd =
            std::sqrt(std::max(0.0, uy * uy * sxx - 2 * ux * uy * sxy + ux * ux * syy)) / length;
    } else {
        region.lnRatioSd = std::sqrt((sxx + syy) / 2);
        region.doubledAngleSd = std::numeric_limits<double>::infinity();
    }
    region.deviations = deviations;

    // The region's extent in ln R and in 2t, along its outline (Cholesky factor of the covariance).
    const double l11 = std::sqrt(sxx), l21 = sxy / l11, l22 = std::sqrt(syy - l21 * l21);
    const double centreAngle = std::atan2(estimate.y, estimate.x);
    double lowLog = std::numeric_limits<double>::infinity(), highLog = 0;
    double lowTurn = 0, highTurn = 0;
    constexpr int kOutline = 2048;
    for (int k = 0; k < kOutline; ++k) {
        const double phi = 2 * kTruePi * k / kOutline;
        const double a = radius * std::cos(phi), c = radius * std::sin(phi);
        const double x = estimate.x + l11 * a, y = estimate.y + l21 * a + l22 * c;
        const double r = std::hypot(x, y);
        lowLog = std::min(lowLog, r);
        highLog = std::max(highLog, r);
        // Measured from the estimate's direction, so an outline that crosses the cut of atan2 at
        // +-pi doesn't jump by a full turn.
        const double turn = std::remainder(std::atan2(y, x) - centreAngle, 2 * kTruePi);
        lowTurn = std::min(lowTurn, turn);
        highTurn = std::max(highTurn, turn);
    }
    const double angle = StrainAngleOf(estimate);
    // With the origin inside, the outline's nearest point is not the region's least ln R, so the
    // low ratio is set to 1.
    region.ratioLow = region.noStrain ? 1.0 : std::exp(lowLog);
    region.ratioHigh = std::exp(highLog);
    if (!region.noStrain) {
        // The turns are of the doubled angle, hence the halves. An estimate at 85 degrees with
        // turns of +-20 runs from 75 to 95, which folds to -85.
        region.angleLow = FoldAxisAngle(angle + lowTurn / 2);
        region.angleHigh = FoldAxisAngle(angle + highTurn / 2);
    }
    return region;
}

} // namespace fry
