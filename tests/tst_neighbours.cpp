/*
 * Compares NearestNeighbours and NeighbourGrid with a direct pass over all pairs, on point sets
 * chosen for ties, copies, flat extents and outliers. Both tests draw their rows from AddCases, so
 * a set added there is run through both. The neighbour lists must agree exactly, order included,
 * while the grid may offer candidates beyond the reach as long as it misses none within it and
 * repeats none.
 */
#include "core/strain/neighbours.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace fry;

using Points = std::vector<PlanePoint>;
Q_DECLARE_METATYPE(Points)

// Nearest neighbours and the neighbour grid, held against brute force on small sets.
class TestNeighbours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nearest_data();
    void nearest();
    void withinReach_data();
    void withinReach();
};

namespace {

// The `count` nearest other points of point i, nearest first, ties to the lower index.
std::vector<uint32_t> BruteNearest(const Points &points, size_t i, size_t count)
{
    std::vector<std::pair<double, uint32_t>> all;
    for (size_t j = 0; j < points.size(); ++j) {
        if (j == i)
            continue;
        const double dx = points[j].x - points[i].x, dy = points[j].y - points[i].y;
        // A pair sorts by squared distance first and index second, which gives the tie rule.
        // Squares order like the distances themselves, so no root is taken.
        all.push_back({dx * dx + dy * dy, uint32_t(j)});
    }
    std::sort(all.begin(), all.end());
    std::vector<uint32_t> out;
    // A count beyond the other points yields them all: one point gives an empty list, and
    // points.size() + 3 gives points.size() - 1 entries.
    for (size_t k = 0; k < std::min(count, all.size()); ++k)
        out.push_back(all[k].second);
    return out;
}

Points Scattered(int n, double size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-size, size);
    Points points;
    for (int k = 0; k < n; ++k)
        points.push_back({coordinate(random), coordinate(random)});
    return points;
}

// Points on whole units: many neighbours at equal distances.
Points Lattice(int columns, int rows)
{
    Points points;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            points.push_back({double(x), double(y)});
    return points;
}

void AddCases()
{
    QTest::addColumn<Points>("points");
    QTest::newRow("no point") << Points();
    QTest::newRow("one point") << Points{{3, 4}};
    QTest::newRow("two points") << Points{{0, 0}, {5, -2}};
    QTest::newRow("all at one place") << Points(7, PlanePoint{2.5, -1});
    Points duplicates = Scattered(40, 100, 1);
    duplicates.push_back(duplicates[3]);
    duplicates.push_back(duplicates[3]);
    duplicates.push_back(duplicates[17]);
    QTest::newRow("duplicates among scattered points") << duplicates;
    Points horizontal;
    // The gaps along x repeat as 5, 5, 11 (x = 0, 5, 10, 21, ...), while the extent in y is zero.
    for (int k = 0; k < 50; ++k)
        horizontal.push_back({k * 7.0 - (k % 3) * 2.0, 12});
    QTest::newRow("collinear, horizontal") << horizontal;
    Points diagonal;
    for (int k = 0; k < 50; ++k)
        diagonal.push_back({k * 3.0, k * -1.5 + 100});
    QTest::newRow("collinear, diagonal") << diagonal;
    // A point well inside has four neighbours at squared distance 1, four at 2 and four at 4, so
    // the ninth of nine is picked from a tie by index alone.
    QTest::newRow("lattice, equal distances") << Lattice(9, 7);
    QTest::newRow("scattered") << Scattered(300, 1000, 2);
    Points outlier = Scattered(120, 10, 3);
    // At the smallest cell size asked below, 0.5 / 3, this extent would span about 6e7 cells a
    // side.
    outlier.push_back({1e7, -1e7});
    QTest::newRow("cluster and a far outlier") << outlier;
}

} // namespace

void TestNeighbours::nearest_data()
{
    AddCases();
}

void TestNeighbours::nearest()
{
    QFETCH(Points, points);
    for (size_t count : {size_t(1), size_t(4), size_t(9), points.size() + 3}) {
        const auto nearest = NearestNeighbours(points, count);
        QCOMPARE(nearest.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            QVERIFY2(
                nearest[i] == BruteNearest(points, i, count),
                qPrintable(
                    QStringLiteral("point %1 of %2, %3 neighbours").arg(i).arg(points.size()).arg(count)));
    }
}

void TestNeighbours::withinReach_data()
{
    AddCases();
}

void TestNeighbours::withinReach()
{
    // Every point within the reach is among the candidates, each once, whatever the cell size.
    QFETCH(Points, points);
    for (double reach : {0.5, 3.0, 40.0}) {
        for (double cellSize : {reach / 3, reach, reach * 2}) {
            const NeighbourGrid grid(points, cellSize);
            QVERIFY(grid.CellSize() >= cellSize);
            // The grid may use larger cells than asked, so the number of cells to search comes
            // from the grid and not from cellSize.
            const int64_t cells = grid.CellsWithin(reach);
            for (size_t i = 0; i < points.size(); ++i) {
                std::vector<uint32_t> seen;
                grid.ForEachNear(i, cells, [&](uint32_t j) { seen.push_back(j); });
                std::sort(seen.begin(), seen.end());
                // Sorting puts a repeated index next to its copy, and the binary search below
                // needs the same order.
                QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
                // The loop includes j == i at distance 0, so the grid must offer each point as its
                // own candidate.
                for (size_t j = 0; j < points.size(); ++j) {
                    const double dx = points[j].x - points[i].x, dy = points[j].y - points[i].y;
                    if (dx * dx + dy * dy <= reach * reach)
                        QVERIFY2(std::binary_search(seen.begin(), seen.end(), uint32_t(j)),
                                 qPrintable(QStringLiteral("point %1 near %2").arg(j).arg(i)));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestNeighbours)
#include "tst_neighbours.moc"
