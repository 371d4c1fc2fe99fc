/*
 * Makes point and grain sets whose strain is known, for trying the strain methods on. Centres are
 * scattered at random without overlap, then deformed by a chosen strain that keeps areas. Points
 * are rounded to whole units as they are deformed, while grains stay in floating point until
 * GrainCentres rounds them. Each random step starts its own generator from a seed, so a run can be
 * repeated with the same standard library.
 */
#include "core/strain/synthetic.h"

#include "core/strain/neighbours.h"
#include "core/strain/strainregion.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <algorithm>

#include <cmath>
#include <random>
#include <unordered_map>

namespace fry {

namespace {

// A coordinate that has no 32-bit value becomes 0, each one separately.
DataPoint Rounded(double x, double y)
{
    return {ToInt32HalfEven(x).value_or(0), ToInt32HalfEven(y).value_or(0)};
}

// Random sequential addition: discs kept in a grid of cells at least as wide as two of the
// largest discs' radii, so that a new disc meets only the discs of the nine cells round it.
class DiscGrid
{
public:
    explicit DiscGrid(double cell) : m_cell(cell) {}

    // Whether a disc of `radius` at p overlaps none of the discs added.
    [[nodiscard]] bool Free(PlanePoint p, double radius) const
    {
        const int64_t cx = CellOf(p.x), cy = CellOf(p.y);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto it = m_grid.find(Key(cx + dx, cy + dy));
                if (it == m_grid.end())
                    continue;
                // The comparison is strict, so discs that just touch are allowed.
                for (size_t j : it->second)
                    if (std::hypot(m_discs[j].x - p.x, m_discs[j].y - p.y) < m_radii[j] + radius)
                        return false;
            }
        return true;
    }

    void Add(PlanePoint p, double radius)
    {
        // The size is read before the disc is appended, which makes it the new disc's index; the
        // two lists below must grow together.
        m_grid[Key(CellOf(p.x), CellOf(p.y))].push_back(m_discs.size());
        m_discs.push_back(p);
        m_radii.push_back(radius);
    }

private:
    // floor, unlike a cast alone, keeps the cells equally wide across zero: with cells of 1, -0.5
    // falls in cell -1 and 0.5 in cell 0.
    [[nodiscard]] int64_t CellOf(double v) const { return int64_t(std::floor(v / m_cell)); }
    // Two cells may share a key. That only puts more discs in one list, and Free measures real
    // distances, so its answer does not change.
    static int64_t Key(int64_t cx, int64_t cy) { return cx * 1000003 + cy; }

    double m_cell;
    std::unordered_map<int64_t, std::vector<size_t>> m_grid;
    std::vector<PlanePoint> m_discs;
    std::vector<double> m_radii;
};

} // namespace

std::vector<Point2> HardCorePoints(const SyntheticOptions &options)
{
    // The side of the square each point would have to itself. For 100 points in 1000 by 1000 it is
    // 100, giving a default least distance of 70.
    const double spacing = std::sqrt(options.width * options.height / std::max(options.points, 1));
    const double dmin = options.minDistance > 0 ? options.minDistance : 0.7 * spacing;
    std::mt19937_64 rng(options.seed);
    std::uniform_real_distribution<double> ux(-options.width / 2, options.width / 2);
    std::uniform_real_distribution<double> uy(-options.height / 2, options.height / 2);
    // Random sequential addition of discs dmin across: no two centres closer than dmin.
    DiscGrid grid(dmin);
    std::vector<Point2> points;
    // The limit covers the whole set and ends the search when the area is too full, so fewer
    // points than asked for may come back. It is widened first so that the product does not
    // overflow an int.
    const int64_t attempts = int64_t(options.points) * 10000;
    for (int64_t t = 0; t < attempts && int(points.size()) < options.points; ++t) {
        // Braces fix the order of the two draws, x before y, which a repeatable result depends on.
        const Point2 p{ux(rng), uy(rng)};
        if (!grid.Free({p.x, p.y}, dmin / 2))
            continue;
        grid.Add({p.x, p.y}, dmin / 2);
        points.push_back(p);
    }
    return points;
}

std::vector<DataPoint> PureShear(const std::vector<Point2> &points, double ratio, double angle)
{
    // Stretching by k and shortening by 1/k gives the axial ratio k * k and keeps the area: at
    // ratio 4, (10, 10) goes to (20, 5). The turn by the angle comes afterwards, to bring the long
    // axis to it.
    const double k = std::sqrt(ratio);
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<DataPoint> out;
    out.reserve(points.size());
    for (const Point2 &p : points) {
        const double x = p.x * k, y = p.y / k;
        out.push_back(Rounded(c * x - s * y, s * x + c * y));
    }
    return out;
}

std::vector<DataPoint> SimpleShear(const std::vector<Point2> &points, double gamma)
{
    std::vector<DataPoint> out;
    out.reserve(points.size());
    for (const Point2 &p : points)
        out.push_back(Rounded(p.x + gamma * p.y, p.y));
    return out;
}

