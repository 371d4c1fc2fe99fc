#pragma once

#include "core/datafile.h"

#include <cstdint>
#include <vector>

namespace fry {

// An objective strain ellipse from point centres alone: the nearest Fry vector in each angular
// sector, an origin-centred least-squares ellipse through them, re-cut in the fitted ellipse's
// frame until the axes settle; bootstrap resampling of the centres gives confidence intervals.
struct ObjectiveFitOptions {
    double sectorDegrees = 12;
    int maxPasses = 15;
    int resamples = 500;
    uint64_t seed = 20261214;
    bool allPairs = false; // look at every pair instead of neighbouring grid cells (for comparison)
};

struct EllipseEstimate {
    bool ok = false;
    double ratio = 1; // R = a / b
    double angle = 0; // direction of the long axis, radians in (-pi/2, pi/2]
    double major = 0; // semi-axes, data units
    double minor = 0;
    int passes = 0;
};

struct ObjectiveFit {
    EllipseEstimate estimate;
    // 95 % percentile intervals: on ln R (given as R), and on the axis angle taken through
    // doubled angles (an axis is not a direction). angleLow may exceed angleHigh by wrapping
    // past +-90 degrees; both are radians in (-pi/2, pi/2].
    double ratioLow = 1;
    double ratioHigh = 1;
    double angleLow = 0;
    double angleHigh = 0;
    int resamplesUsed = 0;
};

inline constexpr int kMinPointsForObjectiveFit = 10;

[[nodiscard]] EllipseEstimate FitObjectiveEllipse(const std::vector<DataPoint> &points,
                                                  const ObjectiveFitOptions &options = {});
[[nodiscard]] ObjectiveFit FitObjectiveEllipseWithConfidence(const std::vector<DataPoint> &points,
                                                             const ObjectiveFitOptions &options = {});

// Folds an axis angle into (-pi/2, pi/2].
[[nodiscard]] double FoldAxisAngle(double angle);

} // namespace fry
