/*
 * Finds the strain ellipsoid that best explains ellipses read on three or more non-parallel
 * planes, and converts between planes, rakes, trends and photo angles. Readings are checked, then
 * turned into in-plane axes, a point (ln R cos 2r, ln R sin 2r) and a weight. A damped
 * least-squares search over five log-strain numbers matches those points, and the result is
 * refused when it is undetermined or misfits too much. Intervals come last, by refitting redrawn
 * readings from the accepted estimate. Coordinates are x east, y north, z up; angles are degrees
 * in the interface and radians inside the trigonometry.
 */
#include "core/strain/ellipsoid.h"

#include "core/strain/rfphi.h"
#include "core/strain/resampling.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace fry {

namespace {

constexpr double kDeg = kTruePi / 180;
// Two-sided 95 % of a normal distribution.
constexpr double kZ95 = 1.959963984540054;
// The smallest spread a section's reading is taken to have in (ln R cos 2r, ln R sin 2r): a
// perfectly repeated reading must not weigh without bound.
constexpr double kMinSpread = 1e-3;
// Sections whose weighted misfit is this unlikely for readings of one ellipsoid fit none.
constexpr double kNoFitChance = 1e-3;
// Between the two chances the fit is kept but carries a note: 0.02 is noted, 0.0005 is refused.
constexpr double kPoorFitChance = 0.05;
// Without the sections' errors: the root mean square misfit above which no ellipsoid fits.
constexpr double kNoFitMisfit = 0.1;
// X/Z beyond this is no strain a rock shows: a fit that gets there has run away.
constexpr double kMaxAxialRatio = 1e4;

// A symmetric matrix of any small size, row by row, and its eigen decomposition by Jacobi
// rotations: eigenvalues with the eigenvectors as the columns of `vectors`.
struct Eigen {
    // In whatever order the rotations leave them, not sorted: users of this struct search or sort
    // for themselves.
    std::vector<double> values;
    std::vector<double> vectors; // n x n, column j is the vector of values[j]
};

// Cyclic Jacobi: each rotation zeroes one off-diagonal pair, which later rotations partly refill,
// and sweeps repeat until the off-diagonal part is negligible. The matrix is taken by value
// because it is diagonalised in place.
Eigen SymmetricEigen(std::vector<double> a, int n)
{
    std::vector<double> v(size_t(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        v[size_t(i * n + i)] = 1;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0, scale = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                (i == j ? scale : off) += a[size_t(i * n + j)] * a[size_t(i * n + j)];
        // Both sums are of squares, so this is a relative size of about 1e-15. An all-zero matrix
        // stops here at once, with zero eigenvalues and the unit vectors.
        if (off <= 1e-30 * std::max(scale, 1e-300))
            break;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double apq = a[size_t(p * n + q)];
                if (apq == 0)
                    continue;
                // t is the tangent of the rotation angle, the smaller root of t^2 + 2 theta t - 1
                // = 0, so no turn exceeds 45 degrees. With both diagonals 2 and apq 1, theta is 0,
                // t is 1, and the diagonals become 1 and 3. The sign must not be 0 at theta 0, or
                // nothing would turn.
                const double theta = (a[size_t(q * n + q)] - a[size_t(p * n + p)]) / (2 * apq);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns first, then rows: together they form J^T A J, so the second loop has to
                // read the values the first one wrote.
                for (int k = 0; k < n; ++k) {
                    const double akp = a[size_t(k * n + p)], akq = a[size_t(k * n + q)];
                    a[size_t(k * n + p)] = c * akp - s * akq;
                    a[size_t(k * n + q)] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[size_t(p * n + k)], aqk = a[size_t(q * n + k)];
                    a[size_t(p * n + k)] = c * apk - s * aqk;
                    a[size_t(q * n + k)] = s * apk + c * aqk;
                }
                // The same column rotation gathers the product of all rotations, whose columns end
                // as the eigenvectors.
                for (int k = 0; k < n; ++k) {
                    const double vkp = v[size_t(k * n + p)], vkq = v[size_t(k * n + q)];
                    v[size_t(k * n + p)] = c * vkp - s * vkq;
                    v[size_t(k * n + q)] = s * vkp + c * vkq;
                }
            }
        }
    }
    Eigen e;
    e.values.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        e.values[size_t(i)] = a[size_t(i * n + i)];
    e.vectors = std::move(v);
    return e;
}

using Sym3 = std::array<double, 9>;

// Holds for a 3 x 3 decomposition only, because the row offsets 3 and 6 are fixed.
Vector3 Column(const Eigen &e, int j)
{
    return {e.vectors[size_t(j)], e.vectors[size_t(3 + j)], e.vectors[size_t(6 + j)]};
}

// A zero vector comes back unchanged instead of being divided by zero.
Vector3 Unit(const Vector3 &v)
{
    const double n = std::sqrt(Dot(v, v));
    return n > 0 ? Vector3{v.x / n, v.y / n, v.z / n} : v;
}

// f(L) = V f(diag) V^T of a symmetric 3 x 3 matrix.
Sym3 MatrixFunction(const Sym3 &m, double (*f)(double))
{
    const Eigen e = SymmetricEigen(std::vector<double>(m.begin(), m.end()), 3);
    Sym3 out{};
    // Sums f(value) c c^T over the eigenvectors. Neither their order nor their signs change the
    // result.
    for (int k = 0; k < 3; ++k) {
        const double fk = f(e.values[size_t(k)]);
        const Vector3 c = Column(e, k);
        const double col[3] = {c.x, c.y, c.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[size_t(i * 3 + j)] += fk * col[i] * col[j];
    }
    return out;
}

// The bilinear form a^T m b; with a equal to b it is the quadratic form along that direction.
double Quadratic(const Sym3 &m, const Vector3 &a, const Vector3 &b)
{
    const double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z};
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s += av[i] * m[size_t(i * 3 + j)] * bv[j];
    return s;
}

