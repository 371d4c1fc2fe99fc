#include "core/objectivefit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

// The selection follows the nearest-point-per-sector idea used for objective Fry analysis
// (the "objective Fry" selection of the RockFab package; Rajala, Redenbach, Särkkä and Sormani
// 2016, "Estimating geometric anisotropy in spatial point patterns", use k-th nearest points per
// sector): around the origin of the Fry plot the nearest vector of each sector lies on the rim
// of the central vacancy. An ellipse through the origin's centre, A x^2 + B xy + C y^2 = 1, is
// fitted to those vectors by linear least squares; the sectors are then cut again in the frame
// in which that ellipse is a circle, so that they are narrow along the long axis, until the axes
// stop changing. The intervals come from resampling the centres with replacement.

namespace fry {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x;
    double y;
};

// A linear map that turns the current ellipse into a circle: rotate by -angle, then scale the
// long axis down by sqrt(R) and the short one up by sqrt(R) (area kept).
struct Frame {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    [[nodiscard]] Vec Apply(Vec v) const { return {m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y}; }
};

Frame FrameFor(double ratio, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double k = std::sqrt(ratio);
    // [1/k 0; 0 k] * [c s; -s c]
    return Frame{c / k, s / k, -s * k, c * k};
}

// A cheap monotonic stand-in for the angle of a vector: 0..4 over a full turn.
double PseudoAngle(double x, double y)
{
    const double p = x / (std::fabs(x) + std::fabs(y));
    return y >= 0 ? 1 - p : 3 + p;
}

// Sectors of equal angle, found by the pseudo-angles of their edges.
class Sectors
{
public:
    explicit Sectors(int count) : m_edges(size_t(count))
    {
        for (int k = 0; k < count; ++k) {
            const double t = 2 * kPi * k / count;
            m_edges[size_t(k)] = k == 0 ? 0.0 : PseudoAngle(std::cos(t), std::sin(t));
        }
    }
    [[nodiscard]] int count() const { return int(m_edges.size()); }
    [[nodiscard]] int Of(Vec u) const
    {
        const double p = PseudoAngle(u.x, u.y);
        return int(std::upper_bound(m_edges.begin(), m_edges.end(), p) - m_edges.begin()) - 1;
    }

private:
    std::vector<double> m_edges;
};

// Nearest vector (in the circle frame) of every sector, found through a grid of cell size
// `reach` on the transformed points: only pairs closer than `reach` are looked at. Returns the
// chosen vectors in the data frame; `complete` tells whether every sector got one.
std::vector<Vec> NearestPerSector(const std::vector<Vec> &points, const Frame &frame, const Sectors &sectorOf,
                                  double reach, bool allPairs, bool &complete, double &farthest)
{
    const int sectors = sectorOf.count();
    const size_t n = points.size();
    std::vector<Vec> u(n);
    for (size_t i = 0; i < n; ++i)
        u[i] = frame.Apply(points[i]);

    std::vector<double> best(size_t(sectors), std::numeric_limits<double>::infinity());
    std::vector<Vec> chosen(size_t(sectors), Vec{0, 0});
    auto offer = [&](size_t i, size_t j) {
        const Vec d{u[j].x - u[i].x, u[j].y - u[i].y};
        const double r2 = d.x * d.x + d.y * d.y;
        if (r2 == 0 || r2 > reach * reach)
            return; // duplicates give no vector; far pairs cannot be the nearest
        const int k = sectorOf.Of(d);
        const int opposite = (k + sectors / 2) % sectors;
        const Vec original{points[j].x - points[i].x, points[j].y - points[i].y};
        if (r2 < best[size_t(k)]) {
            best[size_t(k)] = r2;
            chosen[size_t(k)] = original;
        }
        // Every Fry vector has its opposite; with an even number of sectors it falls into the
        // opposite sector (up to rounding at the sector edges, where either is a fair choice).
        if (sectors % 2 == 0 && r2 < best[size_t(opposite)]) {
            best[size_t(opposite)] = r2;
            chosen[size_t(opposite)] = Vec{-original.x, -original.y};
        }
    };

    // Points sorted into square cells `reach` across (a counting sort over the bounding box):
    // every pair closer than `reach` lies in the same or a neighbouring cell.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const Vec &v : u) {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    const int64_t cols = int64_t((maxX - minX) / reach) + 1;
    const int64_t rows = int64_t((maxY - minY) / reach) + 1;
    if (allPairs || cols * rows > int64_t(16 * n + 1024)) {
        // Cells far smaller than the spread of the points: look at every pair instead.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                offer(i, j);
    } else {
        std::vector<uint32_t> cellOf(n);
        std::vector<uint32_t> start(size_t(cols * rows) + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const int64_t cx = std::min(cols - 1, int64_t((u[i].x - minX) / reach));
            const int64_t cy = std::min(rows - 1, int64_t((u[i].y - minY) / reach));
            cellOf[i] = uint32_t(cy * cols + cx);
            ++start[cellOf[i] + 1];
        }
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        std::vector<uint32_t> order(n);
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < n; ++i)
            order[fill[cellOf[i]]++] = uint32_t(i);
        for (size_t i = 0; i < n; ++i) {
            const int64_t cx = cellOf[i] % cols, cy = cellOf[i] / cols;
            for (int64_t y = std::max<int64_t>(cy - 1, 0); y <= std::min(cy + 1, rows - 1); ++y)
                for (int64_t x = std::max<int64_t>(cx - 1, 0); x <= std::min(cx + 1, cols - 1); ++x) {
                    const size_t c = size_t(y * cols + x);
                    for (uint32_t k = start[c]; k < start[c + 1]; ++k)
                        if (order[k] > i)
                            offer(i, order[k]);
                }
        }
    }
    complete = std::all_of(best.begin(), best.end(), [](double b) { return std::isfinite(b); });
    farthest = 0;
    for (double b : best)
        if (std::isfinite(b))
            farthest = std::max(farthest, std::sqrt(b));
    std::vector<Vec> result;
    for (int k = 0; k < sectors; ++k)
        if (std::isfinite(best[size_t(k)]))
            result.push_back(chosen[size_t(k)]);
    return result;
}

