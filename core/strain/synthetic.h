#pragma once

#include "core/formats/datafile.h"

#include <cstdint>
#include <vector>

namespace fry {

// Synthetic strain data: anticlustered centres (a hard-core process: random points no two
// closer than `minDistance`) in a width x height rectangle about the origin, then deformed.
struct SyntheticOptions {
    int points = 200;
    double width = 10000;
    double height = 10000;
    double minDistance = 0; // 0: chosen from the density (0.7 of the mean spacing)
    uint64_t seed = 1;
};

struct Point2 {
    double x;
    double y;
};

[[nodiscard]] std::vector<Point2> HardCorePoints(const SyntheticOptions &options);

// Pure shear diag(k, 1/k) with k = sqrt(ratio), then a rotation by `angle` (radians): the
// strain ellipse has axial ratio `ratio` and its long axis at `angle`.
[[nodiscard]] std::vector<DataPoint> PureShear(const std::vector<Point2> &points, double ratio, double angle);

// Simple shear [[1, gamma], [0, 1]] along x.
[[nodiscard]] std::vector<DataPoint> SimpleShear(const std::vector<Point2> &points, double gamma);

// Axial ratio and long-axis angle (radians) of simple shear gamma.
struct KnownStrain {
    double ratio;
    double angle;
};
[[nodiscard]] KnownStrain SimpleShearStrain(double gamma);

} // namespace fry
