#include "core/strain/delaunaystrain.h"

#include "core/strain/resampling.h"
#include "core/strain/triangulation.h"
#include "util/angles.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

namespace fry {

namespace {

// Passes of triangulating and re-estimating before the neighbours must have repeated; the runs
// on synthetic data settle within a dozen.
constexpr int kMaxPasses = 40;
// The longest step (in the strain plane) that the mixing of passes takes beyond the plain one.
constexpr double kMaxMixingStep = 0.5;
// Triangles whose circumradius passes this many typical edge lengths (in the unstrained frame)
// span gaps rather than join neighbours.
constexpr double kWideCircle = 1.5;
// In the data frame of a strongly strained set nearly every triangle is that wide (at R 5 its
// circles pass R typical edges), and no centre is left inside: the first pass then keeps circles
// up to this many typical edges, only to find a frame to start from.
constexpr double kStartingWideCircle = 12;
// Four centres count as on one circle when the in-circle determinant is below this times the
// typical edge to the fourth power.
constexpr double kCocircular = 1e-9;
// Below this many centres away from the border, the centres next to the hull are used too.
constexpr int kMinInteriorCentres = 12;
// Resampling draws square blocks this many typical edge lengths across, in the settled frame:
// neighbouring centres' edges are not independent, so they are drawn together. With each edge in
// one centre's star, blocks of 2, 3 and 5 edges gave the same spread (within 5 % of the one
// pass's true scatter on hard-core centres); smaller blocks are more of them, so the spread they
// give varies less from one selection of neighbours to the next.
constexpr double kBlockSpacings = 3.0;
// How far the next estimate follows a moved frame (j, a share of the move) is taken as at most
// this: beyond it the fixed point is pinned so loosely that the region is widened as if it were.
constexpr double kMaxFollowing = 0.9;
// The frames that measure that share lie this many times one pass's scatter from the estimate,
// on a circle: one triangulation's response is a step function of the frame, so short steps
// measure noise (on hard-core centres, 16 frames at 3 scatters gave shares 0.52-0.80 for the
// middle 80 % of datasets of one kind, at 16 scatters 0.65-0.73).
constexpr double kFeedbackStep = 12.0;
constexpr int kFeedbackFrames = 32;
// Sets larger than this settle first on a central window of this many centres.
constexpr int kWindowCentres = 4000;
// Rounds of smoothing the settled estimate (each kFeedbackFrames passes, see Smooth).
constexpr int kSmoothingRounds = 2;
// Newton steps on all centres after the window (each a triangulation of all of them), and the
// step in the strain plane below which the estimate has stopped moving.
constexpr int kNewtonPasses = 3;
constexpr double kSettledStep = 2e-4;

// A second moment of neighbour vectors.
struct Moment {
    double xx = 0, xy = 0, yy = 0;
    void Add(double x, double y)
    {
        xx += x * x;
        xy += x * y;
        yy += y * y;
    }
    void Add(const Moment &m, double weight)
    {
        xx += weight * m.xx;
        xy += weight * m.xy;
        yy += weight * m.yy;
    }
};

// The strain point of a second moment.
bool StrainPointOf(const Moment &m, PlanePoint &strain)
{
    return StrainOfMoment((m.xx + m.yy) / 2, (m.xx - m.yy) / 2, m.xy, strain);
}

// The strain that `outer`'s unstraining after `inner`'s takes back to a circle: `outer` is
// measured in the frame that `inner` unstrains.
PlanePoint Composed(PlanePoint inner, PlanePoint outer)
{
    const Unstrain a(outer), b(inner);
    // M = A B, of determinant 1; the ellipse it takes to a circle is M^-1 M^-T.
    const double m11 = a.xx * b.xx + a.xy * b.xy, m12 = a.xx * b.xy + a.xy * b.yy;
    const double m21 = a.xy * b.xx + a.yy * b.xy, m22 = a.xy * b.xy + a.yy * b.yy;
    Moment ellipse;
    ellipse.xx = m22 * m22 + m12 * m12;
    ellipse.xy = -m22 * m21 - m12 * m11;
    ellipse.yy = m21 * m21 + m11 * m11;
    PlanePoint strain{0, 0};
    return StrainPointOf(ellipse, strain) ? strain : inner;
}

// One pass in the frame that `frame` unstrains: the neighbours chosen there, their second moment
// in the data frame per centre that gives its neighbours, and the typical edge length.
struct Pass {
    bool ok = false;
    PlanePoint estimate{0, 0};
    std::vector<Moment> stars; // per centre; zero for centres left out
    std::vector<char> used;
    std::vector<PlanePoint> unstrained;
    double spacing = 0; // median kept edge, unstrained frame
    int usedCount = 0;
};

Pass RunPass(const std::vector<PlanePoint> &points, PlanePoint frame, double wideCircle = kWideCircle)
{
    Pass pass;
    const Unstrain unstrain(frame);
    pass.unstrained.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        pass.unstrained[i] = unstrain.Apply(points[i]);
    const std::vector<std::array<uint32_t, 3>> triangles = DelaunayTriangles(pass.unstrained);
    if (triangles.empty())
        return pass;
    const size_t n = points.size();
    auto length = [&](uint32_t a, uint32_t b) {
        return std::hypot(pass.unstrained[b].x - pass.unstrained[a].x,
                          pass.unstrained[b].y - pass.unstrained[a].y);
    };

    // The typical edge, from every triangle's shortest one (the triangles of the border are
    // slivers with long sides; their short sides are ordinary neighbours).
    std::vector<double> shortest;
    shortest.reserve(triangles.size());
    for (const auto &v : triangles)
        shortest.push_back(std::min({length(v[0], v[1]), length(v[1], v[2]), length(v[2], v[0])}));
    std::nth_element(shortest.begin(), shortest.begin() + std::ptrdiff_t(shortest.size() / 2),
                     shortest.end());
    const double typical = shortest[shortest.size() / 2];
    if (!(typical > 0))
        return pass;

    // Triangles whose circumcircle is much wider than the typical edge span gaps: the slivers
    // along the border and holes. The rest make the region the centres fill; a centre on its
    // boundary, or next to one, has a star cut short, so it gives no neighbours. Circles measured
    // in the unstrained frame favour no direction.
    // Each kept triangle's edges with the vertex across from them.
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(3 * triangles.size());
    for (const auto &v : triangles) {
        const double la = length(v[1], v[2]), lb = length(v[2], v[0]), lc = length(v[0], v[1]);
        const double twiceArea = std::fabs((pass.unstrained[v[1]].x - pass.unstrained[v[0]].x) *
                                               (pass.unstrained[v[2]].y - pass.unstrained[v[0]].y) -
                                           (pass.unstrained[v[2]].x - pass.unstrained[v[0]].x) *
                                               (pass.unstrained[v[1]].y - pass.unstrained[v[0]].y));
        if (!(la * lb * lc <= 2 * wideCircle * typical * twiceArea)) // circumradius = abc / (4 area)
            continue;
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t a = v[k], b = v[(k + 1) % 3];
            keys.push_back({uint64_t(std::min(a, b)) << 32 | std::max(a, b), v[(k + 2) % 3]});
        }
    }
    std::sort(keys.begin(), keys.end());
    // Whether d lies on the circle through a, b and c: then the Voronoi cells of a and b meet
    // in a point only, and the edge a-b is the triangulation's arbitrary choice (a lattice's
    // diagonals), not a pair of natural neighbours.
    const double cocircular = kCocircular * typical * typical * typical * typical;
    auto onCircle = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const PlanePoint &pd = pass.unstrained[d];
        double m[3][3];
        const uint32_t abc[3] = {a, b, c};
        for (int r = 0; r < 3; ++r) {
            const double x = pass.unstrained[abc[r]].x - pd.x, y = pass.unstrained[abc[r]].y - pd.y;
            m[r][0] = x;
            m[r][1] = y;
            m[r][2] = x * x + y * y;
        }
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        return std::fabs(det) <= cocircular;
    };
    std::vector<std::pair<uint32_t, uint32_t>> edges, neighbours;
    std::vector<char> border(n, 1); // a centre in no kept triangle is border too
    for (size_t k = 0; k < keys.size();) {
        size_t end = k + 1;
        while (end < keys.size() && keys[end].first == keys[k].first)
            ++end;
        const uint32_t a = uint32_t(keys[k].first >> 32), b = uint32_t(keys[k].first & 0xffffffffu);
        edges.push_back({a, b});
        if (!(end - k == 2 && onCircle(a, b, keys[k].second, keys[k + 1].second)))
            neighbours.push_back({a, b});
        k = end;
    }
    for (const auto &[a, b] : edges)
        border[a] = border[b] = 0;
    for (size_t k = 0; k < keys.size();) {
        size_t end = k + 1;
        while (end < keys.size() && keys[end].first == keys[k].first)
            ++end;
        if (end - k == 1) // an edge of one kept triangle bounds the region
            border[keys[k].first >> 32] = border[keys[k].first & 0xffffffffu] = 1;
        k = end;
    }
    std::vector<char> nearBorder = border;
    for (const auto &[a, b] : edges) {
        if (border[a])
            nearBorder[b] = 1;
        if (border[b])
            nearBorder[a] = 1;
    }
    pass.used.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        pass.used[i] = !nearBorder[i];
    pass.usedCount = int(std::count(pass.used.begin(), pass.used.end(), 1));
    if (pass.usedCount < kMinInteriorCentres) {
        for (size_t i = 0; i < n; ++i)
            pass.used[i] = !border[i];
        pass.usedCount = int(std::count(pass.used.begin(), pass.used.end(), 1));
    }
    if (pass.usedCount == 0)
        return pass;
    pass.spacing = typical;

