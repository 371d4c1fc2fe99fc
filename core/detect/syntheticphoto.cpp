#include "core/detect/syntheticphoto.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>

namespace fry {

namespace {

constexpr double kPi = std::numbers::pi;

// 2 x 2 matrices, row-major.
struct Mat2 {
    double m00, m01, m10, m11;
};

// On a column vector the product applies r first, then l, so Mul(strain, initial) shapes a grain
// and then strains it.
Mat2 Mul(const Mat2 &l, const Mat2 &r)
{
    return {l.m00 * r.m00 + l.m01 * r.m10, l.m00 * r.m01 + l.m01 * r.m11, l.m10 * r.m00 + l.m11 * r.m10,
            l.m10 * r.m01 + l.m11 * r.m11};
}

// There is no test for a zero determinant: a grain's shape has determinant r * r with r at least
// 2, and the strain has determinant 1.
Mat2 Inverse(const Mat2 &m)
{
    const double det = m.m00 * m.m11 - m.m01 * m.m10;
    return {m.m11 / det, -m.m01 / det, -m.m10 / det, m.m00 / det};
}

Mat2 Rotation(double angle)
{
    return {std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle)};
}

Mat2 Diagonal(double x, double y)
{
    return {x, 0, 0, y};
}

// An ellipse as the image of the unit circle: centre + shape * (cos t, sin t).
struct Ellipse {
    double x, y;
    Mat2 shape;
};

// Whether the ellipses, each grown by `margin` along its axes, overlap: a point of either's rim
// inside the other, or a centre inside the other. Initial shapes are at most moderately
// elongated, so 64 rim points find any overlap wider than a small fraction of a pixel.
bool Overlap(const Ellipse &p, double rp, double ratioP, double angleP, const Ellipse &q, double rq,
             double ratioQ, double angleQ, double margin)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    // Circles around the two grown ellipses: if even these are apart, the rim test is skipped.
    // `fits` runs this against the grains already placed on every try, so the early return matters
    // for speed.
    const double reach = rp * std::sqrt(ratioP) + rq * std::sqrt(ratioQ) + 2 * margin;
    if (dx * dx + dy * dy > reach * reach)
        return false;
    const auto grown = [&](double r, double ratio, double angle) {
        return Mul(Rotation(angle), Diagonal(r * std::sqrt(ratio) + margin, r / std::sqrt(ratio) + margin));
    };
    const Mat2 sp = grown(rp, ratioP, angleP), sq = grown(rq, ratioQ, angleQ);
    const Mat2 ip = Inverse(sp), iq = Inverse(sq);
    const auto inside = [](const Mat2 &inverse, double cx, double cy, double x, double y) {
        // Maps the point back to the space where the ellipse is the unit circle. With the strict
        // comparison a point exactly on the rim counts as outside, so contact is not overlap.
        const double u = inverse.m00 * (x - cx) + inverse.m01 * (y - cy);
        const double v = inverse.m10 * (x - cx) + inverse.m11 * (y - cy);
        return u * u + v * v < 1;
    };
    // Catches coinciding ellipses, whose rim points lie on each other's rim and could all miss the
    // strict test below.
    if (inside(iq, q.x, q.y, p.x, p.y) || inside(ip, p.x, p.y, q.x, q.y))
        return true;
    for (int k = 0; k < 64; ++k) {
        const double t = 2 * kPi * k / 64, c = std::cos(t), s = std::sin(t);
        if (inside(iq, q.x, q.y, p.x + sp.m00 * c + sp.m01 * s, p.y + sp.m10 * c + sp.m11 * s))
            return true;
        if (inside(ip, p.x, p.y, q.x + sq.m00 * c + sq.m01 * s, q.y + sq.m10 * c + sq.m11 * s))
            return true;
    }
    return false;
}

struct Initial {
    double x, y; // centre before the strain
    double r, ratio, angle;
    bool touching = false;
};

} // namespace