// The section of the ellipsoid x^T inv x = 1 by the plane spanned by the unit vectors s, d,
// as (ln R cos 2r, ln R sin 2r), r the long axis's angle from s towards d.
PlanePoint SectionPoint(const Sym3 &inverse, const Vector3 &s, const Vector3 &d)
{
    // Restricting the form to the plane gives a 2 x 2 matrix q. For inverse = diag(1/4, 1, 1), s =
    // x and d = y: q11 = 0.25, q22 = 1, det = 0.25, so m11 = 4 and m22 = 1.
    const double q11 = Quadratic(inverse, s, s), q12 = Quadratic(inverse, s, d), q22 = Quadratic(inverse, d, d);
    const double det = q11 * q22 - q12 * q12;
    // The section's own tensor (the inverse of its quadratic form).
    const double m11 = q22 / det, m12 = -q12 / det, m22 = q11 / det;
    // t + h and t - h are the squared semi-axes, and (half, m12) is h (cos 2r, sin 2r). In the
    // example h = 1.5 and t = 2.5, so ln R = 0.5 ln(4 / 1) = 0.693: a ratio of 2 along s.
    const double half = (m11 - m22) / 2, h = std::hypot(half, m12), t = (m11 + m22) / 2;
    // A circular section has no long axis and is the origin. Written as negated comparisons, the
    // tests also send NaN and forms that are no ellipse there.
    if (!(h > 0) || !(t > h))
        return {0, 0};
    const double lnR = 0.5 * std::log((t + h) / (t - h));
    return {lnR * half / h, lnR * m12 / h};
}

// The traceless symmetric logarithm of the finite strain tensor F F^T from five numbers.
Sym3 LogStrain(const std::array<double, 5> &p)
{
    // The order is xx, yy, xy, xz, yz; zz follows from the zero trace, which fixes the volume at
    // 1. The exponential of any such matrix is positive definite, so the search needs no
    // constraints on the five numbers.
    return {p[0], p[2], p[3], p[2], p[1], p[4], p[3], p[4], -p[0] - p[1]};
}

// Inverse of LogStrain. Scaling the tensor adds the same amount to each diagonal term of its
// logarithm, so subtracting their mean drops the volume, which section ratios cannot show.
std::array<double, 5> ParametersOf(const Sym3 &logStrain)
{
    const double mean = (logStrain[0] + logStrain[4] + logStrain[8]) / 3;
    return {logStrain[0] - mean, logStrain[4] - mean, logStrain[1], logStrain[2], logStrain[5]};
}

// Takes the log strain to the inverse tensor that SectionPoint expects.
double NegExp(double v)
{
    return std::exp(-v);
}
// The way back, from an inverse tensor to the log strain. The eigenvalues must be positive, which
// LinearStart checks before using it.
double NegLog(double v)
{
    return -std::log(v);
}

// One section as the fit sees it: its plane's two in-plane axes, its reading, and the square
// root of its weight (the inverse of its reading's covariance), upper triangular.
struct FitSection {
    // Unit vectors along strike and down dip. Rakes are measured from s towards d, so swapping
    // them would mirror the readings.
    Vector3 s, d;
    PlanePoint reading;
    // The defaults are the identity, which means an unweighted section.
    double w11 = 1, w12 = 0, w22 = 1;
};

// Writes two residuals per section, the weight's root times (model point - reading). Comparing
// points and not angles avoids a jump where a rake passes 180 degrees and an undefined direction
// at ratio 1.
void Residuals(const std::array<double, 5> &p, const std::vector<FitSection> &sections, std::vector<double> &out)
{
    const Sym3 inverse = MatrixFunction(LogStrain(p), NegExp);
    out.resize(sections.size() * 2);
    for (size_t i = 0; i < sections.size(); ++i) {
        const FitSection &f = sections[i];
        const PlanePoint z = SectionPoint(inverse, f.s, f.d);
        const double ex = z.x - f.reading.x, ey = z.y - f.reading.y;
        out[2 * i] = f.w11 * ex + f.w12 * ey;
        out[2 * i + 1] = f.w22 * ey;
    }
}

double SumOfSquares(const std::vector<double> &r)
{
    double s = 0;
    for (double v : r)
        s += v * v;
    return s;
}

// Solves the n x n symmetric positive system a x = b by Cholesky; false when it is not positive.
bool SolveSymmetric(std::vector<double> a, std::vector<double> b, int n, std::vector<double> &x)
{
    // The factor L overwrites the lower triangle of the local copy; entries above the diagonal are
    // never read.
    for (int j = 0; j < n; ++j) {
        double d = a[size_t(j * n + j)];
        for (int k = 0; k < j; ++k)
            d -= a[size_t(j * n + k)] * a[size_t(j * n + k)];
        // Catches zero, negative and NaN pivots. Minimize answers a false by raising the damping
        // and trying again.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[size_t(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[size_t(i * n + j)];
            for (int k = 0; k < j; ++k)
                s -= a[size_t(i * n + k)] * a[size_t(j * n + k)];
            a[size_t(i * n + j)] = s / d;
        }
    }
    // Forward substitution with L, in place in b; the loop after it goes backwards with L^T,
    // reading the same triangle with its indices swapped.
    for (int i = 0; i < n; ++i) {
        double s = b[size_t(i)];
        for (int k = 0; k < i; ++k)
            s -= a[size_t(i * n + k)] * b[size_t(k)];
        b[size_t(i)] = s / a[size_t(i * n + i)];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[size_t(i)];
        for (int k = i + 1; k < n; ++k)
            s -= a[size_t(k * n + i)] * b[size_t(k)];
        b[size_t(i)] = s / a[size_t(i * n + i)];
    }
    x = std::move(b);
    return true;
}

// Where a search ended. The matrix is kept so that WellConditioned can tell whether the data
// really fix the five numbers there.
struct Solution {
    std::array<double, 5> p{};
    double cost = std::numeric_limits<double>::infinity();
    std::vector<double> jtj; // 5 x 5 at the solution
};