    // Each edge counts once for each of its ends that gives neighbours, and all of it goes into
    // one end's star: an edge split between two stars would tie neighbouring resampling blocks
    // together, and the resamples would understate the spread (by 10-30 % on hard-core centres).
    // Every edge also adds to both ends' count and sum of vectors to their neighbours.
    pass.stars.assign(n, Moment{});
    std::vector<int> degree(n, 0);
    std::vector<PlanePoint> toNeighbours(n, PlanePoint{0, 0});
    for (const auto &[a, b] : neighbours) {
        // In typical edge lengths: the sums stay of order one.
        const double dx = (points[b].x - points[a].x) / typical, dy = (points[b].y - points[a].y) / typical;
        ++degree[a];
        ++degree[b];
        toNeighbours[a].x += dx;
        toNeighbours[a].y += dy;
        toNeighbours[b].x -= dx;
        toNeighbours[b].y -= dy;
        const int ends = int(pass.used[a]) + int(pass.used[b]);
        if (ends == 0)
            continue;
        Moment edge;
        edge.Add(dx, dy);
        pass.stars[pass.used[a] ? a : b].Add(edge, double(ends));
    }
    // The centres' own error adds the same 2 s^2 to every edge's moment along every direction
    // (s per coordinate), which pulls the estimate towards no strain. A centre's offset from the
    // mean of its k neighbours carries (1 + 1/k) s^2 of it, and its arrangement part is, like the
    // edges', a multiple of the strain's shape matrix (both are chosen alike in every direction in
    // the unstrained frame). Taking 2k / (1 + 1/k) offset moments from each centre's k edges
    // therefore leaves the strain's shape without the error, whatever s is.
    for (size_t i = 0; i < n; ++i) {
        if (!pass.used[i] || degree[i] == 0)
            continue;
        const double k = degree[i];
        Moment offset;
        offset.Add(toNeighbours[i].x / k, toNeighbours[i].y / k);
        pass.stars[i].Add(offset, -2 * k * k / (k + 1));
    }
    Moment total;
    for (size_t i = 0; i < n; ++i)
        total.Add(pass.stars[i], 1);
    pass.ok = StrainPointOf(total, pass.estimate);
    return pass;
}