SyntheticPhoto MakeSyntheticPhoto(const SyntheticPhotoOptions &o)
{
    SyntheticPhoto photo;
    const int width = std::max(1, o.width), height = std::max(1, o.height);
    std::mt19937_64 random(o.seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> normal(0, 1);

    // The strain in picture coordinates (y down): an angle counter-clockwise on screen is
    // clockwise in them.
    const double k = std::sqrt(std::max(1.0, o.strainRatio));
    const Mat2 strain = Mul(Mul(Rotation(-o.strainAngle), Diagonal(k, 1 / k)), Rotation(o.strainAngle));
    const Mat2 unstrain = Inverse(strain);
    const double cx = width / 2.0, cy = height / 2.0;

    // Grains are placed before the strain, where a gap of g pixels in the picture is at most
    // g * k wide.
    double spanX = 0, spanY = 0;
    for (const auto &[px, py] :
         {std::pair{-cx, -cy}, std::pair{cx, -cy}, std::pair{-cx, cy}, std::pair{cx, cy}}) {
        spanX = std::max(spanX, std::abs(unstrain.m00 * px + unstrain.m01 * py));
        spanY = std::max(spanY, std::abs(unstrain.m10 * px + unstrain.m11 * py));
    }
    const double margin = o.gap * k / 2;
    std::vector<Initial> placed;
    const auto fits = [&](const Initial &g, size_t partner, double partnerMargin) {
        for (size_t i = 0; i < placed.size(); ++i) {
            const Initial &h = placed[i];
            const double m = i == partner ? partnerMargin : margin;
            if (Overlap({g.x, g.y, {}}, g.r, g.ratio, g.angle, {h.x, h.y, {}}, h.r, h.ratio, h.angle, m))
                return false;
        }
        return true;
    };
    const auto inPicture = [&](double ux, double uy) {
        const double px = strain.m00 * ux + strain.m01 * uy + cx, py = strain.m10 * ux + strain.m11 * uy + cy;
        return px >= 0 && px < width && py >= 0 && py < height;
    };
    const int attempts = std::max(1, o.grains) * 200;
    for (int attempt = 0; attempt < attempts && int(placed.size()) < o.grains; ++attempt) {
        Initial g;
        g.r = std::max(2.0, o.radius * std::exp(o.radiusSpread * normal(random)));
        g.ratio = 1 + (std::max(1.0, o.initialRatio) - 1) * uniform(random);
        g.angle = kPi * uniform(random);
        const bool contact = !placed.empty() && uniform(random) < o.touching;
        if (contact) {
            // Against a grain already placed and in contact with none, in a random direction:
            // the least distance at which the two do not overlap, found by halving. Touching
            // grains come in pairs.
            const size_t partner = size_t(uniform(random) * double(placed.size())) % placed.size();
            const Initial &p = placed[partner];
            if (p.touching)
                continue;
            const double direction = 2 * kPi * uniform(random);
            double near = 0, far = (p.r * std::sqrt(p.ratio) + g.r * std::sqrt(g.ratio)) * 1.01;
            for (int step = 0; step < 30; ++step) {
                const double mid = (near + far) / 2;
                g.x = p.x + mid * std::cos(direction);
                g.y = p.y + mid * std::sin(direction);
                if (Overlap({g.x, g.y, {}}, g.r, g.ratio, g.angle, {p.x, p.y, {}}, p.r, p.ratio, p.angle, 0))
                    near = mid;
                else
                    far = mid;
            }
            g.x = p.x + far * std::cos(direction);
            g.y = p.y + far * std::sin(direction);
            if (!inPicture(g.x, g.y) || !fits(g, partner, 0))
                continue;
            g.touching = true;
            placed[partner].touching = true;
        } else {
            g.x = (2 * uniform(random) - 1) * spanX;
            g.y = (2 * uniform(random) - 1) * spanY;
            if (!inPicture(g.x, g.y) || !fits(g, placed.size(), margin))
                continue;
        }
        placed.push_back(g);
    }

    // The matrix: uneven light and a smooth texture.
    cv::Mat grey(height, width, CV_32F);
    {
        cv::Mat texture(height, width, CV_32F);
        for (int y = 0; y < height; ++y)
            for (float &v : std::span(texture.ptr<float>(y), size_t(width)))
                v = float(normal(random));
        cv::GaussianBlur(texture, texture, cv::Size(0, 0), 3);
        cv::Scalar mean, sd;
        cv::meanStdDev(texture, mean, sd);
        const double scale = sd[0] > 0 ? o.texture / sd[0] : 0;
        for (int y = 0; y < height; ++y) {
            float *row = grey.ptr<float>(y);
            const float *t = texture.ptr<float>(y);
            for (int x = 0; x < width; ++x)
                row[x] =
                    float(o.matrix + o.light * ((x + 0.5) / width + (y + 0.5) / height - 1) + scale * t[x]);
        }
    }

    // The grains: each pixel covered in part by its share of the rim (from the distance to
    // the rim), with concentric rings inside.
    const double sign = o.polarity == GrainPolarity::Light ? 1 : -1;
    for (const Initial &g : placed) {
        const Mat2 initial =
            Mul(Rotation(g.angle), Diagonal(g.r * std::sqrt(g.ratio), g.r / std::sqrt(g.ratio)));
        const Mat2 shape = Mul(strain, initial);
        const Mat2 inverse = Inverse(shape);
        const double x0 = strain.m00 * g.x + strain.m01 * g.y + cx,
                     y0 = strain.m10 * g.x + strain.m11 * g.y + cy;
        const double tone = o.contrast + o.toneSpread * std::clamp(normal(random), -2.0, 2.0);

        // Semi-axes and angle from the shape's singular values.
        const double p = shape.m00 * shape.m00 + shape.m01 * shape.m01; // shape * shape^T
        const double q = shape.m10 * shape.m10 + shape.m11 * shape.m11;
        const double r = shape.m00 * shape.m10 + shape.m01 * shape.m11;
        const double mean = (p + q) / 2, half = std::hypot((p - q) / 2, r);
        SyntheticGrain truth;
        truth.x = x0;
        truth.y = y0;
        truth.a = std::sqrt(mean + half);
        truth.b = std::sqrt(std::max(0.0, mean - half));
        double angle = -0.5 * std::atan2(2 * r, p - q);
        if (angle <= -kPi / 2)
            angle += kPi;
        truth.angle = angle;
        const double hw = std::sqrt(p), hh = std::sqrt(q);
        truth.edge = x0 - hw < 2 || y0 - hh < 2 || x0 + hw > width - 2 || y0 + hh > height - 2;
        truth.touching = g.touching;
        photo.grains.push_back(truth);

        const int left = std::max(0, int(std::floor(x0 - hw - 2))),
                  right = std::min(width - 1, int(std::ceil(x0 + hw + 2)));
        const int top = std::max(0, int(std::floor(y0 - hh - 2))),
                  bottom = std::min(height - 1, int(std::ceil(y0 + hh + 2)));
        const double ringPhase = 2 * kPi * uniform(random);
        for (int y = top; y <= bottom; ++y) {
            float *row = grey.ptr<float>(y);
            for (int x = left; x <= right; ++x) {
                const double dx = x + 0.5 - x0, dy = y + 0.5 - y0;
                const double u = inverse.m00 * dx + inverse.m01 * dy, v = inverse.m10 * dx + inverse.m11 * dy;
                const double radius = std::hypot(u, v);
                double cover = 1;
                if (radius > 1e-9) {
                    // Distance to the rim: (radius - 1) over the gradient of radius.
                    const double gx = (inverse.m00 * u + inverse.m10 * v) / radius;
                    const double gy = (inverse.m01 * u + inverse.m11 * v) / radius;
                    cover = std::clamp(0.5 - (radius - 1) / std::hypot(gx, gy), 0.0, 1.0);
                }
                if (cover > 0)
                    row[x] += float(cover * sign * (tone + o.rings * std::cos(6 * kPi * radius + ringPhase)));
            }
        }
    }

    if (o.rimBlur > 0)
        cv::GaussianBlur(grey, grey, cv::Size(0, 0), o.rimBlur);
    // The light's fall-off: along a direction (y down on screen turns the angle round), from the
    // picture's first corner in that direction to its last, or from the centre out.
    const double along[2] = {std::cos(o.gradientAngle), -std::sin(o.gradientAngle)};
    double first = 0, last = 0;
    for (const double cx : {0.0, double(width)})
        for (const double cy : {0.0, double(height)}) {
            const double t = cx * along[0] + cy * along[1];
            first = std::min(first, t);
            last = std::max(last, t);
        }
    const double halfDiagonal = std::hypot(width / 2.0, height / 2.0);
    const auto factor = [&](int x, int y) {
        if (o.gradient <= 0)
            return 1.0;
        const double px = x + 0.5, py = y + 0.5;
        const double t = o.radialGradient ? std::hypot(px - width / 2.0, py - height / 2.0) / halfDiagonal
                                          : ((px * along[0] + py * along[1]) - first) / std::max(1e-9, last - first);
        return 1 - o.gradient * std::clamp(t, 0.0, 1.0);
    };
    const double scale = o.deep ? 257 : 1, top = o.deep ? 65535 : 255;
    const QImage::Format format =
        o.colour ? (o.deep ? QImage::Format_RGBX64 : QImage::Format_RGB32)
                 : (o.deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    photo.image = QImage(width, height, format);
    // A warm tint: red as the grey, green and blue a little less.
    constexpr double kTint[3] = {1.0, 0.92, 0.8};
    for (int y = 0; y < height; ++y) {
        const float *row = grey.ptr<float>(y);
        uchar *line = photo.image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double lit = row[x] * factor(x, y);
            if (o.colour) {
                double v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = std::clamp(std::round((lit * kTint[c] + o.noise * normal(random)) * scale), 0.0, top);
                if (o.deep)
                    reinterpret_cast<QRgba64 *>(line)[x] =
                        QRgba64::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]), 65535);
                else
                    reinterpret_cast<QRgb *>(line)[x] = qRgb(int(v[0]), int(v[1]), int(v[2]));
                continue;
            }
            const double value = std::clamp(std::round((lit + o.noise * normal(random)) * scale), 0.0, top);
            if (o.deep)
                reinterpret_cast<uint16_t *>(line)[x] = uint16_t(value);
            else
                line[x] = uchar(value);
        }
    }
    return photo;
}

} // namespace fry
