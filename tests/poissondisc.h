#pragma once

// A second generator of strained centres, independent of tarnwick-synth's: Poisson-disc sampling
// filled nearly to the end (a hard-core pattern denser and more regular than tarnwick-synth's) in
// a square, deformed by pure shear, then cut by a rectangle of the deformed rock with a random
// aspect ratio, as a geologist would frame a photograph.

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

// Points no two closer than `radius` filling a square `side` across (centred on the origin), by
// random sequential addition until it is nearly full: darts fall in random open cells of a grid
// (a cell holds one point at most) and a cell closes when it takes a point or has missed kTries
// darts. Darts land anywhere with equal chance in any order, so the pattern has no direction of
// its own. (Bridson's sampling, grown outward from one seed, leaves neighbours aligned across the
// growth: unstrained sets of 3000 showed a natural-neighbour strain of +0.005 along the seed's
// direction, half the scatter of the estimate itself, which no method can tell from strain.)
inline std::vector<std::array<double, 2>> PoissonDiscPoints(double side, double radius, std::mt19937_64 &rng)
{
    constexpr int kTries = 30;
    const double cell = radius / std::sqrt(2.0);
    const int cells = std::max(int(std::ceil(side / cell)), 1);
    std::vector<int> grid(size_t(cells) * size_t(cells), -1);
    std::vector<uint8_t> misses(grid.size(), 0);
    std::vector<uint32_t> open(grid.size());
    for (size_t i = 0; i < open.size(); ++i)
        open[i] = uint32_t(i);
    std::vector<std::array<double, 2>> points;
    std::uniform_real_distribution<double> unit(0, 1);
    while (!open.empty()) {
        const size_t pick = size_t(unit(rng) * double(open.size())) % open.size();
        const uint32_t c = open[pick];
        const int cx = int(c % uint32_t(cells)), cy = int(c / uint32_t(cells));
        const double x = (cx + unit(rng)) * cell, y = (cy + unit(rng)) * cell;
        bool free = x < side && y < side;
        for (int gy = std::max(cy - 2, 0); gy <= std::min(cy + 2, cells - 1) && free; ++gy)
            for (int gx = std::max(cx - 2, 0); gx <= std::min(cx + 2, cells - 1) && free; ++gx) {
                const int k = grid[size_t(gy) * size_t(cells) + size_t(gx)];
                if (k >= 0 && std::hypot(points[size_t(k)][0] - x, points[size_t(k)][1] - y) < radius)
                    free = false;
            }
        if (free) {
            grid[c] = int(points.size());
            points.push_back({x, y});
        }
        if (free || ++misses[c] >= kTries) {
            open[pick] = open.back();
            open.pop_back();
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
    // A pattern of radius r has about 0.65 points per r^2 away from its border (measured: 0.654).
    const double radius = spacing * std::sqrt(0.65);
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
    const auto undeformed = PoissonDiscPoints(side, radius, rng);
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