struct Settled {
    bool ok = false;
    bool repeated = false;
    PlanePoint estimate{0, 0};
    double scatter = 0; // one pass's, see PassScatter
};

// The typical scatter of one pass's estimate (in the strain plane) is about this over the square
// root of the centres giving neighbours (measured: 0.42 from resamples at 300 and 1000 centres).
// Steps are sized by it rather than by resamples, so that the estimate does not depend on the seed.
constexpr double kPassScatter = 0.42;
double PassScatter(const Pass &pass)
{
    return kPassScatter / std::sqrt(std::max(pass.usedCount, 1));
}

// Triangulates in the frame the estimate unstrains until the estimate repeats (a cycle of
// selections gives the mean of its estimates) or moves by less than a hundredth of one pass's
// scatter. The frames are chosen by Anderson mixing of the last two passes: the next estimate
// moves about J times as far as the frame did, and the mixing takes that out.
Settled Settle(const std::vector<PlanePoint> &points, const StrainMethodOptions &options, bool &cancelled)
{
    Settled out;
    std::vector<PlanePoint> seen;
    PlanePoint frame{0, 0}, lastFrame{0, 0}, lastNext{0, 0};
    Pass pass = RunPass(points, frame);
    if (!pass.ok)
        pass = RunPass(points, frame, kStartingWideCircle);
    out.scatter = PassScatter(pass);
    const double tolerance = std::max(kSettledStep, out.scatter / 100);
    for (int p = 0; p < kMaxPasses && pass.ok; ++p) {
        if (Cancelled(options.cancel)) {
            cancelled = true;
            return out;
        }
        const PlanePoint next = pass.estimate;
        const auto repeat = std::find_if(seen.begin(), seen.end(),
                                         [&](PlanePoint z) { return z.x == next.x && z.y == next.y; });
        if (repeat != seen.end()) {
            for (auto z = repeat; z != seen.end(); ++z) {
                out.estimate.x += z->x / double(seen.end() - repeat);
                out.estimate.y += z->y / double(seen.end() - repeat);
            }
            out.ok = out.repeated = true;
            return out;
        }
        const PlanePoint g{next.x - frame.x, next.y - frame.y};
        if (std::hypot(g.x, g.y) < tolerance) {
            out.estimate = next;
            out.ok = out.repeated = true;
            return out;
        }
        seen.push_back(next);
        PlanePoint nextFrame = next;
        if (p > 0) {
            const PlanePoint lastG{lastNext.x - lastFrame.x, lastNext.y - lastFrame.y};
            const double dx = g.x - lastG.x, dy = g.y - lastG.y, dd = dx * dx + dy * dy;
            if (dd > 0) {
                const double theta = std::clamp((g.x * dx + g.y * dy) / dd, -10.0, 0.0);
                PlanePoint beyond{-theta * (next.x - lastNext.x), -theta * (next.y - lastNext.y)};
                // Far from the fixed point the passes' response is not linear: the step beyond
                // the plain one is kept short.
                const double length = std::hypot(beyond.x, beyond.y);
                if (length > kMaxMixingStep)
                    beyond = {beyond.x * kMaxMixingStep / length, beyond.y * kMaxMixingStep / length};
                nextFrame = {next.x + beyond.x, next.y + beyond.y};
            }
        }
        lastFrame = frame;
        lastNext = next;
        frame = nextFrame;
        pass = RunPass(points, frame);
        if (!pass.ok && (frame.x != next.x || frame.y != next.y)) {
            // The mixed frame overshot into one that leaves no centre inside: the plain step.
            frame = next;
            pass = RunPass(points, frame);
        }
    }
    if (!pass.ok || seen.empty())
        return out;
    // No repeat: the mean of the last passes, which wander about the fixed point.
    const size_t last = std::min<size_t>(seen.size(), 10);
    for (size_t k = seen.size() - last; k < seen.size(); ++k) {
        out.estimate.x += seen[k].x / double(last);
        out.estimate.y += seen[k].y / double(last);
    }
    out.ok = true;
    return out;
}

