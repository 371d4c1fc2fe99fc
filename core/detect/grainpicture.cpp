#include "core/detect/grainpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fry::grainpicture {

bool DeepFormat(QImage::Format format)
{
    return format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 ||
           format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
}

double PixelHullArea(const std::vector<cv::Point> &rim)
{
    std::vector<cv::Point> hull;
    cv::convexHull(rim, hull);
    return cv::contourArea(hull) + 0.5 * cv::arcLength(hull, true) + 1;
}

namespace {

// Whether the red, green and blue of a sample of pixels agree: a colour format holding grey.
bool LooksGrey(const QImage &picture)
{
    const int stepY = std::max(1, picture.height() / 64), stepX = std::max(1, picture.width() / 64);
    for (int y = 0; y < picture.height(); y += stepY) {
        for (int x = 0; x < picture.width(); x += stepX) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
        }
    }
    return true;
}

// A copy no larger than about `pixels`, averaged down; `factor` gets the reduction.
cv::Mat Reduced(const cv::Mat &image, double pixels, double &factor)
{
    factor = std::max(1.0, std::sqrt(double(image.total()) / pixels));
    if (factor <= 1.0)
        return image;
    cv::Mat small;
    cv::resize(image, small,
               cv::Size(std::max(1, int(std::lround(image.cols / factor))),
                        std::max(1, int(std::lround(image.rows / factor)))),
               0, 0, cv::INTER_AREA);
    factor = double(image.cols) / small.cols;
    return small;
}

