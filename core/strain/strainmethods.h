#pragma once

#include "core/model/datapoint.h"
#include "core/model/grain.h"
#include "core/strain/objectivefit.h"
#include "core/strain/strainregion.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace fry {

// The strain methods side by side: the objective Fry fit of the centres, the Delaunay natural
// neighbours of the centres, Rf/phi of the grains' shapes, and normalized Fry of the grains'
// centres and sizes. Each states its estimate and 95 % region the same way, so they can be
// compared and checked against each other.
// Rf/phi comes twice: as the mean tensor (RfPhi) and as the theta-curve test (ThetaCurves), the
// last so that the columns of the exports keep their places.
enum class StrainMethod { Fry, Delaunay, RfPhi, NormalizedFry, ThetaCurves };
inline constexpr std::array<StrainMethod, 5> kStrainMethods = {StrainMethod::Fry, StrainMethod::Delaunay,
                                                               StrainMethod::RfPhi, StrainMethod::NormalizedFry,
                                                               StrainMethod::ThetaCurves};

// "fry", "delaunay", "rfphi", "nfry", "theta": the command line's and the report's word.
[[nodiscard]] QString MethodWord(StrainMethod method);
[[nodiscard]] std::optional<StrainMethod> MethodFromWord(const QString &word);
// "Fry", "Delaunay", "Rf/φ", "Normalized Fry", "Rf/φ θ-curves": the results table's row.
[[nodiscard]] QString MethodTitle(StrainMethod method);
// Rf/phi (both forms) and normalized Fry need the grains' shapes.
[[nodiscard]] bool MethodNeedsGrains(StrainMethod method);
// The refusal of a shape method for a dataset without grain lines.
[[nodiscard]] QString NoGrainShapesText();
// The Fry fit's warning on grains of mixed size (the standard deviation of ln sqrt(a b) at least
// kMixedSizeSpread): the vacancy's rim is then blurred by the sizes, and normalized Fry, which
// divides each vector by the two grains' radii, reads the centres better.
inline constexpr double kMixedSizeSpread = 0.25;
[[nodiscard]] QString MixedSizesWarningText();

// What a dataset gives the methods: its points (whole data units), their grains where it has
// them (empty, or one entry per point), and the centres' stated error (data units, 0: rounding
// only).
struct StrainMethodInput {
    std::vector<DataPoint> points;
    std::vector<std::optional<Grain>> grains;
    double centreError = 0;
};

// Runs one method (on the calling thread). The centre methods take a point's grain centroid
// where it has one, exact, and its whole-unit point otherwise; the Fry fit takes the input's
// stated centre error (not the options') and its sectors and passes from the options.
// `objective` receives the Fry fit's own result (its lattice warning, its counts).
[[nodiscard]] StrainMethodFit RunStrainMethod(StrainMethod method, const StrainMethodInput &input,
                                              const StrainMethodOptions &options,
                                              ObjectiveFit *objective = nullptr);

// Detected grain centroids are exact, and a stated centre error applies to clicked points only:
// the note that says so when a dataset states an error and has no clicked point, else "".
[[nodiscard]] QString CentreErrorNote(const StrainMethodInput &input);

// Two results disagree when their ln R differ by more than 1.96 times the combined standard
// deviation of their resamples, sqrt(s1^2 + s2^2), or their doubled axis angles do (compared only
// when both detect strain). Results without resampled spreads fall back to their intervals:
// they agree when the ratio intervals overlap and, when both detect strain, the angle intervals
// meet.
inline constexpr double kAgreementSigmas = 1.96;
struct MethodComparison {
    bool agree = false;
    bool measured = false; // from the resamples' spreads (else from the intervals)
    bool ratioApart = false;
    bool angleApart = false;
    double ratioSigmas = 0; // |ln R1 - ln R2| over the combined spread
    double angleSigmas = 0; // the same for the doubled axis angles
};
[[nodiscard]] MethodComparison CompareMethods(const StrainMethodFit &a, const StrainMethodFit &b);
[[nodiscard]] bool MethodsAgree(const StrainMethodFit &a, const StrainMethodFit &b);

} // namespace fry
