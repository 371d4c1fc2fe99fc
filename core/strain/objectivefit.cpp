#include "core/strain/objectivefit.h"

#include "core/geometry/ellipsemath.h"
#include "core/strain/neighbours.h"
#include "core/strain/resampling.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

// Why the low tail of each sector and not its shortest vector (the classic objective Fry
// selection): the shortest vector of a sector is a minimum over all pairs, so at large N it sits
// on the very rim of the vacancy, where the rounding of coordinates to whole units shortens the
// short axis most (ln R came out +0.011 too large at N = 3000, R = 5; the same data scaled up a
// hundredfold gave -0.001), and a resampled minimum says little about the spread of the real one.
// The shortest 5 % of each sector is an average, which resampling describes well and on which the
// rounding acts smoothly enough to be measured and taken off. Within a sector the order of the
// lengths barely depends on the frame's shape, so the passes converge to the frame in which the
// rim is the same in every direction.

namespace fry {

namespace {

// Search reach, in typical spacings of the circle frame: well beyond the low quantile taken in
// each sector. The first pass, still in the data frame, looks farther so that the sectors along
// the long axis fill too.
constexpr double kReach = 1.5;
constexpr double kFirstReach = 3.0;
// The narrow sectors of the first passes (12 degrees), and when they hand over to the wide ones:
// once a pass moves the frame by less than kNearlySettled in ln R, or after kMaxNarrowPasses.
constexpr int kNarrowHalfSectors = 15;
constexpr double kNearlySettled = 0.05;
constexpr int kMaxNarrowPasses = 8;
// The quantile of each sector's vector lengths that stands for the vacancy's rim. A stated
// digitizing error blurs the rim over a width comparable with that of the 5 % tail, and the
// blur's effect on so thin a tail grows with the error's standard deviation rather than its
// variance, which no extrapolation from larger errors recovers (measured: the parabola through one,
// two and three times the error left +0.014 of the +0.040 that an error of 3 % of the neighbour
// distance gave at N = 1000, R = 3). The 20 % tail reaches past the blur: the same error moved
// it by +0.004, nearly in proportion to the variance, and the parabola left +0.001.
constexpr double kLengthQuantile = 0.05;
constexpr double kBlurredLengthQuantile = 0.2;
// The rounding bias is measured with this many extra errors, from a fixed seed so that the same
// data always give the same answer.
constexpr int kJitters = 32;
constexpr uint64_t kJitterSeed = 0x6A09E667F3BCC908ull;
// A stated Gaussian error moves a vector at most this many of its standard deviations.
constexpr double kGaussianMargin = 4.5;
// I - J of the frame's feedback is trusted down to this determinant.
constexpr double kMinFeedbackDeterminant = 0.25;
// The fit told an error measures J by least squares from passes in this many frames on a circle
// this many resampled spreads round the estimate, and trusts I - J down to a smaller determinant.
constexpr int kBlurredFeedbackFrames = 8;
constexpr double kBlurredFeedbackStep = 3.0;
constexpr double kMinBlurredFeedbackDeterminant = 0.1;
// Two estimates closer than this (in ln R) are the same.
constexpr double kSettled = 1e-7;
// Resampling draws square blocks of this many spacings across: neighbouring centres share their
// vectors, so they are drawn together.
constexpr double kBlockSpacings = 2.0;

using Vec = PlanePoint;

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
            const double t = 2 * kTruePi * k / count;
            m_edges[size_t(k)] = k == 0 ? 0.0 : PseudoAngle(std::cos(t), std::sin(t));
        }
    }
    [[nodiscard]] int count() const { return int(m_edges.size()); }
    [[nodiscard]] int Of(double dx, double dy) const
    {
        const double p = PseudoAngle(dx, dy);
        return int(std::upper_bound(m_edges.begin(), m_edges.end(), p) - m_edges.begin()) - 1;
    }

private:
    std::vector<double> m_edges;
};

// Sums for the least-squares ellipse A x^2 + B xy + C y^2 = 1 through a set of vectors: the
// normal matrix (upper triangle, f f' with f = (x^2, xy, y^2)) and the right-hand side (f).
struct Moments {
    std::array<double, 9> m{};
    void Add(double x, double y, double weight)
    {
        const double a = x * x, b = x * y, c = y * y;
        m[0] += weight * a * a;
        m[1] += weight * a * b;
        m[2] += weight * a * c;
        m[3] += weight * b * b;
        m[4] += weight * b * c;
        m[5] += weight * c * c;
        m[6] += weight * a;
        m[7] += weight * b;
        m[8] += weight * c;
    }
};