// The Jacobian's normal matrix J^T J and gradient J^T r of the residuals at p, by central
// differences.
void Normal(const std::array<double, 5> &p, const std::vector<FitSection> &sections, const std::vector<double> &r,
            std::vector<double> &jtj, std::vector<double> &jtr)
{
    // Costs ten calls of Residuals, two per parameter. The residuals r must belong to the same p,
    // or the gradient points the wrong way.
    constexpr int n = 5;
    const size_t m = r.size();
    std::vector<double> jac(m * n), rp, rm;
    for (int k = 0; k < n; ++k) {
        constexpr double h = 1e-6;
        std::array<double, 5> a = p, b = p;
        a[size_t(k)] += h;
        b[size_t(k)] -= h;
        Residuals(a, sections, rp);
        Residuals(b, sections, rm);
        for (size_t i = 0; i < m; ++i)
            jac[i * n + size_t(k)] = (rp[i] - rm[i]) / (2 * h);
    }
    jtj.assign(n * n, 0);
    jtr.assign(n, 0);
    for (size_t i = 0; i < m; ++i)
        for (int a = 0; a < n; ++a) {
            jtr[size_t(a)] += jac[i * n + size_t(a)] * r[i];
            for (int b = 0; b < n; ++b)
                jtj[size_t(a * n + b)] += jac[i * n + size_t(a)] * jac[i * n + size_t(b)];
        }
}

// Levenberg-Marquardt on the five parameters of the log strain. It stops when a step no longer
// moves the parameters, or no damping finds a lower sum of squares.
Solution Minimize(std::array<double, 5> p, const std::vector<FitSection> &sections, int maxIterations = 200)
{
    // p, r and cost change together, and only when a trial step is accepted, so they always
    // describe the same point.
    constexpr int n = 5;
    std::vector<double> r;
    Residuals(p, sections, r);
    double cost = SumOfSquares(r);
    double lambda = 1e-3;
    std::vector<double> jtj, jtr;
    // With maxIterations 0 the loop is skipped and the matrix at the starting point is still
    // returned; FitEllipsoidOnly uses this to judge the planes alone.
    for (int iteration = 0; iteration < maxIterations && std::isfinite(cost); ++iteration) {
        Normal(p, sections, r, jtj, jtr);
        bool accepted = false, settled = false;
        // The damping carries over between iterations. Two rejected steps take 1e-3 to 1e-1, and
        // the step then accepted lowers it to 1e-2.
        while (!accepted && lambda < 1e12) {
            std::vector<double> damped = jtj, step;
            // Damping in proportion to the diagonal suits parameters of different sensitivity. The
            // small constant gives even a zero diagonal entry some damping, so that the system can
            // become solvable.
            for (int a = 0; a < n; ++a)
                damped[size_t(a * n + a)] += lambda * (jtj[size_t(a * n + a)] + 1e-12);
            std::vector<double> rhs(n);
            for (int a = 0; a < n; ++a)
                rhs[size_t(a)] = -jtr[size_t(a)];
            if (!SolveSymmetric(damped, rhs, n, step)) {
                lambda *= 10;
                continue;
            }
            std::array<double, 5> trial = p;
            double stepSize = 0;
            for (int a = 0; a < n; ++a) {
                trial[size_t(a)] += step[size_t(a)];
                stepSize = std::max(stepSize, std::fabs(step[size_t(a)]));
            }
            // A step this small counts as convergence without being tried; p keeps its value.
            if (stepSize < 1e-11) {
                settled = true;
                break;
            }
            std::vector<double> rt;
            Residuals(trial, sections, rt);
            const double trialCost = SumOfSquares(rt);
            // An equal cost is accepted too, so that a flat stretch does not drive the damping up
            // to its limit.
            if (std::isfinite(trialCost) && trialCost <= cost) {
                p = trial;
                r = std::move(rt);
                cost = trialCost;
                lambda = std::max(lambda / 10, 1e-9);
                accepted = true;
                settled = stepSize < 1e-10;
            } else {
                lambda *= 10;
            }
        }
        if (!accepted || settled)
            break;
    }
    // The loop's last matrix may belong to the point before the final step, so it is made again
    // here, undamped. A cost that is not finite gives a zero matrix, which WellConditioned
    // rejects.
    Solution s;
    s.p = p;
    s.cost = cost;
    if (std::isfinite(cost))
        Normal(p, sections, r, s.jtj, jtr);
    else
        s.jtj.assign(n * n, 0);
    return s;
}

