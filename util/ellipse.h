#pragma once

#include <vector>

namespace fry {

struct OutlinePoint {
    float x;
    float y;
};

// The 43 outline points of an ellipse with centre (cx, cy), semi-axis a along `angle`
// (radians, counter-clockwise in a y-upward system) and b across it. The parameter runs in
// single-precision steps of 0.15 from 0 while it stays <= 2*pi + 0.05, so the outline closes
// just past a full turn. DrawEllipse draws the first point as a dot and joins the rest.
[[nodiscard]] std::vector<OutlinePoint> EllipseOutline(double cx, double cy, double a, double b,
                                                       double angle);

} // namespace fry
