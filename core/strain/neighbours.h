#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fry {

struct PlanePoint {
    double x;
    double y;
};

// Square cells over a set of points with finite coordinates, filled by a counting sort: the
// points near a point are found by looking only at the cells around its own.
class NeighbourGrid
{
public:
    // Cells at least `cellSize` across, wider where the points' box would otherwise need more
    // than a few cells per point (a stray outlier, a thin strip of points).
    NeighbourGrid(const std::vector<PlanePoint> &points, double cellSize);

    [[nodiscard]] double CellSize() const { return m_cell; }
    [[nodiscard]] int64_t Columns() const { return m_cols; }
    [[nodiscard]] int64_t Rows() const { return m_rows; }
    [[nodiscard]] size_t CellCount() const { return m_start.size() - 1; }
    [[nodiscard]] uint32_t CellOf(size_t point) const { return m_cellOf[point]; }
    [[nodiscard]] bool CellIsEmpty(size_t cell) const { return m_start[cell] == m_start[cell + 1]; }

    // How many cells out from a point's own cell hold every point within `reach` of it.
    [[nodiscard]] int64_t CellsWithin(double reach) const;

    // Calls visit(j) for every point j, point i itself included, in the cells up to `cells`
    // cells out from point i's cell: cell rows from the bottom, cells from the left, points in
    // their order. The caller measures the distances.
    template <typename Visit> void ForEachNear(size_t i, int64_t cells, Visit &&visit) const
    {
        const int64_t cx = m_cellOf[i] % m_cols, cy = m_cellOf[i] / m_cols;
        for (int64_t y = std::max<int64_t>(cy - cells, 0); y <= std::min(cy + cells, m_rows - 1); ++y)
            for (int64_t x = std::max<int64_t>(cx - cells, 0); x <= std::min(cx + cells, m_cols - 1); ++x)
                VisitCell(y * m_cols + x, visit);
    }

    // The same for the cells exactly `ring` cells out (ring 0: the point's own cell).
    template <typename Visit> void ForEachOnRing(size_t i, int64_t ring, Visit &&visit) const
    {
        const int64_t cx = m_cellOf[i] % m_cols, cy = m_cellOf[i] / m_cols;
        for (int64_t y = std::max<int64_t>(cy - ring, 0); y <= std::min(cy + ring, m_rows - 1); ++y) {
            const bool edgeRow = y == cy - ring || y == cy + ring;
            const int64_t step = edgeRow ? 1 : std::max<int64_t>(2 * ring, 1);
            for (int64_t x = cx - ring; x <= cx + ring; x += step)
                if (x >= 0 && x < m_cols)
                    VisitCell(y * m_cols + x, visit);
        }
    }

private:
    template <typename Visit> void VisitCell(int64_t cell, Visit &visit) const
    {
        for (uint32_t k = m_start[size_t(cell)]; k < m_start[size_t(cell) + 1]; ++k)
            visit(m_order[k]);
    }

    double m_minX = 0, m_minY = 0, m_cell = 1;
    int64_t m_cols = 1, m_rows = 1;
    std::vector<uint32_t> m_start; // per cell, into m_order; one more entry at the end
    std::vector<uint32_t> m_order; // point indices sorted by cell
    std::vector<uint32_t> m_cellOf;
};

// The `count` nearest other points of every point (all of them when there are fewer), nearest
// first; of points at the same distance the one earlier in `points` comes first. A duplicate
// of a point is its nearest neighbour, at distance 0.
[[nodiscard]] std::vector<std::vector<uint32_t>> NearestNeighbours(const std::vector<PlanePoint> &points,
                                                                   size_t count);

// The mean distance from each point to its nearest other point (0 for fewer than two points).
[[nodiscard]] double MeanNearestNeighbourDistance(const std::vector<PlanePoint> &points);

} // namespace fry