// The linear start: each section asks that the ellipsoid's quadratic form, restricted to the
// plane, have the reading's axes and ratio: u1^T A u2 = 0 and R^2 u1^T A u1 - u2^T A u2 = 0 for
// the long and short axes u1, u2. The unit vector nearest to solving all of them in the least-
// squares sense is the smallest eigenvector of the normal matrix.
std::optional<std::array<double, 5>> LinearStart(const std::vector<FitSection> &sections,
                                                 const std::vector<SectionReading> &readings)
{
    // The six unknowns are the form's xx, yy, zz, xy, xz and yz, in that order. Only the 6 x 6 sum
    // of row products is stored, so its size does not grow with the sections.
    std::vector<double> normal(36, 0.0);
    auto add = [&](const std::array<double, 6> &row) {
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                normal[size_t(i * 6 + j)] += row[size_t(i)] * row[size_t(j)];
    };
    // The coefficients of a^T A b in the six unknowns. Each off-diagonal unknown stands for two
    // equal entries of A and so collects two products.
    auto terms = [](const Vector3 &a, const Vector3 &b) {
        return std::array<double, 6>{a.x * b.x, a.y * b.y, a.z * b.z, a.x * b.y + a.y * b.x,
                                     a.x * b.z + a.z * b.x, a.y * b.z + a.z * b.y};
    };
    for (size_t i = 0; i < sections.size(); ++i) {
        const double rake = readings[i].rake;
        const Vector3 u1 = LineFromRake(readings[i].plane, rake), u2 = LineFromRake(readings[i].plane, rake + 90);
        add(terms(u1, u2));
        const double r2 = readings[i].ratio * readings[i].ratio;
        const auto a = terms(u1, u1), b = terms(u2, u2);
        std::array<double, 6> row{};
        // Dividing by 1 + R^2 stops strongly elliptical sections from dominating: at R = 10 the
        // factors are 100/101 and -1/101 instead of 100 and -1.
        for (int k = 0; k < 6; ++k)
            row[size_t(k)] = (r2 * a[size_t(k)] - b[size_t(k)]) / (1 + r2);
        add(row);
    }
    const Eigen e = SymmetricEigen(normal, 6);
    int smallest = 0;
    for (int k = 1; k < 6; ++k)
        if (e.values[size_t(k)] < e.values[size_t(smallest)])
            smallest = k;
    std::array<double, 6> v{};
    for (int k = 0; k < 6; ++k)
        v[size_t(k)] = e.vectors[size_t(k * 6 + smallest)];
    // An eigenvector's sign is arbitrary, but an ellipsoid's form has a positive trace, so the
    // vector is turned to have one.
    if (v[0] + v[1] + v[2] < 0)
        for (double &x : v)
            x = -x;
    const Sym3 inverse{v[0], v[3], v[4], v[3], v[1], v[5], v[4], v[5], v[2]};
    const Eigen ie = SymmetricEigen(std::vector<double>(inverse.begin(), inverse.end()), 3);
    // A zero or negative eigenvalue means the form is no ellipsoid and has no real logarithm.
    // BestFit then relies on the start from no strain.
    for (double value : ie.values)
        if (!(value > 0))
            return std::nullopt;
    // The eigenvector's length is arbitrary too; ParametersOf removes that scale along with the
    // volume.
    return ParametersOf(MatrixFunction(inverse, NegLog));
}

} // namespace

namespace {

// Interpolates linearly between sorted values: for 101 values and q = 0.025 the position is 2.5,
// halfway between the third and the fourth. An empty list gives NaN.
double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t i = size_t(std::floor(at));
    if (i + 1 >= values.size())
        return values.back();
    const double f = at - double(i);
    // The shape number k can be infinite. Returning a value directly here avoids 0 times infinity
    // and infinity minus infinity, which would both turn the quantile into NaN.
    if (f == 0 || !std::isfinite(values[i + 1]))
        return f == 0 ? values[i] : values[i + 1];
    return values[i] + f * (values[i + 1] - values[i]);
}

Interval PercentileInterval(const std::vector<double> &values)
{
    return {Quantile(values, 0.025), Quantile(values, 0.975)};
}

// A rake interval's width in degrees (through 180 when low > high).
double RakeSpan(double low, double high)
{
    // From 170 to 10 the difference is -160, which becomes a span of 20 degrees.
    double span = std::fmod(high - low, 180.0);
    if (span < 0)
        span += 180;
    return span;
}

// The covariance of a section's reading in (ln R cos 2r, ln R sin 2r): its resamples' own, or
// the one its stated intervals imply (independent normal errors of ln R and of the rake), or
// none.
std::optional<std::array<double, 3>> ReadingCovariance(const SectionReading &r)
{
    // Returned as xx, xy, yy. Resamples take precedence over stated intervals when there are
    // enough of them.
    double cxx = 0, cxy = 0, cyy = 0;
    if (r.resampled.size() >= size_t(kMinResamplesForInterval)) {
        double mx = 0, my = 0;
        // The spread is taken about the resamples' own mean, not about the reading, so an offset
        // between the two does not count as error.
        for (const PlanePoint &p : r.resampled) {
            mx += p.x;
            my += p.y;
        }
        const double n = double(r.resampled.size());
        mx /= n;
        my /= n;
        for (const PlanePoint &p : r.resampled) {
            cxx += (p.x - mx) * (p.x - mx);
            cxy += (p.x - mx) * (p.y - my);
            cyy += (p.y - my) * (p.y - my);
        }
        cxx /= n - 1;
        cxy /= n - 1;
        cyy /= n - 1;
    } else if (r.ratioLow && r.ratioHigh && r.rakeLow && r.rakeHigh) {
        // A 95 % interval is 2 x 1.96 standard deviations wide. Ratios from 1.5 to 2.0 give
        // ln(1.333) / 3.92 = 0.073.
        const double sLog = std::log(*r.ratioHigh / *r.ratioLow) / (2 * kZ95);
        const double sRake = RakeSpan(*r.rakeLow, *r.rakeHigh) * kDeg / (2 * kZ95);
        // The reading lies at radius ln R and angle 2r. An error in ln R moves it outwards, and a
        // rake error moves it sideways by 2 ln R times that error in radians; the lines below turn
        // these two variances into x and y.
        const double lnR = std::log(r.ratio), c = std::cos(2 * r.rake * kDeg), s = std::sin(2 * r.rake * kDeg);
        const double radial = sLog * sLog, tangential = (2 * lnR * sRake) * (2 * lnR * sRake);
        cxx = radial * c * c + tangential * s * s;
        cxy = (radial - tangential) * c * s;
        cyy = radial * s * s + tangential * c * c;
    } else {
        return std::nullopt;
    }
    // Added to both variances, this also keeps the determinant in SetWeight above zero when the
    // resamples are all equal or the ratio is 1.
    const double floor = kMinSpread * kMinSpread;
    return std::array<double, 3>{cxx + floor, cxy, cyy + floor};
}

// A weight's square root: the upper Cholesky factor U of the inverse covariance (U^T U = C^-1).
void SetWeight(FitSection &f, const std::array<double, 3> &c)
{
    // Variances 0.04 and 0.01 without covariance give det = 0.0004, i11 = 25 and i22 = 100, hence
    // roots 5 and 10: the residuals are then counted in standard deviations.
    const double det = c[0] * c[2] - c[1] * c[1];
    const double i11 = c[2] / det, i12 = -c[1] / det, i22 = c[0] / det;
    // U = [[a, b], [0, e]] with U^T U = [[a^2, a b], [a b, b^2 + e^2]].
    const double a = std::sqrt(i11), b = i12 / a, e = std::sqrt(std::max(i22 - b * b, 0.0));
    // The residual is U (z - reading): the first row mixes both components.
    f.w11 = a;
    f.w12 = b;
    f.w22 = e;
}

