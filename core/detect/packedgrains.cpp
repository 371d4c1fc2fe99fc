// Packed grains: grains against grains with no matrix between them, parted by dark gaps,
// shadows and edges. A marker-controlled watershed of a boundary map, seeded by the cores of the
// grains' interiors; neighbours parted by a weak boundary merged again; shapes that are no grain
// left out by plausibility.

#include "core/detect/graindetector.h"
#include "core/detect/grainpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <vector>

namespace fry {

namespace {

// A value at fraction q of a float map's values, from a sample.
double MapQuantile(const cv::Mat &map, double q)
{
    std::vector<float> values;
    const size_t step = std::max<size_t>(1, map.total() / 100000);
    for (size_t i = 0; i < map.total(); i += step)
        values.push_back(map.at<float>(int(i / size_t(map.cols)), int(i % size_t(map.cols))));
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(q * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The watershed of `relief` (CV_8U) flooded from the labelled markers in `labels` (CV_32S, 0
// unlabelled): each pixel goes to the marker whose flood reaches it first, the flood rising
// through the relief's levels.
void Flood(const cv::Mat &relief, cv::Mat &labels)
{
    const int rows = labels.rows, cols = labels.cols;
    std::vector<std::vector<int>> buckets(256);
    int *label = labels.ptr<int>();
    const uchar *height = relief.ptr<uchar>();
    for (int p = 0; p < rows * cols; ++p)
        if (label[p] > 0)
            buckets[height[p]].push_back(p);
    for (int level = 0; level < 256; ++level) {
        std::vector<int> &bucket = buckets[size_t(level)];
        while (!bucket.empty()) {
            const int p = bucket.back();
            bucket.pop_back();
            const int x = p % cols, y = p / cols;
            const auto reach = [&](int q) {
                if (label[q] != 0)
                    return;
                label[q] = label[p];
                buckets[std::max<size_t>(size_t(level), height[q])].push_back(q);
            };
            if (x > 0)
                reach(p - 1);
            if (x + 1 < cols)
                reach(p + 1);
            if (y > 0)
                reach(p - cols);
            if (y + 1 < rows)
                reach(p + cols);
        }
    }
}

int Find(std::vector<int> &parent, int a)
{
    while (parent[size_t(a)] != a)
        a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
    return a;
}

} // namespace

GrainDetection SegmentGrainMaps(const GrainMaps &maps, const cv::Mat &picture, const GrainDetectionOptions &options)
{
    GrainDetection result;
    result.scene = GrainScene::Packed;
    if (maps.interior.empty() || maps.boundary.empty() || maps.interior.size() != maps.boundary.size() ||
        picture.empty()) {
        result.note = QStringLiteral("no picture");
        return result;
    }
    const double scale = maps.scale > 0 ? maps.scale : 1;
    cv::Mat interior, boundary;
    maps.interior.convertTo(interior, CV_32F);
    maps.boundary.convertTo(boundary, CV_32F);
    cv::Mat foreground;
    cv::compare(interior, 0.5, foreground, cv::CMP_GT);
    double grainSize = options.grainSize / scale;
    if (!(grainSize > 0))
        grainSize = grainpicture::EstimateGrainSize(interior);
    if (!(grainSize > 0))
        grainSize = 24;
    result.grainSize = grainSize * scale;
    const double radius = grainSize / 2;

    // One marker per core of the interiors: the peaks of the distance map, no two within about
    // half a grain of each other.
    cv::Mat distance;
    cv::distanceTransform(foreground, distance, cv::DIST_L2, 3);
    cv::GaussianBlur(distance, distance, cv::Size(0, 0), std::max(1.0, radius / 6));
    const int reach = std::max(3, int(std::lround(radius)) | 1);
    cv::Mat around;
    cv::dilate(distance, around, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, reach)));
    cv::Mat peaks = (distance >= around - 1e-4f) & (distance >= std::max(1.0, 0.25 * radius)) & foreground;
    // A part of the interiors that holds no peak (a small grain beside a larger one, whose
    // distances reach over it within the window) still gets a marker of its own, at its deepest
    // pixel.
    {
        cv::Mat parts;
        const int n = cv::connectedComponents(foreground, parts, 8, CV_32S);
        std::vector<char> marked(size_t(n), 0);
        std::vector<float> deepest(size_t(n), -1);
        std::vector<int> where(size_t(n), -1);
        const int *part = parts.ptr<int>();
        const uchar *peak = peaks.ptr<uchar>();
        const float *depth = distance.ptr<float>();
        for (int p = 0; p < int(parts.total()); ++p) {
            const int k = part[p];
            if (k == 0)
                continue;
            marked[size_t(k)] |= peak[p] != 0;
            if (depth[p] > deepest[size_t(k)]) {
                deepest[size_t(k)] = depth[p];
                where[size_t(k)] = p;
            }
        }
        uchar *mark = peaks.ptr<uchar>();
        for (int k = 1; k < n; ++k)
            if (!marked[size_t(k)] && deepest[size_t(k)] >= 1)
                mark[where[size_t(k)]] = 255;
    }
    cv::Mat labels;
    const int markers = cv::connectedComponents(peaks, labels, 8, CV_32S);
    if (markers <= 1) {
        result.note = QStringLiteral("no grains found: no grain interiors stand out from the boundaries");
        return result;
    }

    cv::Mat relief;
    boundary.convertTo(relief, CV_8U, 255);
    Flood(relief, labels);

    // Neighbours parted by a weak boundary merged again, weakest first, while the merged grain
    // stays of a plausible size.
    const int count = markers;
    std::vector<double> area(size_t(count), 0);
    {
        for (int y = 0; y < labels.rows; ++y) {
            const int *l = labels.ptr<int>(y);
            const uchar *f = foreground.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x)
                if (f[x])
                    area[size_t(l[x])] += 1;
        }
    }
    std::map<std::pair<int, int>, std::pair<double, double>> edges; // (sum of boundary, pixels)
    for (int y = 0; y < labels.rows; ++y) {
        const int *l = labels.ptr<int>(y), *below = y + 1 < labels.rows ? labels.ptr<int>(y + 1) : nullptr;
        const float *b = boundary.ptr<float>(y), *bb = below ? boundary.ptr<float>(y + 1) : nullptr;
        for (int x = 0; x < labels.cols; ++x) {
            const auto add = [&](int other, float strength) {
                if (other == l[x])
                    return;
                auto &e = edges[std::minmax(l[x], other)];
                e.first += std::max(b[x], strength);
                e.second += 1;
            };
            if (x + 1 < labels.cols)
                add(l[x + 1], b[x + 1]);
            if (below)
                add(below[x], bb[x]);
        }
    }
    struct Edge {
        double strength;
        int a, b;
    };
    std::vector<Edge> order;
    for (const auto &[pair, e] : edges)
        if (e.second >= std::max(2.0, radius / 4))
            order.push_back({e.first / e.second, pair.first, pair.second});
    std::sort(order.begin(), order.end(), [](const Edge &l, const Edge &r) { return l.strength < r.strength; });
    std::vector<int> parent(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    // The typical grain: the estimate's, or the basins' own median when larger (the estimate runs
    // low on grains pressed close, whose neighbours fill the surround it reads).
    double typical = std::numbers::pi * radius * radius;
    {
        std::vector<double> sizes;
        for (int i = 1; i < count; ++i)
            if (area[size_t(i)] >= 0.1 * typical)
                sizes.push_back(area[size_t(i)]);
        if (!sizes.empty()) {
            const auto middle = sizes.begin() + std::ptrdiff_t(sizes.size() / 2);
            std::nth_element(sizes.begin(), middle, sizes.end());
            typical = std::max(typical, *middle);
        }
    }
    constexpr double kWeakBoundary = 0.3;
    for (const Edge &e : order) {
        if (e.strength >= kWeakBoundary)
            break;
        const int a = Find(parent, e.a), b = Find(parent, e.b);
        if (a == b || a == 0 || b == 0)
            continue;
        if (area[size_t(a)] + area[size_t(b)] > 3 * typical)
            continue;
        parent[size_t(b)] = a;
        area[size_t(a)] += area[size_t(b)];
    }

    // The grains at the picture's resolution: each basin's interior, its largest part.
    cv::Mat merged(labels.size(), CV_32S);
    for (int y = 0; y < labels.rows; ++y) {
        const int *l = labels.ptr<int>(y);
        const uchar *f = foreground.ptr<uchar>(y);
        int *m = merged.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x)
            m[x] = f[x] ? Find(parent, l[x]) : 0;
    }
    if (merged.size() != picture.size())
        cv::resize(merged, merged, picture.size(), 0, 0, cv::INTER_NEAREST);
    std::vector<cv::Rect> boxes(static_cast<size_t>(count));
    std::vector<char> seen(size_t(count), 0);
    for (int y = 0; y < merged.rows; ++y) {
        const int *m = merged.ptr<int>(y);
        for (int x = 0; x < merged.cols; ++x) {
            const int id = m[x];
            if (id <= 0)
                continue;
            if (!seen[size_t(id)]) {
                seen[size_t(id)] = 1;
                boxes[size_t(id)] = cv::Rect(x, y, 1, 1);
            } else {
                boxes[size_t(id)] |= cv::Rect(x, y, 1, 1);
            }
        }
    }
    const double minArea = std::max(options.minArea > 0 ? options.minArea : 0.1 * typical * scale * scale, 12.0);
    const double largest = 8 * typical * scale * scale;
    int implausible = 0;
    for (int id = 1; id < count; ++id) {
        if (!seen[size_t(id)])
            continue;
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            result.grains.clear();
            return result;
        }
        const cv::Rect box = boxes[size_t(id)];
        cv::Mat mask(box.height + 2, box.width + 2, CV_8U, cv::Scalar(0));
        cv::compare(merged(box), cv::Scalar(id), mask(cv::Rect(1, 1, box.width, box.height)), cv::CMP_EQ);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        if (contours.empty())
            continue;
        auto &rim = *std::max_element(contours.begin(), contours.end(), [](const auto &l, const auto &r) {
            return cv::contourArea(l) < cv::contourArea(r);
        });
        for (cv::Point &p : rim)
            p += box.tl() - cv::Point(1, 1);
        DetectedGrain grain = MeasureGrain(rim, picture);
        if (grain.area < minArea || (options.maxArea > 0 && grain.area > options.maxArea))
            continue;
        // Plausibility: no mass far larger than the typical grain, no sliver, no ragged clutter.
        const double solidity = grain.area / grainpicture::PixelHullArea(rim);
        if (grain.area > largest || grain.b < 1.5 || grain.a > 6 * grain.b || solidity < 0.7) {
            ++implausible;
            continue;
        }
        result.grains.push_back(std::move(grain));
    }
    std::sort(result.grains.begin(), result.grains.end(), [](const DetectedGrain &l, const DetectedGrain &r) {
        if (l.y != r.y)
            return l.y < r.y;
        if (l.x != r.x)
            return l.x < r.x;
        return l.area < r.area;
    });
    if (result.grains.empty())
        result.note = QStringLiteral("no grains found: no region between the boundaries has a grain's size and shape");
    return result;
}

