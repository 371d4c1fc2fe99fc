#pragma once

#include <QString>

namespace fry {

// Slope and direction of a reference line through two clicked ends.
struct RefDirection {
    double slope; // kVerticalRefLine for a vertical line
    double angle; // radians, within -pi/2..pi/2
};
[[nodiscard]] RefDirection RefDirectionFromEnds(double x1, double y1, double x2, double y2);

struct LineEnds {
    double x1, y1, x2, y2;
};

// The reference line across a view with the given user scale, through the view's centre:
// from the top edge to the bottom edge when steeper than 45 degrees, else from side to side.
[[nodiscard]] LineEnds RefLineAcross(double slope, double left, double top, double width, double height);

// The reference line through the origin of the Fry plot, to the edge of a view of the given
// scale width and height.
[[nodiscard]] LineEnds RefLineThroughOrigin(double slope, double scaleWidth, double scaleHeight);

// The data window's reference box after a line is clicked: the angle in degrees in the
// general single-precision format ("45", "-26.56505").
[[nodiscard]] QString RefAngleReadout(double refAngle);

// The reference box after a file is read: "Refline = " with at most one decimal, halves away
// from zero, and a point always shown ("Refline = 12.5", "Refline = 30.").
[[nodiscard]] QString RefLineFileReadout(double refAngle);

// The pointer read-out of the data window: "2285, 2786.5".
[[nodiscard]] QString PositionReadout(float x, float y);

} // namespace fry
