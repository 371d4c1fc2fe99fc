#pragma once

#include "core/model/grain.h"
#include "core/strain/strainregion.h"

#include <QString>

#include <optional>
#include <vector>

namespace fry {

// Strain from the shapes of grains (the Rf/phi method). Each grain is an ellipse of axial ratio
// Rf at angle phi; its shape tensor scaled to unit determinant, P diag(Rf, 1/Rf) P^T, is a point
// (cosh rho, sinh rho cos 2 phi, sinh rho sin 2 phi) with rho = ln Rf on the unit hyperboloid.
// A strain F of unit determinant maps every such tensor S to F S F^T, a linear map of those
// points. The grains' mean tensor is therefore the strain applied to the mean of the initial
// tensors, which is isotropic when the initial long axes were random, whatever their initial
// ratios: the mean tensor's axial ratio is the strain's, with no bias from the initial shapes.
// (The hyperbolic vector mean, the mean of the points renormalized onto the hyperboloid, is the
// same estimate.) The 95 % region comes from resampling grains with replacement.

// Fewer valid grains are refused: below it the orientation test has at most three classes of
// five expected grains, and the resampled spread of so few grains understates the true one.
inline constexpr int kMinGrainsForRfPhi = 20;

// The warning of a fit whose unstrained grains' long axes fail the test of randomness.
[[nodiscard]] QString NotRandomWarningText();

// A grain's axial ratio (>= 1) and long-axis angle (radians in (-pi/2, pi/2]); nothing when its
// axes are not finite and positive (or their ratio overflows).
struct RfPhiShape {
    double rf = 1;
    double phi = 0;
};
[[nodiscard]] std::optional<RfPhiShape> GrainShape(const Grain &grain);

// How well one grain's measured shape is known. Its log shape point (ln Rf cos 2 phi,
// ln Rf sin 2 phi) carries an error of `logShapeSd` in each component, independent from grain
// to grain (the picture's noise over its rim). And the picture's blur, read once and taken off
// every grain's second moments, errs alike for all of them: an error e (pixels squared) makes
// its semi-axes sqrt(a^2 - 4 e) and sqrt(b^2 - 4 e), most for a narrow grain. `a` and `b` are
// its semi-axes in pixels as measured (0: no blur was taken off, the shape does not depend on it).
struct GrainShapeError {
    double logShapeSd = 0;
    double a = 0;
    double b = 0;
};

// A grain's ln Rf with its blur taken off wrongly by `blurError` pixels squared; each squared
// semi-axis kept to at least a quarter of its own, so that a grain is never made a line.
[[nodiscard]] double LnRatioWithBlurError(const GrainShapeError &error, double blurError);
// The measurement errors of a set of grains: one per grain given, in their order, or none (the
// shapes taken as exact); and the standard error of the picture's blur reading (pixels squared).
struct GrainShapeErrors {
    std::vector<GrainShapeError> grains;
    double blurVarianceSd = 0;
    [[nodiscard]] bool empty() const { return grains.empty(); }
};

// The mean-tensor estimate with its 95 % region from `options.resamples` resamples of the grains.
// Grains with invalid axes are skipped and named in the warning; fewer than kMinGrainsForRfPhi
// valid grains are refused. When the grains, unstrained by the estimate, fail the orientation
// test (p < 0.05) the warning says "initial orientations not random". With `errors` for the
// grains, each resample also moves every grain's shape by a draw of its own measurement error
// and all of them by one draw of the blur reading's error, so that the region holds what the
// measurement leaves unknown as well as the grains' scatter.
[[nodiscard]] StrainMethodFit FitRfPhi(const std::vector<Grain> &grains,
                                       const StrainMethodOptions &options = {},
                                       const GrainShapeErrors &errors = {});

// The theta-curve estimate: every trial strain on a grid of ln R and axis angle unstrains the
// grains, and the chi-square test below asks whether their initial long axes are uniform. The
// strain whose unstrained axes are most uniform (least chi-square) is the estimate; the trial
// strains the test accepts at 95 % form the region, read as intervals of R and of the axis
// (R = 1 among them: no strain detected). Where no trial strain passes, the estimate stands
// alone with the note NoThetaStrainText(). The spreads for comparing methods are the
// intervals' half widths over 1.96; resamplesUsed counts the trial strains tested. Grains as
// FitRfPhi takes them; `options` gives the cancel flag and progress (there are no resamples),
// and the seed of the draws below. With `errors` for the grains, the test also runs on
// kThetaMeasurementDraws draws of the shapes their measurement may have given (each grain's own
// error and one blur error for all), and the strains any of them accepts join the region; the
// estimate stays the measured shapes' own.
inline constexpr int kThetaMeasurementDraws = 8;
[[nodiscard]] StrainMethodFit FitThetaCurves(const std::vector<Grain> &grains,
                                             const StrainMethodOptions &options = {},
                                             const GrainShapeErrors &errors = {});
[[nodiscard]] QString NoThetaStrainText();

// A chi-square test of uniformity of the grains' initial long axes: each grain unstrained by the
// strain (ratio, angle), its long axis theta in [0, 180 degrees) counted in equal classes, 18 of
// 10 degrees or fewer so that each expects at least five grains. Grains that come out circular
// (no axis) are left out.
struct OrientationTest {
    bool ok = false; // false: fewer than kMinGrainsForRfPhi grains with an initial axis
    int grains = 0;  // the grains counted
    int classes = 0;
    int degreesOfFreedom = 0;
    double chiSquare = 0;
    double pValue = 1;
};
[[nodiscard]] OrientationTest InitialOrientationTest(const std::vector<Grain> &grains, double ratio,
                                                     double angle);

// P(X > chiSquare) for X chi-square distributed with `degreesOfFreedom` > 0.
[[nodiscard]] double ChiSquareSurvival(double chiSquare, int degreesOfFreedom);
// The regularized upper incomplete gamma function Q(a, x) = Gamma(a, x) / Gamma(a), a > 0, x >= 0.
[[nodiscard]] double RegularizedUpperGamma(double a, double x);

// The Rf/phi plot's reference curves: ellipses of initial ratio Ri at initial long-axis angles
// theta over [0, 180 degrees), deformed by the strain (ratio, angle). Points in the order of
// theta; phi in (-pi/2, pi/2], so a curve of Ri above the strain's ratio wraps past +-90 degrees.
struct RfPhiPoint {
    double theta = 0; // initial long axis, radians
    double rf = 1;
    double phi = 0;
};
struct RfPhiCurve {
    double initialRatio = 1;
    std::vector<RfPhiPoint> points;
};
[[nodiscard]] std::vector<RfPhiCurve>
RfPhiCurves(double ratio, double angle, const std::vector<double> &initialRatios = {1.25, 1.5, 2, 3},
            int samples = 360);

} // namespace fry
