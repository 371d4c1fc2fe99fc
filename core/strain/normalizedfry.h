#pragma once

#include "core/model/grain.h"
#include "core/strain/strainregion.h"

#include <vector>

namespace fry {

// Normalized Fry: each Fry vector between grains i and j divided by the sum of the two grains'
// mean radii (sqrt(a b) for an ellipse), so that touching neighbours land near distance 1 and the
// rim of the central vacancy is sharp for grains of mixed size. The strain is fitted to that rim as
// the objective fit does (the low tail of each angular sector, an origin-centred ellipse, passes in
// the unstrained frame, block resamples of the grains for the 95 % region). The enhanced form keeps
// only the nearer neighbours: vectors up to kNormalizedFrySelection times the grains' median
// nearest-neighbour distance (in normalized units).
inline constexpr double kNormalizedFrySelection = 2.0;

// Grains with a positive, finite size and centre are used; fewer than the objective fit's floor
// of such grains are refused.
[[nodiscard]] StrainMethodFit FitNormalizedFry(const std::vector<Grain> &grains,
                                               const StrainMethodOptions &options = {}, bool enhanced = true);

// The normalized Fry vectors for drawing: for each pair of usable grains whose normalized distance
// is at most `reach` (in units of the radii sum), both vectors (i to j and j to i).
[[nodiscard]] std::vector<PlanePoint> NormalizedFryVectors(const std::vector<Grain> &grains, double reach);

} // namespace fry