KnownStrain SimpleShearStrain(double gamma)
{
    // The larger principal stretch; the other is its inverse, so the ratio is the square. A gamma
    // of 1 gives 1.618, a ratio of 2.618 and an angle of about 31.7 degrees. atan2 also takes
    // gamma 0 without a division, giving ratio 1.
    const double root = (gamma + std::sqrt(gamma * gamma + 4)) / 2;
    // The long axis makes tan(2 theta) = 2 / gamma with the shear direction.
    return {root * root, 0.5 * std::atan2(2.0, gamma)};
}

std::vector<Grain> NonOverlappingGrains(const GrainSetOptions &options)
{
    std::mt19937_64 rng(options.seed);
    std::normal_distribution<double> lnRadius(std::log(options.meanRadius), options.radiusSpread);
    std::uniform_real_distribution<double> unit(0, 1);
    const int count = std::max(options.grains, 0);
    // Draw the shapes first, so that the square can be sized to the coverage asked for.
    struct Shape {
        double a, b, angle;
    };
    std::vector<Shape> shapes;
    shapes.reserve(size_t(count));
    double area = 0, largest = 0;
    for (int i = 0; i < count; ++i) {
        const double r = options.radiusSpread > 0 ? std::exp(lnRadius(rng)) : options.meanRadius;
        // The ratio is uniform from 1 up to the initial ratio. Multiplying and dividing r by its
        // root keeps the ellipse's area at pi r * r, the amount summed below.
        const double ri = 1 + (std::max(options.initialRatio, 1.0) - 1) * unit(rng);
        const double angle = options.alignedInitial ? 0.0 : (unit(rng) - 0.5) * kTruePi;
        shapes.push_back({r * std::sqrt(ri), r / std::sqrt(ri), angle});
        area += kTruePi * r * r;
        largest = std::max(largest, r * std::sqrt(ri));
    }
    // Large grains first, as sediment would settle round them; the order is then shuffled.
    std::sort(shapes.begin(), shapes.end(), [](const Shape &p, const Shape &q) { return p.a > q.a; });
    // The square's area is the grains' total area over the coverage: 3000 at 0.3 gives a side of
    // 100. The clamp avoids a division by zero and squares too crowded to fill.
    const double side = std::sqrt(area / std::clamp(options.coverage, 0.01, 0.6));
    std::uniform_real_distribution<double> place(-side / 2, side / 2);
    // Any two grains' radii fit in one cell, as DiscGrid needs. The lower limit keeps the width
    // above zero when there are no shapes.
    const double cell = std::max(2 * largest, 1e-9);
    DiscGrid grid(cell);
    std::vector<Grain> grains;
    for (const Shape &shape : shapes) {
        // A grain that finds no room in these tries is left out, so the result may be shorter than
        // asked for.
        for (int attempt = 0; attempt < 20000; ++attempt) {
            const PlanePoint p{place(rng), place(rng)};
            // The test uses a circle of the long semi-axis, which holds the ellipse at any angle,
            // so the ellipses cannot overlap.
            if (!grid.Free(p, shape.a))
                continue;
            grid.Add(p, shape.a);
            grains.push_back({p.x, p.y, shape.a, shape.b, shape.angle, kTruePi * shape.a * shape.b});
            break;
        }
    }
    // Without this a grain's place in the list would tell its size.
    std::shuffle(grains.begin(), grains.end(), rng);
    return grains;
}

std::vector<Grain> DeformGrains(const std::vector<Grain> &grains, double ratio, double angle)
{
    // F = Rot(angle) diag(k, 1/k) Rot(-angle), symmetric.
    const double k = std::sqrt(ratio);
    const double c = std::cos(angle), s = std::sin(angle);
    // The determinant is 1, so areas are kept: ratio 4 at 45 degrees gives 1.25, 0.75 and 1.25.
    // Being symmetric, the matrix takes f01 for both off-diagonal entries.
    const double f00 = c * c * k + s * s / k, f01 = c * s * (k - 1 / k), f11 = s * s * k + c * c / k;
    std::vector<Grain> out;
    out.reserve(grains.size());
    for (const Grain &g : grains)
        out.push_back(MappedGrain(g, f00, f01, f01, f11));
    return out;
}

void AddCentreError(std::vector<Grain> &grains, double sigma, uint64_t seed)
{
    // Zero, negative and NaN sigmas leave the grains as they are.
    if (!(sigma > 0))
        return;
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> error(0, sigma);
    // Only the centres move, by independent errors in x and y; shapes and areas stay.
    for (Grain &g : grains) {
        g.x += error(rng);
        g.y += error(rng);
    }
}

double MeanNearestNeighbourDistance(const std::vector<Grain> &grains)
{
    std::vector<PlanePoint> points;
    points.reserve(grains.size());
    for (const Grain &g : grains)
        points.push_back({g.x, g.y});
    // The PlanePoint argument selects the overload for points, so this is not a recursion.
    return MeanNearestNeighbourDistance(points);
}

// Keeps the grains' order, one centre per grain, so the two lists can be paired by index.
std::vector<DataPoint> GrainCentres(const std::vector<Grain> &grains)
{
    std::vector<DataPoint> out;
    out.reserve(grains.size());
    for (const Grain &g : grains)
        out.push_back(Rounded(g.x, g.y));
    return out;
}

} // namespace fry