// Resamples blocks of the pass's centres with replacement (square blocks in its unstrained
// frame); each resample weights the centres' stars by how often their block was drawn and gives
// its deviation from the pass's estimate. False when cancelled.
bool Resample(const Pass &pass, const StrainMethodOptions &options, std::vector<PlanePoint> &deviations)
{
    std::vector<size_t> usedIndex;
    std::vector<PlanePoint> usedPoints;
    for (size_t i = 0; i < pass.used.size(); ++i)
        if (pass.used[i]) {
            usedIndex.push_back(i);
            usedPoints.push_back(pass.unstrained[i]);
        }
    deviations.clear();
    if (usedPoints.empty())
        return true;
    const ResampleBlocks blocks = SquareBlocks(usedPoints, kBlockSpacings * pass.spacing);
    BlockDraws draws(blocks.count);
    std::optional<std::vector<PlanePoint>> resampled =
        ResampledDeviations(options, [&](std::mt19937_64 &random) -> std::optional<PlanePoint> {
            const std::vector<uint32_t> &drawn = draws.Draw(random);
            Moment m;
            for (size_t i = 0; i < usedIndex.size(); ++i)
                if (drawn[blocks.blockOf[i]])
                    m.Add(pass.stars[usedIndex[i]], double(drawn[blocks.blockOf[i]]));
            PlanePoint z;
            if (!StrainPointOf(m, z))
                return std::nullopt;
            return PlanePoint{z.x - pass.estimate.x, z.y - pass.estimate.y};
        });
    if (!resampled)
        return false;
    deviations = std::move(*resampled);
    return true;
}

