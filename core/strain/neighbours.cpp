/*
 * Sorts points into a uniform square grid and uses it to find the nearest neighbours of each point
 * without comparing all pairs. The constructor fixes the cell size and then groups point indices
 * by cell. NearestNeighbours picks a cell holding about one point, then searches outward ring by
 * ring until no unseen point can be closer. MeanNearestNeighbourDistance averages the
 * single-neighbour result of that search.
 */
#include "core/strain/neighbours.h"

#include <cmath>
#include <limits>
#include <utility>

namespace fry {

NeighbourGrid::NeighbourGrid(const std::vector<PlanePoint> &points, double cellSize)
{
    if (points.empty()) {
        m_cell = std::max(cellSize, 1e-9);
        m_start.assign(2, 0);
        return;
    }
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    m_minX = m_minY = std::numeric_limits<double>::infinity();
    for (const PlanePoint &p : points) {
        m_minX = std::min(m_minX, p.x);
        m_minY = std::min(m_minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Never more cells than a few per point, whatever a stray outlier does to the box.
    const double limit = 4.0 * double(points.size()) + 1024;
    // Widening the cell to sqrt(area / limit) holds the box to about `limit` cells, before columns
    // and rows round up.
    m_cell = std::max(cellSize, std::sqrt((maxX - m_minX) * (maxY - m_minY) / limit));
    m_cell = std::max(m_cell, 1e-9);
    m_cols = int64_t((maxX - m_minX) / m_cell) + 1;
    m_rows = int64_t((maxY - m_minY) / m_cell) + 1;
    // A box with no height has no area, so the bound above does nothing. With 100 points along 1e6
    // units and a cell of 1, limit is 1424 and the cell doubles to 512, giving 1954 columns.
    while (double(m_cols) * double(m_rows) > 2 * limit) { // a very thin strip of points
        m_cell *= 2;
        m_cols = int64_t((maxX - m_minX) / m_cell) + 1;
        m_rows = int64_t((maxY - m_minY) / m_cell) + 1;
    }
    // Counts go one slot late so that the running sum turns them into start offsets: cells holding
    // 2, 0 and 3 points give 0, 2, 2, 5. Cell c then owns m_order from m_start[c] up to m_start[c
    // + 1].
    m_start.assign(size_t(m_cols * m_rows) + 1, 0);
    m_cellOf.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const int64_t cx = std::min(m_cols - 1, int64_t((points[i].x - m_minX) / m_cell));
        const int64_t cy = std::min(m_rows - 1, int64_t((points[i].y - m_minY) / m_cell));
        m_cellOf[i] = uint32_t(cy * m_cols + cx);
        ++m_start[m_cellOf[i] + 1];
    }
    for (size_t c = 1; c < m_start.size(); ++c)
        m_start[c] += m_start[c - 1];
    m_order.resize(points.size());
    // Write positions advance in a copy, because m_start must keep the cell starts. Indices stay
    // ascending within a cell.
    std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
    for (size_t i = 0; i < points.size(); ++i)
        m_order[fill[m_cellOf[i]]++] = uint32_t(i);
}

int64_t NeighbourGrid::CellsWithin(double reach) const
{
    return int64_t(std::ceil(reach / m_cell));
}

std::vector<std::vector<uint32_t>> NearestNeighbours(const std::vector<PlanePoint> &points, size_t count)
{
    const size_t n = points.size();
    std::vector<std::vector<uint32_t>> nearest(n);
    // A point is not its own neighbour, so at most n - 1 exist; the test for n > 0 stops the
    // unsigned subtraction wrapping.
    count = std::min(count, n > 0 ? n - 1 : 0);
    if (count == 0)
        return nearest;

    // About one point a cell; points on a line have a box without area, so its length counts.
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const PlanePoint &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double width = maxX - minX, height = maxY - minY;
    const NeighbourGrid grid(
        points, std::max(std::sqrt(width * height / double(n)), std::max(width, height) / double(n)));

    // Squared distance and index: the order of the result.
    using Candidate = std::pair<double, uint32_t>;
    std::vector<Candidate> found;
    for (size_t i = 0; i < n; ++i) {
        found.clear();
        const auto take = [&](uint32_t j) {
            if (j == i)
                return;
            const double dx = points[j].x - points[i].x, dy = points[j].y - points[i].y;
            found.push_back({dx * dx + dy * dy, j});
        };
        // This many rings reach the whole grid from any cell, so the search ends even if the early
        // exit is never taken.
        const int64_t lastRing = std::max(grid.Columns(), grid.Rows());
        for (int64_t ring = 0; ring <= lastRing; ++ring) {
            grid.ForEachOnRing(i, ring, take);
            if (found.size() < count)
                continue;
            // A point not yet seen lies more than `ring` cells from point i. The margin keeps a
            // point an ulp across a cell border from being missed.
            std::nth_element(found.begin(), found.begin() + std::ptrdiff_t(count - 1), found.end());
            // Ring 0 gives 0 and can't stop the search, as a closer point may lie just over the
            // border. With cells of 1, after ring 2 a count-th distance of 1.8 stops it (3.24 < 4)
            // and 2.3 does not.
            const double seen = double(ring) * grid.CellSize();
            if (found[count - 1].first < seen * seen * (1 - 1e-9))
                break;
        }
        // Equal distances are ordered by the lower index, so ties come out the same way each time.
        std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(count), found.end());
        nearest[i].reserve(count);
        for (size_t k = 0; k < count; ++k)
            nearest[i].push_back(found[k].second);
    }
    return nearest;
}

double MeanNearestNeighbourDistance(const std::vector<PlanePoint> &points)
{
    if (points.size() < 2)
        return 0;
    const auto nearest = NearestNeighbours(points, 1);
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < points.size(); ++i)
        for (uint32_t j : nearest[i]) {
            sum += std::hypot(points[j].x - points[i].x, points[j].y - points[i].y);
            ++n;
        }
    // The mean is per point, so a mutual pair counts twice: points at 0, 1 and 3 on a line give (1
    // + 1 + 2) / 3.
    return n ? sum / double(n) : 0;
}

} // namespace fry
