#include "core/detect/grainshape.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace fry {

namespace {

constexpr double kPi = std::numbers::pi;
// The matrix's grey is read this far from the grain, beyond any blur worth correcting.
constexpr double kMatrixFrom = kGreyMargin - 3;

double Median(std::vector<double> &values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    const double upper = *middle;
    return (*std::max_element(values.begin(), middle) + upper) / 2;
}

// The distance of every pixel to the nearest pixel that is 255 in `mask` (0 on them). The 5x5
// chamfer runs on the calling thread (the exact transform hands rows to OpenCV's pool, which
// takes the cores from the detector's own workers).
cv::Mat DistanceTo(const cv::Mat &mask)
{
    cv::Mat outside, distance;
    cv::compare(mask, cv::Scalar(0), outside, cv::CMP_EQ);
    cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    return distance;
}

struct Moments {
    double mass = 0, x = 0, y = 0, mu20 = 0, mu02 = 0, mu11 = 0;
    int pixels = 0;
};

// The weighted moments of the pixels within `reach` of the grain and nearer it than any other;
// pixels `solid` or more inside it weigh 1, their grey's noise and texture left out.
Moments WeightedMoments(const cv::Mat &weight, const cv::Mat &distance, const cv::Mat &depth, const cv::Mat &zone,
                        double reach, double solid)
{
    Moments m;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < weight.rows; ++y) {
        const float *w = weight.ptr<float>(y);
        const float *d = distance.ptr<float>(y);
        const float *in = depth.ptr<float>(y);
        const uchar *z = zone.ptr<uchar>(y);
        for (int x = 0; x < weight.cols; ++x) {
            if (!z[x] || d[x] > reach)
                continue;
            const double v = in[x] >= solid ? 1.0 : w[x], px = x + 0.5, py = y + 0.5;
            m.mass += v;
            sx += v * px;
            sy += v * py;
            sxx += v * px * px;
            syy += v * py * py;
            sxy += v * px * py;
            ++m.pixels;
        }
    }
    if (!(m.mass > 0))
        return m;
    m.x = sx / m.mass;
    m.y = sy / m.mass;
    m.mu20 = sxx / m.mass - m.x * m.x;
    m.mu02 = syy / m.mass - m.y * m.y;
    m.mu11 = sxy / m.mass - m.x * m.y;
    return m;
}