// How far the next estimate follows a moved frame: a frame moved by d moves the next estimate by
// j d. In the settled frame the centres look alike in every direction, so the share is the same
// for a move of any direction, one number rather than a matrix (whose four entries, measured,
// mostly add noise). The fixed point's error is 1 / (1 - j) times one pass's.
struct Feedback {
    bool ok = false;
    double following = 0; // j
    PlanePoint mean{0, 0}; // the mean next estimate of the frames round the estimate
    [[nodiscard]] PlanePoint Apply(PlanePoint v) const
    {
        const double gain = 1 / (1 - std::min(following, kMaxFollowing));
        return {gain * v.x, gain * v.y};
    }
};

// j from passes in frames on a circle about no strain, several scatters out, for centres already
// unstrained by the estimate (so that the circle is one of like strains in every direction, and
// the mean response has no bias from the strain plane's curvature), by least squares of the
// responses on the moves; half the frames on a second thread (each triangulation has its own
// state, and the answer does not depend on which thread ran it).
Feedback MeasureFeedback(const std::vector<PlanePoint> &points, double scatter)
{
    Feedback out;
    const double step = kFeedbackStep * scatter;
    Pass moved[kFeedbackFrames];
    PlanePoint frames[kFeedbackFrames];
    for (int k = 0; k < kFeedbackFrames; ++k) {
        const double t = 2 * kTruePi * k / kFeedbackFrames;
        frames[k] = {step * std::cos(t), step * std::sin(t)};
    }
    {
        std::thread helper([&] {
            for (int k = 1; k < kFeedbackFrames; k += 2)
                moved[k] = RunPass(points, frames[k]);
        });
        for (int k = 0; k < kFeedbackFrames; k += 2)
            moved[k] = RunPass(points, frames[k]);
        helper.join();
    }
    if (!std::all_of(std::begin(moved), std::end(moved), [](const Pass &m) { return m.ok; }))
        return out;
    // The moves sum to nothing round the circle, so the responses are taken about their mean.
    PlanePoint &mean = out.mean;
    for (const Pass &m : moved) {
        mean.x += m.estimate.x / kFeedbackFrames;
        mean.y += m.estimate.y / kFeedbackFrames;
    }
    double responses = 0;
    for (int k = 0; k < kFeedbackFrames; ++k)
        responses += (moved[k].estimate.x - mean.x) * frames[k].x + (moved[k].estimate.y - mean.y) * frames[k].y;
    out.following = std::max(0.0, responses / (kFeedbackFrames * step * step));
    out.ok = std::isfinite(out.following);
    return out;
}