// Sorts the axes from longest to shortest, an order that ShapeOf and the comparison of resampled
// axes depend on. The signs of the axes stay arbitrary.
StrainEllipsoid EllipsoidOf(const std::array<double, 5> &p)
{
    const Sym3 l = LogStrain(p);
    const Eigen e = SymmetricEigen(std::vector<double>(l.begin(), l.end()), 3);
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return e.values[size_t(a)] > e.values[size_t(b)]; });
    StrainEllipsoid out;
    for (int k = 0; k < 3; ++k) {
        // The eigenvalues are logarithms of squared stretches, hence the half. They sum to zero,
        // so the three stretches multiply to 1.
        out.stretches[size_t(k)] = std::exp(e.values[size_t(order[size_t(k)])] / 2);
        out.axes[size_t(k)] = Unit(Column(e, order[size_t(k)]));
    }
    return out;
}

// Inverse of EllipsoidOf. Each axis enters as a product with itself, so its sign does not matter,
// and any volume change is dropped.
std::array<double, 5> ParametersOfEllipsoid(const StrainEllipsoid &e)
{
    Sym3 l{};
    for (int k = 0; k < 3; ++k) {
        const double v = 2 * std::log(e.stretches[size_t(k)]);
        const Vector3 a = e.axes[size_t(k)];
        const double c[3] = {a.x, a.y, a.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                l[size_t(i * 3 + j)] += v * c[i] * c[j];
    }
    return ParametersOf(l);
}

// The readings checked and turned into the fit's sections; an error when they cannot be.
struct Prepared {
    // Filled only after all checks have passed, in the order of the readings; with an error set it
    // stays empty.
    std::vector<FitSection> sections;
    // True only when each section has a covariance, since that decides whether the cost can be
    // read as a chi-square.
    bool weighted = false;
    QString error;
    QStringList notes;
};

Prepared Prepare(const std::vector<SectionReading> &readings, double parallelDegrees)
{
    Prepared out;
    const int n = int(readings.size());
    if (n < 3) {
        out.error = QStringLiteral("too few sections: %1 (the ellipsoid needs at least three)").arg(n);
        return out;
    }
    for (int i = 0; i < n; ++i) {
        const SectionReading &r = readings[size_t(i)];
        const bool finite = std::isfinite(r.plane.dipDirection) && std::isfinite(r.plane.dip) &&
                            std::isfinite(r.ratio) && std::isfinite(r.rake);
        if (!finite || r.ratio < 1 || r.plane.dip < 0 || r.plane.dip > 90) {
            out.error = QStringLiteral("section %1 has no usable reading (a ratio of 1 or more, a dip of 0 to 90)")
                            .arg(i + 1);
            return out;
        }
    }
    // Planes closer than the tolerance count as one; the ellipsoid needs three different ones.
    std::vector<Vector3> distinct;
    // The reading that introduced each distinct plane, so that messages can name both sections of
    // a parallel pair.
    std::vector<int> first;
    QStringList parallel;
    for (int i = 0; i < n; ++i) {
        // Normals are compared as undirected axes: vertical planes dipping towards 0 and 180 have
        // opposite normals and still count as parallel.
        const Vector3 normal = ViewNormal(readings[size_t(i)].plane);
        bool seen = false;
        for (size_t k = 0; k < distinct.size() && !seen; ++k)
            if (AxisAngleDegrees(normal, distinct[k]) < parallelDegrees) {
                seen = true;
                parallel << QStringLiteral("%1 and %2").arg(first[k] + 1).arg(i + 1);
            }
        if (!seen) {
            distinct.push_back(normal);
            first.push_back(i);
        }
    }
    if (distinct.size() < 3) {
        out.error = QStringLiteral("parallel sections: %1 (within %2 degrees); the ellipsoid needs three planes "
                                   "that are not parallel")
                        .arg(parallel.join(QStringLiteral(", ")))
                        .arg(parallelDegrees);
        return out;
    }
    // Parallel sections are only reported. They remain in the fit, where a repeated plane still
    // adds its reading.
    if (!parallel.isEmpty())
        out.notes << QStringLiteral("parallel sections: %1").arg(parallel.join(QStringLiteral(", ")));

    std::vector<std::optional<std::array<double, 3>>> covariances;
    out.weighted = true;
    for (const SectionReading &r : readings) {
        covariances.push_back(ReadingCovariance(r));
        // One section without errors makes the whole fit unweighted, because unit weights cannot
        // be compared with weights in inverse standard deviations.
        out.weighted = out.weighted && covariances.back().has_value();
    }
    // A second pass is needed because `weighted` is known only after the last covariance.
    for (size_t i = 0; i < readings.size(); ++i) {
        const SectionReading &r = readings[i];
        FitSection f;
        f.s = StrikeVector(r.plane);
        f.d = DownDipVector(r.plane);
        f.reading = ReadingPoint(r.ratio, r.rake);
        if (out.weighted)
            SetWeight(f, *covariances[i]);
        out.sections.push_back(f);
    }
    return out;
}

// The misfits of the readings to the ellipsoid, unweighted.
std::vector<double> Misfits(const std::array<double, 5> &p, const std::vector<FitSection> &sections)
{
    // The sections are rebuilt from planes and readings alone, which resets the weights to the
    // identity. The misfits are then distances in the (ln R cos 2r, ln R sin 2r) plane, on the
    // same scale as kNoFitMisfit.
    std::vector<FitSection> plain = sections;
    for (FitSection &f : plain)
        f = FitSection{f.s, f.d, f.reading};
    std::vector<double> r;
    Residuals(p, plain, r);
    std::vector<double> out;
    for (size_t i = 0; i < plain.size(); ++i)
        out.push_back(std::hypot(r[2 * i], r[2 * i + 1]));
    return out;
}

// A nearly zero eigenvalue means that some change of the five numbers leaves the residuals almost
// as they are. The limit is relative to the largest eigenvalue, so a common scale of the weights
// has no effect, and an all-zero matrix fails.
bool WellConditioned(const std::vector<double> &jtj)
{
    const Eigen e = SymmetricEigen(jtj, 5);
    const double largest = *std::max_element(e.values.begin(), e.values.end());
    const double smallest = *std::min_element(e.values.begin(), e.values.end());
    return largest > 0 && smallest >= 1e-9 * largest;
}

// The best fit from the linear start and from no strain, whichever fits better.
Solution BestFit(const std::vector<FitSection> &sections, const std::vector<SectionReading> &readings)
{
    // The search only goes downhill and can settle in a local minimum, hence the second start. On
    // equal cost the result from no strain is kept.
    Solution best = Minimize({0, 0, 0, 0, 0}, sections);
    if (const auto start = LinearStart(sections, readings)) {
        Solution other = Minimize(*start, sections);
        if (other.cost < best.cost)
            best = std::move(other);
    }
    return best;
}

} // namespace

