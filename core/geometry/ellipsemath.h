#pragma once

#include <QString>

namespace fry {

// The major axis set by a press at (x, y) on the Fry plot.
struct MajorAxis {
    double angle;  // direction, within -pi/2..pi/2
    double length; // semi-axis
    float perpX;   // end of the perpendicular through the origin, as long as the major axis
    float perpY;
};
[[nodiscard]] MajorAxis MajorAxisFromPress(double x, double y);

// Direction of the perpendicular of an axis at `angle`, folded into -pi/2..pi/2.
[[nodiscard]] double PerpendicularAngle(double angle);

// Distance of (x, y) from the line through the origin at angle theta.
[[nodiscard]] double MinorSemiAxis(double x, double y, double theta);

// A hand fit after its second click: when the minor semi-axis came out longer than the
// major, the two swap and the direction turns by a right angle, folded into -pi/2..pi/2.
struct HandFit {
    double major = 0;
    double minor = 0;
    double angle = 0; // direction of the major axis, radians
    [[nodiscard]] bool operator==(const HandFit &other) const = default;
};
[[nodiscard]] HandFit OrderHandFit(double major, double minor, double angle);

// Angle of the major axis to the reference line, folded once each way into -pi/2..pi/2.
[[nodiscard]] double AngleToReference(double ellipseAngle, double refAngle);

// "2.00"; a minor semi-axis of 0 gives a mark that is not a number.
[[nodiscard]] QString AxialRatioText(double major, double minor);
inline const QString kNoRatioMark = QStringLiteral("--");

// Whole degrees, halves to even: "53", "-90".
[[nodiscard]] QString AngleText(double radians);

} // namespace fry