// A value at fraction q (0..1) of the sorted values of a float picture, from a sample.
double Quantile(const cv::Mat &image, double q)
{
    std::vector<float> values;
    const size_t step = std::max<size_t>(1, image.total() / 200000);
    values.reserve(image.total() / step + 1);
    for (int y = 0; y < image.rows; ++y) {
        const float *row = image.ptr<float>(y);
        for (int x = int((size_t(y) * 7) % step); x < image.cols; x += int(step))
            values.push_back(row[x]);
    }
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(std::clamp(q, 0.0, 1.0) * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Otsu's separability (between-class over total variance, 0..1) of a float picture, with its
// level, from a histogram over its 0.5-99.5 % range.
struct Separation {
    double eta = 0;
    double level = 0;
};

Separation OtsuSeparation(const cv::Mat &image)
{
    const double lo = Quantile(image, 0.005), hi = Quantile(image, 0.995);
    Separation s;
    if (!(hi > lo))
        return s;
    constexpr int kBins = 256;
    std::vector<double> h(kBins, 0);
    for (int y = 0; y < image.rows; ++y) {
        const float *row = image.ptr<float>(y);
        for (int x = 0; x < image.cols; ++x)
            h[size_t(std::clamp(int((row[x] - lo) / (hi - lo) * (kBins - 1) + 0.5), 0, kBins - 1))] += 1;
    }
    double total = 0, sum = 0, squares = 0;
    for (int v = 0; v < kBins; ++v) {
        total += h[size_t(v)];
        sum += v * h[size_t(v)];
        squares += double(v) * v * h[size_t(v)];
    }
    const double variance = squares / total - (sum / total) * (sum / total);
    if (!(variance > 0))
        return s;
    double w0 = 0, s0 = 0, best = 0;
    int level = 0;
    for (int t = 0; t + 1 < kBins; ++t) {
        w0 += h[size_t(t)];
        s0 += t * h[size_t(t)];
        const double w1 = total - w0;
        if (w0 <= 0 || w1 <= 0)
            continue;
        const double m0 = s0 / w0, m1 = (sum - s0) / w1;
        const double between = w0 * w1 * (m1 - m0) * (m1 - m0) / (total * total);
        if (between > best) {
            best = between;
            level = t;
        }
    }
    s.eta = best / variance;
    s.level = lo + (level + 0.5) / (kBins - 1) * (hi - lo);
    return s;
}

// The scale-normalized Laplacian of Gaussian over scales a quarter octave apart, its maxima over
// space and scale at each pixel; the median diameter (2 sqrt 2 sigma) of the strong ones.
double BlobDiameter(const cv::Mat &image)
{
    const int least = std::min(image.rows, image.cols);
    if (least < 16)
        return 0;
    const double largest = least / 8.5;
    struct Peak {
        float response;
        float sigma;
    };
    std::vector<Peak> peaks;
    cv::Mat g = image.clone(), previous, current;
    double factor = 1, blurred = 0; // the resolution's reduction; the blur applied, in its pixels
    double previousSigma = 0, currentSigma = 0;
    for (int k = 0;; ++k) {
        const double sigma = std::pow(2.0, k / 4.0);
        if (sigma > largest)
            break;
        // Halve the resolution once the blur spans enough pixels that nothing is lost by it.
        if (sigma / factor > 4 && g.cols >= 64 && g.rows >= 64) {
            const cv::Size half(g.cols / 2, g.rows / 2);
            const double shrink = double(g.cols) / half.width;
            cv::resize(g, g, half, 0, 0, cv::INTER_AREA);
            cv::resize(previous, previous, half, 0, 0, cv::INTER_AREA);
            cv::resize(current, current, half, 0, 0, cv::INTER_AREA);
            factor *= shrink;
            blurred /= shrink;
        }
        const double local = sigma / factor;
        const double step = std::sqrt(std::max(0.0, local * local - blurred * blurred));
        if (step > 0.05)
            cv::GaussianBlur(g, g, cv::Size(0, 0), step, step, cv::BORDER_REFLECT);
        blurred = local;
        cv::Mat next;
        cv::Laplacian(g, next, CV_32F, 1, local * local, 0, cv::BORDER_REFLECT);
        next = cv::abs(next);
        if (!previous.empty() && !current.empty()) {
            cv::Mat around;
            cv::dilate(current, around, cv::Mat());
            for (int y = 1; y + 1 < current.rows; ++y) {
                const float *c = current.ptr<float>(y), *a = around.ptr<float>(y), *p = previous.ptr<float>(y),
                            *n = next.ptr<float>(y);
                for (int x = 1; x + 1 < current.cols; ++x)
                    if (c[x] > 0 && c[x] >= a[x] && c[x] >= p[x] && c[x] >= n[x])
                        peaks.push_back({c[x], float(currentSigma)});
            }
        }
        previous = current;
        current = next;
        previousSigma = currentSigma;
        currentSigma = sigma;
    }
    (void)previousSigma;
    if (peaks.empty())
        return 0;
    // The strong peaks: a third of the response that 1 % of the peaks exceed, or more.
    std::vector<float> responses(peaks.size());
    std::transform(peaks.begin(), peaks.end(), responses.begin(), [](const Peak &p) { return p.response; });
    const auto top = responses.begin() + std::ptrdiff_t(double(responses.size() - 1) * 0.99);
    std::nth_element(responses.begin(), top, responses.end());
    const float strong = *top / 3;
    // The median scale weighted by the area each peak spans: the many small peaks of texture and
    // noise inside grains weigh little beside the grains themselves.
    std::vector<std::pair<float, double>> kept;
    double total = 0;
    for (const Peak &p : peaks) {
        if (p.response >= strong) {
            kept.emplace_back(p.sigma, double(p.sigma) * p.sigma);
            total += double(p.sigma) * p.sigma;
        }
    }
    std::sort(kept.begin(), kept.end());
    double sum = 0;
    for (const auto &[sigma, weight] : kept) {
        sum += weight;
        if (sum >= total / 2)
            return 2 * std::sqrt(2.0) * sigma;
    }
    return 2 * std::sqrt(2.0) * kept.back().first;
}

} // namespace

cv::Mat FloatChannels(const QImage &picture, bool &deep)
{
    deep = DeepFormat(picture.format());
    cv::Mat out;
    const bool grey = picture.format() == QImage::Format_Grayscale8 ||
                      picture.format() == QImage::Format_Grayscale16 || LooksGrey(picture);
    // Grey held in 32-bit pixels: one channel taken as it is, without a conversion of the whole.
    if (grey && (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)) {
        const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4, const_cast<uchar *>(picture.constBits()),
                           size_t(picture.bytesPerLine()));
        cv::Mat one;
        cv::extractChannel(bgra, one, 0);
        one.convertTo(out, CV_32F);
        return out;
    }
    if (grey) {
        const QImage g = picture.convertToFormat(deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        cv::Mat(g.height(), g.width(), deep ? CV_16U : CV_8U, const_cast<uchar *>(g.constBits()),
                size_t(g.bytesPerLine()))
            .convertTo(out, CV_32F);
        return out;
    }
    if (deep) {
        const QImage c = picture.convertToFormat(QImage::Format_RGBX64);
        const cv::Mat rgbx(c.height(), c.width(), CV_16UC4, const_cast<uchar *>(c.constBits()),
                           size_t(c.bytesPerLine()));
        cv::Mat rgb;
        cv::cvtColor(rgbx, rgb, cv::COLOR_RGBA2RGB);
        rgb.convertTo(out, CV_32FC3);
        return out;
    }
    const QImage c = picture.convertToFormat(QImage::Format_RGB888);
    cv::Mat(c.height(), c.width(), CV_8UC3, const_cast<uchar *>(c.constBits()), size_t(c.bytesPerLine()))
        .convertTo(out, CV_32FC3);
    return out;
}

double EstimateGrainSize(const cv::Mat &grey)
{
    // Reduced with a Gaussian first: fine patterns averaged down by boxes alone leave moire.
    double factor = std::max(1.0, std::sqrt(double(grey.total()) / 250000));
    cv::Mat small = grey;
    if (factor > 1) {
        cv::Mat blurred;
        cv::GaussianBlur(grey, blurred, cv::Size(0, 0), 0.5 * factor, 0.5 * factor, cv::BORDER_REFLECT);
        small = Reduced(blurred, 250000, factor);
    }
    double diameter = BlobDiameter(small) * factor;
    // Grains a few pixels across in the reduced copy: measured again at full resolution on a
    // part of the picture.
    if (factor > 1 && diameter / factor < 8) {
        const int w = std::min(grey.cols, 600), h = std::min(grey.rows, 600);
        const cv::Mat part = grey(cv::Rect((grey.cols - w) / 2, (grey.rows - h) / 2, w, h));
        if (const double fine = BlobDiameter(part); fine > 0)
            diameter = fine;
    }
    return diameter;
}

cv::Mat Background(const cv::Mat &channel, double scale)
{
    const double least = std::min(channel.rows, channel.cols);
    double factor = std::clamp(scale / 8, 1.0, std::max(1.0, least / 16));
    cv::Mat low;
    if (factor > 1) {
        cv::resize(channel, low,
                   cv::Size(std::max(1, int(std::lround(channel.cols / factor))),
                            std::max(1, int(std::lround(channel.rows / factor)))),
                   0, 0, cv::INTER_AREA);
        factor = double(channel.cols) / low.cols;
    } else {
        low = channel;
    }
    const double sigma = std::max(0.5, scale / factor);
    cv::Mat weight(low.size(), CV_32F, cv::Scalar(1)), background;
    // A plane through the pixels of the common tone carries the light's trend right to the
    // picture's edges, where a window's mean alone would bend it; the window's mean then takes
    // the rest.
    const auto trend = [&](const cv::Mat &w) {
        const int step = std::max(1, int(std::sqrt(double(low.total()) / 20000)));
        std::vector<cv::Vec6d> rows;
        std::vector<double> values;
        const double sx = 2.0 / low.cols, sy = 2.0 / low.rows;
        for (int y = 0; y < low.rows; y += step) {
            for (int x = 0; x < low.cols; x += step) {
                if (w.at<float>(y, x) <= 0)
                    continue;
                const double u = x * sx - 1, v = y * sy - 1;
                rows.emplace_back(1, u, v, 0, 0, 0);
                values.push_back(low.at<float>(y, x));
            }
        }
        cv::Mat surface(low.size(), CV_32F, cv::Scalar(cv::mean(low)[0]));
        if (rows.size() < 12)
            return surface;
        cv::Mat a = cv::Mat(int(rows.size()), 6, CV_64F, rows.data()).colRange(0, 3).clone(), b(int(values.size()), 1, CV_64F, values.data()), c;
        if (!cv::solve(a, b, c, cv::DECOMP_SVD))
            return surface;
        for (int y = 0; y < low.rows; ++y) {
            float *row = surface.ptr<float>(y);
            const double v = y * sy - 1;
            for (int x = 0; x < low.cols; ++x) {
                const double u = x * sx - 1;
                row[x] = float(c.at<double>(0) + c.at<double>(1) * u + c.at<double>(2) * v);
            }
        }
        return surface;
    };
    const double floorLevel = std::max(1e-3, 0.05 * Quantile(low, 0.99));
    for (int round = 0; round < 3; ++round) {
        const cv::Mat surface = cv::max(trend(weight), floorLevel);
        const cv::Mat rest = low / surface;
        cv::Mat num, den;
        cv::GaussianBlur(rest.mul(weight), num, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
        cv::GaussianBlur(weight, den, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
        const double kept = cv::sum(weight)[0];
        const double global = kept > 0 ? cv::sum(rest.mul(weight))[0] / kept : 1.0;
        // Where the window holds few pixels of the common tone, the picture's mean of it fills in.
        background = (num + 0.02 * global) / (den + 0.02);
        background = cv::max(background.mul(surface), floorLevel);
        if (round == 2)
            break;
        const cv::Mat flat = low / background;
        // The most common tone of the even picture, and its spread.
        constexpr int kBins = 400;
        std::vector<double> h(kBins, 0);
        for (int y = 0; y < flat.rows; ++y) {
            const float *row = flat.ptr<float>(y);
            for (int x = 0; x < flat.cols; ++x)
                h[size_t(std::clamp(int(row[x] / 2 * kBins), 0, kBins - 1))] += 1;
        }
        int mode = 0;
        double best = -1;
        for (int b = 2; b + 2 < kBins; ++b) {
            const double around = h[size_t(b - 2)] + h[size_t(b - 1)] + h[size_t(b)] + h[size_t(b + 1)] + h[size_t(b + 2)];
            if (around > best) {
                best = around;
                mode = b;
            }
        }
        const double centre = (mode + 0.5) * 2 / kBins;
        std::vector<float> near;
        for (int y = 0; y < flat.rows; ++y) {
            const float *row = flat.ptr<float>(y);
            for (int x = 0; x < flat.cols; ++x)
                if (std::abs(row[x] - centre) < 0.25 * centre)
                    near.push_back(std::abs(row[x] - float(centre)));
        }
        double spread = 0.02 * centre;
        if (!near.empty()) {
            const auto middle = near.begin() + std::ptrdiff_t(near.size() / 2);
            std::nth_element(near.begin(), middle, near.end());
            spread = std::max(spread, 1.4826 * *middle);
        }
        const double band = std::max(3 * spread, 0.03 * centre);
        cv::Mat inside;
        cv::inRange(flat, cv::Scalar(centre - band), cv::Scalar(centre + band), inside);
        inside.convertTo(weight, CV_32F, 1.0 / 255);
    }
    if (background.size() == channel.size())
        return background;
    cv::Mat full;
    cv::resize(background, full, channel.size(), 0, 0, cv::INTER_LINEAR);
    return full;
}

Prepared PreparePicture(const QImage &picture, double grainSize)
{
    Prepared p;
    const cv::Mat channels = FloatChannels(picture, p.deep);
    std::vector<cv::Mat> planes;
    if (channels.channels() == 1)
        planes.push_back(channels);
    else
        cv::split(channels, planes);
    cv::Mat luma;
    if (planes.size() == 3)
        luma = 0.299 * planes[0] + 0.587 * planes[1] + 0.114 * planes[2];
    else
        luma = planes[0];
    p.grainSize = grainSize > 0 ? grainSize : EstimateGrainSize(luma);
    if (!(p.grainSize > 0))
        p.grainSize = 0;
    // Light made even at a scale of several grains: each channel divided by its own light.
    // At least an eighth of the picture: light falls off slowly, and objects far larger than the
    // size found must not be taken for light.
    const double scale = std::max(3 * (p.grainSize > 0 ? p.grainSize : 24), std::min(luma.rows, luma.cols) / 8.0);
    std::vector<cv::Mat> raw(planes.size());
    bool even = true; // the light is even already: within 3 % over the picture
    for (size_t c = 0; c < planes.size(); ++c) {
        raw[c] = planes[c];
        const cv::Mat light = Background(raw[c], scale);
        double lowest = 0, highest = 0;
        cv::minMaxLoc(light, &lowest, &highest);
        even = even && highest <= 1.03 * lowest;
        cv::Mat flat;
        cv::divide(raw[c], light, flat);
        planes[c] = flat;
    }
    // A grey picture under even light is worked as it is, to the last grey level.
    if (planes.size() == 1 && even) {
        raw[0].convertTo(p.grey, p.deep ? CV_16U : CV_8U);
        double lo = 0, hi = 0;
        cv::minMaxLoc(p.grey, &lo, &hi);
        p.flat = hi <= lo;
        p.raw = raw[0];
        return p;
    }
    cv::Mat combined;
    if (planes.size() == 3) {
        // The channel, or the linear combination of channels, that best parts two classes.
        double factor = 1;
        std::vector<cv::Mat> small(3);
        for (int c = 0; c < 3; ++c)
            small[size_t(c)] = Reduced(planes[size_t(c)], 250000, factor);
        const cv::Mat smallLuma = 0.299 * small[0] + 0.587 * small[1] + 0.114 * small[2];
        std::vector<cv::Vec3d> candidates = {{0.299, 0.587, 0.114}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        cv::Vec3d best = candidates[0];
        Separation bestSeparation;
        for (const cv::Vec3d &w : candidates) {
            const cv::Mat projected = w[0] * small[0] + w[1] * small[1] + w[2] * small[2];
            const Separation s = OtsuSeparation(projected);
            if (s.eta > bestSeparation.eta + 1e-9) {
                bestSeparation = s;
                best = w;
            }
        }
        // Fisher's direction for the two classes that the best channel parts.
        const cv::Mat bestProjected = best[0] * small[0] + best[1] * small[1] + best[2] * small[2];
        cv::Matx33d within = cv::Matx33d::zeros();
        cv::Vec3d mean[2] = {{0, 0, 0}, {0, 0, 0}};
        double count[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < bestProjected.rows; ++y) {
                const float *b = bestProjected.ptr<float>(y);
                const float *r = small[0].ptr<float>(y), *g = small[1].ptr<float>(y), *u = small[2].ptr<float>(y);
                for (int x = 0; x < bestProjected.cols; ++x) {
                    const int k = b[x] > bestSeparation.level;
                    const cv::Vec3d v(r[x], g[x], u[x]);
                    if (pass == 0) {
                        mean[k] += v;
                        count[k] += 1;
                    } else {
                        const cv::Vec3d d = v - mean[k];
                        within += d * d.t();
                    }
                }
            }
            if (pass == 0)
                for (int k = 0; k < 2; ++k)
                    mean[k] *= count[k] > 0 ? 1 / count[k] : 0;
        }
        if (count[0] > 0 && count[1] > 0) {
            const double ridge = 1e-6 * (within(0, 0) + within(1, 1) + within(2, 2)) + 1e-12;
            within += cv::Matx33d::eye() * ridge;
            cv::Vec3d fisher = within.inv() * (mean[1] - mean[0]);
            // Turned so that lighter stays lighter.
            if (fisher[0] * 0.299 + fisher[1] * 0.587 + fisher[2] * 0.114 < 0)
                fisher = -fisher;
            const double norm = fisher[0] + fisher[1] + fisher[2];
            if (std::abs(norm) > 1e-12 && std::isfinite(norm)) {
                fisher /= norm;
                const cv::Mat projected = fisher[0] * small[0] + fisher[1] * small[1] + fisher[2] * small[2];
                if (OtsuSeparation(projected).eta > bestSeparation.eta + 0.01)
                    best = fisher;
            }
        }
        (void)smallLuma;
        combined = best[0] * planes[0] + best[1] * planes[1] + best[2] * planes[2];
        p.raw = best[0] * raw[0] + best[1] * raw[1] + best[2] * raw[2];
    } else {
        combined = planes[0];
        p.raw = raw[0];
    }
    // Objects far larger than the size found (a single grain filling the picture) make the light
    // follow them: the picture as it was then parts its tones better, and is kept.
    {
        double f1 = 1, f2 = 1;
        const double even = OtsuSeparation(Reduced(combined, 250000, f1)).eta;
        const double asIs = OtsuSeparation(Reduced(p.raw, 250000, f2)).eta;
        if (asIs > even + 0.05)
            combined = p.raw;
    }
    // Stretched over the grey range, a twentieth spare at each end.
    double factor = 1;
    const cv::Mat sample = Reduced(combined, 250000, factor);
    const double lo = Quantile(sample, 0.0005), hi = Quantile(sample, 0.9995);
    const double top = p.deep ? 65535 : 255;
    if (!(hi - lo > 1e-5 * (std::abs(hi) + std::abs(lo)))) {
        p.flat = true;
        p.grey = cv::Mat(combined.size(), p.deep ? CV_16U : CV_8U, cv::Scalar(top / 2));
        return p;
    }
    const double gain = 0.9 * top / (hi - lo);
    combined.convertTo(p.grey, p.deep ? CV_16U : CV_8U, gain, 0.05 * top - lo * gain);
    return p;
}

} // namespace fry::grainpicture
