#pragma once

#include "core/model/datapoint.h"
#include "core/strain/strainregion.h"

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

// The sectors are 180/k degrees wide for a whole k in this range: from 60 down to 2 degrees.
inline constexpr int kMinHalfSectors = 3;
inline constexpr int kMaxHalfSectors = 90;

// The centres look like a lattice when the harmonics of their nearest-neighbour directions (in
// the fit's unstrained frame) reach this strength, and reach it beyond chance: kLatticeSignificance
// standard deviations of the strength an isotropic arrangement gives by chance.
inline constexpr double kLatticeOrderFloor = 0.3;
inline constexpr double kLatticeSignificance = 4.5;

struct EllipseEstimate {
    bool ok = false;
    double ratio = 1; // R = a / b
    double angle = 0; // direction of the long axis, radians in (-pi/2, pi/2]
    double major = 0; // semi-axes, data units
    double minor = 0;
    int passes = 0;
};

// The objective fit's result: what every strain method gives (the estimate, its 95 % region in
// the plane of (ln R cos 2t, ln R sin 2t), the distinct centres it rests on in `used`, the
// refusal or the lattice warning) and what this fit has of its own.
struct ObjectiveFit : StrainMethodFit {
    // The fitted ellipse's semi-axes (data units) and the passes it took.
    double major = 0;
    double minor = 0;
    int passes = 0;
    int pointsGiven = 0; // the points fitted, duplicates included
    // The fit assumes that the centres were arranged isotropically before the strain. In the
    // frame where the fitted ellipse is a circle, each centre's nearest neighbour gives a
    // direction (a pair of mutual nearest neighbours gives one); `latticeOrder` is the largest
    // of their 4-, 6-, 8-, 10- and 12-fold harmonics (|mean of exp(i k t)|), 0 for isotropic
    // directions and 1 for a perfect lattice. The 2-fold one is left out: it is the strain's.
    // `latticeWarning` says it is strong (kLatticeOrderFloor) and beyond chance
    // (kLatticeSignificance): a lattice rather than an isotropic arrangement, for which the
    // ratio and axis may be wrong however narrow their interval. The warning then says so.
    double latticeOrder = 0;
    int latticeDirections = 0; // the directions it was measured on
    bool latticeWarning = false;
};

[[nodiscard]] EllipseEstimate FitObjectiveEllipse(const std::vector<DataPoint> &points,
                                                  const StrainMethodOptions &options = {});
[[nodiscard]] ObjectiveFit FitObjectiveEllipseWithConfidence(const std::vector<DataPoint> &points,
                                                             const StrainMethodOptions &options = {});

// The same fit of the Fry vectors between `centres` (data units, any precision), each divided by
// the sum of its two centres' `radii` (normalized Fry vectors; the radii must be positive). With
// `selection` > 0 only vectors up to that normalized length in the fit's frame are taken. The
// centres are taken as exact: no rounding is taken off, whatever `options.centreError` says.
[[nodiscard]] ObjectiveFit FitScaledFryVectors(const std::vector<PlanePoint> &centres,
                                               const std::vector<double> &radii, double selection,
                                               const StrainMethodOptions &options);

// The fit of centres of two kinds, point by point: those marked `exact` (grain centroids) are
// taken as they are; the others (whole-unit clicks) carry the rounding and `options.centreError`,
// whose bias is taken off as for clicked points alone.
[[nodiscard]] ObjectiveFit FitMixedCentres(const std::vector<PlanePoint> &centres, const std::vector<char> &exact,
                                           const StrainMethodOptions &options);

// How many different centres the points hold: the count the fit's floor applies to.
[[nodiscard]] int DistinctCentreCount(const std::vector<DataPoint> &points);
[[nodiscard]] int DistinctCentreCount(const std::vector<PlanePoint> &centres);

// The message that refuses a fit of these points (too few distinct centres among them), or an
// empty text when there are enough.
[[nodiscard]] QString ObjectiveFitRefusal(const std::vector<DataPoint> &points);
// The same from the counts: `distinctCentres` among `pointCount` points.
[[nodiscard]] QString ObjectiveFitRefusal(int distinctCentres, int pointCount);
// The same for points that are all distinct.
[[nodiscard]] QString ObjectiveFitRefusal(int pointCount);

// The note for a fit with `latticeWarning`.
// The largest stated centre error the fit takes, as a share of the centres' typical spacing: an
// error of half the spacing fills the Fry plot's vacancy, and no bias can be taken off it.
inline constexpr double kMaxCentreErrorPerSpacing = 0.5;

// The lattice check of the fit (see `latticeWarning`) for any method's estimate of these centres:
// strong order of their nearest-neighbour directions in the frame where the strain (ratio, long
// axis angle in radians) is undone.
[[nodiscard]] bool LooksLikeLattice(const std::vector<PlanePoint> &centres, double ratio, double angle);

// Why a fit has no interval: too few resamples, or resamples that do not spread.
[[nodiscard]] QString NoIntervalText(int resamplesUsed);

[[nodiscard]] QString LatticeWarningText();
// The refusal of points through which no ellipse fits.
[[nodiscard]] QString NoEllipseFitsText();

// The sector width the fit uses for `sectorDegrees`: 180/k for the nearest whole k within
// kMinHalfSectors..kMaxHalfSectors (any input, NaN and infinities included, gives one of them).
[[nodiscard]] double SectorWidthUsed(double sectorDegrees);

// The FryPlot window's line for a finished fit; angles are given to the reference line at
// `refAngle` (radians). A lattice warning ends the line.
[[nodiscard]] QString ObjectiveFitText(const ObjectiveFit &fit, double refAngle);

} // namespace fry
