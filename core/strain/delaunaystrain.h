#pragma once

#include "core/model/datapoint.h"
#include "core/strain/strainregion.h"

#include <vector>

namespace fry {

// The strain from the centres' natural neighbours. The centres are triangulated (Delaunay) and
// each edge joins two natural neighbours; in an isotropic arrangement their second moment
// sum(v v^T) is a multiple of the identity, in a strained one it is the strain ellipse's shape
// matrix. The centres' own error adds to every edge alike and pulls the estimate towards no
// strain; each centre's offset from its neighbours' mean carries a known share of that error, so
// it is taken off without being told (only where the error also changes which centres are
// neighbours does part of the pull stay). The triangulation itself depends on the frame, so it
// is made again in the frame the current estimate unstrains, until the estimate repeats or stops
// moving. Triangles whose circumcircle is much wider than the typical edge (slivers along the
// border, holes) are left out; the centres on the boundary of what remains, and their
// neighbours, give no neighbours of their own, and edges between four cocircular centres (a
// lattice's diagonals) are no natural neighbours. Where the passes settle then depends on which
// neighbours happened to flip on the way, so the estimate is smoothed: the fixed point of the
// passes' mean over 32 frames round it.
// The 95 % region comes from resampling blocks of centres (each edge in one block), widened by
// how far the next estimate follows a moved frame (measured from those frames).

// Fewer distinct centres than this are refused.
inline constexpr int kMinPointsForDelaunayStrain = 30;

[[nodiscard]] StrainMethodFit FitDelaunayStrain(const std::vector<PlanePoint> &centres,
                                                const StrainMethodOptions &options = {});
[[nodiscard]] StrainMethodFit FitDelaunayStrain(const std::vector<DataPoint> &centres,
                                                const StrainMethodOptions &options = {});

} // namespace fry
