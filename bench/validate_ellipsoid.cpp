// Validation of the strain ellipsoid from sections. Known ellipsoids (X/Y and Y/Z from 1.1 to 3)
// in random orientations are cut by 3 to 6 planes of random orientation, every two at least 35
// degrees apart; each section's reading (ln R, rake) is blurred by a known normal error and
// stated with its 95 % interval. Per cell: the median |error| of ln(X/Y) and ln(Y/Z), the median
// angle of X (where X/Y >= 1.5) and of Z (where Y/Z >= 1.5) from the truth, how often the fit
// refused the sample, and how often the 95 % intervals of X/Y and Y/Z held the truth (of all
// samples: a refused one counts as missed), and beside them the floor: the median |error| of
// ln(X/Y) and ln(Y/Z) that a fit at the Cramer-Rao bound of each sample's readings would have,
// which no unbiased fit can beat on average. The end-to-end rows make each section a point
// dataset (the project's synthetic strained points, deformed by the section's own strain on its
// photograph), measure it with the objective Fry fit and its resamples, and combine the sections.
//
// validate_ellipsoid [--samples N] [--resamples N] [--end-to-end N]; SECTIONS=n in the environment
// cuts every blurred sample by n sections instead of 3 to 6, THREADS=n runs on n threads.

#include "bench/validation.h"
#include "core/strain/ellipsoid.h"
#include "core/sample/samplefit.h"
#include "core/strain/strainmethods.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace fry;
using fry::validation::Median;

