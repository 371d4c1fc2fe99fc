/*
 * Turns plane points into Delaunay triangles through CGAL, tagging each vertex with its point's
 * index in the input so that the finite faces can be returned as index triples.
 */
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

std::vector<std::array<uint32_t, 3>> DelaunayTriangles(const std::vector<PlanePoint> &points)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::pair<Kernel::Point_2, uint32_t>> indexed;
    indexed.reserve(points.size());
    // Each point keeps its original index even when an earlier one is skipped: with point 1
    // non-finite, points 0, 2 and 3 give a triangle of 0, 2 and 3, not 0, 1 and 2.
    for (size_t i = 0; i < points.size(); ++i)
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
            indexed.push_back({Kernel::Point_2(points[i].x, points[i].y), uint32_t(i)});
    if (indexed.size() < 3)
        return triangles;
    // Inserted as a range: sorted along a space-filling curve first, which makes each point's
    // location walk short.
    const Delaunay delaunay(indexed.begin(), indexed.end());
    // Three or more points can still span only a line or a single place; the dimension is then
    // below 2.
    if (delaunay.dimension() < 2)
        return triangles;
    triangles.reserve(delaunay.number_of_faces());
    for (auto face = delaunay.finite_faces_begin(); face != delaunay.finite_faces_end(); ++face)
        triangles.push_back({face->vertex(0)->info(), face->vertex(1)->info(), face->vertex(2)->info()});
    return triangles;
}

} // namespace fry
