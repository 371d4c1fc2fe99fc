#pragma once

namespace fry {

// A grain measured on the photograph, in data units with y up: its exact centroid, the
// moment-equivalent ellipse's semi-axes (a >= b) and long axis (radians counter-clockwise from
// +x, in (-pi/2, pi/2]), and its area. The point it belongs to keeps whole units; strain methods
// read the centroid.
struct Grain {
    double x = 0;
    double y = 0;
    double a = 0;
    double b = 0;
    double angle = 0;
    double area = 0;
    bool operator==(const Grain &) const = default;
};

// An axis angle in radians folded into (-pi/2, pi/2], the range a grain's angle keeps.
[[nodiscard]] double GrainAxisAngle(double radians);

// A grain carried through the affine map p -> M p + t (M = [[m00, m01], [m10, m11]]): its centroid
// moves, its ellipse is deformed exactly, its area scales by |det M|. A mirroring map keeps
// the angle counter-clockwise in the new frame.
[[nodiscard]] Grain MappedGrain(const Grain &grain, double m00, double m01, double m10, double m11, double tx = 0,
                                double ty = 0);

} // namespace fry