double NormalCdf(double z)
{
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

// The upper quartile of a rim's ramp: a pixel's own width (a box, variance 1/12) spread by a
// Gaussian of `spread`. The ramp's distribution is F(x) = spread (G((x + 1/2) / spread) -
// G((x - 1/2) / spread)), G(z) = z Phi(z) + phi(z); its upper quartile is found by halving.
double RampUpperQuartile(double spread)
{
    const auto g = [](double z) { return z * NormalCdf(z) + std::exp(-z * z / 2) / std::sqrt(2 * kPi); };
    const auto cdf = [&](double x) { return spread * (g((x + 0.5) / spread) - g((x - 0.5) / spread)); };
    double low = 0, high = 0.5 + 4 * spread;
    for (int k = 0; k < 50; ++k) {
        const double mid = (low + high) / 2;
        (cdf(mid) < 0.75 ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The quartile band's width (twice the upper quartile) at spreads on an even grid, made once:
// every grain's every pass asks for the inverse, and halving for it each time cost most of the
// detection's time.
struct QuartileWidths {
    static constexpr int kSize = 2001;
    static constexpr double kStep = 0.005; // spread, pixels: the grid reaches 10 px
    static constexpr double kFirstSpread = 1e-6;
    std::array<double, kSize> width{};
};

const QuartileWidths &QuartileWidthTable()
{
    static const QuartileWidths table = [] {
        QuartileWidths t;
        for (int k = 0; k < QuartileWidths::kSize; ++k)
            t.width[size_t(k)] = 2 * RampUpperQuartile(k == 0 ? QuartileWidths::kFirstSpread : k * QuartileWidths::kStep);
        return t;
    }();
    return table;
}

// The blur's variance from the quartile band's width: the band is 1.349 standard deviations
// wide for a wide blur but half a pixel for none. Read from the table between its grid points
// (the width grows smoothly and monotonically with the spread); beyond it, found by halving.
double VarianceOfQuartileWidth(double width)
{
    if (!(width > 0.5))
        return 1.0 / 12;
    const QuartileWidths &table = QuartileWidthTable();
    const auto above = std::lower_bound(table.width.begin(), table.width.end(), width);
    double spread = 0;
    if (above == table.width.end()) {
        double low = 1e-6, high = std::max(1.0, width);
        for (int k = 0; k < 50; ++k) {
            const double mid = (low + high) / 2;
            (2 * RampUpperQuartile(mid) < width ? low : high) = mid;
        }
        spread = (low + high) / 2;
    } else if (above == table.width.begin()) {
        spread = QuartileWidths::kFirstSpread;
    } else {
        const auto k = int(above - table.width.begin());
        const double w0 = table.width[size_t(k - 1)], w1 = *above;
        const double s0 = k == 1 ? QuartileWidths::kFirstSpread : (k - 1) * QuartileWidths::kStep;
        const double s1 = k * QuartileWidths::kStep;
        spread = s0 + (s1 - s0) * (width - w0) / (w1 - w0);
    }
    return spread * spread + 1.0 / 12;
}

// The moments' reach beyond the grain and the solid depth within it, for a blur's spread: as
// MeasureGreyMoments takes them.
double ReachFor(double spread)
{
    return std::clamp(2.5 * spread + 1.5, 2.5, kMatrixFrom);
}
double SolidFor(double spread)
{
    return 3 * spread + 1.5;
}

// Ramanujan's perimeter of the ellipse of semi-axes a, b.
double Perimeter(double a, double b)
{
    const double h = (a - b) * (a - b) / ((a + b) * (a + b));
    return kPi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}

ShapeEllipse EllipseOf(double mu20, double mu02, double mu11)
{
    ShapeEllipse e;
    const double mean = (mu20 + mu02) / 2, half = std::hypot((mu20 - mu02) / 2, mu11);
    if (!(mean - half > 0) || !std::isfinite(mean + half))
        return e;
    e.ok = true;
    e.a = 2 * std::sqrt(mean + half);
    e.b = 2 * std::sqrt(mean - half);
    // Measured with y down; on screen, counter-clockwise is the other way round.
    double angle = -0.5 * std::atan2(2 * mu11, mu20 - mu02);
    if (angle <= -kPi / 2)
        angle += kPi;
    if (angle > kPi / 2)
        angle -= kPi;
    e.angle = angle;
    return e;
}

// An ellipse's indicator blurred by an isotropic Gaussian of spread s, at a point: in the
// ellipse's own axes the blur splits into one along each axis, so across the short axis it is
// the normal distribution's share of the chord, and along the long one a sum over 24 steps.
class BlurredEllipse
{
public:
    BlurredEllipse(const ShapeEllipse &e, double x, double y, double s)
        : m_a(e.a), m_b(e.b), m_x(x), m_y(y), m_s(s), m_cos(std::cos(e.angle)), m_sin(std::sin(e.angle))
    {
        constexpr double kReach = 4;
        for (int k = 0; k < kSteps; ++k) {
            const double t = -kReach + (k + 0.5) * 2 * kReach / kSteps;
            m_offset[k] = t * s;
            m_weight[k] = std::exp(-t * t / 2);
            m_total += m_weight[k];
        }
    }
    double operator()(double px, double py) const
    {
        // On screen y is up: the angle turns the other way in picture coordinates.
        const double dx = px - m_x, dy = -(py - m_y);
        const double u = dx * m_cos + dy * m_sin, v = -dx * m_sin + dy * m_cos;
        double sum = 0;
        for (int k = 0; k < kSteps; ++k) {
            const double along = u + m_offset[k];
            if (std::abs(along) >= m_a)
                continue;
            const double half = m_b * std::sqrt(1 - along * along / (m_a * m_a));
            sum += m_weight[k] * (Normal((half - v) / m_s) - Normal((-half - v) / m_s));
        }
        return sum / m_total;
    }

private:
    static double Normal(double z) { return NormalCdf(z); }
    static constexpr int kSteps = 24;
    double m_a, m_b, m_x, m_y, m_s, m_cos, m_sin;
    double m_offset[kSteps] = {}, m_weight[kSteps] = {}, m_total = 0;
};

// Each pixel's distance outside and depth inside an ellipse (window coordinates, y down; the
// angle counter-clockwise on screen), along the ellipse's normal to first order. A smooth rim
// for the reach of the moments the blur is read with: the thresholded mask's rim follows the
// matrix's texture, and moments over a reach that follows it read the blur too wide on grains
// only a few blur widths across.
void EllipseDistances(cv::Size size, const ShapeEllipse &e, double cx, double cy, cv::Mat &outside, cv::Mat &inside)
{
    outside.create(size, CV_32F);
    inside.create(size, CV_32F);
    const double c = std::cos(-e.angle), s = std::sin(-e.angle);
    const double a2 = e.a * e.a, b2 = e.b * e.b;
    for (int y = 0; y < size.height; ++y) {
        float *out = outside.ptr<float>(y);
        float *in = inside.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            const double r = std::sqrt(u * u / a2 + v * v / b2);
            double d = -e.b;
            if (r > 1e-9) {
                const double gu = u / a2, gv = v / b2;
                d = std::max(-e.b, (r - 1) * r / std::sqrt(gu * gu + gv * gv));
            }
            out[x] = float(std::max(0.0, d));
            in[x] = float(std::max(0.0, -d));
        }
    }
}

} // namespace

GreyMoments MeasureGreyMoments(const cv::Mat &grey, const cv::Mat &own, const cv::Mat &others, bool dark,
                               bool clipped)
{
    GreyMoments result;
    if (grey.empty() || grey.channels() != 1 || own.size() != grey.size() || own.type() != CV_8U ||
        (!others.empty() && (others.size() != grey.size() || others.type() != CV_8U)))
        return result;
    cv::Mat value;
    grey.convertTo(value, CV_32F);

    // Distances to the grain and to the others; the grain's zone is what lies nearer it. The
    // others are kept two pixels clear of the grain: the threshold's own ragged rim round it
    // is not another grain.
    const cv::Mat toOwn = DistanceTo(own);
    cv::Mat zone(grey.size(), CV_8U, cv::Scalar(255));
    bool crowded = false;
    if (!others.empty() && cv::countNonZero(others) > 0) {
        cv::Mat near;
        cv::compare(toOwn, cv::Scalar(2.5), near, cv::CMP_LE);
        cv::Mat apart = others.clone();
        apart.setTo(0, near);
        if (cv::countNonZero(apart) > 0) {
            const cv::Mat toOthers = DistanceTo(apart);
            cv::compare(toOwn, toOthers, zone, cv::CMP_LT);
            double nearest = 0;
            cv::minMaxLoc(toOwn, &nearest, nullptr, nullptr, nullptr, apart);
            crowded = nearest <= kGreyMargin;
        }
    }

    // The grain's grey: the median of its inner half (by depth). The matrix's: the median of
    // its zone kMatrixFrom to kGreyMargin pixels out.
    std::vector<double> inner, matrix;
    const cv::Mat depthOf = DistanceTo(cv::Mat(own == 0));
    double deepest = 0;
    cv::minMaxLoc(depthOf, nullptr, &deepest, nullptr, nullptr, own);
    const double innerFrom = std::max(1.0, deepest / 2);
    {
        const cv::Mat &depth = depthOf;
        const double from = innerFrom;
        for (int y = 0; y < grey.rows; ++y) {
            const float *v = value.ptr<float>(y);
            const float *d = depth.ptr<float>(y);
            const float *o = toOwn.ptr<float>(y);
            const uchar *in = own.ptr<uchar>(y);
            const uchar *z = zone.ptr<uchar>(y);
            for (int x = 0; x < grey.cols; ++x) {
                if (in[x] && d[x] >= from)
                    inner.push_back(v[x]);
                else if (!in[x] && z[x] && o[x] >= kMatrixFrom && o[x] <= kGreyMargin)
                    matrix.push_back(v[x]);
            }
        }
    }
    if (inner.empty() || matrix.size() < 8)
        return result;
    const double grainGrey = Median(inner), matrixGrey = Median(matrix);
    const double contrast = grainGrey - matrixGrey;
    if (!(dark ? contrast < 0 : contrast > 0))
        return result;
    cv::Mat weight = (value - matrixGrey) / contrast;
    {
        double sum = 0, squares = 0;
        for (double &v : matrix) {
            v = (v - matrixGrey) / contrast;
            sum += v;
            squares += v * v;
        }
        const double n = double(matrix.size());
        result.weightNoise = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    }

    // The quartile band's area in the zone, and the rim's blur from it: the rim's length is the
    // perimeter of the ellipse the moments give with the blur read so far taken off; the moments
    // are taken over a reach that grows with the blur, so that few matrix pixels add noise.
    const auto bandArea = [&](double scale) {
        int band = 0;
        for (int y = 0; y < grey.rows; ++y) {
            const float *v = value.ptr<float>(y);
            const float *o = toOwn.ptr<float>(y);
            const uchar *z = zone.ptr<uchar>(y);
            for (int x = 0; x < grey.cols; ++x) {
                const double w = (v[x] - matrixGrey) / scale;
                band += z[x] && o[x] <= kMatrixFrom && w > 0.25 && w < 0.75;
            }
        }
        return band;
    };
    const int band = bandArea(contrast);
    // The moments over the rim's ramp (2.5 spreads out, where less than 1 % of the grey is left)
    // and the grain's solid inside (3 spreads in).
    // A grain clear of others reads the picture's blur: after a first pass from the mask, it
    // reaches out from the ellipse found so far.
    const bool isolated = !crowded && !clipped;
    cv::Mat outside, inside;
    const auto momentsFor = [&](double spread, const ShapeEllipse &shape, double cx, double cy) {
        if (!shape.ok || !isolated)
            return WeightedMoments(weight, toOwn, depthOf, zone, ReachFor(spread), SolidFor(spread));
        EllipseDistances(grey.size(), shape, cx, cy, outside, inside);
        return WeightedMoments(weight, outside, inside, zone, ReachFor(spread), SolidFor(spread));
    };
    double variance = 0;
    Moments m;
    ShapeEllipse e;
    for (int pass = 0; pass < 4; ++pass) {
        m = momentsFor(std::sqrt(variance), e, m.x, m.y);
        if (!(m.mass > 0))
            return result;
        e = EllipseOf(m.mu20 - variance, m.mu02 - variance, m.mu11);
        if (!e.ok)
            break;
        variance = VarianceOfQuartileWidth(band / Perimeter(e.a, e.b));
    }
    // A grain narrow for its blur never shows its full grey, and its two sides' ramps meet: the
    // band no longer reads the blur. Its grey and blur are then those for which the blurred
    // ellipse shows the inner grey and the band area seen.
    if (e.ok && e.b < 4 * std::sqrt(variance)) {
        for (int pass = 0; pass < 12; ++pass) {
            const double s = std::sqrt(variance);
            e = EllipseOf(m.mu20 - variance, m.mu02 - variance, m.mu11);
            if (!e.ok || !(s > 0))
                break;
            const BlurredEllipse model(e, m.x, m.y, s);
            std::vector<double> innerModel;
            int modelBand = 0;
            for (int y = 0; y < grey.rows; ++y) {
                const float *d = depthOf.ptr<float>(y);
                const float *o = toOwn.ptr<float>(y);
                const uchar *in = own.ptr<uchar>(y);
                const uchar *z = zone.ptr<uchar>(y);
                for (int x = 0; x < grey.cols; ++x) {
                    if (!z[x] || o[x] > kMatrixFrom)
                        continue;
                    const double f = model(x + 0.5, y + 0.5);
                    modelBand += f > 0.25 && f < 0.75;
                    if (in[x] && d[x] >= innerFrom)
                        innerModel.push_back(f);
                }
            }
            const double shown = Median(innerModel);
            if (!(shown > 0.2) || modelBand == 0)
                break;
            const int seen = bandArea(contrast / shown);
            const double next = s * double(seen) / double(modelBand);
            variance = next * next;
            m = momentsFor(next, e, m.x, m.y);
            if (!(m.mass > 0))
                return result;
            // The band is counted in whole pixels: once the spread moves by less than a
            // thousandth, further passes only repeat it.
            if (std::abs(next - s) <= 1e-3 * s)
                break;
        }
    }
    // Its shape's moments still reach out from the mask, at the blur it read: from the ellipse
    // they take in more of the matrix's texture at the grain's long ends and turn with its noise.
    if (isolated && e.ok) {
        const double spread = std::sqrt(variance);
        m = WeightedMoments(weight, toOwn, depthOf, zone, ReachFor(spread), SolidFor(spread));
        if (!(m.mass > 0))
            return result;
    }
    result.ok = true;
    result.mass = m.mass;
    result.x = m.x;
    result.y = m.y;
    result.mu20 = m.mu20;
    result.mu02 = m.mu02;
    result.mu11 = m.mu11;
    result.rimVariance = variance;
    result.pixels = m.pixels;
    result.isolated = isolated;
    return result;
}

namespace {

// The readings PictureRimVariance takes its median of.
std::vector<double> RimReadings(const std::vector<GreyMoments> &grains)
{
    std::vector<double> isolated, all;
    for (const GreyMoments &g : grains) {
        if (!g.ok || !(g.rimVariance > 0))
            continue;
        all.push_back(g.rimVariance);
        if (g.isolated)
            isolated.push_back(g.rimVariance);
    }
    return isolated.empty() ? all : isolated;
}

} // namespace

double PictureRimVarianceError(const std::vector<GreyMoments> &grains)
{
    std::vector<double> readings = RimReadings(grains);
    if (readings.size() < 2)
        return 0;
    const double median = Median(readings);
    std::vector<double> deviations;
    deviations.reserve(readings.size());
    for (const double v : readings)
        deviations.push_back(std::abs(v - median));
    const double sd = 1.4826 * Median(deviations);
    return 1.2533 * sd / std::sqrt(double(readings.size()));
}

GrainShapeError ShapeErrorOf(const GreyMoments &moments, const ShapeEllipse &e, double blurVariance)
{
    GrainShapeError error;
    if (!moments.ok || !e.ok || !(e.b > 0) || !(e.a >= e.b) || !std::isfinite(e.a) || e.a > 1e4 ||
        !std::isfinite(moments.mass))
        return error;
    const double v = std::max(0.0, blurVariance), spread = std::sqrt(v);
    const double reach = ReachFor(spread), solid = SolidFor(spread);
    const double noise = std::isfinite(moments.weightNoise) ? std::max(0.0, moments.weightNoise) : 0.0;
    // In the ellipse's own axes u, v: the moments' trace as measured (the blur's 2 v in it) and
    // the difference of the deblurred ones. A pixel's weight error n moves the difference of
    // the moments by n (u^2 - v^2 - difference) / mass and the trace by n (u^2 + v^2 - trace) /
    // mass; the cross moment by n 2 u v / mass. Summed over the pixels of the ramp: those
    // within the reach outside the rim and short of the solid depth inside it.
    const double a2 = e.a * e.a, b2 = e.b * e.b;
    const double difference = (a2 - b2) / 4, trace = (a2 + b2) / 4 + 2 * v, deblurred = (a2 + b2) / 4;
    const double ellipticity = difference / deblurred;
    double along = 0, across = 0;
    const int extent = int(std::ceil(e.a + reach)) + 1;
    for (int j = -extent; j <= extent; ++j) {
        for (int i = -extent; i <= extent; ++i) {
            const double u = i, w = j;
            const double q = u * u / a2 + w * w / b2;
            // Along the ray from the centre: exact for a circle, near for an ellipse.
            const double distance = q > 0 ? std::hypot(u, w) * (1 - 1 / std::sqrt(q)) : -e.b;
            if (distance > reach || distance <= -solid)
                continue;
            const double first = (u * u - w * w - difference) - ellipticity * (u * u + w * w - trace);
            along += first * first;
            across += 4 * u * u * w * w;
        }
    }
    // The weights' sum as measured: more than the area for a grain too narrow to show its full
    // grey, whose weights (and their noise) are scaled up alike.
    const double mass = moments.mass > 0 ? moments.mass : kPi * e.a * e.b;
    const double scale = noise / (mass * deblurred);
    const double rho = std::log(e.a / e.b), ch = std::cosh(rho);
    const double radial = std::sqrt(along) * scale * ch * ch;
    const double turn = std::sqrt(across) * scale * (rho > 1e-9 ? rho / std::tanh(rho) : 1.0);
    error.logShapeSd = std::sqrt((radial * radial + turn * turn) / 2);
    error.a = e.a;
    error.b = e.b;
    return error;
}

double PictureRimVariance(const std::vector<GreyMoments> &grains)
{
    std::vector<double> readings = RimReadings(grains);
    return readings.empty() ? 0 : Median(readings);
}

ShapeEllipse EllipseWithoutBlur(const GreyMoments &moments, double blurVariance)
{
    if (!moments.ok || !std::isfinite(blurVariance))
        return {};
    const double v = std::max(0.0, blurVariance);
    return EllipseOf(moments.mu20 - v, moments.mu02 - v, moments.mu11);
}

} // namespace fry