// The fixed point of the passes averaged over frames round the settled estimate, by Newton steps,
// each measuring the feedback afresh. One pass's answer jumps as single neighbours flip, so the
// passes can settle on any of several nearby selections (which one follows the last digits of the
// centres); the frames' mean response smooths those jumps out. `feedback` gets the last one
// measured. False when cancelled.
bool Smooth(const std::vector<PlanePoint> &points, double scatter, const StrainMethodOptions &options,
            PlanePoint &estimate, Feedback &feedback)
{
    std::vector<PlanePoint> unstrained(points.size());
    for (int round = 0; round < kSmoothingRounds; ++round) {
        if (Cancelled(options.cancel))
            return false;
        const Unstrain unstrain(estimate);
        for (size_t i = 0; i < points.size(); ++i)
            unstrained[i] = unstrain.Apply(points[i]);
        const Feedback measured = MeasureFeedback(unstrained, scatter);
        if (!measured.ok)
            return true;
        feedback = measured;
        // In the estimate's unstrained frame the estimate is no strain: the Newton step from there.
        estimate = Composed(estimate, feedback.Apply(feedback.mean));
    }
    return true;
}

QString Tr(const char *text)
{
    return QCoreApplication::translate("DelaunayStrain", text);
}

// Whether the points span a plane: the smaller principal spread is not negligible.
bool SpansPlane(const std::vector<PlanePoint> &points)
{
    double mx = 0, my = 0;
    for (const PlanePoint &p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double xx = 0, xy = 0, yy = 0;
    for (const PlanePoint &p : points) {
        xx += (p.x - mx) * (p.x - mx);
        xy += (p.x - mx) * (p.y - my);
        yy += (p.y - my) * (p.y - my);
    }
    const double mean = (xx + yy) / 2, half = std::hypot((xx - yy) / 2, xy);
    return mean > 0 && mean - half > 1e-12 * mean;
}

} // namespace

