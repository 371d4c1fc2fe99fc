#pragma once

// A second generator of strained centres, independent of tarnwick-synth's: Bridson's Poisson-disc
// sampling (a maximal hard-core pattern grown outward from active points, denser and more regular
// than random sequential addition) in a square, deformed by pure shear, then cut by a rectangle of
// the deformed rock with a random aspect ratio, as a geologist would frame a photograph.

#include "core/formats/datafile.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fry::validation {

struct PoissonDiscSample {
    std::vector<DataPoint> points;
    double ratio = 1; // the strain applied
    double angle = 0; // its long axis, radians
};

// Points no two closer than `radius` filling a square `side` across (centred on the origin).
inline std::vector<std::array<double, 2>> BridsonPoints(double side, double radius, std::mt19937_64 &rng)
{
    constexpr int kTries = 30;
    const double cell = radius / std::sqrt(2.0);
    const int cells = int(std::ceil(side / cell));
    std::vector<int> grid(size_t(cells) * size_t(cells), -1);
    std::vector<std::array<double, 2>> points;
    std::vector<size_t> active;
    std::uniform_real_distribution<double> unit(0, 1);
    auto cellOf = [&](double v) { return std::clamp(int(v / cell), 0, cells - 1); };
    auto place = [&](double x, double y) {
        grid[size_t(cellOf(y)) * size_t(cells) + size_t(cellOf(x))] = int(points.size());
        active.push_back(points.size());
        points.push_back({x, y});
    };
    place(unit(rng) * side, unit(rng) * side);
    while (!active.empty()) {
        const size_t pick = size_t(unit(rng) * double(active.size())) % active.size();
        const auto base = points[active[pick]];
        bool placed = false;
        for (int t = 0; t < kTries && !placed; ++t) {
            // Uniform over the annulus radius..2 radius.
            const double r = radius * std::sqrt(1 + 3 * unit(rng));
            const double a = 2 * kTruePi * unit(rng);
            const double x = base[0] + r * std::cos(a), y = base[1] + r * std::sin(a);
            if (x < 0 || y < 0 || x >= side || y >= side)
                continue;
            const int cx = cellOf(x), cy = cellOf(y);
            bool free = true;
            for (int gy = std::max(cy - 2, 0); gy <= std::min(cy + 2, cells - 1) && free; ++gy)
                for (int gx = std::max(cx - 2, 0); gx <= std::min(cx + 2, cells - 1) && free; ++gx) {
                    const int k = grid[size_t(gy) * size_t(cells) + size_t(gx)];
                    if (k >= 0 && std::hypot(points[size_t(k)][0] - x, points[size_t(k)][1] - y) < radius)
                        free = false;
                }
            if (free) {
                place(x, y);
                placed = true;
            }
        }
        if (!placed) {
            active[pick] = active.back();
            active.pop_back();
        }
    }
    for (auto &p : points) {
        p[0] -= side / 2;
        p[1] -= side / 2;
    }
    return points;
}

// `count` centres strained by pure shear of `ratio` with its long axis at `angle`, framed by a
// rectangle of aspect 1..2 (random) in the deformed rock, in whole units with a spacing of
// `spacing` units.
inline PoissonDiscSample StrainedPoissonDisc(int count, double ratio, double angle, double spacing,
                                             uint64_t seed)
{
    std::mt19937_64 rng(seed ^ 0x5DEECE66DULL);
    std::uniform_real_distribution<double> unit(0, 1);
    const double aspect = 1 + unit(rng);
    const double frameAngle = kTruePi * unit(rng);
    // A Bridson pattern of radius r has about 0.7 points per r^2 (measured: 0.69-0.71).
    const double radius = spacing * std::sqrt(0.7);
    const double k = std::sqrt(ratio);
    // Enough undeformed area that the framing rectangle, mapped back (lengths grow by at most k),
    // lies inside it: the rectangle's corners are at most sqrt(2.5 count) spacings / 2 away.
    const double side = 1.1 * k * spacing * std::sqrt(2.5 * double(count));
    const double c = std::cos(angle), s = std::sin(angle);
    const double fc = std::cos(frameAngle), fs = std::sin(frameAngle);
    struct Placed {
        double norm;
        double x;
        double y;
    };
    std::vector<Placed> placed;
    const auto undeformed = BridsonPoints(side, radius, rng);
    placed.reserve(undeformed.size());
    for (const auto &p : undeformed) {
        const double x = p[0] * k, y = p[1] / k;
        const double dx = c * x - s * y, dy = s * x + c * y;
        // Distance in the framing rectangle's own axes (long side along frameAngle).
        const double along = fc * dx + fs * dy, across = -fs * dx + fc * dy;
        placed.push_back({std::max(std::fabs(along) / aspect, std::fabs(across)), dx, dy});
    }
    const size_t n = std::min(placed.size(), size_t(count));
    std::nth_element(placed.begin(), placed.begin() + std::ptrdiff_t(n), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.norm < b.norm; });
    PoissonDiscSample sample{{}, ratio, angle};
    for (size_t i = 0; i < n; ++i)
        sample.points.push_back(
            {ToInt32HalfEven(placed[i].x).value_or(0), ToInt32HalfEven(placed[i].y).value_or(0)});
    return sample;
}

} // namespace fry::validation
