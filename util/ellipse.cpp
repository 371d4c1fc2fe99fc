/*
 * Samples an ellipse's outline by stepping a parameter and turning each point by the angle.
 */
#include "util/ellipse.h"

#include <cmath>

namespace fry {

std::vector<OutlinePoint> EllipseOutline(double cx, double cy, double a, double b, double angle)
{
    const float s = static_cast<float>(std::sin(angle));
    const float c = static_cast<float>(std::cos(angle));
    const float limit = 6.33318530717958f;
    std::vector<OutlinePoint> points;
    points.reserve(43);
    for (float t = 0.0f; t <= limit; t += 0.15f) {
        const double ct = std::cos(double(t));
        const double st = std::sin(double(t));
        double x;
        double y;
        if (s != 0.0f) {
            // The signs of the b terms run the points clockwise in a y-upward system: at angle 0
            // the first step goes below cy.
            x = cx + a * ct * c + b * st * s;
            y = cy + a * ct * s - b * st * c;
        } else {
            x = cx + a * ct;
            y = cy - b * st;
        }
        points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    return points;
}

} // namespace fry
