#pragma once

#include "core/strain/neighbours.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fry {

// The Delaunay triangulation of the points: each triangle by the indices of its three points.
// Cocircular points are triangulated one consistent way (CGAL's symbolic perturbation),
// duplicates count once (their later copies are in no triangle), non-finite points are left out,
// and fewer than three points or points on one line give no triangles. The predicates are exact,
// so the result does not depend on the order of the points.
[[nodiscard]] std::vector<std::array<uint32_t, 3>> DelaunayTriangles(const std::vector<PlanePoint> &points);

} // namespace fry