// Least-squares A x^2 + B xy + C y^2 = 1 through the vectors; its axes.
bool FitConic(const std::vector<Vec> &vectors, EllipseEstimate &out)
{
    if (vectors.size() < 3)
        return false;
    // Scale to unit size for a well-conditioned system.
    double scale = 0;
    for (const Vec &v : vectors)
        scale += std::sqrt(v.x * v.x + v.y * v.y);
    scale /= double(vectors.size());
    if (!(scale > 0))
        return false;
    double n[3][3] = {};
    double r[3] = {};
    for (const Vec &v : vectors) {
        const double x = v.x / scale, y = v.y / scale;
        const double f[3] = {x * x, x * y, y * y};
        for (int a = 0; a < 3; ++a) {
            r[a] += f[a];
            for (int b = 0; b < 3; ++b)
                n[a][b] += f[a] * f[b];
        }
    }
    // Solve the 3 x 3 normal equations by Cramer's rule.
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(n);
    if (!(std::fabs(d) > 1e-300))
        return false;
    double coef[3];
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                m[a][b] = b == c ? r[a] : n[a][b];
        coef[c] = det3(m) / d;
    }
    const double A = coef[0], B = coef[1], C = coef[2];
    // Eigenvalues of [A B/2; B/2 C]: both positive for an ellipse.
    const double mean = (A + C) / 2;
    const double half = std::sqrt(((A - C) / 2) * ((A - C) / 2) + (B / 2) * (B / 2));
    const double small = mean - half, large = mean + half;
    if (!(small > 0) || !(large > 0))
        return false;
    out.major = scale / std::sqrt(small);
    out.minor = scale / std::sqrt(large);
    out.ratio = out.major / out.minor;
    // The long axis is the eigenvector of the smaller eigenvalue.
    out.angle = FoldAxisAngle(0.5 * std::atan2(-B, C - A));
    return std::isfinite(out.ratio) && std::isfinite(out.angle);
}

double TypicalSpacing(const std::vector<Vec> &points)
{
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const Vec &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double area = std::max((maxX - minX) * (maxY - minY), 1.0);
    return std::sqrt(area / double(std::max<size_t>(points.size(), 1)));
}