namespace {

constexpr double kDeg = kTruePi / 180;

struct Outcome {
    bool ok = false;
    double errXY = 0, errYZ = 0, errX = -1, errZ = -1;
    bool coverXY = false, coverYZ = false;
    // The smallest standard errors of ln(X/Y) and ln(Y/Z) that any unbiased fit of this
    // sample's sections could have (the Cramer-Rao bound of their reading errors).
    double floorXY = 0, floorYZ = 0;
};

Vector3 RandomUnit(std::mt19937_64 &rng)
{
    std::normal_distribution<double> n(0, 1);
    for (;;) {
        const Vector3 v{n(rng), n(rng), n(rng)};
        const double len = std::sqrt(Dot(v, v));
        if (len > 1e-6)
            return {v.x / len, v.y / len, v.z / len};
    }
}

// A random ellipsoid orientation: X uniform on the sphere, Z uniform about it.
StrainEllipsoid RandomEllipsoid(double xy, double yz, std::mt19937_64 &rng)
{
    return EllipsoidFromAxes(xy, yz, TrendPlungeOf(RandomUnit(rng)), TrendPlungeOf(RandomUnit(rng)));
}

// `count` planes with normals uniform on the sphere, every two at least 35 degrees apart.
std::vector<SectionPlane> RandomPlanes(int count, std::mt19937_64 &rng)
{
    for (;;) {
        std::vector<Vector3> normals;
        for (int attempt = 0; attempt < 1000 && int(normals.size()) < count; ++attempt) {
            const Vector3 n = RandomUnit(rng);
            bool apart = true;
            for (const Vector3 &m : normals)
                apart = apart && AxisAngleDegrees(n, m) >= 35;
            if (apart)
                normals.push_back(n);
        }
        if (int(normals.size()) < count)
            continue;
        std::vector<SectionPlane> planes;
        for (Vector3 n : normals) {
            // The pole (lower hemisphere) trends opposite to the dip direction; dip = 90 - plunge.
            const TrendPlunge pole = TrendPlungeOf(n);
            planes.push_back({std::fmod(pole.trend + 180, 360.0), 90 - pole.plunge});
        }
        return planes;
    }
}

// Turns v by the rotation vector w (its length the angle in radians).
Vector3 Rotated(const Vector3 &v, const std::array<double, 3> &w)
{
    const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (angle < 1e-15)
        return v;
    const Vector3 k{w[0] / angle, w[1] / angle, w[2] / angle}, kv = Cross(k, v);
    const double along = Dot(k, v) * (1 - std::cos(angle)), c = std::cos(angle), sn = std::sin(angle);
    return {v.x * c + kv.x * sn + k.x * along, v.y * c + kv.y * sn + k.y * along, v.z * c + kv.z * sn + k.z * along};
}

// The ellipsoid of ln(X/Y) = q0 and ln(Y/Z) = q1 whose axes are the truth's turned by (q2, q3, q4).
StrainEllipsoid Perturbed(const StrainEllipsoid &truth, const std::array<double, 5> &q)
{
    StrainEllipsoid e;
    const double xy = std::exp(q[0]), yz = std::exp(q[1]), y = std::cbrt(yz / xy);
    e.stretches = {xy * y, y, y / yz};
    for (size_t k = 0; k < 3; ++k)
        e.axes[k] = Rotated(truth.axes[k], {q[2], q[3], q[4]});
    return e;
}

// The Cramer-Rao bound of the standard errors of ln(X/Y) and ln(Y/Z) from readings of these
// planes, each with normal errors sLog of ln R and sRake (degrees) of the rake: the inverse of
// the Fisher information J^T C^-1 J, J the derivatives of the readings as points (ln R cos 2r,
// ln R sin 2r) by the five parameters above, C each reading's covariance there.
std::array<double, 2> EfficiencyFloor(const StrainEllipsoid &truth, const std::vector<SectionPlane> &planes,
                                      double sLog, double sRake)
{
    const EllipsoidShape shape = ShapeOf(truth);
    const std::array<double, 5> q0{std::log(shape.xy), std::log(shape.yz), 0, 0, 0};
    std::array<std::array<double, 10>, 5> a{}; // the information, then its inverse beside it
    for (const SectionPlane &plane : planes) {
        const SectionEllipse s = SectionOf(truth, plane);
        const double lnR = std::log(s.ratio), c = std::cos(2 * s.rake * kDeg), sn = std::sin(2 * s.rake * kDeg);
        const double radial = sLog * sLog, tangential = std::pow(2 * lnR * sRake * kDeg, 2);
        // The fit's own least spread (1e-3) keeps a circular section's weight finite.
        const double cxx = radial * c * c + tangential * sn * sn + 1e-6, cxy = (radial - tangential) * c * sn,
                     cyy = radial * sn * sn + tangential * c * c + 1e-6, det = cxx * cyy - cxy * cxy;
        const double w11 = cyy / det, w12 = -cxy / det, w22 = cxx / det;
        std::array<std::array<double, 5>, 2> j{};
        for (size_t k = 0; k < 5; ++k) {
            constexpr double h = 1e-6;
            std::array<double, 5> qa = q0, qb = q0;
            qa[k] += h;
            qb[k] -= h;
            const SectionEllipse ea = SectionOf(Perturbed(truth, qa), plane), eb = SectionOf(Perturbed(truth, qb), plane);
            const PlanePoint za = ReadingPoint(ea.ratio, ea.rake), zb = ReadingPoint(eb.ratio, eb.rake);
            j[0][k] = (za.x - zb.x) / (2 * h);
            j[1][k] = (za.y - zb.y) / (2 * h);
        }
        for (size_t r = 0; r < 5; ++r)
            for (size_t col = 0; col < 5; ++col)
                a[r][col] += j[0][r] * (w11 * j[0][col] + w12 * j[1][col]) + j[1][r] * (w12 * j[0][col] + w22 * j[1][col]);
    }
    for (size_t r = 0; r < 5; ++r)
        a[r][5 + r] = 1;
    // Gauss-Jordan elimination with partial pivoting.
    for (size_t col = 0; col < 5; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < 5; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        std::swap(a[col], a[pivot]);
        const double d = a[col][col];
        if (!(std::fabs(d) > 1e-300))
            return {HUGE_VAL, HUGE_VAL};
        for (double &v : a[col])
            v /= d;
        for (size_t r = 0; r < 5; ++r)
            if (r != col) {
                const double f = a[r][col];
                for (size_t k = 0; k < 10; ++k)
                    a[r][k] -= f * a[col][k];
            }
    }
    return {std::sqrt(std::max(a[0][5], 0.0)), std::sqrt(std::max(a[1][6], 0.0))};
}

// The median of |e| over samples whose errors e are normal with the standard errors `sd`: the m
// at which the mean of P(|e_i| < m) = erf(m / (sd_i sqrt 2)) is one half.
double MedianAbsoluteOfNormals(const std::vector<double> &sd)
{
    if (sd.empty())
        return std::nan("");
    double low = 0, high = 10;
    for (int i = 0; i < 100; ++i) {
        const double m = (low + high) / 2;
        double p = 0;
        for (double s : sd)
            p += std::isfinite(s) && s > 0 ? std::erf(m / (s * std::sqrt(2.0))) : (std::isfinite(s) ? 1.0 : 0.0);
        (p / double(sd.size()) < 0.5 ? low : high) = m;
    }
    return (low + high) / 2;
}

Outcome Score(const StrainEllipsoid &truth, const EllipsoidFit &fit)
{
    Outcome o;
    if (!fit.ok || !fit.xy || !fit.yz)
        return o;
    o.ok = true;
    const EllipsoidShape t = ShapeOf(truth);
    o.errXY = std::fabs(std::log(fit.shape.xy / t.xy));
    o.errYZ = std::fabs(std::log(fit.shape.yz / t.yz));
    if (t.xy >= 1.5)
        o.errX = AxisAngleDegrees(fit.ellipsoid.axes[0], truth.axes[0]);
    if (t.yz >= 1.5)
        o.errZ = AxisAngleDegrees(fit.ellipsoid.axes[2], truth.axes[2]);
    o.coverXY = fit.xy->low <= t.xy && t.xy <= fit.xy->high;
    o.coverYZ = fit.yz->low <= t.yz && t.yz <= fit.yz->high;
    return o;
}

Outcome BlurredSample(double xy, double yz, double sLog, double sRake, int resamples, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const StrainEllipsoid truth = RandomEllipsoid(xy, yz, rng);
    int count = std::uniform_int_distribution<int>(3, 6)(rng);
    if (const char *fixed = std::getenv("SECTIONS"))
        count = std::atoi(fixed);
    std::normal_distribution<double> normal(0, 1);
    std::vector<SectionReading> readings;
    const std::vector<SectionPlane> planes = RandomPlanes(count, rng);
    for (const SectionPlane &plane : planes) {
        const SectionEllipse s = SectionOf(truth, plane);
        // The blur acts on the reading as a point (ln R, rake): a reading below R = 1 turns its
        // long axis by 90 degrees.
        const PlanePoint z = ReadingPoint(s.ratio, s.rake);
        const double lnR = std::hypot(z.x, z.y) + sLog * normal(rng);
        double rake = s.rake + sRake * normal(rng);
        SectionReading r;
        r.plane = plane;
        r.ratio = std::exp(std::fabs(lnR));
        r.rake = FoldRake(lnR < 0 ? rake + 90 : rake);
        r.ratioLow = r.ratio * std::exp(-1.959964 * sLog);
        r.ratioHigh = r.ratio * std::exp(1.959964 * sLog);
        r.rakeLow = FoldRake(r.rake - 1.959964 * sRake);
        r.rakeHigh = FoldRake(r.rake + 1.959964 * sRake);
        readings.push_back(r);
    }
    EllipsoidFitOptions options;
    options.resamples = resamples;
    options.seed = seed * 7 + 1;
    Outcome o = Score(truth, FitStrainEllipsoid(readings, options));
    const std::array<double, 2> floor = EfficiencyFloor(truth, planes, sLog, sRake);
    o.floorXY = floor[0];
    o.floorYZ = floor[1];
    return o;
}

// One sample measured end to end: each section a dataset of `points` strained points with its
// reference line along +x, its reference rake and side at random, fitted by the objective Fry fit.
Outcome EndToEndSample(double xy, double yz, int points, int resamples, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const StrainEllipsoid truth = RandomEllipsoid(xy, yz, rng);
    const int count = std::uniform_int_distribution<int>(3, 6)(rng);
    std::vector<SectionReading> readings;
    int k = 0;
    for (const SectionPlane &plane : RandomPlanes(count, rng)) {
        const SectionEllipse s = SectionOf(truth, plane);
        SampleSection section;
        section.dipDirection = plane.dipDirection;
        section.dip = plane.dip;
        section.refRake = std::uniform_real_distribution<double>(0, 180)(rng);
        section.side = rng() % 2 ? ViewingSide::Upper : ViewingSide::Lower;
        const double photo = PhotoAngleFromRake(section.refRake, s.rake, section.side);
        SyntheticOptions synthetic;
        synthetic.points = points;
        synthetic.seed = seed * 131 + uint64_t(k++);
        const std::vector<DataPoint> data = PureShear(HardCorePoints(synthetic), s.ratio, photo * kDeg);
        StrainMethodOptions methodOptions;
        methodOptions.resamples = resamples;
        methodOptions.seed = seed + uint64_t(k);
        const StrainMethodFit fit = RunStrainMethod(StrainMethod::Fry, StrainMethodInput{data, {}, 0}, methodOptions);
        if (!fit.ok)
            return {};
        readings.push_back(ReadingFromMethodFit(fit, 0, section));
    }
    EllipsoidFitOptions options;
    options.resamples = 1000;
    options.seed = seed * 7 + 1;
    return Score(truth, FitStrainEllipsoid(readings, options));
}

struct Row {
    std::vector<double> xy, yz, x, z, floorXY, floorYZ;
    int n = 0, ok = 0, coverXY = 0, coverYZ = 0;
    void Add(const Outcome &o)
    {
        ++n;
        floorXY.push_back(o.floorXY);
        floorYZ.push_back(o.floorYZ);
        if (!o.ok)
            return;
        ++ok;
        xy.push_back(o.errXY);
        yz.push_back(o.errYZ);
        if (o.errX >= 0)
            x.push_back(o.errX);
        if (o.errZ >= 0)
            z.push_back(o.errZ);
        coverXY += o.coverXY ? 1 : 0;
        coverYZ += o.coverYZ ? 1 : 0;
    }
};

void Print(const char *label, double xy, double yz, const Row &row)
{
    auto median = [](const std::vector<double> &v, double scale) {
        return v.empty() ? std::string("-") : std::to_string(Median(v) * scale).substr(0, 5);
    };
    // The floor: the median |error| of a fit at the Cramer-Rao bound (none for measured sections).
    auto floor = [](const std::vector<double> &sd) {
        const bool known = std::any_of(sd.begin(), sd.end(), [](double v) { return v > 0; });
        return known ? std::to_string(MedianAbsoluteOfNormals(sd)).substr(0, 5) : std::string("-");
    };
    std::printf("%-22s %4.1f %4.1f %5d %5d %8s %8s %6s %6s %6.1f %6.1f %7s %7s\n", label, xy, yz, row.n,
                row.n - row.ok, median(row.xy, 1).c_str(), median(row.yz, 1).c_str(), median(row.x, 1).c_str(),
                median(row.z, 1).c_str(), 100.0 * row.coverXY / row.n, 100.0 * row.coverYZ / row.n,
                floor(row.floorXY).c_str(), floor(row.floorYZ).c_str());
    std::fflush(stdout);
}

// Runs `work(i)` for i in 0..n-1 on every core (THREADS in the environment sets how many) and
// collects the outcomes in order; each sample has its own seed, so the table does not depend on it.
template <typename Work>
std::vector<Outcome> Parallel(int n, Work work)
{
    std::vector<Outcome> out(static_cast<size_t>(n));
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i = next++; i < n; i = next++)
            out[size_t(i)] = work(i);
    };
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const char *fixed = std::getenv("THREADS"))
        threads = std::max(1, std::atoi(fixed));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(run);
    for (std::thread &t : pool)
        t.join();
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    int samples = 200, resamples = 500, endToEnd = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--resamples") == 0)
            resamples = std::max(20, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--end-to-end") == 0)
            endToEnd = std::max(0, std::atoi(argv[++i]));
    }
    const double ratios[] = {1.1, 1.5, 2, 3};
    const double blurs[][2] = {{0.01, 0.5}, {0.03, 1.5}, {0.05, 3}};
    const auto start = std::chrono::steady_clock::now();
    std::printf("Strain ellipsoid from 3-6 random sections >= 35 deg apart; %d samples per cell, %d resamples\n",
                samples, resamples);
    std::printf("%-22s %4s %4s %5s %5s %8s %8s %6s %6s %6s %6s %7s %7s\n", "blur (sd lnR, rake)", "X/Y", "Y/Z",
                "n", "refus", "|dlnXY|", "|dlnYZ|", "X deg", "Z deg", "covXY", "covYZ", "floorXY", "floorYZ");
    uint64_t cell = 0;
    for (const auto &blur : blurs)
        for (double xy : ratios)
            for (double yz : ratios) {
                ++cell;
                Row row;
                for (const Outcome &o : Parallel(samples, [&](int i) {
                         return BlurredSample(xy, yz, blur[0], blur[1], resamples, cell * 100003 + uint64_t(i));
                     }))
                    row.Add(o);
                char label[40];
                std::snprintf(label, sizeof label, "%.2f, %.1f deg", blur[0], blur[1]);
                Print(label, xy, yz, row);
            }
    if (endToEnd > 0) {
        std::printf("\nEnd to end: each section 300 synthetic strained points, objective Fry fit with 300 "
                    "resamples; %d samples per row\n",
                    endToEnd);
        const double pairs[][2] = {{2, 1.5}, {1.5, 2}, {3, 1.5}};
        for (const auto &p : pairs) {
            ++cell;
            Row row;
            for (const Outcome &o : Parallel(endToEnd, [&](int i) {
                     return EndToEndSample(p[0], p[1], 300, 300, cell * 100003 + uint64_t(i));
                 }))
                row.Add(o);
            Print("points, Fry fit", p[0], p[1], row);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%.0f s in all\n", seconds);
    return 0;
}
