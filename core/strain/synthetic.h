#pragma once

#include "core/model/datapoint.h"
#include "core/model/grain.h"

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

// Synthetic grains: ellipses that do not overlap, placed by random sequential addition in a
// square about the origin, then deformed, with the truth kept exactly (no rounding).
struct GrainSetOptions {
    int grains = 1000;
    double meanRadius = 50;     // median radius of the grains' equal-area circles
    double radiusSpread = 0;    // standard deviation of ln radius: 0 equal-sized, 0.3 polydisperse
    double initialRatio = 1;    // initial axial ratios drawn uniformly from 1..initialRatio
    bool alignedInitial = false; // initial long axes all along +x (a fabric) instead of random
    double coverage = 0.45;     // share of the square's area the grains cover
    uint64_t seed = 1;
};

// Undeformed grains (the square's side follows from the count, radii and coverage). Two grains
// never come closer than the sum of their long semi-axes.
[[nodiscard]] std::vector<Grain> NonOverlappingGrains(const GrainSetOptions &options);

// Pure shear of axial ratio `ratio` with its long axis at `angle` (radians), as PureShear does
// to points: the centroids move and each ellipse is deformed exactly (its area is kept).
[[nodiscard]] std::vector<Grain> DeformGrains(const std::vector<Grain> &grains, double ratio, double angle);

// Independent Gaussian errors of standard deviation `sigma` on each coordinate of each centre.
void AddCentreError(std::vector<Grain> &grains, double sigma, uint64_t seed);

// The mean distance from each centre to its nearest neighbour.
[[nodiscard]] double MeanNearestNeighbourDistance(const std::vector<Grain> &grains);

// The grains' centres rounded to whole data units, as a data file holds them.
[[nodiscard]] std::vector<DataPoint> GrainCentres(const std::vector<Grain> &grains);

} // namespace fry
