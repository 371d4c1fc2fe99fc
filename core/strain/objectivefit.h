#pragma once

#include "core/formats/datafile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace fry {

// An objective strain ellipse from point centres alone. The Fry vectors near the origin are
// sorted into angular sectors; the shortest few per cent of each sector, the rim of the central
// vacancy, are fitted by an origin-centred least-squares ellipse; the sectors are cut again in the
// frame in which that ellipse is a circle, until it settles. The 95 % confidence region for the
// strain comes from resampling blocks of centres.

// Fewer distinct centres than this are refused; below kObjectiveFitFewPoints the result is shown
// with a warning that its interval is wide. Both come from the validation runs.
inline constexpr int kMinPointsForObjectiveFit = 30;
inline constexpr int kObjectiveFitFewPoints = 100;

struct ObjectiveFitOptions {
    double sectorDegrees = 45; // width of the sectors of Fry vector directions
    int maxPasses = 40;
    int resamples = 500;
    uint64_t seed = 20261214;
    // Called with (resamples done, total) from the thread that runs the fit; may be empty.
    std::function<void(int, int)> progress;
    // Checked between passes and resamples: once true, the fit returns soon with `cancelled`.
    const std::atomic<bool> *cancel = nullptr;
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
    // The 95 % confidence region is an ellipse in the plane of (ln R cos 2t, ln R sin 2t), where t
    // is the long axis's angle; the intervals are its extent in R and in t. When the region holds
    // R = 1 (its origin) no strain is detected: ratioLow is 1 and the axis is unknown. Otherwise
    // angleLow..angleHigh runs counter-clockwise and may wrap past +-90 degrees (angleLow >
    // angleHigh); both are radians in (-pi/2, pi/2].
    double ratioLow = 1;
    double ratioHigh = 1;
    double angleLow = 0;
    double angleHigh = 0;
    bool noStrain = false;
    int pointsUsed = 0; // distinct centres
    int resamplesUsed = 0;
    bool cancelled = false;
};

[[nodiscard]] EllipseEstimate FitObjectiveEllipse(const std::vector<DataPoint> &points,
                                                  const ObjectiveFitOptions &options = {});
[[nodiscard]] ObjectiveFit FitObjectiveEllipseWithConfidence(const std::vector<DataPoint> &points,
                                                             const ObjectiveFitOptions &options = {});

// The message that refuses a fit of `pointCount` centres, or an empty text when there are enough.
[[nodiscard]] QString ObjectiveFitRefusal(int pointCount);

// The FryPlot window's line for a finished fit; angles are given to the reference line at
// `refAngle` (radians).
[[nodiscard]] QString ObjectiveFitText(const ObjectiveFit &fit, double refAngle);

// Folds an axis angle into (-pi/2, pi/2].
[[nodiscard]] double FoldAxisAngle(double angle);

} // namespace fry
