#pragma once

#include "core/strain/neighbours.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace fry {

// Every strain method states its answer as a point of the plane (ln R cos 2t, ln R sin 2t), t
// the long axis's angle, and its 95 % confidence region as an ellipse about that point.
[[nodiscard]] PlanePoint StrainPlanePoint(double ratio, double angle);
[[nodiscard]] double StrainRatioOf(PlanePoint strain);
// Folds an axis angle into (-pi/2, pi/2].
[[nodiscard]] double FoldAxisAngle(double angle);

[[nodiscard]] double StrainAngleOf(PlanePoint strain); // radians in (-pi/2, pi/2]

// The linear map of unit determinant that takes a strain ellipse back to a circle of the same
// area: it shrinks along the long axis by sqrt(R) and stretches across it by sqrt(R), without
// turning. Near R = 1 it stays near the identity whatever the axis. Made from a strain point,
// exp(-L/2 N) for L = ln R and N = [[cos 2t, sin 2t], [sin 2t, -cos 2t]], or from the ratio and
// the long axis's angle, R(t) diag(1/sqrt R, sqrt R) R(-t).
struct Unstrain {
    double xx = 1, xy = 0, yy = 1; // symmetric
    Unstrain() = default;
    explicit Unstrain(PlanePoint strain);
    Unstrain(double ratio, double angle);
    [[nodiscard]] PlanePoint Apply(PlanePoint p) const { return {xx * p.x + xy * p.y, xy * p.x + yy * p.y}; }
};

// The strain point of a positive definite symmetric matrix [[mean + d, xy], [xy, mean - d]]
// read as an ellipse's second moment (or as a grain's shape tensor): ln R is half the log of its
// eigenvalue ratio, 2t twice its long axis's angle. False when the matrix is not positive definite
// or not finite.
[[nodiscard]] bool StrainOfMoment(double mean, double d, double xy, PlanePoint &strain);

// Fewer resamples than this give no interval: their spread says nothing of the fit's.
inline constexpr int kMinResamplesForInterval = 20;

// A 95 % region read as intervals. When it holds R = 1 (the origin) no strain is detected:
// ratioLow is 1 and the angles are the estimate's. Otherwise angleLow..angleHigh runs
// counter-clockwise and may wrap past +-90 degrees (angleLow > angleHigh).
struct ConfidenceRegion {
    bool ok = false; // false: too few resamples or a degenerate spread; the intervals are the estimate's
    double ratioLow = 1;
    double ratioHigh = 1;
    double angleLow = 0;
    double angleHigh = 0;
    bool noStrain = false;
    // The resamples' standard deviations of ln R and of the doubled axis angle 2t (radians), for
    // comparing methods; 0 when not known. The angle's is infinite when the estimate is R = 1.
    double lnRatioSd = 0;
    double doubledAngleSd = 0;
    // The resampled deviations from the estimate that the region was drawn from (empty when it
    // is not ok), for analyses that carry a result's own spread further.
    std::vector<PlanePoint> deviations{};
};

// The region about `estimate` (a strain point) from resampled deviations: an ellipse shaped by
// their covariance whose size takes in 95 % of them. Needs kMinResamplesForInterval deviations.
[[nodiscard]] ConfidenceRegion RegionFromDeviations(PlanePoint estimate, const std::vector<PlanePoint> &deviations);

// What every strain method is given besides its data: its resampling, progress and cancel, and
// the options of the fits of Fry vectors.
struct StrainMethodOptions {
    int resamples = 500;
    uint64_t seed = 20261214;
    // Called with (resamples done, total) from the thread that runs the fit; may be empty.
    std::function<void(int, int)> progress;
    // Checked between passes and resamples: once true, the fit returns soon with `cancelled`.
    const std::atomic<bool> *cancel = nullptr;
    // The objective Fry fit's sectors of Fry vector directions (their width in degrees) and its
    // most passes.
    double sectorDegrees = 45;
    int maxPasses = 40;
    // The standard deviation, per coordinate and in data units (the units of the centres), of the
    // centres' digitizing error. 0: the centres are exact but for their rounding to whole units.
    // A stated error is taken off the Fry fit's bias and widens its region.
    double centreError = 0;
};

// Whether a fit has been asked to stop (no flag: never).
[[nodiscard]] inline bool Cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// What every strain method gives: its estimate, the 95 % region, what it rests on.
struct StrainMethodFit {
    bool ok = false;
    double ratio = 1; // R = a / b
    double angle = 0; // long axis, radians in (-pi/2, pi/2]
    ConfidenceRegion region;
    int used = 0; // the points or grains the estimate rests on
    int resamplesUsed = 0;
    bool cancelled = false;
    QString refusal; // why there is no estimate ("" when ok or cancelled)
    QString warning; // a note that comes with the estimate, or ""
};

// Adds `text` to a fit's warning, after any it has, joined by "; ".
inline void AddWarning(QString &warning, const QString &text)
{
    warning = warning.isEmpty() ? text : warning + QStringLiteral("; ") + text;
}

// A cancelled fit gives nothing but the flag and what it rested on: no half-made estimate.
[[nodiscard]] inline StrainMethodFit CancelledFit(int used)
{
    StrainMethodFit none;
    none.used = used;
    none.cancelled = true;
    return none;
}

} // namespace fry
