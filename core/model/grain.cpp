#include "core/model/grain.h"

#include "util/angles.h"

#include <algorithm>
#include <cmath>

namespace fry {

double GrainAxisAngle(double radians)
{
    double angle = std::remainder(radians, kTruePi);
    if (angle <= -kTruePi / 2)
        angle += kTruePi;
    return angle;
}

Grain MappedGrain(const Grain &g, double m00, double m01, double m10, double m11, double tx, double ty)
{
    // A map that only moves or mirrors the axes keeps the ellipse exactly: a table of a
    // dataset's own grains reads back to the very grains.
    if (m01 == 0 && m10 == 0 && std::fabs(m00) == 1 && std::fabs(m11) == 1) {
        Grain out = g;
        out.x = m00 * g.x + tx;
        out.y = m11 * g.y + ty;
        out.angle = GrainAxisAngle(m00 == m11 ? g.angle : -g.angle);
        return out;
    }
    // The ellipse's shape matrix S = Q diag(a^2, b^2) Q^T becomes M S M^T.
    const double c = std::cos(g.angle), s = std::sin(g.angle);
    const double a2 = g.a * g.a, b2 = g.b * g.b;
    const double s00 = c * c * a2 + s * s * b2, s01 = c * s * (a2 - b2), s11 = s * s * a2 + c * c * b2;
    const double t00 = m00 * s00 + m01 * s01, t01 = m00 * s01 + m01 * s11;
    const double t10 = m10 * s00 + m11 * s01, t11 = m10 * s01 + m11 * s11;
    const double n00 = t00 * m00 + t01 * m01, n01 = t00 * m10 + t01 * m11, n11 = t10 * m10 + t11 * m11;
    const double mean = (n00 + n11) / 2, half = std::hypot((n00 - n11) / 2, n01);
    Grain out;
    out.x = m00 * g.x + m01 * g.y + tx;
    out.y = m10 * g.x + m11 * g.y + ty;
    out.a = std::sqrt(mean + half);
    // A thin grain's minor axis from the area, a' b' = |det M| a b: the difference of the
    // eigenvalues loses its width to rounding (b 1e-6 beside a 1e6 would come out 0).
    if (mean - half >= 1e-6 * mean)
        out.b = std::sqrt(mean - half);
    else
        out.b = out.a > 0 ? std::min(std::fabs(m00 * m11 - m01 * m10) * g.a * g.b / out.a, out.a) : 0;
    out.angle = GrainAxisAngle(0.5 * std::atan2(2 * n01, n00 - n11));
    out.area = g.area * std::fabs(m00 * m11 - m01 * m10);
    return out;
}

} // namespace fry
