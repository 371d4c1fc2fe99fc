/*
 * Turns positions on the Fry plot into the axes and direction of an ellipse and formats the
 * results as text. Directions are undirected lines, so each helper that turns one folds it back by
 * half a turn. The press calculation relies on the perpendicular helper for its second line.
 */
#include "core/geometry/ellipsemath.h"

#include "util/angles.h"
#include "util/numbers.h"

#include <cmath>

namespace fry {

double PerpendicularAngle(double angle)
{
    double phi = angle + kHalfPi;
    // The strict test leaves a horizontal axis with a perpendicular at +90 degrees; 30 degrees
    // becomes 120 and folds to -60.
    if (phi > kHalfPi)
        phi -= kProgramPi;
    return phi;
}

MajorAxis MajorAxisFromPress(double x, double y)
{
    MajorAxis axis{};
    axis.angle = x != 0 ? std::atan(y / x) : kHalfPi;
    axis.length = std::sqrt(x * x + y * y);
    const double phi = PerpendicularAngle(axis.angle);
    axis.perpX = static_cast<float>(axis.length * std::cos(phi));
    axis.perpY = static_cast<float>(axis.length * std::sin(phi));
    return axis;
}

double MinorSemiAxis(double x, double y, double theta)
{
    if (theta == kHalfPi)
        return std::fabs(x);
    if (theta == 0)
        return std::fabs(y);
    // The tangent is zero for a horizontal axis, which is why that case returned earlier.
    if (y != 0)
        return std::fabs((x - y / std::tan(theta)) * std::sin(theta));
    return std::fabs(x * std::cos(PerpendicularAngle(theta)));
}

HandFit OrderHandFit(double major, double minor, double angle)
{
    if (minor <= major)
        return {major, minor, angle};
    double turned = angle - kHalfPi;
    if (turned < -kHalfPi)
        turned += kProgramPi;
    return {minor, major, turned};
}

double AngleToReference(double ellipseAngle, double refAngle)
{
    double d = ellipseAngle - refAngle;
    if (d > kHalfPi)
        d -= kProgramPi;
    if (d < -kHalfPi)
        d += kProgramPi;
    return d;
}

QString AxialRatioText(double major, double minor)
{
    const double ratio = major / minor;
    if (minor == 0 || !std::isfinite(ratio))
        return kNoRatioMark;
    return QString::number(ratio, 'f', 2);
}

QString AngleText(double radians)
{
    const float degrees = RadToDeg(radians);
    const double whole = RoundHalfEven(double(degrees));
    // Test before the cast, since converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(whole))
        return kNoRatioMark;
    return QString::number(static_cast<long long>(whole));
}

} // namespace fry