StrainMethodFit FitDelaunayStrain(const std::vector<PlanePoint> &centres, const StrainMethodOptions &options)
{
    StrainMethodFit result;
    // Distinct finite centres, in a fixed order (so that a reordered input gives the same fit).
    std::vector<PlanePoint> points;
    points.reserve(centres.size());
    for (const PlanePoint &p : centres)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            points.push_back(p);
    const size_t given = points.size();
    std::sort(points.begin(), points.end(),
              [](PlanePoint a, PlanePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](PlanePoint a, PlanePoint b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    result.used = int(points.size());
    if (points.size() < size_t(kMinPointsForDelaunayStrain)) {
        result.refusal = (given > points.size()
                              ? Tr("Too few centres: %1 distinct of %2 (duplicates count once); at least %3 "
                                   "are needed.")
                                    .arg(points.size())
                                    .arg(given)
                              : Tr("Too few centres: %1; at least %3 are needed.").arg(points.size()))
                             .arg(kMinPointsForDelaunayStrain);
        return result;
    }
    if (!SpansPlane(points)) {
        result.refusal = Tr("The centres lie on one line: they have no neighbours across it.");
        return result;
    }

    // Large sets settle first on a central window of them (a triangulation of every centre costs
    // about ten of it), then take a few Newton steps on all.
    std::vector<PlanePoint> window;
    if (points.size() > size_t(kWindowCentres)) {
        PlanePoint mid{0, 0};
        for (const PlanePoint &p : points) {
            mid.x += p.x / double(points.size());
            mid.y += p.y / double(points.size());
        }
        window = points;
        std::nth_element(
            window.begin(), window.begin() + kWindowCentres, window.end(), [&](PlanePoint a, PlanePoint b) {
                return std::hypot(a.x - mid.x, a.y - mid.y) < std::hypot(b.x - mid.x, b.y - mid.y);
            });
        window.resize(size_t(kWindowCentres));
    }
    const std::vector<PlanePoint> &first = window.empty() ? points : window;
    bool stopped = false;
    const Settled settled = Settle(first, options, stopped);
    if (stopped)
        return CancelledFit(result.used);
    if (!settled.ok) {
        result.refusal = Tr("The centres could not be triangulated into neighbours away from the border.");
        return result;
    }
    if (!settled.repeated)
        result.warning =
            Tr("The natural neighbours did not settle; the estimate is the mean of the last passes.");
    PlanePoint estimate = settled.estimate;

    Pass pass;
    std::vector<PlanePoint> deviations;
    Feedback feedback;
    if (!Smooth(first, settled.scatter, options, estimate, feedback))
        return CancelledFit(result.used);
    if (window.empty()) {
        // The pass the resamples build on: the neighbours of the smoothed estimate's frame.
        pass = RunPass(points, estimate);
        if (!pass.ok) {
            result.refusal =
                Tr("The centres could not be triangulated into neighbours away from the border.");
            return result;
        }
        if (!Resample(pass, options, deviations))
            return CancelledFit(result.used);
    } else {
        for (int k = 0;; ++k) {
            if (Cancelled(options.cancel))
                return CancelledFit(result.used);
            pass = RunPass(points, estimate);
            if (!pass.ok) {
                result.refusal =
                    Tr("The centres could not be triangulated into neighbours away from the border.");
                return result;
            }
            const PlanePoint g{pass.estimate.x - estimate.x, pass.estimate.y - estimate.y};
            if (std::hypot(g.x, g.y) < kSettledStep || k + 1 == kNewtonPasses)
                break;
            const PlanePoint move = feedback.ok ? feedback.Apply(g) : g;
            estimate = {estimate.x + move.x, estimate.y + move.y};
        }
        if (!Resample(pass, options, deviations))
            return CancelledFit(result.used);
    }
    if (Cancelled(options.cancel))
        return CancelledFit(result.used);
    result.ok = true;
    result.ratio = StrainRatioOf(estimate);
    result.angle = StrainAngleOf(estimate);
    result.used = pass.usedCount;
    result.region.ratioLow = result.region.ratioHigh = result.ratio;
    result.region.angleLow = result.region.angleHigh = result.angle;
    result.resamplesUsed = int(deviations.size());
    if (deviations.size() < size_t(kMinResamplesForInterval))
        return result; // the intervals stay at the estimate
    // The resamples keep the settled frame's neighbours, but in the data the frame is found again:
    // a frame moved by d moves the next estimate by j d, so the fixed point's error is 1 / (1 - j)
    // times one pass's.
    if (feedback.ok)
        for (PlanePoint &v : deviations)
            v = feedback.Apply(v);
    result.region = RegionFromDeviations(estimate, deviations);
    return result;
}

StrainMethodFit FitDelaunayStrain(const std::vector<DataPoint> &centres, const StrainMethodOptions &options)
{
    std::vector<PlanePoint> points;
    points.reserve(centres.size());
    for (const DataPoint &p : centres)
        points.push_back({double(p.x), double(p.y)});
    return FitDelaunayStrain(points, options);
}

} // namespace fry
