#include "core/strain/synthetic.h"

#include "util/numbers.h"

#include <cmath>
#include <random>
#include <unordered_map>

namespace fry {

namespace {

DataPoint Rounded(double x, double y)
{
    return {ToInt32HalfEven(x).value_or(0), ToInt32HalfEven(y).value_or(0)};
}

} // namespace

std::vector<Point2> HardCorePoints(const SyntheticOptions &options)
{
    const double spacing = std::sqrt(options.width * options.height / std::max(options.points, 1));
    const double dmin = options.minDistance > 0 ? options.minDistance : 0.7 * spacing;
    std::mt19937_64 rng(options.seed);
    std::uniform_real_distribution<double> ux(-options.width / 2, options.width / 2);
    std::uniform_real_distribution<double> uy(-options.height / 2, options.height / 2);
    // Random sequential addition with a grid of cells dmin across.
    std::unordered_map<int64_t, std::vector<size_t>> grid;
    auto key = [&](int64_t cx, int64_t cy) { return cx * 1000003 + cy; };
    std::vector<Point2> points;
    const int64_t attempts = int64_t(options.points) * 10000;
    for (int64_t t = 0; t < attempts && int(points.size()) < options.points; ++t) {
        const Point2 p{ux(rng), uy(rng)};
        const int64_t cx = int64_t(std::floor(p.x / dmin)), cy = int64_t(std::floor(p.y / dmin));
        bool free = true;
        for (int64_t dy = -1; dy <= 1 && free; ++dy)
            for (int64_t dx = -1; dx <= 1 && free; ++dx) {
                const auto it = grid.find(key(cx + dx, cy + dy));
                if (it == grid.end())
                    continue;
                for (size_t j : it->second)
                    if (std::hypot(points[j].x - p.x, points[j].y - p.y) < dmin) {
                        free = false;
                        break;
                    }
            }
        if (!free)
            continue;
        grid[key(cx, cy)].push_back(points.size());
        points.push_back(p);
    }
    return points;
}

std::vector<DataPoint> PureShear(const std::vector<Point2> &points, double ratio, double angle)
{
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
    const double root = (gamma + std::sqrt(gamma * gamma + 4)) / 2;
    // The long axis makes tan(2 theta) = 2 / gamma with the shear direction.
    return {root * root, 0.5 * std::atan2(2.0, gamma)};
}

} // namespace fry
