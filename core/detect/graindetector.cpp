#include "core/detect/graindetector.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>
#include <limits>

namespace fry {

namespace {

// The two classes of grey that Otsu's level separates, from a histogram.
struct GreyClasses {
    double level = 0; // class 0 is at or below it
    double lowMean = 0;
    double highMean = 0;
    double withinSd = 0; // pooled standard deviation inside the classes
    bool twoLevels = false;
};

GreyClasses OtsuClasses(const std::vector<double> &histogram)
{
    GreyClasses result;
    double total = 0, sum = 0;
    for (size_t v = 0; v < histogram.size(); ++v) {
        total += histogram[v];
        sum += double(v) * histogram[v];
    }
    if (total <= 0)
        return result;
    double bestBetween = -1, w0 = 0, sum0 = 0;
    size_t best = 0;
    for (size_t t = 0; t + 1 < histogram.size(); ++t) {
        w0 += histogram[t];
        sum0 += double(t) * histogram[t];
        const double w1 = total - w0;
        if (w0 <= 0 || w1 <= 0)
            continue;
        const double m0 = sum0 / w0, m1 = (sum - sum0) / w1;
        const double between = w0 * w1 * (m1 - m0) * (m1 - m0);
        if (between > bestBetween) {
            bestBetween = between;
            best = t;
        }
    }
    if (bestBetween < 0)
        return result; // one grey level
    double n0 = 0, s0 = 0, q0 = 0, n1 = 0, s1 = 0, q1 = 0;
    for (size_t v = 0; v < histogram.size(); ++v) {
        const double h = histogram[v], x = double(v);
        if (v <= best) {
            n0 += h;
            s0 += h * x;
            q0 += h * x * x;
        } else {
            n1 += h;
            s1 += h * x;
            q1 += h * x * x;
        }
    }
    result.level = double(best);
    result.lowMean = s0 / n0;
    result.highMean = s1 / n1;
    const double within = (q0 - s0 * s0 / n0) + (q1 - s1 * s1 / n1);
    result.withinSd = std::sqrt(std::max(0.0, within / total));
    result.twoLevels = true;
    return result;
}

template <typename T> std::vector<double> Histogram(const cv::Mat &grey, int bins)
{
    std::vector<uint32_t> counts(size_t(bins), 0);
    for (int y = 0; y < grey.rows; ++y) {
        const T *row = grey.ptr<T>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++counts[row[x]];
    }
    return std::vector<double>(counts.begin(), counts.end());
}

// The share of the border's pixels above `level`.
double BorderShareAbove(const cv::Mat &grey, double level)
{
    const auto above = [&](int y, int x) {
        switch (grey.depth()) {
        case CV_16U:
            return double(grey.at<uint16_t>(y, x)) > level;
        case CV_32F:
            return double(grey.at<float>(y, x)) > level;
        default:
            return double(grey.at<uint8_t>(y, x)) > level;
        }
    };
    long count = 0, total = 0;
    for (int x = 0; x < grey.cols; ++x) {
        count += above(0, x) + above(grey.rows - 1, x);
        total += 2;
    }
    for (int y = 1; y + 1 < grey.rows; ++y) {
        count += above(y, 0) + above(y, grey.cols - 1);
        total += 2;
    }
    return total > 0 ? double(count) / double(total) : 0;
}

bool Cancelled(const GrainDetectionOptions &options)
{
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// A region (255 inside) drawn in `mask` at `offset` from the picture's origin, measured.
// Nothing when it is outside the area limits.
std::optional<DetectedGrain> MeasureRegion(const cv::Mat &mask, cv::Point offset,
                                           const std::vector<cv::Point> &rim, cv::Size picture,
                                           const GrainDetectionOptions &options)
{
    const cv::Moments m = cv::moments(mask, true);
    if (m.m00 < std::max(1.0, options.minArea) || (options.maxArea > 0 && m.m00 > options.maxArea))
        return std::nullopt;
    DetectedGrain grain;
    grain.area = m.m00;
    // Moments count each pixel at its centre: +0.5 puts the origin at the picture's corner.
    grain.x = m.m10 / m.m00 + offset.x + 0.5;
    grain.y = m.m01 / m.m00 + offset.y + 0.5;
    const MomentEllipse ellipse = EllipseFromMoments(m.mu20 / m.m00, m.mu02 / m.m00, m.mu11 / m.m00);
    grain.a = ellipse.a;
    grain.b = ellipse.b;
    grain.angle = ellipse.angle;
    const cv::Rect box = cv::boundingRect(rim) + offset;
    grain.edge = box.x <= 0 || box.y <= 0 || box.x + box.width >= picture.width ||
                 box.y + box.height >= picture.height;
    grain.outline.reserve(qsizetype(rim.size()));
    for (const cv::Point &p : rim)
        grain.outline.append(QPointF(p.x + offset.x + 0.5, p.y + offset.y + 0.5));
    return grain;
}

// The region cut by the line through its deepest pair of notches (convexity defects): grains
// pressed side by side along a wide contact leave no neck in the distance map, but a notch on
// each side of the contact. At least two notches deeper than a seventh of the region's
// equivalent radius (and 1.5 pixels) are needed, so that a single bean-shaped grain stays
// whole; of the pairs, the shortest cut that runs inside the region is taken. The cut's own
// pixels go to the pieces on either side in turn. Nothing when there is no such cut.
std::vector<cv::Mat> CutAtNotches(const cv::Mat &region, const std::vector<cv::Point> &rim, double area)
{
    std::vector<int> hull;
    cv::convexHull(rim, hull, false, false);
    std::vector<cv::Vec4i> defects;
    try {
        if (hull.size() >= 3)
            cv::convexityDefects(rim, hull, defects);
    } catch (const cv::Exception &) {
        return {}; // a rim that folds back on itself: left whole
    }
    const double least = std::max(1.5, std::sqrt(area / std::numbers::pi) / 7);
    std::vector<cv::Point> notches;
    for (const cv::Vec4i &d : defects)
        if (d[3] / 256.0 >= least)
            notches.push_back(rim[size_t(d[2])]);
    if (notches.size() < 2)
        return {};
    double shortest = std::numeric_limits<double>::infinity();
    std::pair<cv::Point, cv::Point> cut;
    for (size_t i = 0; i < notches.size(); ++i) {
        for (size_t j = i + 1; j < notches.size(); ++j) {
            const double length = cv::norm(notches[i] - notches[j]);
            if (length >= shortest)
                continue;
            cv::LineIterator line(region, notches[i], notches[j], 8);
            int inside = 0;
            for (int k = 0; k < line.count; ++k, ++line)
                inside += **line != 0;
            if (inside >= 0.9 * line.count) {
                shortest = length;
                cut = {notches[i], notches[j]};
            }
        }
    }
    if (!std::isfinite(shortest))
        return {};
    cv::Mat cutRegion = region.clone();
    cv::line(cutRegion, cut.first, cut.second, cv::Scalar(0), 1, cv::LINE_8);
    cv::Mat labels;
    const int count = cv::connectedComponents(cutRegion, labels, 4, CV_32S);
    if (count < 3)
        return {};
    // The cut's pixels to a labelled neighbour, alternating between the sides.
    cv::Mat full = labels.clone();
    for (int y = 1; y + 1 < region.rows; ++y) {
        for (int x = 1; x + 1 < region.cols; ++x) {
            if (region.at<uchar>(y, x) == 0 || labels.at<int>(y, x) != 0)
                continue;
            int found[4], n = 0;
            for (const cv::Point step :
                 {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)})
                if (const int l = labels.at<int>(y + step.y, x + step.x); l != 0)
                    found[n++] = l;
            if (n > 0)
                full.at<int>(y, x) = found[(x + y) % n];
        }
    }
    std::vector<cv::Mat> pieces;
    for (int c = 1; c < count; ++c) {
        cv::Mat piece = full == c;
        // A sliver cut off a rim is no grain: the cut is refused.
        if (cv::countNonZero(piece) < 0.1 * area)
            return {};
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The pieces of a region split at its necks: the peaks of its distance map that rise at least
// `clearance` pixels above the saddle joining them to a higher peak (a neck between two
// grains; a ridge of a ragged rim rises less) seed a watershed of the map, flooded from the
// peaks down, so the pieces part along the necks. Nothing when the region has one such peak.
std::vector<cv::Mat> SplitAtNecks(const cv::Mat &region, double clearance)
{
    cv::Mat distance;
    cv::distanceTransform(region, distance, cv::DIST_L2, cv::DIST_MASK_5);
    const int width = region.cols;
    const float *depths = distance.ptr<float>(); // a new map: continuous
    const auto depth = [&](int p) { return depths[p]; };
    // Depths to an eighth of a pixel, far finer than the clearance: the pixels sorted by a count
    // of each level, the flood run by a queue of levels.
    double top = 0;
    cv::minMaxLoc(distance, nullptr, &top);
    const int levels = int(top * 8) + 1;
    const auto level = [&](int p) { return std::min(levels - 1, int(depths[p] * 8)); };
    std::vector<int> starts(size_t(levels) + 1, 0);
    for (size_t p = 0; p < region.total(); ++p)
        if (region.data[p])
            ++starts[size_t(levels - level(int(p)))];
    for (size_t l = 1; l < starts.size(); ++l)
        starts[l] += starts[l - 1];
    std::vector<int> pixels(size_t(starts.back()));
    for (size_t p = 0; p < region.total(); ++p)
        if (region.data[p])
            pixels[size_t(starts[size_t(levels - 1 - level(int(p)))]++)] = int(p);

    // The peaks' merge tree: pixels join from the highest down; where two parts meet, the one
    // with the lower peak ends there, and is a grain of its own when it rose high enough.
    std::vector<int> parent(region.total(), -1), peak(region.total(), -1);
    const auto root = [&](int p) {
        while (parent[size_t(p)] != p)
            p = parent[size_t(p)] = parent[size_t(parent[size_t(p)])];
        return p;
    };
    std::vector<int> seeds;
    const int steps[8] = {-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1};
    for (const int p : pixels) {
        parent[size_t(p)] = p;
        peak[size_t(p)] = p;
        for (const int step : steps) {
            const int q = p + step; // the margin keeps neighbours inside the picture
            if (parent[size_t(q)] < 0)
                continue;
            int a = root(p), b = root(q);
            if (a == b)
                continue;
            if (depth(peak[size_t(a)]) < depth(peak[size_t(b)]))
                std::swap(a, b);
            if (depth(peak[size_t(b)]) - depth(p) >= clearance)
                seeds.push_back(peak[size_t(b)]);
            parent[size_t(b)] = a;
        }
    }
    if (seeds.empty())
        return {};
    seeds.push_back(peak[size_t(root(pixels.front()))]);

    // The flood: from the seeds, always on from the deepest pixel reached.
    std::vector<int> label(region.total(), 0);
    std::vector<std::vector<int>> queue(static_cast<size_t>(levels));
    for (size_t s = 0; s < seeds.size(); ++s) {
        label[size_t(seeds[s])] = int(s) + 1;
        queue[size_t(level(seeds[s]))].push_back(seeds[s]);
    }
    // A pixel reached that lies higher than the level being flooded (a lesser peak) is flooded
    // at that level.
    for (int current = levels - 1; current >= 0;) {
        if (queue[size_t(current)].empty()) {
            --current;
            continue;
        }
        const int p = queue[size_t(current)].back();
        queue[size_t(current)].pop_back();
        for (const int step : steps) {
            const int q = p + step;
            if (parent[size_t(q)] < 0 || label[size_t(q)] != 0)
                continue;
            label[size_t(q)] = label[size_t(p)];
            queue[size_t(std::min(level(q), current))].push_back(q);
        }
    }
    std::vector<cv::Mat> pieces(seeds.size());
    for (cv::Mat &piece : pieces)
        piece = cv::Mat::zeros(region.size(), CV_8U);
    for (const int p : pixels)
        pieces[size_t(label[size_t(p)] - 1)].data[p] = 255;
    return pieces;
}

// Measures a region (255 inside, with a margin of background all round) whose rim is `rim`,
// first split into touching grains when its solidity is low.
void MeasureOrSplit(const cv::Mat &region, const std::vector<cv::Point> &rim, cv::Point offset,
                    cv::Size picture, const GrainDetectionOptions &options, int depth,
                    std::vector<DetectedGrain> &out)
{
    constexpr int kMaxSplitDepth = 8;
    if (options.split && depth < kMaxSplitDepth && rim.size() >= 8) {
        const double area = cv::contourArea(rim);
        std::vector<cv::Point> hull;
        cv::convexHull(rim, hull);
        const double hullArea = cv::contourArea(hull);
        if (hullArea > 0 && area / hullArea < options.splitSolidity) {
            std::vector<cv::Mat> pieces = SplitAtNecks(region, options.coreClearance);
            if (pieces.empty())
                pieces = CutAtNotches(region, rim, area);
            if (!pieces.empty()) {
                for (const cv::Mat &piece : pieces) {
                    std::vector<std::vector<cv::Point>> rims;
                    cv::findContours(piece, rims, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
                    if (rims.empty())
                        continue;
                    const auto longest =
                        std::max_element(rims.begin(), rims.end(),
                                         [](const auto &l, const auto &r) { return l.size() < r.size(); });
                    MeasureOrSplit(piece, *longest, offset, picture, options, depth + 1, out);
                }
                return;
            }
        }
    }
    if (std::optional<DetectedGrain> grain = MeasureRegion(region, offset, rim, picture, options))
        out.push_back(std::move(*grain));
}

// Measures the region inside picture contour `index`, holes filled.
void MeasureContour(const std::vector<std::vector<cv::Point>> &contours, size_t index, cv::Size picture,
                    const GrainDetectionOptions &options, std::vector<DetectedGrain> &out)
{
    const std::vector<cv::Point> &contour = contours[index];
    const cv::Rect box = cv::boundingRect(contour);
    if (options.maxArea <= 0 && double(box.area()) < options.minArea)
        return;
    // One pixel of margin all round: the distance map and the watershed need background there.
    const cv::Point offset = box.tl() - cv::Point(1, 1);
    cv::Mat region = cv::Mat::zeros(box.height + 2, box.width + 2, CV_8U);
    cv::drawContours(region, contours, int(index), cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(),
                     INT_MAX, -offset);
    std::vector<cv::Point> rim(contour.size());
    std::transform(contour.begin(), contour.end(), rim.begin(), [&](cv::Point p) { return p - offset; });
    MeasureOrSplit(region, rim, offset, picture, options, 0, out);
}

} // namespace

MomentEllipse EllipseFromMoments(double mu20, double mu02, double mu11)
{
    mu20 += 1.0 / 12;
    mu02 += 1.0 / 12;
    const double mean = (mu20 + mu02) / 2;
    const double half = std::hypot((mu20 - mu02) / 2, mu11);
    MomentEllipse e;
    e.a = 2 * std::sqrt(std::max(0.0, mean + half));
    e.b = 2 * std::sqrt(std::max(0.0, mean - half));
    // Measured with y down; on screen, counter-clockwise is the other way round.
    double angle = -0.5 * std::atan2(2 * mu11, mu20 - mu02);
    if (angle <= -std::numbers::pi / 2)
        angle += std::numbers::pi;
    if (angle > std::numbers::pi / 2)
        angle -= std::numbers::pi;
    e.angle = angle;
    return e;
}

GrainDetection DetectGrains(const QImage &picture, const GrainDetectionOptions &options)
{
    GrainDetection result;
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        result.note = QStringLiteral("no picture");
        return result;
    }
    const auto report = [&](int done, int total) {
        if (options.progress)
            options.progress(done, total);
    };
    constexpr int kStages = 4;

    // Grey at the picture's own depth: 16 bits for 16-bit sources, 8 for the rest.
    const QImage::Format format = picture.format();
    const bool deep = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 ||
                      format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
    const QImage grey =
        picture.convertToFormat(deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    const cv::Mat source(grey.height(), grey.width(), deep ? CV_16U : CV_8U,
                         const_cast<uchar *>(grey.constBits()), size_t(grey.bytesPerLine()));
    report(1, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    cv::Mat smooth;
    if (options.smoothing > 0)
        cv::GaussianBlur(source, smooth, cv::Size(0, 0), std::min(options.smoothing, kMaxGrainSmoothing));
    else
        smooth = source;
    report(2, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    // The values the level splits: the grey itself, or for the local threshold each pixel's
    // difference from the mean of its window (grey units, on a scale of 4096 steps across its
    // range).
    const bool local = options.threshold == GrainThreshold::Local;
    cv::Mat values = smooth;
    double lowest = 0, step = 1;
    std::vector<double> histogram;
    if (local) {
        cv::Mat mean;
        smooth.convertTo(values, CV_32F);
        const int window = std::clamp(options.localWindow, kMinLocalWindow, kMaxLocalWindow) | 1;
        cv::blur(values, mean, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(values, mean, values);
        double highest = 0;
        cv::minMaxLoc(values, &lowest, &highest);
        constexpr int kBins = 4096;
        step = highest > lowest ? (highest - lowest) / (kBins - 1) : 1;
        histogram.assign(highest > lowest ? kBins : 1, 0);
        for (int y = 0; y < values.rows; ++y) {
            const float *row = values.ptr<float>(y);
            for (int x = 0; x < values.cols; ++x)
                ++histogram[size_t((row[x] - lowest) / step)];
        }
    } else {
        histogram = deep ? Histogram<uint16_t>(smooth, 65536) : Histogram<uint8_t>(smooth, 256);
    }
    const GreyClasses classes = OtsuClasses(histogram);
    if (!classes.twoLevels) {
        result.note = QStringLiteral("the picture has one grey level: no grains to find");
        return result;
    }
    // A level between two histogram steps, so that no value lies on it.
    const double level = lowest + (classes.level + 0.5) * step;
    result.level = local ? level : classes.level;
    // Unimodal grey (noise, texture alone) splits into classes about 2.7 of their own spread
    // apart; grains on a matrix stand well clear of that.
    if (classes.highMean - classes.lowMean < 4 * classes.withinSd) {
        result.note = QStringLiteral("no distinct grains: the grey levels form one class");
        return result;
    }
    result.polarity = options.polarity;
    if (result.polarity == GrainPolarity::Auto)
        result.polarity = BorderShareAbove(values, level) >= 0.5 ? GrainPolarity::Dark : GrainPolarity::Light;
    const bool dark = result.polarity == GrainPolarity::Dark;

    cv::Mat mask;
    cv::compare(values, cv::Scalar(level), mask, dark ? cv::CMP_LT : cv::CMP_GT);
    // Specks and hairlines off, and the narrowest necks between grains opened.
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    report(3, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    report(kStages, kStages + int(std::min<size_t>(contours.size(), INT_MAX - kStages)));

    // The regions are measured on every core, in chunks taken in turn; the caller's thread
    // takes its share and reports progress.
    const int workers =
        std::max(1, options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency()));
    constexpr size_t kChunk = 64;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::vector<DetectedGrain>> found(static_cast<size_t>(workers));
    const cv::Size size(source.cols, source.rows);
    const int total = kStages + int(std::min<size_t>(contours.size(), INT_MAX - kStages));
    const auto work = [&](int worker) {
        for (;;) {
            if (Cancelled(options))
                stop = true;
            if (stop)
                return;
            const size_t begin = next.fetch_add(kChunk);
            if (begin >= contours.size())
                return;
            const size_t end = std::min(contours.size(), begin + kChunk);
            for (size_t i = begin; i < end; ++i)
                MeasureContour(contours, i, size, options, found[size_t(worker)]);
            const size_t finished = done.fetch_add(end - begin) + (end - begin);
            if (worker == 0)
                report(kStages + int(std::min<size_t>(finished, INT_MAX - kStages)), total);
        }
    };
    std::vector<std::thread> threads;
    const int helpers = std::min<int>(workers - 1, int(contours.size() / kChunk));
    for (int w = 1; w <= helpers; ++w)
        threads.emplace_back(work, w);
    work(0);
    for (std::thread &t : threads)
        t.join();
    if (stop) {
        result.cancelled = true;
        return result;
    }
    for (std::vector<DetectedGrain> &part : found)
        std::move(part.begin(), part.end(), std::back_inserter(result.grains));
    std::sort(result.grains.begin(), result.grains.end(), [](const DetectedGrain &l, const DetectedGrain &r) {
        return l.y != r.y ? l.y < r.y : l.x < r.x;
    });
    report(total, total);
    return result;
}

} // namespace fry