double Dot(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3 &a, const Vector3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Strike is 90 degrees anticlockwise of the dip direction: a plane dipping towards 90 has strike 0
// and the vector (0, 1, 0).
Vector3 StrikeVector(const SectionPlane &plane)
{
    const double strike = (plane.dipDirection - 90) * kDeg;
    return {std::sin(strike), std::cos(strike), 0};
}

// z is up, so a downward line has negative z: dip direction 90 with dip 30 gives (0.866, 0, -0.5).
Vector3 DownDipVector(const SectionPlane &plane)
{
    const double dd = plane.dipDirection * kDeg, dip = plane.dip * kDeg;
    return {std::sin(dd) * std::cos(dip), std::cos(dd) * std::cos(dip), -std::sin(dip)};
}

// The order of the product matters: strike cross down-dip points downwards for dips below 90, (0,
// 0, -1) for a horizontal plane, and is horizontal at dip 90.
Vector3 ViewNormal(const SectionPlane &plane)
{
    return Cross(StrikeVector(plane), DownDipVector(plane));
}

// Rake 0 is the strike and rake 90 points down dip. The result has unit length because the two
// in-plane vectors are perpendicular unit vectors.
Vector3 LineFromRake(const SectionPlane &plane, double rakeDegrees)
{
    const Vector3 s = StrikeVector(plane), d = DownDipVector(plane);
    const double c = std::cos(rakeDegrees * kDeg), si = std::sin(rakeDegrees * kDeg);
    return {c * s.x + si * d.x, c * s.y + si * d.y, c * s.z + si * d.z};
}

// Uses only the line's components within the plane, so a line off the plane gets the rake of its
// projection.
double RakeOfLine(const SectionPlane &plane, const Vector3 &line)
{
    return FoldRake(std::atan2(Dot(line, DownDipVector(plane)), Dot(line, StrikeVector(plane))) / kDeg);
}

// An axis has two opposite directions, and the downward one is reported. A horizontal axis gets a
// trend from 0 to below 180: (-1, 0, 0) becomes trend 90, plunge 0.
TrendPlunge TrendPlungeOf(const Vector3 &axis)
{
    Vector3 a = Unit(axis);
    if (a.z > 0 || (a.z == 0 && (a.x < 0 || (a.x == 0 && a.y < 0))))
        a = {-a.x, -a.y, -a.z};
    TrendPlunge out;
    // Rounding can take the component just past 1, where asin would give NaN.
    out.plunge = std::asin(std::clamp(-a.z, -1.0, 1.0)) / kDeg;
    double trend = std::atan2(a.x, a.y) / kDeg;
    if (trend < 0)
        trend += 360;
    // Adding 360 to a tiny negative trend can round to exactly 360, which is brought back to 0.
    if (trend >= 360)
        trend -= 360;
    // A vertical line has no trend, so it is given 0 instead of whatever rounding left in x and y.
    out.trend = out.plunge >= 90 - 1e-12 ? 0.0 : trend;
    return out;
}

Vector3 LineFromTrendPlunge(const TrendPlunge &line)
{
    const double t = line.trend * kDeg, p = line.plunge * kDeg;
    return {std::sin(t) * std::cos(p), std::cos(t) * std::cos(p), -std::sin(p)};
}

// The absolute value treats both directions of an axis as one, so the angle lies between 0 and 90.
double AxisAngleDegrees(const Vector3 &a, const Vector3 &b)
{
    const double c = std::fabs(Dot(Unit(a), Unit(b)));
    return std::acos(std::clamp(c, 0.0, 1.0)) / kDeg;
}

// The same plane seen from its other side turns the opposite way, hence the change of sign.
double RakeFromPhotoAngle(double refRake, double photoDegrees, ViewingSide side)
{
    return FoldRake(side == ViewingSide::Upper ? refRake - photoDegrees : refRake + photoDegrees);
}

// Inverse of RakeFromPhotoAngle, brought into the range above -90 up to 90. With Upper, reference
// 10 and rake 170 the difference is -160, which becomes 20.
double PhotoAngleFromRake(double refRake, double rakeDegrees, ViewingSide side)
{
    double a = side == ViewingSide::Upper ? refRake - rakeDegrees : rakeDegrees - refRake;
    a = std::fmod(a, 180.0);
    if (a <= -90)
        a += 180;
    if (a > 90)
        a -= 180;
    return a;
}

// zNear only has to lie roughly along the short axis, because its part along X is removed. It must
// not be parallel to X, or nothing is left to give Z a direction.
StrainEllipsoid EllipsoidFromAxes(double xy, double yz, const TrendPlunge &xAxis, const TrendPlunge &zNear)
{
    const Vector3 x = Unit(LineFromTrendPlunge(xAxis));
    const Vector3 zn = LineFromTrendPlunge(zNear);
    const double along = Dot(zn, x);
    const Vector3 z = Unit({zn.x - along * x.x, zn.y - along * x.y, zn.z - along * x.z});
    const Vector3 y = Cross(z, x);
    StrainEllipsoid e;
    // Chosen so that the three stretches multiply to 1. For xy = 8 and yz = 1, Y is cbrt(1/8) =
    // 0.5, so X = 4 and Z = 0.5.
    const double yStretch = std::cbrt(yz / xy);
    e.stretches = {xy * yStretch, yStretch, yStretch / yz};
    e.axes = {x, y, z};
    return e;
}

// Doubling the rake makes r and r + 180 the same point, as they are the same line. Ratio 1 is the
// origin at any rake; ratio 2 at rake 90 is (-0.693, 0).
PlanePoint ReadingPoint(double ratio, double rakeDegrees)
{
    const double lnR = std::log(ratio);
    return {lnR * std::cos(2 * rakeDegrees * kDeg), lnR * std::sin(2 * rakeDegrees * kDeg)};
}

SectionEllipse SectionOf(const StrainEllipsoid &ellipsoid, const SectionPlane &plane)
{
    // The inverse tensor has the same axes with 1 / stretch^2. A common factor in the stretches
    // cancels in the ratio, so the ellipsoid need not have unit volume.
    Sym3 inverse{};
    for (int k = 0; k < 3; ++k) {
        const double v = 1 / (ellipsoid.stretches[size_t(k)] * ellipsoid.stretches[size_t(k)]);
        const Vector3 a = ellipsoid.axes[size_t(k)];
        const double c[3] = {a.x, a.y, a.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inverse[size_t(i * 3 + j)] += v * c[i] * c[j];
    }
    const PlanePoint z = SectionPoint(inverse, StrikeVector(plane), DownDipVector(plane));
    SectionEllipse out;
    out.ratio = std::exp(std::hypot(z.x, z.y));
    out.rake = FoldRake(std::atan2(z.y, z.x) / 2 / kDeg);
    return out;
}

// Expects the stretches from largest to smallest.
EllipsoidShape ShapeOf(const StrainEllipsoid &e)
{
    EllipsoidShape s;
    const double l1 = std::log(e.stretches[0]), l2 = std::log(e.stretches[1]), l3 = std::log(e.stretches[2]);
    s.xy = e.stretches[0] / e.stretches[1];
    s.yz = e.stretches[1] / e.stretches[2];
    // With Y equal to Z the denominator is zero, so k is infinite, which includes the case of no
    // strain. Stretches 4, 0.5, 0.5 give xy = 8, yz = 1, infinite k and a lode of -1.
    s.k = s.yz > 1 ? (s.xy - 1) / (s.yz - 1) : std::numeric_limits<double>::infinity();
    s.lode = l1 - l3 > 0 ? (2 * l2 - l1 - l3) / (l1 - l3) : 0.0;
    s.es = std::sqrt((l1 - l2) * (l1 - l2) + (l2 - l3) * (l2 - l3) + (l3 - l1) * (l3 - l1)) / std::sqrt(3.0);
    return s;
}

// The refusals run from the planes' geometry to the quality of the fit. After a refusal for misfit
// the ellipsoid, its shape and the misfits are already filled in, so `ok` has to be checked before
// they are used as a result.
EllipsoidFit FitEllipsoidOnly(const std::vector<SectionReading> &readings, double parallelDegrees)
{
    EllipsoidFit fit;
    Prepared prepared = Prepare(readings, parallelDegrees);
    if (!prepared.error.isEmpty()) {
        fit.error = prepared.error;
        return fit;
    }
    fit.notes = prepared.notes;
    // The planes fix the ellipsoid when every small strain changes some section: the normal
    // matrix of the sections about no strain has no (near) zero eigenvalue.
    {
        // Zero readings and unit weights leave only the planes' orientations to judge, so the
        // message blames the planes and not the data.
        std::vector<FitSection> plain = prepared.sections;
        for (FitSection &f : plain)
            f = FitSection{f.s, f.d, {0, 0}};
        if (!WellConditioned(Minimize({0, 0, 0, 0, 0}, plain, 0).jtj)) {
            fit.error = QStringLiteral("the sections do not fix the ellipsoid (do their planes share one line?)");
            return fit;
        }
    }
    const Solution best = BestFit(prepared.sections, readings);
    // Sections that all cross one long axis obliquely are fitted nearly as well by an endless
    // elliptical cylinder as by any ellipsoid: with errors, the best fit may run off towards it.
    // Such sections do not bound the strain, and no finite estimate would be honest.
    const StrainEllipsoid found = EllipsoidOf(best.p);
    // The matrix here is taken at the solution and with the weights, so planes that passed the
    // first test can still fail when the readings lead to an extreme strain.
    if (!std::isfinite(best.cost) || !WellConditioned(best.jtj) ||
        !(found.stretches[0] / found.stretches[2] < kMaxAxialRatio)) {
        fit.error = QStringLiteral("the sections do not bound the ellipsoid: its best fit runs off to an "
                                   "unbounded strain (a section across the long axis would fix it)");
        return fit;
    }
    fit.ellipsoid = EllipsoidOf(best.p);
    fit.shape = ShapeOf(fit.ellipsoid);
    fit.sectionMisfits = Misfits(best.p, prepared.sections);
    double sum = 0;
    for (double m : fit.sectionMisfits)
        sum += m * m;
    fit.misfit = std::sqrt(sum / double(fit.sectionMisfits.size()));
    // Two numbers per section less the five fitted: three sections leave 1 degree of freedom.
    const int dof = 2 * int(readings.size()) - 5;
    if (prepared.weighted) {
        // Only with weights is the cost a sum of squares in standard deviations, which a
        // chi-square needs. Without them the root mean square misfit is tested instead.
        fit.fitProbability = ChiSquareSurvival(best.cost, dof);
        if (*fit.fitProbability < kNoFitChance) {
            fit.error = QStringLiteral("no ellipsoid fits these sections: misfit %1, far beyond their errors "
                                       "(chance %2)")
                            .arg(FixedDecimals(fit.misfit, 3), QString::number(*fit.fitProbability, 'g', 2));
            return fit;
        }
        if (*fit.fitProbability < kPoorFitChance)
            fit.notes << QStringLiteral("poor fit: the misfit is beyond the sections' errors (chance %1)")
                             .arg(QString::number(*fit.fitProbability, 'g', 2));
    } else if (fit.misfit > kNoFitMisfit) {
        fit.error = QStringLiteral("no ellipsoid fits these sections: misfit %1 (above %2, and the sections "
                                   "state no errors)")
                        .arg(FixedDecimals(fit.misfit, 3))
                        .arg(kNoFitMisfit);
        return fit;
    }
    // Set only here, after all refusals; FitStrainEllipsoid goes on to intervals only when it is
    // set.
    fit.ok = true;
    return fit;
}

EllipsoidFit FitStrainEllipsoid(const std::vector<SectionReading> &readings, const EllipsoidFitOptions &options)
{
    EllipsoidFit fit = FitEllipsoidOnly(readings, options.parallelDegrees);
    if (!fit.ok)
        return fit;
    // The first pass does not hand out its sections, so they are made again. The same readings and
    // tolerance have already passed these checks.
    Prepared prepared = Prepare(readings, options.parallelDegrees);
    const std::array<double, 5> estimate = ParametersOfEllipsoid(fit.ellipsoid);

    // One section without errors is enough to skip the intervals, since its share of the
    // uncertainty is unknown. The fit itself stays valid.
    QStringList unstated;
    for (size_t i = 0; i < readings.size(); ++i)
        if (!ReadingCovariance(readings[i]))
            unstated << QString::number(i + 1);
    if (!unstated.isEmpty()) {
        fit.notes << QStringLiteral("no intervals: section %1 states no error").arg(unstated.join(QStringLiteral(", ")));
        return fit;
    }
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> lxy, lyz, ks, lodes, ess;
    std::array<std::vector<double>, 3> turns;
    // Only the readings are replaced in each round; planes and weights stay those of the estimate.
    // The rounds share this vector and the result lists without a lock, so they must run one at a
    // time.
    std::vector<FitSection> drawn = prepared.sections;
    const bool done = ForEachResample(options.resamples, options.seed, options.progress, options.cancel,
                                      [&](std::mt19937_64 &rng) {
        for (size_t i = 0; i < readings.size(); ++i) {
            const SectionReading &r = readings[i];
            // The same threshold as in ReadingCovariance. A section below it has passed the check
            // above through its four interval limits, so the other branch can read them.
            if (r.resampled.size() >= size_t(kMinResamplesForInterval)) {
                std::uniform_int_distribution<size_t> pick(0, r.resampled.size() - 1);
                drawn[i].reading = r.resampled[pick(rng)];
            } else {
                const double sLog = std::log(*r.ratioHigh / *r.ratioLow) / (2 * kZ95);
                // Kept in degrees because it is added to a rake in degrees, unlike the radians in
                // ReadingCovariance.
                const double sRake = RakeSpan(*r.rakeLow, *r.rakeHigh) / (2 * kZ95);
                // The draw can fall below 0 for ratios near 1. The point then crosses the origin,
                // which is the same as a positive ln R with the axis turned by 90 degrees.
                const double lnR = std::log(r.ratio) + sLog * normal(rng);
                const double rake = r.rake + sRake * normal(rng);
                drawn[i].reading = {lnR * std::cos(2 * rake * kDeg), lnR * std::sin(2 * rake * kDeg)};
            }
        }
        // Starting from the estimate keeps each refit short and close to the solution whose
        // uncertainty is wanted.
        const Solution s = Minimize(estimate, drawn);
        if (std::isfinite(s.cost)) {
            const StrainEllipsoid e = EllipsoidOf(s.p);
            const EllipsoidShape shape = ShapeOf(e);
            lxy.push_back(std::log(shape.xy));
            lyz.push_back(std::log(shape.yz));
            ks.push_back(shape.k);
            lodes.push_back(shape.lode);
            ess.push_back(shape.es);
            // Axes are compared by rank, longest with longest. When two stretches are nearly equal
            // they can swap between rounds, which shows as turns of up to 90 degrees.
            for (size_t k = 0; k < 3; ++k)
                turns[k].push_back(AxisAngleDegrees(e.axes[k], fit.ellipsoid.axes[k]));
            fit.resampledShapes.push_back(shape);
            fit.resampledAxes.push_back(e.axes);
        }
    });
    // A fresh result is returned, so a cancelled run does not pass on the estimate or half-filled
    // lists.
    if (!done) {
        EllipsoidFit cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    fit.resamplesUsed = int(lxy.size());
    if (fit.resamplesUsed < kMinResamplesForInterval) {
        // Asking for no resamples is a choice and gets no note.
        if (options.resamples > 0)
            fit.notes << QStringLiteral("too few resamples for intervals");
        return fit;
    }
    // The quantiles are interpolated on the logarithms and turned back afterwards, so values
    // between two resamples are geometric means.
    const Interval ixy = PercentileInterval(lxy), iyz = PercentileInterval(lyz);
    fit.xy = Interval{std::exp(ixy.low), std::exp(ixy.high)};
    fit.yz = Interval{std::exp(iyz.low), std::exp(iyz.high)};
    fit.k = PercentileInterval(ks);
    fit.lode = PercentileInterval(lodes);
    fit.es = PercentileInterval(ess);
    // One-sided: 95 % of the resampled axes lie within this angle of the estimated one.
    fit.cones = std::array<double, 3>{Quantile(turns[0], 0.95), Quantile(turns[1], 0.95), Quantile(turns[2], 0.95)};
    return fit;
}

} // namespace fry