// Iterates from the frame of `start` (a circle for a fresh fit; the full data's estimate for a
// resample, which then settles in fewer passes).
EllipseEstimate Fit(const std::vector<Vec> &points, const ObjectiveFitOptions &options,
                    const EllipseEstimate &start = EllipseEstimate())
{
    EllipseEstimate estimate;
    const Sectors sectors(std::max(4, int(std::lround(360.0 / options.sectorDegrees))));
    const double spacing = TypicalSpacing(points);
    double extent = 0;
    for (const Vec &p : points)
        extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    double ratio = start.ok ? start.ratio : 1.0;
    double angle = start.ok ? start.angle : 0.0;
    double reach = 2.5 * spacing;
    for (int pass = 1; pass <= options.maxPasses; ++pass) {
        const Frame frame = FrameFor(ratio, angle);
        bool complete = false;
        std::vector<Vec> chosen;
        // Widen the search until every sector has a vector (or nothing more can be found).
        double farthest = 0;
        while (true) {
            chosen = NearestPerSector(points, frame, sectors, reach, options.allPairs, complete, farthest);
            if (complete || reach > 4 * (extent + 1) * std::sqrt(std::max(ratio, 1.0)))
                break;
            reach *= 2;
        }
        EllipseEstimate next;
        if (!FitConic(chosen, next))
            return estimate;
        // The next frame differs from this one by at most the change of shape: a search reach
        // a little beyond the farthest chosen vector, so scaled, still finds every nearest one
        // (and a sector left empty widens it again).
        const double change = std::exp(0.5 * std::fabs(std::log(next.ratio / ratio)) +
                                       2 * std::fabs(std::sin(next.angle - angle)));
        reach = std::max(1.25 * farthest * change, 1e-9);
        next.passes = pass;
        const bool settled = std::fabs(std::log(next.ratio / ratio)) < 1e-6 &&
                             std::fabs(std::sin(next.angle - angle)) < 1e-6 && pass > 1;
        estimate = next;
        estimate.ok = true;
        ratio = next.ratio;
        angle = next.angle;
        if (settled)
            break;
    }
    return estimate;
}

std::vector<Vec> ToVecs(const std::vector<DataPoint> &points)
{
    std::vector<Vec> v;
    v.reserve(points.size());
    for (const DataPoint &p : points)
        v.push_back({double(p.x), double(p.y)});
    return v;
}

double Percentile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double pos = q * double(values.size() - 1);
    const size_t lo = size_t(std::floor(pos));
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (pos - double(lo)) * (values[hi] - values[lo]);
}

} // namespace

double FoldAxisAngle(double angle)
{
    double a = std::fmod(angle, kPi);
    if (a <= -kPi / 2)
        a += kPi;
    else if (a > kPi / 2)
        a -= kPi;
    return a;
}

EllipseEstimate FitObjectiveEllipse(const std::vector<DataPoint> &points, const ObjectiveFitOptions &options)
{
    if (points.size() < size_t(kMinPointsForObjectiveFit))
        return {};
    return Fit(ToVecs(points), options);
}

ObjectiveFit FitObjectiveEllipseWithConfidence(const std::vector<DataPoint> &points,
                                               const ObjectiveFitOptions &options)
{
    ObjectiveFit result;
    result.estimate = FitObjectiveEllipse(points, options);
    if (!result.estimate.ok)
        return result;
    const std::vector<Vec> all = ToVecs(points);
    // Each resample draws from its own generator, seeded from the options' seed and its number,
    // so that the result does not depend on how the resamples are shared between threads.
    const int count = std::max(options.resamples, 0);
    std::vector<EllipseEstimate> fits(static_cast<size_t>(count));
    auto refit = [&](int first, int step) {
        std::vector<Vec> sample(all.size());
        for (int b = first; b < count; b += step) {
            std::mt19937_64 rng(options.seed * 0x9E3779B97F4A7C15ull + uint64_t(b));
            std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
            for (Vec &v : sample)
                v = all[pick(rng)];
            fits[size_t(b)] = Fit(sample, options, result.estimate);
        }
    };
    std::thread helper(refit, 1, 2);
    refit(0, 2);
    helper.join();
    std::vector<double> logRatios;
    std::vector<double> doubled; // 2 * angle, relative to the estimate's, wrapped to (-pi, pi]
    for (const EllipseEstimate &e : fits) {
        if (!e.ok)
            continue;
        logRatios.push_back(std::log(e.ratio));
        doubled.push_back(std::remainder(2 * (e.angle - result.estimate.angle), 2 * kPi));
    }
    result.resamplesUsed = int(logRatios.size());
    if (logRatios.size() < 2)
        return result;
    result.ratioLow = std::exp(Percentile(logRatios, 0.025));
    result.ratioHigh = std::exp(Percentile(logRatios, 0.975));
    result.angleLow = FoldAxisAngle(result.estimate.angle + Percentile(doubled, 0.025) / 2);
    result.angleHigh = FoldAxisAngle(result.estimate.angle + Percentile(doubled, 0.975) / 2);
    return result;
}

} // namespace fry
