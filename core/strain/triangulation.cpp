#include "core/strain/triangulation.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <utility>

namespace fry {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

} // namespace

std::vector<std::array<uint32_t, 3>> DelaunayTriangles(const std::vector<double> &xy)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    const size_t n = xy.size() / 2;
    std::vector<std::pair<Kernel::Point_2, uint32_t>> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite(xy[2 * i]) && std::isfinite(xy[2 * i + 1]))
            points.push_back({Kernel::Point_2(xy[2 * i], xy[2 * i + 1]), uint32_t(i)});
    if (points.size() < 3)
        return triangles;
    // Inserted as a range: sorted along a space-filling curve first, which makes each point's
    // location walk short.
    const Delaunay delaunay(points.begin(), points.end());
    if (delaunay.dimension() < 2)
        return triangles;
    triangles.reserve(delaunay.number_of_faces());
    for (auto face = delaunay.finite_faces_begin(); face != delaunay.finite_faces_end(); ++face)
        triangles.push_back({face->vertex(0)->info(), face->vertex(1)->info(), face->vertex(2)->info()});
    return triangles;
}

} // namespace fry