// The ellipse of the least-squares conic; the moments were taken of vectors divided by `scale`.
bool SolveEllipse(const Moments &sum, double scale, EllipseEstimate &out)
{
    const auto &s = sum.m;
    const double n[3][3] = {{s[0], s[1], s[2]}, {s[1], s[3], s[4]}, {s[2], s[4], s[5]}};
    const double r[3] = {s[6], s[7], s[8]};
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(n);
    const double size = s[0] + s[3] + s[5];
    if (!(std::fabs(d) > 1e-12 * size * size * size))
        return false; // the vectors lie along too few directions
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
    const double half = std::hypot((A - C) / 2, B / 2);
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

// The strain as a point of the plane (ln R cos 2t, ln R sin 2t): smooth through R = 1, where the
// angle t alone is undefined.
Vec StrainPoint(const EllipseEstimate &e)
{
    return StrainPlanePoint(e.ratio, e.angle);
}

// The circle frame of a strain point, made from its ratio and axis.
Unstrain FrameOf(Vec strain)
{
    return Unstrain(StrainRatioOf(strain), StrainAngleOf(strain));
}

// The centres whose Fry vectors are fitted. Plain Fry vectors are differences of centres;
// normalized ones are divided by the sum of the two centres' radii, so that touching grains of
// any size lie at 1.
struct Centres {
    std::vector<Vec> points;
    std::vector<double> radius; // empty: plain Fry vectors
    double spacing = 0;         // typical length of the vectors between neighbours
    double pointSpacing = 0;    // typical spacing of the centres themselves
    double largestScale = 1;    // the largest divisor of a vector
    double reachCap = std::numeric_limits<double>::infinity(); // no longer vectors are taken
    bool rounded = true; // the centres are whole units, whose rounding is taken off
    // Empty: every centre carries the data's error. Otherwise true for a centre measured exactly
    // (a grain's centroid), which carries no rounding and no stated error.
    std::vector<char> exact;
    double tailQuantile = kLengthQuantile;

    // A digitizing error was stated: the fit takes the wider tail, and measures its feedback so.
    [[nodiscard]] bool ErrorStated() const { return tailQuantile == kBlurredLengthQuantile; }

    [[nodiscard]] double Scale(uint32_t i, uint32_t j) const
    {
        return radius.empty() ? 1.0 : radius[i] + radius[j];
    }
    // The Fry vector from centre i to centre j.
    [[nodiscard]] Vec VectorOf(uint32_t i, uint32_t j) const
    {
        const Vec d{points[j].x - points[i].x, points[j].y - points[i].y};
        if (radius.empty())
            return d;
        const double s = radius[i] + radius[j];
        return {d.x / s, d.y / s};
    }
};

// One Fry vector: centre i to centre j, its squared length in the current circle frame.
struct PairVector {
    double length2;
    uint32_t i;
    uint32_t j;
};

// Every Fry vector shorter than `reach` in the circle frame `frame`, each pair once, sorted into
// axial sectors (a vector and its opposite are the same axis). Stops early, with what it has, once
// `cancel` is set.
std::vector<std::vector<PairVector>> SectorVectors(const Centres &centres, const Unstrain &frame,
                                                   const Sectors &sectorOf, double reach,
                                                   const std::atomic<bool> *cancel)
{
    const std::vector<Vec> &points = centres.points;
    const size_t n = points.size();
    std::vector<Vec> u(n);
    for (size_t i = 0; i < n; ++i)
        u[i] = frame.Apply(points[i]);
    // Normalized vectors are divided by at most largestScale: the centres are searched that much
    // farther.
    reach = std::min(reach, centres.reachCap);
    const double pointReach = reach * centres.largestScale;
    const NeighbourGrid grid(u, pointReach);
    const int64_t cells = grid.CellsWithin(pointReach);
    const double reach2 = reach * reach;
    const bool normalized = !centres.radius.empty();
    const int half = sectorOf.count() / 2;
    std::vector<std::vector<PairVector>> sectors(static_cast<size_t>(half));
    for (size_t i = 0; i < n; ++i) {
        if (i % 2048 == 0 && Cancelled(cancel))
            break;
        grid.ForEachNear(i, cells, [&](uint32_t j) {
            if (j <= i)
                return; // each pair once
            double dx = u[j].x - u[i].x, dy = u[j].y - u[i].y;
            if (normalized) {
                const double scale = centres.radius[i] + centres.radius[j];
                dx /= scale;
                dy /= scale;
            }
            const double r2 = dx * dx + dy * dy;
            if (r2 > reach2)
                return;
            const int s = sectorOf.Of(dx, dy);
            if (s < half)
                sectors[size_t(s)].push_back({r2, uint32_t(i), j});
            else
                sectors[size_t(s - half)].push_back({r2, j, uint32_t(i)});
        });
    }
    return sectors;
}

// How many of a sector's `count` vectors (or of its total weight) make its low tail.
double LowTailSize(double count, double quantile)
{
    return std::max(quantile * count, 1.0);
}

// Reorders a sector (not empty) so that its low tail, its shortest vectors up to the quantile,
// comes first; returns the tail's size.
size_t PartitionLowTail(std::vector<PairVector> &sector, double quantile)
{
    const size_t tail = std::min(sector.size(), size_t(std::ceil(LowTailSize(double(sector.size()), quantile))));
    std::nth_element(sector.begin(), sector.begin() + std::ptrdiff_t(tail - 1), sector.end(),
                     [](const PairVector &a, const PairVector &b) { return a.length2 < b.length2; });
    return tail;
}

// The shortest vectors of each sector, up to the low quantile of its lengths: their moments, in
// data units divided by `scale`. The whole low tail, not one order statistic, keeps the fit smooth
// in the data and in the resampling weights. Reorders each sector.
Moments LowTailMoments(std::vector<std::vector<PairVector>> &sectors, const Centres &centres, double scale)
{
    Moments sum;
    for (auto &sector : sectors) {
        if (sector.empty())
            continue;
        const size_t tail = PartitionLowTail(sector, centres.tailQuantile);
        for (size_t k = 0; k < tail; ++k) {
            const Vec v = centres.VectorOf(sector[k].i, sector[k].j);
            sum.Add(v.x / scale, v.y / scale, 1.0);
        }
    }
    return sum;
}

// The same for resampled data: each vector weighted by the weight of its first centre, the tail
// taken up to the quantile of the sector's total weight. The sectors must be sorted by length.
Moments WeightedLowTailMoments(const std::vector<std::vector<PairVector>> &sectors, const Centres &centres,
                               const std::vector<uint32_t> &weights, double scale)
{
    Moments sum;
    for (const auto &sector : sectors) {
        double total = 0;
        for (const PairVector &p : sector)
            total += weights[p.i];
        const double target = LowTailSize(total, centres.tailQuantile);
        double seen = 0;
        for (const PairVector &p : sector) {
            if (seen >= target)
                break;
            const double w = weights[p.i];
            if (w == 0)
                continue;
            const Vec v = centres.VectorOf(p.i, p.j);
            sum.Add(v.x / scale, v.y / scale, w);
            seen += w;
        }
    }
    return sum;
}

// Area of the convex hull (monotone chain), for the typical spacing of the centres.
double HullArea(std::vector<Vec> p)
{
    if (p.size() < 3)
        return 0;
    std::sort(p.begin(), p.end(), [](Vec a, Vec b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vec o, Vec a, Vec b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    double area = 0;
    for (size_t i = 0; i + 1 < k; ++i)
        area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return std::fabs(area) / 2;
}

Centres Distinct(const std::vector<DataPoint> &data)
{
    std::vector<DataPoint> sorted = data;
    std::sort(sorted.begin(), sorted.end(),
              [](DataPoint a, DataPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](DataPoint a, DataPoint b) { return a.x == b.x && a.y == b.y; }),
                 sorted.end());
    Centres c;
    c.points.reserve(sorted.size());
    for (const DataPoint &p : sorted)
        c.points.push_back({double(p.x), double(p.y)});
    c.spacing = std::sqrt(HullArea(c.points) / double(std::max<size_t>(c.points.size(), 1)));
    c.pointSpacing = c.spacing;
    return c;
}

// 180 / width rounded to a whole number of sectors in a half turn, within the allowed range. The
// range is checked in doubles: 180 / 1e-300 does not fit an int, and NaN compares false.
int HalfSectorsFor(double sectorDegrees)
{
    const double k = 180.0 / sectorDegrees;
    if (!(k > kMinHalfSectors))
        return kMinHalfSectors;
    if (k >= kMaxHalfSectors)
        return kMaxHalfSectors;
    return int(std::lround(k));
}

// The lattice check: the nearest-neighbour directions of the centres in the circle frame of
// `estimate`, and their strongest harmonic of 4 to 12 folds.
struct LatticeOrder {
    double strength = 0;
    int directions = 0;
};

LatticeOrder MeasureLatticeOrder(const std::vector<Vec> &points, const EllipseEstimate &estimate);

// Strong and beyond chance: a lattice rather than an isotropic arrangement.
bool IsLatticeOrder(const LatticeOrder &lattice)
{
    return lattice.strength >= kLatticeOrderFloor &&
           lattice.strength * std::sqrt(double(lattice.directions)) >= kLatticeSignificance;
}

LatticeOrder MeasureLatticeOrder(const std::vector<Vec> &points, const EllipseEstimate &estimate)
{
    const Unstrain frame(estimate.ratio, estimate.angle);
    std::vector<Vec> u(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        u[i] = frame.Apply(points[i]);
    const std::vector<std::vector<uint32_t>> nearest = NearestNeighbours(u, 1);
    std::vector<double> directions;
    directions.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        if (nearest[i].empty())
            continue;
        const uint32_t j = nearest[i][0];
        // Mutual nearest neighbours share one direction: counted twice it would look twice as
        // certain as it is.
        if (j < i && !nearest[j].empty() && nearest[j][0] == i)
            continue;
        directions.push_back(std::atan2(u[j].y - u[i].y, u[j].x - u[i].x));
    }
    LatticeOrder order;
    order.directions = int(directions.size());
    if (directions.empty())
        return order;
    for (int fold = 4; fold <= 12; fold += 2) {
        double c = 0, s = 0;
        for (const double t : directions) {
            c += std::cos(fold * t);
            s += std::sin(fold * t);
        }
        order.strength = std::max(order.strength, std::hypot(c, s) / double(directions.size()));
    }
    return order;
}

// One pass in the frame of `frame` (a strain point): the fitted strain, without iterating.
bool OnePass(const Centres &centres, Vec frame, const Sectors &sectors, const std::atomic<bool> *cancel,
             Vec &strain)
{
    EllipseEstimate e;
    auto vectors = SectorVectors(centres, FrameOf(frame), sectors,
                                 kReach * centres.spacing, cancel);
    if (Cancelled(cancel) ||
        !SolveEllipse(LowTailMoments(vectors, centres, centres.spacing), centres.spacing, e))
        return false;
    strain = StrainPoint(e);
    return true;
}

// Coordinates are whole units, so every vector carries the rounding of both its ends, which
// smears the vacancy's sharp rim and moves the low tail outward, most along the short axis. The
// shift is measured by adding a second error of the same kind (uniform over one unit) to every
// coordinate and fitting again in the same frame: an error's effect grows with its variance, and
// the second error doubles it, so the change is the bias to take off. Only the vectors near each
// sector's low tail can move into or out of it, so each extra error costs little and many are
// averaged.
//
// A stated digitizing error (a Gaussian of `centreError` per coordinate) smears the rim far more
// than rounding; the fit then takes the wider tail (kBlurredLengthQuantile), on which the error
// acts nearly in proportion to its variance, and the extra error is a Gaussian of the data's own
// variance (the stated error's plus the rounding's). The straight line through the fits at one and
// two times that variance, taken back to none, left less bias in the validation runs than the
// parabola through one, two and three times (at N = 1000 to 3000, R = 5, an error of 5 % of the
// neighbour distance: -0.005 to -0.012 in ln R against -0.010 to -0.016). `spread` gets the scatter
// of single extra errors about their mean.
void RemoveRoundingBias(const Centres &centres, const Sectors &sectors, double centreError,
                        const std::atomic<bool> *cancel, EllipseEstimate &estimate, std::vector<Vec> &spread)
{
    const bool stated = centreError > 0;
    // The data's error variance per coordinate: the stated error's and the rounding's.
    const double variance = centreError * centreError + 1.0 / 12;
    const Unstrain frame(estimate.ratio, estimate.angle);
    auto vectors = SectorVectors(centres, frame, sectors, kReach * centres.spacing, cancel);
    if (Cancelled(cancel))
        return;
    // An extra error moves a vector by at most sqrt(2) units, which the frame stretches by at most
    // sqrt(R). A Gaussian one of variance v per coordinate moves it by sqrt(2 v) per coordinate
    // (standard deviation): kGaussianMargin of those.
    const double margin = stated ? kGaussianMargin * std::sqrt(2 * variance) * std::sqrt(estimate.ratio)
                                 : 1.5 * std::sqrt(estimate.ratio);
    struct Tail {
        size_t size;
        std::vector<PairVector> candidates;
    };
    std::vector<Tail> tails;
    for (auto &sector : vectors) {
        if (sector.empty())
            continue;
        const size_t size = PartitionLowTail(sector, centres.tailQuantile);
        const double limit = std::pow(std::sqrt(sector[size - 1].length2) + margin, 2);
        Tail tail{size, {}};
        for (const PairVector &p : sector)
            if (p.length2 <= limit)
                tail.candidates.push_back(p);
        tails.push_back(std::move(tail));
    }
    std::mt19937_64 rng(kJitterSeed);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<Vec> offset(centres.points.size());
    std::vector<std::pair<double, Vec>> moved;
    auto fitWith = [&](int errors, Vec &strain) {
        if (stated) {
            const double sd = std::sqrt(errors * variance);
            for (Vec &o : offset)
                o = {sd * gauss(rng), sd * gauss(rng)};
        } else {
            for (Vec &o : offset) {
                o = {0, 0};
                for (int k = 0; k < errors; ++k)
                    o = {o.x + unit(rng), o.y + unit(rng)};
            }
        }
        // Exact centres get no extra error: only the others carry one.
        for (size_t i = 0; i < centres.exact.size(); ++i)
            if (centres.exact[i])
                offset[i] = {0, 0};
        Moments sum;
        for (const Tail &tail : tails) {
            moved.clear();
            for (const PairVector &p : tail.candidates) {
                Vec v{centres.points[p.j].x + offset[p.j].x - centres.points[p.i].x - offset[p.i].x,
                      centres.points[p.j].y + offset[p.j].y - centres.points[p.i].y - offset[p.i].y};
                if (!centres.radius.empty()) {
                    const double scale = centres.Scale(p.i, p.j);
                    v = {v.x / scale, v.y / scale};
                }
                const Vec u = frame.Apply(v);
                moved.push_back({u.x * u.x + u.y * u.y, v});
            }
            std::nth_element(moved.begin(), moved.begin() + std::ptrdiff_t(tail.size - 1), moved.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (size_t k = 0; k < tail.size; ++k)
                sum.Add(moved[k].second.x / centres.spacing, moved[k].second.y / centres.spacing, 1.0);
        }
        EllipseEstimate e;
        if (!SolveEllipse(sum, centres.spacing, e))
            return false;
        strain = StrainPoint(e);
        return true;
    };
    Vec once, twice{0, 0};
    if (!fitWith(0, once))
        return;
    std::vector<Vec> again(kJitters);
    for (Vec &z : again) {
        if (!fitWith(1, z))
            return;
        twice = {twice.x + z.x / kJitters, twice.y + z.y / kJitters};
    }
    // The change from variance 1 to 2 is, to first order, the change from 0 to 1.
    const Vec shift{twice.x - once.x, twice.y - once.y};
    // How far one error of the data's size moves the fit about that mean: the data's own error
    // is one such draw, which resampling the centres cannot show.
    spread.clear();
    for (const Vec &z : again)
        spread.push_back({z.x - twice.x, z.y - twice.y});
    const Vec measured = StrainPoint(estimate);
    const Vec corrected{measured.x - shift.x, measured.y - shift.y};
    const double size = std::sqrt(estimate.major * estimate.minor);
    estimate.ratio = StrainRatioOf(corrected);
    estimate.angle = StrainAngleOf(corrected);
    estimate.major = size * std::sqrt(estimate.ratio);
    estimate.minor = size / std::sqrt(estimate.ratio);
}

struct SettledFit {
    EllipseEstimate estimate;
    Vec uncorrected{0, 0}; // the strain before the rounding bias was taken off
    std::vector<Vec> roundingSpread;
    int sectorCount = 0;
    std::vector<std::vector<PairVector>> sectors; // from the last pass
};

SettledFit Fit(const Centres &centres, const StrainMethodOptions &options)
{
    SettledFit fit;
    if (!(centres.spacing > 0))
        return fit; // all on one line
    // An even number of sectors, so that opposite vectors share an axial sector.
    const Sectors sectors(2 * HalfSectorsFor(options.sectorDegrees));
    // Far from the answer a few wide sectors see mostly the vectors along the short axis, and their
    // ellipse can come out a hyperbola; narrow sectors outline the vacancy well enough to come near
    // it first. A wide pass that fails goes back to narrow sectors.
    const Sectors narrow(2 * kNarrowHalfSectors);
    bool wide = false;
    // The frame as a strain point. The selection is discrete, so near the answer the passes can
    // cycle through a few selections; a cycle is found when an estimate repeats, and the answer is
    // then the mean of the cycle's estimates.
    Vec frame{0, 0};
    std::vector<Vec> seen;
    for (int pass = 1; pass <= options.maxPasses; ++pass) {
        if (Cancelled(options.cancel))
            return {};
        const double reach = (pass == 1 ? kFirstReach : kReach) * centres.spacing;
        const Unstrain circle = FrameOf(frame);
        auto vectors = SectorVectors(centres, circle, wide ? sectors : narrow, reach, options.cancel);
        if (Cancelled(options.cancel))
            return {};
        EllipseEstimate next;
        bool solved = SolveEllipse(LowTailMoments(vectors, centres, centres.spacing), centres.spacing, next);
        if (!solved && wide) {
            wide = false;
            seen.clear();
            vectors = SectorVectors(centres, circle, narrow, reach, options.cancel);
            solved = SolveEllipse(LowTailMoments(vectors, centres, centres.spacing), centres.spacing, next);
        }
        if (!solved)
            return {};
        next.ok = true;
        next.passes = pass;
        fit.sectors = std::move(vectors);
        fit.sectorCount = wide ? sectors.count() : narrow.count();
        fit.estimate = next;
        const Vec now = StrainPoint(next);
        if (!wide) {
            wide = pass >= kMaxNarrowPasses || std::hypot(now.x - frame.x, now.y - frame.y) < kNearlySettled;
            frame = now;
            continue;
        }
        const auto repeat = std::find_if(
            seen.begin(), seen.end(), [&](Vec z) { return std::hypot(z.x - now.x, z.y - now.y) < kSettled; });
        if (repeat != seen.end()) {
            Vec mean{0, 0};
            for (auto z = repeat; z != seen.end(); ++z) {
                mean.x += z->x / double(seen.end() - repeat);
                mean.y += z->y / double(seen.end() - repeat);
            }
            const double size = std::sqrt(next.major * next.minor);
            fit.estimate.ratio = StrainRatioOf(mean);
            fit.estimate.angle = StrainAngleOf(mean);
            fit.estimate.major = size * std::sqrt(fit.estimate.ratio);
            fit.estimate.minor = size / std::sqrt(fit.estimate.ratio);
            break;
        }
        seen.push_back(now);
        frame = now;
    }
    fit.uncorrected = StrainPoint(fit.estimate);
    if (fit.estimate.ok && centres.rounded)
        RemoveRoundingBias(centres, Sectors(fit.sectorCount), std::max(options.centreError, 0.0),
                           options.cancel, fit.estimate, fit.roundingSpread);
    return fit;
}

// The block of every centre: square blocks in the settled circle frame.
ResampleBlocks BlocksOf(const Centres &centres, const EllipseEstimate &estimate)
{
    const Unstrain frame(estimate.ratio, estimate.angle);
    std::vector<Vec> u(centres.points.size());
    for (size_t i = 0; i < u.size(); ++i)
        u[i] = frame.Apply(centres.points[i]);
    return SquareBlocks(u, kBlockSpacings * centres.pointSpacing);
}

// I - J for the plain fit, by central differences from four passes one `step` away from `at`,
// column by column. False when a pass fails.
bool CentralFeedback(const Centres &centres, Vec at, double step, const Sectors &sectors,
                     const std::atomic<bool> *cancel, double &a, double &b, double &c, double &d)
{
    Vec plusX, minusX, plusY, minusY;
    if (!OnePass(centres, {at.x + step, at.y}, sectors, cancel, plusX) ||
        !OnePass(centres, {at.x - step, at.y}, sectors, cancel, minusX) ||
        !OnePass(centres, {at.x, at.y + step}, sectors, cancel, plusY) ||
        !OnePass(centres, {at.x, at.y - step}, sectors, cancel, minusY))
        return false;
    a = 1 - (plusX.x - minusX.x) / (2 * step);
    c = -(plusX.y - minusX.y) / (2 * step);
    b = -(plusY.x - minusY.x) / (2 * step);
    d = 1 - (plusY.y - minusY.y) / (2 * step);
    return true;
}

// I - J for the fit told an error (see FeedBackSelection), from passes in frames on a circle of
// radius `step` about `at`. One pass's answer is a step function of the frame (a vector enters or
// leaves a sector's tail), so the circle reaches several resampled spreads out and J is the least
// squares map from the frames' moves to the answers' moves. False when a pass fails.
bool BlurredFeedback(const Centres &centres, Vec at, double step, const Sectors &sectors,
                     const std::atomic<bool> *cancel, double &a, double &b, double &c, double &d)
{
    std::array<Vec, kBlurredFeedbackFrames> moves, answers;
    Vec mean{0, 0};
    for (int k = 0; k < kBlurredFeedbackFrames; ++k) {
        const double t = 2 * kTruePi * k / kBlurredFeedbackFrames;
        moves[size_t(k)] = {step * std::cos(t), step * std::sin(t)};
        if (!OnePass(centres, {at.x + moves[size_t(k)].x, at.y + moves[size_t(k)].y}, sectors, cancel,
                     answers[size_t(k)]))
            return false;
        mean = {mean.x + answers[size_t(k)].x, mean.y + answers[size_t(k)].y};
    }
    mean = {mean.x / kBlurredFeedbackFrames, mean.y / kBlurredFeedbackFrames};
    // The moves sum to nothing and their second moment is (frames step^2 / 2) I, so J is the sum of
    // the answers' moves (about their mean) times the frames' moves, over that moment.
    double jxx = 0, jxy = 0, jyx = 0, jyy = 0;
    for (int k = 0; k < kBlurredFeedbackFrames; ++k) {
        const Vec answer{answers[size_t(k)].x - mean.x, answers[size_t(k)].y - mean.y};
        jxx += answer.x * moves[size_t(k)].x;
        jxy += answer.x * moves[size_t(k)].y;
        jyx += answer.y * moves[size_t(k)].x;
        jyy += answer.y * moves[size_t(k)].y;
    }
    const double moment = kBlurredFeedbackFrames * step * step / 2;
    a = 1 - jxx / moment;
    b = -jxy / moment;
    c = -jyx / moment;
    d = 1 - jyy / moment;
    return true;
}

// The resamples keep the neighbours chosen in the settled frame, but in the data the frame is
// found again, and a frame moved by d moves the next estimate by J d. The estimate is the fixed
// point of that map, so its error is (I - J)^-1 times the error of one pass: the resampled
// deviations are scaled so. J comes from passes in frames moved by about one resampled spread.
//
// The fit told an error takes the wider tail, which reaches into the rim's blur, so its passes
// follow their frame more closely. On grains of mixed sizes, whose rim the sizes blur too,
// det(I - J) is about 0.3, and the plain fit's floor of 0.25 dropped the feedback for a fifth to
// a quarter of the datasets, leaving their regions far too narrow. So that fit measures J on a
// wider circle of more frames (BlurredFeedback: half the scatter of det(I - J) between datasets),
// trusts it down to a lower floor, and below that widens the region as much as the floor allows
// rather than not at all.
void FeedBackSelection(const Centres &centres, const SettledFit &fit, const std::atomic<bool> *cancel,
                       std::vector<Vec> &deviations)
{
    double spread = 0;
    for (const Vec &d : deviations)
        spread += d.x * d.x + d.y * d.y;
    const double step = std::max(std::sqrt(spread / double(deviations.size())), 1e-4);
    const Sectors sectors(fit.sectorCount);
    const Vec at = fit.uncorrected;
    const bool blurred = centres.ErrorStated();
    double a = 1, b = 0, c = 0, d = 1;
    if (!(blurred ? BlurredFeedback(centres, at, kBlurredFeedbackStep * step, sectors, cancel, a, b, c, d)
                  : CentralFeedback(centres, at, step, sectors, cancel, a, b, c, d)))
        return;
    const double det = a * d - b * c;
    const double trusted = blurred ? kMinBlurredFeedbackDeterminant : kMinFeedbackDeterminant;
    if (!(det > trusted)) {
        // A wild estimate of J: the plain fit keeps the plain spread, the fit told an error
        // widens it as far as the least trusted determinant allows.
        if (blurred) {
            const double widen = 1 / std::sqrt(trusted);
            for (Vec &v : deviations)
                v = {v.x * widen, v.y * widen};
        }
        return;
    }
    for (Vec &v : deviations)
        v = {(d * v.x - b * v.y) / det, (-c * v.x + a * v.y) / det};
}

} // namespace

namespace {

// The distinct centres of the points, with the tail that suits their stated error.
Centres CentresFor(const std::vector<DataPoint> &points, const StrainMethodOptions &options)
{
    Centres centres = Distinct(points);
    if (options.centreError > 0)
        centres.tailQuantile = kBlurredLengthQuantile;
    return centres;
}

} // namespace

EllipseEstimate FitObjectiveEllipse(const std::vector<DataPoint> &points, const StrainMethodOptions &options)
{
    const Centres centres = CentresFor(points, options);
    if (centres.points.size() < size_t(kMinPointsForObjectiveFit))
        return {};
    return Fit(centres, options).estimate;
}

namespace {

// The estimate and its region, without the refusal's text (see Refused).
ObjectiveFit FitAndResample(const Centres &centres, int pointsGiven, const StrainMethodOptions &options)
{
    ObjectiveFit result;
    result.used = int(centres.points.size());
    result.pointsGiven = pointsGiven;
    if (centres.points.size() < size_t(kMinPointsForObjectiveFit))
        return result;
    // An error beyond the spacing's allowance leaves no vacancy whose bias could be taken off.
    if (options.centreError > 0 && centres.rounded) {
        const double largest = kMaxCentreErrorPerSpacing * centres.pointSpacing;
        if (!(options.centreError <= largest)) {
            result.refusal = QStringLiteral("the stated centre error %1 is larger than these points' spacing "
                                            "allows (at most %2: half their typical spacing)")
                                 .arg(options.centreError, 0, 'g', 6)
                                 .arg(largest, 0, 'g', 6);
            return result;
        }
    }
    // A cancelled fit gives nothing but the flag: no half-made estimate.
    auto cancelled = [&] {
        ObjectiveFit none;
        none.used = result.used;
        none.pointsGiven = result.pointsGiven;
        none.cancelled = true;
        return none;
    };
    SettledFit fit = Fit(centres, options);
    if (Cancelled(options.cancel))
        return cancelled();
    result.ok = fit.estimate.ok;
    result.ratio = fit.estimate.ratio;
    result.angle = fit.estimate.angle;
    result.major = fit.estimate.major;
    result.minor = fit.estimate.minor;
    result.passes = fit.estimate.passes;
    if (!fit.estimate.ok)
        return result;
    const LatticeOrder lattice = MeasureLatticeOrder(centres.points, fit.estimate);
    result.latticeOrder = lattice.strength;
    result.latticeDirections = lattice.directions;
    result.latticeWarning = IsLatticeOrder(lattice);
    if (result.latticeWarning)
        result.warning = LatticeWarningText();
    for (auto &sector : fit.sectors)
        std::sort(sector.begin(), sector.end(),
                  [](const PairVector &a, const PairVector &b) { return a.length2 < b.length2; });

    // Resample blocks of centres with replacement, keep the vectors found in the settled frame and
    // weight each by how often its first centre's block was drawn (a vector belongs to one block,
    // as a term of a sum): each resample is a weighted quantile per sector and one 3 x 3 solve.
    const ResampleBlocks blocks = BlocksOf(centres, fit.estimate);
    // The resamples carry the rounding bias too: measure their spread about the uncorrected
    // estimate, and centre the region on the corrected one.
    const Vec centre = StrainPoint(fit.estimate);
    BlockDraws draws(blocks.count);
    std::vector<uint32_t> weights(centres.points.size());
    int b = 0;
    std::optional<std::vector<Vec>> resampled =
        ResampledDeviations(options, [&](std::mt19937_64 &random) -> std::optional<Vec> {
            const std::vector<uint32_t> &drawn = draws.Draw(random);
            for (size_t i = 0; i < weights.size(); ++i)
                weights[i] = drawn[blocks.blockOf[i]];
            const int resample = b++;
            EllipseEstimate e;
            if (!SolveEllipse(WeightedLowTailMoments(fit.sectors, centres, weights, centres.spacing),
                              centres.spacing, e))
                return std::nullopt;
            const Vec z = StrainPoint(e);
            // Plus one draw of the data error's own scatter (the rounding's, or the stated error's
            // with it), twice over: the corrected estimate is 2 f(1) - f(2), so the data's own
            // error enters it twice.
            const Vec r = fit.roundingSpread.empty()
                              ? Vec{0, 0}
                              : fit.roundingSpread[size_t(resample) % fit.roundingSpread.size()];
            return Vec{z.x - fit.uncorrected.x + 2 * r.x, z.y - fit.uncorrected.y + 2 * r.y};
        });
    if (!resampled)
        return cancelled();
    std::vector<Vec> &deviations = *resampled;
    result.resamplesUsed = int(deviations.size());
    if (deviations.size() < size_t(kMinResamplesForInterval))
        return result; // too few to say anything: no interval
    FeedBackSelection(centres, fit, options.cancel, deviations);
    if (Cancelled(options.cancel))
        return cancelled();

    // The region: the estimate plus the central 95 % of the resampled deviations, measured by
    // their own covariance (an ellipse about the estimate).
    const ConfidenceRegion region = RegionFromDeviations(centre, deviations);
    if (region.ok)
        result.region = region;
    return result;
}

// A fit without an estimate says why: too few distinct centres, or no ellipse through them.
ObjectiveFit Refused(ObjectiveFit fit)
{
    if (!fit.ok && !fit.cancelled && fit.refusal.isEmpty())
        fit.refusal = fit.used < kMinPointsForObjectiveFit ? ObjectiveFitRefusal(fit.used, fit.pointsGiven)
                                                           : NoEllipseFitsText();
    return fit;
}

ObjectiveFit FitWithConfidence(const Centres &centres, int pointsGiven, const StrainMethodOptions &options)
{
    return Refused(FitAndResample(centres, pointsGiven, options));
}

} // namespace

ObjectiveFit FitObjectiveEllipseWithConfidence(const std::vector<DataPoint> &points,
                                               const StrainMethodOptions &options)
{
    return FitWithConfidence(CentresFor(points, options), int(points.size()), options);
}

int DistinctCentreCount(const std::vector<PlanePoint> &centres)
{
    std::vector<PlanePoint> sorted = centres;
    std::sort(sorted.begin(), sorted.end(),
              [](PlanePoint a, PlanePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return int(std::unique(sorted.begin(), sorted.end(), [](PlanePoint a, PlanePoint b) { return a.x == b.x && a.y == b.y; }) -
               sorted.begin());
}

ObjectiveFit FitScaledFryVectors(const std::vector<PlanePoint> &centres, const std::vector<double> &radii,
                                 double selection, const StrainMethodOptions &options)
{
    // Centres at one place add no vector: the floor counts the distinct ones.
    if (const int distinct = DistinctCentreCount(centres); distinct < kMinPointsForObjectiveFit) {
        ObjectiveFit none;
        none.used = distinct;
        none.pointsGiven = int(centres.size());
        return Refused(none);
    }
    Centres c;
    c.points = centres;
    c.radius = radii;
    c.rounded = false;
    c.pointSpacing = std::sqrt(HullArea(c.points) / double(std::max<size_t>(c.points.size(), 1)));
    double sum = 0, largest = 0;
    for (const double r : radii) {
        sum += r;
        largest = std::max(largest, r);
    }
    const double mean = radii.empty() ? 0 : sum / double(radii.size());
    if (radii.size() != centres.size() || !(mean > 0))
        return FitWithConfidence(Centres{}, int(centres.size()), options);
    // A normalized vector between neighbours is about the centres' spacing over two mean radii.
    c.spacing = c.pointSpacing / (2 * mean);
    c.largestScale = 2 * largest;
    if (selection > 0)
        c.reachCap = selection;
    return FitWithConfidence(c, int(centres.size()), options);
}

ObjectiveFit FitMixedCentres(const std::vector<PlanePoint> &centres, const std::vector<char> &exact,
                             const StrainMethodOptions &options)
{
    // Each place once: a centre given twice adds only a vector of no length.
    std::vector<size_t> order(centres.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](size_t a, size_t b) {
        return centres[a].x < centres[b].x || (centres[a].x == centres[b].x && centres[a].y < centres[b].y);
    };
    std::sort(order.begin(), order.end(), before);
    Centres c;
    for (size_t k = 0; k < order.size(); ++k) {
        const PlanePoint &p = centres[order[k]];
        if (k > 0 && p.x == c.points.back().x && p.y == c.points.back().y)
            continue;
        c.points.push_back(p);
        c.exact.push_back(order[k] < exact.size() ? exact[order[k]] : 0);
    }
    c.spacing = std::sqrt(HullArea(c.points) / double(std::max<size_t>(c.points.size(), 1)));
    c.pointSpacing = c.spacing;
    // The wider tail suits vectors blurred by the stated error: it is taken when at least half
    // the centres carry it, so that a few clicks among many grains leave the fit as it was.
    const auto clicked = std::count(c.exact.begin(), c.exact.end(), char(0));
    if (options.centreError > 0 && 2 * size_t(clicked) >= c.points.size())
        c.tailQuantile = kBlurredLengthQuantile;
    return FitWithConfidence(c, int(centres.size()), options);
}

int DistinctCentreCount(const std::vector<DataPoint> &points)
{
    std::vector<DataPoint> sorted = points;
    const auto before = [](DataPoint a, DataPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    const auto same = [](DataPoint a, DataPoint b) { return a.x == b.x && a.y == b.y; };
    std::sort(sorted.begin(), sorted.end(), before);
    return int(std::unique(sorted.begin(), sorted.end(), same) - sorted.begin());
}

QString ObjectiveFitRefusal(int distinctCentres, int pointCount)
{
    if (distinctCentres >= kMinPointsForObjectiveFit)
        return {};
    if (pointCount <= distinctCentres)
        return QStringLiteral("The objective fit needs at least %1 points; the dataset has %2.")
            .arg(kMinPointsForObjectiveFit)
            .arg(distinctCentres);
    return QStringLiteral("The objective fit needs at least %1 distinct points; the dataset's %2 points "
                          "lie at only %3 %4.")
        .arg(kMinPointsForObjectiveFit)
        .arg(pointCount)
        .arg(distinctCentres)
        .arg(distinctCentres == 1 ? QStringLiteral("place") : QStringLiteral("places"));
}

QString ObjectiveFitRefusal(const std::vector<DataPoint> &points)
{
    return ObjectiveFitRefusal(DistinctCentreCount(points), int(points.size()));
}

QString ObjectiveFitRefusal(int pointCount)
{
    return ObjectiveFitRefusal(pointCount, pointCount);
}

bool LooksLikeLattice(const std::vector<PlanePoint> &centres, double ratio, double angle)
{
    EllipseEstimate estimate;
    estimate.ok = true;
    estimate.ratio = ratio;
    estimate.angle = angle;
    return IsLatticeOrder(MeasureLatticeOrder(centres, estimate));
}

QString NoIntervalText(int resamplesUsed)
{
    if (resamplesUsed < kMinResamplesForInterval)
        return QStringLiteral("no interval: %1 resamples (an interval needs at least %2)")
            .arg(resamplesUsed)
            .arg(kMinResamplesForInterval);
    return QStringLiteral("no interval: the %1 resamples all give the same strain").arg(resamplesUsed);
}

QString LatticeWarningText()
{
    return QStringLiteral("lattice-like centres: the fit assumes an isotropic arrangement");
}

double SectorWidthUsed(double sectorDegrees)
{
    return 180.0 / HalfSectorsFor(sectorDegrees);
}


QString NoEllipseFitsText()
{
    return QStringLiteral("No ellipse fits these points (do they lie on one line?).");
}

QString ObjectiveFitText(const ObjectiveFit &fit, double refAngle)
{
    if (!fit.ok) {
        // The refusals of too few points and of no ellipse are sentences of their own; another
        // (a centre error beyond the spacing's allowance) is a reason.
        if (fit.used < kMinPointsForObjectiveFit)
            return ObjectiveFitRefusal(fit.used, fit.pointsGiven);
        if (fit.refusal.isEmpty() || fit.refusal == NoEllipseFitsText())
            return NoEllipseFitsText();
        return QStringLiteral("No objective fit: %1.").arg(fit.refusal);
    }
    // Few points widen the interval; the line says so.
    const QString points = fit.used < kObjectiveFitFewPoints
                               ? QStringLiteral("%1 points: wide interval").arg(fit.used)
                               : QStringLiteral("%1 points").arg(fit.used);
    const QString ratio = QString::number(fit.ratio, 'f', 2);
    const QString warning = fit.latticeWarning ? QStringLiteral("; ") + LatticeWarningText() : QString();
    if (fit.region.noStrain)
        return QStringLiteral("Objective fit: no strain detected (R = %1, 95 %: up to %2), %3%4")
            .arg(ratio, QString::number(fit.region.ratioHigh, 'f', 2), points, warning);
    const double low = AngleToReference(fit.region.angleLow, refAngle);
    const double high = AngleToReference(fit.region.angleHigh, refAngle);
    // An interval across +-90 degrees runs from its low end up through 90 to its high end.
    const QString angles = low <= high
                               ? QStringLiteral("%1 to %2").arg(DegreesText(low), DegreesText(high))
                               : QStringLiteral("%1 to %2 through 90").arg(DegreesText(low), DegreesText(high));
    return QStringLiteral("Objective fit: R = %1 (%2 to %3), angle to ref. line %4 (%5), %6%7")
        .arg(ratio, QString::number(fit.region.ratioLow, 'f', 2), QString::number(fit.region.ratioHigh, 'f', 2),
             DegreesText(AngleToReference(fit.angle, refAngle)), angles, points, warning);
}

} // namespace fry