namespace grainpicture {

GrainMaps PackedSceneMaps(const cv::Mat &grey, double grainSize, const cv::Mat &grainClass)
{
    GrainMaps maps;
    maps.scale = std::max(1.0, grainSize / 24);
    cv::Mat small, mask;
    grey.convertTo(small, CV_32F, grey.depth() == CV_16U ? 1.0 / 257 : 1.0);
    if (maps.scale > 1) {
        const cv::Size size(std::max(1, int(std::lround(grey.cols / maps.scale))),
                            std::max(1, int(std::lround(grey.rows / maps.scale))));
        cv::resize(small, small, size, 0, 0, cv::INTER_AREA);
        maps.scale = double(grey.cols) / size.width;
        if (!grainClass.empty())
            cv::resize(grainClass, mask, size, 0, 0, cv::INTER_NEAREST);
    } else if (!grainClass.empty()) {
        mask = grainClass;
    }
    const double d = grainSize / maps.scale;
    cv::GaussianBlur(small, small, cv::Size(0, 0), std::max(1.0, d / 16));
    // Dark gaps and shadows narrower than a third of a grain.
    const int gap = std::max(3, int(std::lround(d / 3)) | 1);
    cv::Mat closed, tophat;
    cv::morphologyEx(small, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(gap, gap)));
    tophat = closed - small;
    cv::Mat gx, gy, gradient;
    cv::Sobel(small, gx, CV_32F, 1, 0, 3, 0.125);
    cv::Sobel(small, gy, CV_32F, 0, 1, 3, 0.125);
    cv::magnitude(gx, gy, gradient);
    const double t = std::max(1e-3, MapQuantile(tophat, 0.95)), g = std::max(1e-3, MapQuantile(gradient, 0.95));
    maps.boundary = cv::min(0.5 * (tophat / t + gradient / g), 1.0);
    maps.interior = 1.0 - maps.boundary;
    if (!mask.empty()) {
        cv::Mat outside;
        cv::compare(mask, 0, outside, cv::CMP_EQ);
        maps.interior.setTo(0, outside);
        maps.boundary.setTo(1, outside);
    }
    return maps;
}

} // namespace grainpicture

} // namespace fry
