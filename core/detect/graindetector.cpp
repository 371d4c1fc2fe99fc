#include "core/detect/graindetector.h"
#include "core/detect/grainpicture.h"
#include "core/detect/workers.h"
#include "util/cpucount.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <iterator>
#include <numbers>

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

// Adds the grey values of an 8- or 16-bit picture to `counts`. Four tables in turn for 8 bits,
// so that runs of one grey do not wait on one counter.
void AddToHistogram(const cv::Mat &grey, std::vector<uint32_t> &counts)
{
    if (grey.depth() == CV_16U) {
        for (int y = 0; y < grey.rows; ++y) {
            const uint16_t *row = grey.ptr<uint16_t>(y);
            for (int x = 0; x < grey.cols; ++x)
                ++counts[row[x]];
        }
        return;
    }
    uint32_t tables[4][256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t *row = grey.ptr<uint8_t>(y);
        int x = 0;
        for (; x + 4 <= grey.cols; x += 4) {
            ++tables[0][row[x]];
            ++tables[1][row[x + 1]];
            ++tables[2][row[x + 2]];
            ++tables[3][row[x + 3]];
        }
        for (; x < grey.cols; ++x)
            ++tables[0][row[x]];
    }
    for (size_t v = 0; v < 256; ++v)
        counts[v] += tables[0][v] + tables[1][v] + tables[2][v] + tables[3][v];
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

// What every tile and region needs of the picture and the options.
struct Picture {
    cv::Mat source; // grey, 8 or 16 bits
    // The values the level splits, for the whole picture: the local threshold's differences, or
    // the smoothed grey; empty when the grey itself is split.
    cv::Mat values;
    cv::Mat kernel; // the smoothing's Gaussian; empty for none
    double level = 0;
    bool dark = true;
    // Grains on both sides of the matrix: below `level` or above `highLevel`.
    bool both = false;
    double highLevel = 0;
    cv::Size size;
    const GrainDetectionOptions *options = nullptr;
};

// Buffers and outcomes of one worker, reused from window to window.
struct Workspace {
    // Kept at the largest size a window has asked for; each window uses a view of them.
    cv::Mat maskStore, erodedStore, framedStore, regionStore;
    // The window's opened mask with a frame of 0 all round: 255 a grain's pixel, 1 a pixel of a
    // region already taken (holes included).
    cv::Mat framed;
    std::vector<cv::Point> hullPoints, ends, trace;
    std::vector<int> sideStack;
    std::vector<int> hull;
    // The neck split's.
    std::vector<uint32_t> chamfer;
    std::vector<cv::Vec2i> extent; // each row's first pixel inside and one past its last
    std::vector<int> levelOf, starts, pixels, parent, peak, label, seeds, next, waiting;
    std::vector<float> height;
    // Outcomes: the regions found (whole), their grains, and the regions a tile saw cut by its
    // edge, to be looked at again in a larger window.
    struct Region {
        cv::Point first; // the region's first pixel in raster order
        cv::Rect box;
        std::vector<cv::Point> rim;
        size_t begin = 0, end = 0; // its grains in `grains`
        int worker = 0;
    };
    std::vector<Region> regions;
    std::vector<DetectedGrain> grains;
    struct Cut {
        cv::Point seed; // a pixel of the region
        cv::Rect box;   // the part the tile saw
    };
    std::vector<Cut> cut;
};

// A view of rows x cols of `store`, which grows when too small.
cv::Mat View(cv::Mat &store, int rows, int cols, int type)
{
    if (store.rows < rows || store.cols < cols || store.type() != type)
        store.create(std::max(rows, store.type() == type ? store.rows : 0),
                     std::max(cols, store.type() == type ? store.cols : 0), type);
    return store(cv::Rect(0, 0, cols, rows));
}

// The width of the frame along a window's edges inside the picture where the opening lacks
// neighbours: cleared in the window's mask.
constexpr int kFrame = 2;

// The opened mask of the grains over `window` (picture coordinates) in ws.framed: the whole
// picture's mask there, except the frame along the window's edges inside the picture. The values
// are the whole picture's; the opening sees the window alone.
void WindowMask(const Picture &picture, cv::Rect window, Workspace &ws)
{
    const int rows = window.height, cols = window.width;
    const cv::Mat values = picture.values.empty() ? picture.source(window) : picture.values(window);
    cv::Mat mask = View(ws.maskStore, rows, cols, CV_8U), eroded = View(ws.erodedStore, rows, cols, CV_8U);
    if (picture.both) {
        cv::compare(values, cv::Scalar(picture.level), mask, cv::CMP_LT);
        cv::compare(values, cv::Scalar(picture.highLevel), eroded, cv::CMP_GT);
        cv::bitwise_or(mask, eroded, mask);
    } else {
        cv::compare(values, cv::Scalar(picture.level), mask, picture.dark ? cv::CMP_LT : cv::CMP_GT);
    }
    // Specks and hairlines off, and the narrowest necks between grains opened.
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    const int isolated = cv::BORDER_CONSTANT | cv::BORDER_ISOLATED;
    cv::erode(mask, eroded, square, cv::Point(-1, -1), 1, isolated, cv::morphologyDefaultBorderValue());
    ws.framed = View(ws.framedStore, rows + 2, cols + 2, CV_8U);
    ws.framed.row(0).setTo(0);
    ws.framed.row(rows + 1).setTo(0);
    ws.framed.col(0).setTo(0);
    ws.framed.col(cols + 1).setTo(0);
    cv::Mat opened = ws.framed(cv::Rect(1, 1, cols, rows));
    cv::dilate(eroded, opened, square, cv::Point(-1, -1), 1, isolated, cv::morphologyDefaultBorderValue());
    if (window.y > 0)
        opened.rowRange(0, std::min(rows, kFrame)).setTo(0);
    if (window.y + window.height < picture.size.height)
        opened.rowRange(std::max(0, rows - kFrame), rows).setTo(0);
    if (window.x > 0)
        opened.colRange(0, std::min(cols, kFrame)).setTo(0);
    if (window.x + window.width < picture.size.width)
        opened.colRange(std::max(0, cols - kFrame), cols).setTo(0);
}

// Whether a region with bounding box `box`, and the background round it, lie inside the exact
// part of `window`: then the window shows the region as the whole picture does.
bool Clear(cv::Rect box, cv::Rect window, cv::Size picture)
{
    constexpr int kNeeded = kFrame + 1;
    return (window.x == 0 || box.x - window.x >= kNeeded) && (window.y == 0 || box.y - window.y >= kNeeded) &&
           (window.x + window.width == picture.width || window.x + window.width - (box.x + box.width) >= kNeeded) &&
           (window.y + window.height == picture.height ||
            window.y + window.height - (box.y + box.height) >= kNeeded);
}

// Steps to the 8 neighbours, counter-clockwise on screen (y down) from +x, and the direction of
// a step to a neighbour (-1 for none).
const cv::Point kSteps[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

int Direction(cv::Point step)
{
    static constexpr int kTable[3][3] = {{3, 2, 1}, {4, -1, 0}, {5, 6, 7}};
    return std::abs(step.x) > 1 || std::abs(step.y) > 1 ? -1 : kTable[step.y + 1][step.x + 1];
}

// A region's rim as findContours traces it (RETR_EXTERNAL, CHAIN_APPROX_NONE): its pixels in
// order, each step to one of the 8 neighbours, holes inside left out. The sums, the filling and
// the hull below read the region from its rim alone.
struct RimShape {
    cv::Rect box;
    double twiceArea = 0; // of the polygon through the pixels' centres, signed (y down)
};

RimShape ShapeOf(const std::vector<cv::Point> &rim)
{
    RimShape shape;
    if (rim.empty())
        return shape;
    int left = rim[0].x, right = left, top = rim[0].y, bottom = top;
    const cv::Point origin = rim[0];
    for (size_t i = 0, n = rim.size(); i < n; ++i) {
        const cv::Point p = rim[i] - origin, q = rim[i + 1 < n ? i + 1 : 0] - origin;
        shape.twiceArea += double(p.x) * q.y - double(q.x) * p.y;
        left = std::min(left, rim[i].x);
        right = std::max(right, rim[i].x);
        top = std::min(top, rim[i].y);
        bottom = std::max(bottom, rim[i].y);
    }
    shape.box = cv::Rect(left, top, right - left + 1, bottom - top + 1);
    return shape;
}

// Calls end(p, right) for each rim pixel p that ends a span of the region's row on its left
// (right false) or on its right (right true): a pixel whose left (right) neighbour is outside.
// Those neighbours are the ones the trace passes over between its step into a pixel and its
// step out, turning on the outer side; which way that is follows from the way round the trace
// runs. Each span end is met once.
template <typename End> void ForEachSpanEnd(const std::vector<cv::Point> &rim, const RimShape &shape, End &&end)
{
    const size_t n = rim.size();
    if (n == 1) {
        end(rim[0], false);
        end(rim[0], true);
        return;
    }
    const bool increasing = shape.twiceArea <= 0;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point p = rim[i];
        const int from = Direction(rim[i > 0 ? i - 1 : n - 1] - p), to = Direction(rim[i + 1 < n ? i + 1 : 0] - p);
        // The directions strictly between `from` and `to`, turning the outer way.
        int span = (increasing ? to - from : from - to) & 7;
        if (span == 0)
            span = 8;
        const int left = (increasing ? 4 - from : from - 4) & 7, right = (increasing ? -from : from) & 7;
        if (left > 0 && left < span)
            end(p, false);
        if (right > 0 && right < span)
            end(p, true);
    }
}

// Sums over the pixels inside a rim, in pixel indices from the rim's box: the count, the sums of
// x and y, and of their squares and product. Over a span [l, r] of a row, each is a difference
// of closed forms at r + 1 and l.
struct PixelSums {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;
};

PixelSums SumsInsideRim(const std::vector<cv::Point> &rim, const RimShape &shape)
{
    PixelSums sums;
    const cv::Point origin = shape.box.tl();
    ForEachSpanEnd(rim, shape, [&](cv::Point p, bool right) {
        const double x = p.x - origin.x + (right ? 1 : 0), y = p.y - origin.y;
        const double sign = right ? 1 : -1;
        const double count = sign * x, first = sign * x * (x - 1) / 2,
                     second = sign * (x - 1) * x * (2 * x - 1) / 6;
        sums.n += count;
        sums.x += first;
        sums.y += y * count;
        sums.xx += second;
        sums.xy += y * first;
        sums.yy += y * y * count;
    });
    return sums;
}

// The region inside a rim drawn (255) into `region`, zero elsewhere, the rim at `offset` from
// the region's origin: each span end marked, then each row filled from its marks. `extent`
// gets each row's first pixel inside and one past its last (none: first past last).
void FillInsideRim(const std::vector<cv::Point> &rim, const RimShape &shape, cv::Point offset, cv::Mat &region,
                   std::vector<cv::Vec2i> &extent)
{
    region.setTo(0);
    extent.assign(size_t(region.rows), cv::Vec2i(region.cols, 0));
    ForEachSpanEnd(rim, shape, [&](cv::Point p, bool right) {
        const cv::Point at = p + offset;
        region.at<uchar>(at) |= right ? 2 : 1;
        cv::Vec2i &row = extent[size_t(at.y)];
        row[0] = std::min(row[0], at.x);
        row[1] = std::max(row[1], at.x + 1);
    });
    for (int y = 0; y < region.rows; ++y) {
        uchar *row = region.ptr<uchar>(y);
        bool inside = false;
        for (int x = extent[size_t(y)][0], end = extent[size_t(y)][1]; x < end; ++x) {
            const uchar mark = row[x];
            inside = inside || (mark & 1);
            row[x] = inside ? 255 : 0;
            inside = inside && !(mark & 2);
        }
    }
}

// Each row's first pixel inside `region` and one past its last (none: first past last).
void RowExtents(const cv::Mat &region, std::vector<cv::Vec2i> &extent)
{
    extent.resize(size_t(region.rows));
    for (int y = 0; y < region.rows; ++y) {
        const uchar *inside = region.ptr<uchar>(y);
        int first = 0, end = region.cols;
        while (first < end && !inside[first])
            ++first;
        while (end > first && !inside[end - 1])
            --end;
        extent[size_t(y)] = first < end ? cv::Vec2i(first, end) : cv::Vec2i(region.cols, 0);
    }
}

// The area of the convex hull of the region inside a rim: the hull of each row's two ends
// (every pixel of the row lies between them), by the monotone chain over rows.
double HullArea(const std::vector<cv::Point> &rim, const RimShape &shape, std::vector<cv::Point> &scratch,
                std::vector<cv::Point> &ends)
{
    const int rows = shape.box.height, top = shape.box.y;
    scratch.assign(size_t(rows) * 2, cv::Point(INT_MAX, 0));
    for (const cv::Point &p : rim) {
        cv::Point &left = scratch[size_t(p.y - top) * 2], &right = scratch[size_t(p.y - top) * 2 + 1];
        if (left.x == INT_MAX) {
            left = right = p;
        } else {
            left.x = std::min(left.x, p.x);
            right.x = std::max(right.x, p.x);
        }
    }
    // The ends in order of (y, x), then the chain round them.
    ends.clear();
    for (int y = 0; y < rows; ++y) {
        const cv::Point left = scratch[size_t(y) * 2], right = scratch[size_t(y) * 2 + 1];
        if (left.x == INT_MAX)
            continue;
        ends.push_back(left);
        if (right.x != left.x)
            ends.push_back(right);
    }
    const auto cross = [](cv::Point o, cv::Point a, cv::Point b) {
        return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
    };
    std::vector<cv::Point> &hull = scratch;
    hull.clear();
    for (const cv::Point &p : ends) {
        while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
            hull.pop_back();
        hull.push_back(p);
    }
    const size_t lower = hull.size() + 1;
    for (size_t i = ends.size() - 1; i-- > 0;) {
        while (hull.size() >= lower && cross(hull[hull.size() - 2], hull.back(), ends[i]) <= 0)
            hull.pop_back();
        hull.push_back(ends[i]);
    }
    double twice = 0;
    for (size_t i = 0; i + 1 < hull.size(); ++i)
        twice += double(hull[i].x) * hull[i + 1].y - double(hull[i + 1].x) * hull[i].y;
    return std::abs(twice) / 2;
}

// The outer rim of the pixels labelled `label` (none along the labels' edges), traced
// from the first of them in raster order as findContours traces an outer border: from each
// pixel on to the first of its neighbours found turning counter-clockwise (on screen) from the
// pixel before, until the first step comes round again. Traced into `rim`, a buffer reused
// from region to region; the caller keeps a copy of the size it needs.
template <typename T> void TraceRim(const cv::Mat &labels, T label, cv::Point first, std::vector<cv::Point> &rim)
{
    const T *origin = labels.ptr<T>();
    const int stride = int(labels.step1());
    int offsets[8];
    for (int d = 0; d < 8; ++d)
        offsets[d] = kSteps[d].y * stride + kSteps[d].x;
    const auto inside = [&](int at) { return origin[at] == label; };
    rim.assign(1, first);
    const int start = first.y * stride + first.x;
    // The trace's last pixel: the first neighbour found turning clockwise from the left one.
    int last = -1;
    for (int i = 0; i < 8 && last < 0; ++i)
        if (inside(start + offsets[(4 - i) & 7]))
            last = (4 - i) & 7;
    if (last < 0)
        return; // a single pixel
    const int end = start + offsets[last];
    // From each pixel, the search starts one turn past the direction back to the pixel before
    // (from the first, back to the last).
    int here = start, back = last;
    cv::Point at = first;
    for (;;) {
        int d = back;
        for (int i = 1; i < 8; ++i) {
            if (inside(here + offsets[(back + i) & 7])) {
                d = (back + i) & 7;
                break;
            }
        }
        const int next = here + offsets[d];
        if (next == start && here == end)
            return;
        at += kSteps[d];
        rim.push_back(at);
        here = next;
        back = (d + 4) & 7;
    }
}

// Whether a region is a candidate for touching grains: its solidity (area over its convex
// hull's) below the limit. `area` gets the rim's own area.
bool LowSolidity(const std::vector<cv::Point> &rim, const RimShape &shape, const Picture &picture, Workspace &ws,
                 double &area)
{
    area = std::abs(shape.twiceArea) / 2;
    const double hullArea = HullArea(rim, shape, ws.hullPoints, ws.ends);
    return hullArea > 0 && area / hullArea < picture.options->splitSolidity;
}

// The grain's grey-weighted moments, for its shape without the blur's rounding: over a window
// round it, with its own region and the other grains the threshold finds there.
void MeasureGrey(const std::vector<cv::Point> &rim, const RimShape &shape, cv::Point offset, const Picture &picture,
                 DetectedGrain &grain)
{
    const cv::Rect inPicture = shape.box + offset;
    const cv::Rect whole(cv::Point(0, 0), picture.size);
    const cv::Rect window =
        cv::Rect(inPicture.x - kGreyMargin, inPicture.y - kGreyMargin, inPicture.width + 2 * kGreyMargin,
                 inPicture.height + 2 * kGreyMargin) & whole;
    cv::Mat own(window.size(), CV_8U);
    std::vector<cv::Vec2i> extent;
    FillInsideRim(rim, shape, offset - window.tl(), own, extent);
    const cv::Mat values = picture.values.empty() ? picture.source(window) : picture.values(window);
    cv::Mat others;
    cv::compare(values, cv::Scalar(picture.level), others, picture.dark ? cv::CMP_LT : cv::CMP_GT);
    others.setTo(0, own);
    const bool clipped = window.width < inPicture.width + 2 * kGreyMargin ||
                         window.height < inPicture.height + 2 * kGreyMargin;
    grain.grey = MeasureGreyMoments(picture.source(window), own, others, picture.dark, clipped);
}

// The grain measured from the sums over its pixels (indices from the rim's box) and its rim.
DetectedGrain GrainFromSums(const PixelSums &s, const std::vector<cv::Point> &rim, cv::Rect box, cv::Point offset,
                            cv::Size picture)
{
    DetectedGrain grain;
    grain.area = s.n;
    const double cx = s.x / s.n, cy = s.y / s.n;
    // Sums count each pixel at its index: +0.5 puts the origin at the picture's corner.
    grain.x = cx + box.x + offset.x + 0.5;
    grain.y = cy + box.y + offset.y + 0.5;
    const MomentEllipse ellipse = EllipseFromMoments(s.xx / s.n - cx * cx, s.yy / s.n - cy * cy, s.xy / s.n - cx * cy);
    grain.a = ellipse.a;
    grain.b = ellipse.b;
    grain.angle = ellipse.angle;
    const cv::Rect inPicture = box + offset;
    grain.edge = inPicture.x <= 0 || inPicture.y <= 0 || inPicture.x + inPicture.width >= picture.width ||
                 inPicture.y + inPicture.height >= picture.height;
    grain.outline.resize(qsizetype(rim.size()));
    QPointF *point = grain.outline.data();
    for (const cv::Point &p : rim)
        *point++ = QPointF(p.x + offset.x + 0.5, p.y + offset.y + 0.5);
    return grain;
}

// Measures the region inside `rim` (its pixels at `offset` from the picture's origin) as a
// grain, unless outside the area limits.
void Measure(const std::vector<cv::Point> &rim, const RimShape &shape, cv::Point offset, const Picture &picture,
             std::vector<DetectedGrain> &out)
{
    const GrainDetectionOptions &options = *picture.options;
    const PixelSums s = SumsInsideRim(rim, shape);
    if (s.n < std::max(1.0, options.minArea) || (options.maxArea > 0 && s.n > options.maxArea))
        return;
    if (offset == cv::Point(0, 0)) {
        out.push_back(MeasureGrain(rim, picture.source));
    } else {
        std::vector<cv::Point> placed(rim.size());
        std::transform(rim.begin(), rim.end(), placed.begin(), [&](cv::Point p) { return p + offset; });
        out.push_back(MeasureGrain(placed, picture.source));
    }
    MeasureGrey(rim, shape, offset, picture, out.back());
}

// The 4-connected parts of a mask labelled 1, 2, ... in raster order of their first pixels (0
// outside); their count plus one. Here rather than cv::connectedComponents, which hands even a
// small region to OpenCV's own threads, whose waiting for more work then takes the cores from
// the detector's workers.
int LabelSides(const cv::Mat &mask, cv::Mat &labels, std::vector<int> &stack)
{
    CV_Assert(mask.isContinuous());
    labels.create(mask.size(), CV_32S);
    labels.setTo(0);
    const int cols = mask.cols, total = int(mask.total());
    const uchar *inside = mask.ptr<uchar>();
    int *label = labels.ptr<int>();
    int count = 0;
    for (int p = 0; p < total; ++p) {
        if (inside[p] == 0 || label[p] != 0)
            continue;
        label[p] = ++count;
        stack.assign(1, p);
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            const int x = q % cols;
            const auto reach = [&](int r) {
                if (inside[r] != 0 && label[r] == 0) {
                    label[r] = count;
                    stack.push_back(r);
                }
            };
            if (x + 1 < cols)
                reach(q + 1);
            if (x > 0)
                reach(q - 1);
            if (q + cols < total)
                reach(q + cols);
            if (q >= cols)
                reach(q - cols);
        }
    }
    return count + 1;
}

// The region cut by the line through its deepest pair of notches (convexity defects): grains
// pressed side by side along a wide contact leave no neck in the distance map, but a notch on
// each side of the contact. At least two notches deeper than a seventh of the region's
// equivalent radius (and 1.5 pixels) are needed, so that a single bean-shaped grain stays
// whole; of the pairs, the shortest cut that runs inside the region is taken. The cut's own
// pixels go to the pieces on either side in turn. The pieces' labels (1, 2, ...) in `labels`;
// their count, or 0 when there is no such cut.
int CutAtNotches(const cv::Mat &region, const std::vector<cv::Point> &rim, double area, Workspace &ws,
                 cv::Mat &labels)
{
    cv::convexHull(rim, ws.hull, false, false);
    std::vector<cv::Vec4i> defects;
    try {
        if (ws.hull.size() >= 3)
            cv::convexityDefects(rim, ws.hull, defects);
    } catch (const cv::Exception &) {
        return 0; // a rim that folds back on itself: left whole
    }
    const double least = std::max(1.5, std::sqrt(area / std::numbers::pi) / 7);
    std::vector<cv::Point> notches;
    for (const cv::Vec4i &d : defects)
        if (d[3] / 256.0 >= least)
            notches.push_back(rim[size_t(d[2])]);
    if (notches.size() < 2)
        return 0;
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
        return 0;
    cv::Mat cutRegion = region.clone();
    cv::line(cutRegion, cut.first, cut.second, cv::Scalar(0), 1, cv::LINE_8);
    cv::Mat sides;
    const int count = LabelSides(cutRegion, sides, ws.sideStack);
    if (count < 3)
        return 0;
    // The cut's pixels to a labelled neighbour, alternating between the sides.
    labels = sides.clone();
    for (int y = 1; y + 1 < region.rows; ++y) {
        for (int x = 1; x + 1 < region.cols; ++x) {
            if (region.at<uchar>(y, x) == 0 || sides.at<int>(y, x) != 0)
                continue;
            int found[4], n = 0;
            for (const cv::Point step :
                 {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)})
                if (const int l = sides.at<int>(y + step.y, x + step.x); l != 0)
                    found[n++] = l;
            if (n > 0)
                labels.at<int>(y, x) = found[(x + y) % n];
        }
    }
    // A sliver cut off a rim is no grain: the cut is refused.
    std::vector<int> sizes(size_t(count), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int *row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x)
            ++sizes[size_t(row[x])];
    }
    for (int c = 1; c < count; ++c)
        if (sizes[size_t(c)] < 0.1 * area)
            return 0;
    return count - 1;
}

// A chamfer distance in pixels, as OpenCV converts it.
inline float Depth(uint32_t chamfer)
{
    return float(chamfer) * (1.0f / 65536);
}

// The distance map of a region (255 inside) by the 5x5 chamfer that OpenCV's distanceTransform
// uses for DIST_L2 with DIST_MASK_5 (steps 1, 1.4 and 2.1969 in 16.16 fixed point), its values
// OpenCV's to the bit, in ws.chamfer: the region's pixels at `stride` per row from offset
// 2 * stride + 2, with two rows and columns of background (0) all round. ws.extent gives each
// row's first pixel inside and one past its last. Each pixel inside also
// gets its depth in eighths of a pixel in ws.levelOf, and ws.starts the count of each level.
// Computed here so that no buffer is allocated per region and the levels come with the
// distances' second pass.
void ChamferDistances(const cv::Mat &region, Workspace &ws)
{
    constexpr uint32_t kStraight = 65536, kDiagonal = 91750, kKnight = 143976;
    const int rows = region.rows, cols = region.cols, stride = cols + 4;
    std::vector<uint32_t> &map = ws.chamfer;
    map.assign(size_t(rows + 4) * size_t(stride), 0);
    ws.levelOf.resize(map.size());
    ws.starts.clear();
    uint32_t *const origin = map.data() + 2 * stride + 2;
    int *const levelOrigin = ws.levelOf.data() + 2 * stride + 2;
    const auto least = [](uint32_t a, uint32_t b) { return a < b ? a : b; };
    // Each row's pixels inside lie between its first and last; the rest stay 0.
    const std::vector<cv::Vec2i> &extent = ws.extent;
    for (int y = 0; y < rows; ++y) {
        const uchar *inside = region.ptr<uchar>(y);
        uint32_t *t = origin + y * stride;
        for (int x = extent[size_t(y)][0], end = extent[size_t(y)][1]; x < end; ++x) {
            const uint32_t *up = t + x - stride, *up2 = up - stride;
            uint32_t d = least(up2[-1], up2[1]) + kKnight;
            d = least(d, least(up[-2], up[2]) + kKnight);
            d = least(d, least(up[-1], up[1]) + kDiagonal);
            d = least(d, least(up[0], t[x - 1]) + kStraight);
            t[x] = inside[x] ? d : 0;
        }
    }
    for (int y = rows - 1; y >= 0; --y) {
        uint32_t *t = origin + y * stride;
        int *level = levelOrigin + y * stride;
        for (int x = extent[size_t(y)][1] - 1, lo = extent[size_t(y)][0]; x >= lo; --x) {
            uint32_t d = t[x];
            if (d == 0)
                continue;
            if (d > kStraight) { // a pixel next to the background has nothing nearer
                const uint32_t *down = t + x + stride, *down2 = down + stride;
                d = least(d, least(down2[-1], down2[1]) + kKnight);
                d = least(d, least(down[-2], down[2]) + kKnight);
                d = least(d, least(down[-1], down[1]) + kDiagonal);
                d = least(d, least(down[0], t[x + 1]) + kStraight);
                t[x] = d;
            }
            const int l = int(Depth(d) * 8);
            level[x] = l;
            if (size_t(l) >= ws.starts.size())
                ws.starts.resize(size_t(l) + 1, 0);
            ++ws.starts[size_t(l)];
        }
    }
}

// For each set of a pixel's 8 neighbours (bit k for the k-th of the split's steps: up-left, up,
// up-right, left, right, down-left, down, down-right), the number of groups they form, two
// neighbours touching when they lie within one step of each other.
constexpr std::array<uint8_t, 256> kRingGroups = [] {
    constexpr int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    std::array<uint8_t, 256> groups{};
    for (unsigned set = 0; set < 256; ++set) {
        unsigned left = set;
        int count = 0;
        while (left != 0) {
            ++count;
            unsigned group = left & (~left + 1); // its lowest member, then all it reaches
            for (unsigned grown = 0; grown != group;) {
                grown = group;
                for (int i = 0; i < 8; ++i)
                    if (grown & (1u << i))
                        for (int j = 0; j < 8; ++j)
                            if ((set & (1u << j)) && std::abs(dx[i] - dx[j]) <= 1 &&
                                std::abs(dy[i] - dy[j]) <= 1)
                                group |= 1u << j;
            }
            left &= ~group;
        }
        groups[set] = uint8_t(count);
    }
    return groups;
}();

// The pieces of a region split at its necks: the peaks of its distance map that rise at least
// `clearance` pixels above the saddle joining them to a higher peak (a neck between two
// grains; a ridge of a ragged rim rises less) seed a watershed of the map, flooded from the
// peaks down, so the pieces part along the necks. The pieces' labels (1, 2, ...) in `labels`
// (a view of the workspace, -1 outside the region); their count, or 0 when the region has one
// such peak.
int SplitAtNecks(const cv::Mat &region, double clearance, Workspace &ws, cv::Mat &labels)
{
    // Every array below is indexed like the distance map: two pixels of background all round,
    // so each pixel's 8 neighbours lie in it. Depths to an eighth of a pixel (far finer than
    // the clearance) order the pixels: from the highest level down, in raster order within a
    // level, by a count of each level.
    ChamferDistances(region, ws);
    const int rows = region.rows, cols = region.cols, stride = cols + 4;
    const int total = int(ws.chamfer.size());
    const uint32_t *const distances = ws.chamfer.data();
    const int *const levelOf = ws.levelOf.data();
    const int first = 2 * stride + 2;
    std::vector<int> &starts = ws.starts;
    const int levels = int(starts.size());
    if (levels == 0)
        return 0;
    // starts[l]: where the pixels of level l begin, the highest level first.
    int inside = 0;
    for (int l = levels - 1; l >= 0; --l) {
        const int count = starts[size_t(l)];
        starts[size_t(l)] = inside;
        inside += count;
    }
    std::vector<int> &pixels = ws.pixels;
    pixels.resize(size_t(inside));
    for (int y = 0; y < rows; ++y) {
        const int row = first + y * stride;
        for (int p = row + ws.extent[size_t(y)][0], end = row + ws.extent[size_t(y)][1]; p < end; ++p)
            if (distances[p] != 0)
                pixels[size_t(starts[size_t(levelOf[p])]++)] = p;
    }

    // The peaks' merge tree: pixels join from the highest down; where two parts meet, the one
    // with the lower peak ends there, and is a grain of its own when it rose high enough. A
    // part's root keeps its peak and the peak's depth. Each pixel's parent is the root of the
    // part it joined, unless parts have merged since; pixels not yet joined (and those outside)
    // have the corner of the map for parent, a root of its own never joined to anything, so
    // that each neighbour is looked at the same way and only a merge branches.
    std::vector<int> &parent = ws.parent, &peak = ws.peak;
    std::vector<float> &height = ws.height;
    constexpr int kNone = 0;
    parent.assign(size_t(total), kNone);
    peak.resize(size_t(total));
    height.resize(size_t(total));
    std::vector<int> &seeds = ws.seeds;
    seeds.clear();
    const int steps[8] = {-stride - 1, -stride, -stride + 1, -1, 1, stride - 1, stride, stride + 1};
    int *const up = parent.data();
    const auto root = [up](int b) {
        int r = up[b];
        if (up[r] != r) {
            while (up[b] != b)
                b = up[b] = up[up[b]];
            r = b;
        }
        return r;
    };
    for (const int p : pixels) {
        const float here = Depth(distances[p]);
        // Neighbours joined already that touch each other are in one part: when they form one
        // group round p, p joins that part, nothing merges and (the clearance being positive)
        // no peak ends.
        unsigned joined = 0;
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            joined |= unsigned(up[p + steps[k]] != kNone) << k;
        if (kRingGroups[joined] == 1 && clearance > 0) {
            const int b = root(p + steps[std::countr_zero(joined)]);
            if (here < height[size_t(b)]) {
                up[p] = b;
            } else { // p as high as the part's peak: p is the part's root now
                up[p] = p;
                peak[size_t(p)] = p;
                height[size_t(p)] = here;
                up[b] = p;
            }
            continue;
        }
        up[p] = p;
        peak[size_t(p)] = p;
        height[size_t(p)] = here;
        int a = p;         // the root of p's part
        float high = here; // and its peak's depth
        for (const int step : steps) {
            const int b = root(p + step);
            if (b == a || b == kNone)
                continue;
            const float other = height[size_t(b)];
            if (high < other) {
                if (high - here >= clearance)
                    seeds.push_back(peak[size_t(a)]);
                up[a] = b;
                a = b;
                high = other;
            } else {
                if (other - here >= clearance)
                    seeds.push_back(peak[size_t(b)]);
                up[b] = a;
            }
        }
    }
    if (seeds.empty())
        return 0;
    {
        int r = pixels.front();
        while (parent[size_t(r)] != r)
            r = parent[size_t(r)];
        seeds.push_back(peak[size_t(r)]);
    }

    // The flood: from the seeds, always on from the deepest pixel reached. Each level's pixels
    // waiting are a list threaded through `next`, the last one added taken first.
    // Pixels outside are labelled -1, so that one test finds the pixels still to be reached.
    std::vector<int> &label = ws.label, &next = ws.next, &waiting = ws.waiting;
    label.resize(size_t(total));
    for (int p = 0; p < total; ++p)
        label[size_t(p)] = distances[p] == 0 ? -1 : 0;
    next.resize(size_t(total));
    waiting.assign(size_t(levels), -1);
    const auto add = [&](int p, int level) {
        next[size_t(p)] = waiting[size_t(level)];
        waiting[size_t(level)] = p;
    };
    for (size_t s = 0; s < seeds.size(); ++s) {
        label[size_t(seeds[s])] = int(s) + 1;
        add(seeds[s], levelOf[size_t(seeds[s])]);
    }
    // A pixel reached that lies higher than the level being flooded (a lesser peak) is flooded
    // at that level.
    for (int current = levels - 1; current >= 0;) {
        const int p = waiting[size_t(current)];
        if (p < 0) {
            --current;
            continue;
        }
        waiting[size_t(current)] = next[size_t(p)];
        const int mine = label[size_t(p)];
#pragma GCC unroll 8
        for (const int step : steps) {
            const int q = p + step;
            if (label[size_t(q)] != 0)
                continue;
            label[size_t(q)] = mine;
            add(q, std::min(levelOf[size_t(q)], current));
        }
    }
    labels = cv::Mat(rows, cols, CV_32S, label.data() + first, size_t(stride) * sizeof(int));
    return int(seeds.size());
}

constexpr int kMaxSplitDepth = 8;

// Splits a region (255 inside, with a margin of background all round; ws.extent its rows'
// extents) whose rim is `rim` at its necks or notches, and measures the pieces, each split
// again when its own solidity is low; false when there was nothing to split at.
bool SplitAndMeasure(const cv::Mat &region, const std::vector<cv::Point> &rim, double area, cv::Point offset,
                     const Picture &picture, Workspace &ws, int depth, std::vector<DetectedGrain> &out)
{
    cv::Mat labels;
    int count = SplitAtNecks(region, picture.options->coreClearance, ws, labels);
    if (count == 0)
        count = CutAtNotches(region, rim, area, ws, labels);
    if (count == 0)
        return false;
    // Each piece's first pixel in raster order, its rim, and for a piece split again, its own
    // region: all taken before the labels' buffer is used again.
    std::vector<cv::Point> firsts(size_t(count) + 1, cv::Point(-1, -1));
    int missing = count;
    for (int y = 0; y < labels.rows && missing > 0; ++y) {
        const int *row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (row[x] > 0 && firsts[size_t(row[x])].x < 0) {
                firsts[size_t(row[x])] = cv::Point(x, y);
                --missing;
            }
        }
    }
    struct Piece {
        std::vector<cv::Point> rim;
        RimShape shape;
        double area = 0;
        cv::Mat region; // only for a piece to be split again
    };
    std::vector<Piece> pieces;
    const bool again = picture.options->split && depth + 1 < kMaxSplitDepth;
    for (int k = 1; k <= count; ++k) {
        if (firsts[size_t(k)].x < 0)
            continue;
        Piece piece;
        TraceRim<int>(labels, k, firsts[size_t(k)], ws.trace);
        piece.rim = ws.trace;
        piece.shape = ShapeOf(piece.rim);
        if (again && piece.rim.size() >= 8 && LowSolidity(piece.rim, piece.shape, picture, ws, piece.area))
            cv::compare(labels, cv::Scalar(k), piece.region, cv::CMP_EQ);
        pieces.push_back(std::move(piece));
    }
    for (const Piece &piece : pieces) {
        if (!piece.region.empty()) {
            RowExtents(piece.region, ws.extent);
            if (SplitAndMeasure(piece.region, piece.rim, piece.area, offset, picture, ws, depth + 1, out))
                continue;
        }
        Measure(piece.rim, piece.shape, offset, picture, out);
    }
    return true;
}

// Measures the region inside `rim` (picture coordinates, holes filled), split into touching
// grains when its solidity is low. The region is drawn only for a split.
void MeasureRegion(const std::vector<cv::Point> &rim, const RimShape &shape, const Picture &picture, Workspace &ws,
                   std::vector<DetectedGrain> &out)
{
    const GrainDetectionOptions &options = *picture.options;
    double area = 0;
    if (options.split && rim.size() >= 8 && LowSolidity(rim, shape, picture, ws, area)) {
        // One pixel of margin all round: the distance map and the watershed need background there.
        const cv::Point offset = shape.box.tl() - cv::Point(1, 1);
        cv::Mat region = View(ws.regionStore, shape.box.height + 2, shape.box.width + 2, CV_8U);
        FillInsideRim(rim, shape, -offset, region, ws.extent);
        std::vector<cv::Point> local(rim.size());
        std::transform(rim.begin(), rim.end(), local.begin(), [&](cv::Point p) { return p - offset; });
        if (SplitAndMeasure(region, local, area, offset, picture, ws, 0, out))
            return;
    }
    Measure(rim, shape, cv::Point(0, 0), picture, out);
}

// The regions of the window in ws.framed (its origin at `origin` in the picture), each found
// at its first pixel in raster order, from the top down to row `stop` of ws.framed: its outer
// rim traced, the region (holes and all inside them) marked taken, and found(rim, shape)
// called with the rim in picture coordinates. A region inside another's rim is part of it, so
// only outer rims are found, as findContours' RETR_EXTERNAL finds them. Stops when found()
// returns false.
template <typename Found> void FindRegions(Workspace &ws, cv::Point origin, int stop, Found &&found)
{
    cv::Mat &mask = ws.framed;
    stop = std::min(stop, mask.rows - 1);
    for (int y = 1; y < stop; ++y) {
        uchar *row = mask.ptr<uchar>(y);
        uchar *const end = row + mask.cols - 1;
        for (uchar *x = row + 1; (x = static_cast<uchar *>(std::memchr(x, 255, size_t(end - x)))) != nullptr; ++x) {
            TraceRim<uchar>(mask, 255, cv::Point(int(x - row), y), ws.trace);
            std::vector<cv::Point> rim = ws.trace;
            RimShape shape = ShapeOf(rim);
            // The region taken: each row's spans between their ends.
            ws.ends.clear();
            ForEachSpanEnd(rim, shape, [&](cv::Point p, bool right) { ws.ends.emplace_back(2 * p.x + right, p.y); });
            std::sort(ws.ends.begin(), ws.ends.end(),
                      [](cv::Point l, cv::Point r) { return l.y != r.y ? l.y < r.y : l.x < r.x; });
            int start = 0;
            for (const cv::Point &e : ws.ends) {
                if (e.x % 2 == 0)
                    start = e.x / 2;
                else
                    std::fill(mask.ptr<uchar>(e.y) + start, mask.ptr<uchar>(e.y) + e.x / 2 + 1, uchar(1));
            }
            const cv::Point shift = origin - cv::Point(1, 1);
            for (cv::Point &p : rim)
                p += shift;
            shape.box += shift;
            if (!found(std::move(rim), shape))
                return;
        }
    }
}

// Records a region found whole and measures it.
void TakeRegion(std::vector<cv::Point> &&rim, const RimShape &shape, const Picture &picture, Workspace &ws,
                int worker)
{
    Workspace::Region region;
    region.first = rim.front();
    region.box = shape.box;
    region.worker = worker;
    region.begin = ws.grains.size();
    MeasureRegion(rim, shape, picture, ws, ws.grains);
    region.end = ws.grains.size();
    region.rim = std::move(rim);
    ws.regions.push_back(std::move(region));
}

// Rows of background needed above a tile's own rows, for the regions that start there.
constexpr int kAbove = kFrame + 1;

// The regions whose first row lies in rows [top, bottom): those seen whole measured, the
// others kept for a larger window. The window reaches `below` rows further down.
void WorkTile(int top, int bottom, int below, const Picture &picture, Workspace &ws, int worker)
{
    const int from = std::max(0, top - kAbove), to = std::min(picture.size.height, bottom + below);
    const cv::Rect window(0, from, picture.size.width, to - from);
    WindowMask(picture, window, ws);
    FindRegions(ws, window.tl(), bottom - from + 1, [&](std::vector<cv::Point> &&rim, const RimShape &shape) {
        if (shape.box.y >= top) {
            if (Clear(shape.box, window, picture.size))
                TakeRegion(std::move(rim), shape, picture, ws, worker);
            else
                ws.cut.push_back({rim.front(), shape.box});
        }
        return true;
    });
}

// A region a tile saw cut by its edge: looked at in a window round what was seen, widened on
// each side the region reaches until it lies clear of the window's edges.
void WorkCut(const Workspace::Cut &cut, const Picture &picture, Workspace &ws, int worker)
{
    constexpr int kPad = 32;
    const cv::Rect whole(cv::Point(0, 0), picture.size);
    cv::Rect window = cv::Rect(cut.box.x - kPad, cut.box.y - kPad, cut.box.width + 2 * kPad,
                               cut.box.height + 2 * kPad) & whole;
    for (bool done = false; !done;) {
        WindowMask(picture, window, ws);
        // The outer rim round the seed: the region's own, or one enclosing it.
        const cv::Point seed = cut.seed - window.tl() + cv::Point(1, 1);
        done = true; // when no region holds the seed (the seed is a grain's pixel: cannot be)
        FindRegions(ws, window.tl(), seed.y + 1, [&](std::vector<cv::Point> &&rim, const RimShape &shape) {
            if (ws.framed.at<uchar>(seed) != 1)
                return true;
            const cv::Rect box = shape.box;
            if (Clear(box, window, picture.size)) {
                TakeRegion(std::move(rim), shape, picture, ws, worker);
                return false;
            }
            // Each side the region comes near grows by the window's own size or the pad.
            const int grow = std::max({kPad, window.width, window.height});
            const int left = box.x - window.x < kAbove ? window.x - grow : window.x;
            const int up = box.y - window.y < kAbove ? window.y - grow : window.y;
            const int right = window.x + window.width - (box.x + box.width) < kAbove
                                  ? window.x + window.width + grow
                                  : window.x + window.width;
            const int down = window.y + window.height - (box.y + box.height) < kAbove
                                 ? window.y + window.height + grow
                                 : window.y + window.height;
            window = cv::Rect(cv::Point(left, up), cv::Point(right, down)) & whole;
            done = false;
            return false;
        });
    }
}

// The picture's rim blur, read from its grains, taken off each grain's grey-weighted moments:
// the shapes as they are, not rounded by soft rims. Grains cut by the border keep their
// region's shape.
void TakeBlurOffShapes(GrainDetection &result)
{
    std::vector<GreyMoments> readings;
    readings.reserve(result.grains.size());
    for (const DetectedGrain &g : result.grains)
        if (!g.edge)
            readings.push_back(g.grey);
    const double variance = PictureRimVariance(readings);
    result.rimBlur = std::sqrt(std::max(0.0, variance));
    for (DetectedGrain &g : result.grains) {
        if (g.edge)
            continue;
        const ShapeEllipse e = EllipseWithoutBlur(g.grey, variance);
        if (!e.ok)
            continue;
        g.a = e.a;
        g.b = e.b;
        g.angle = e.angle;
    }
}

} // namespace

DetectedGrain MeasureGrain(const std::vector<cv::Point> &rim, const cv::Mat &picture)
{
    if (rim.empty())
        return {};
    const RimShape shape = ShapeOf(rim);
    return GrainFromSums(SumsInsideRim(rim, shape), rim, shape.box, cv::Point(0, 0), picture.size());
}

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

namespace {

// Of a class's mask (a reduced copy): the share of its area in its largest 8-connected part, in
// parts larger than `mass` pixels, and in parts of at least `least` pixels; how many parts are
// at least `least`.
struct ClassParts {
    double largest = 0;
    double inMasses = 0;
    double inGrains = 0;
    int grains = 0;
    // The parts' solidity (pixels over their outer rim's convex hull), weighted by their pixels:
    // grains, even joined ones, are solid; a matrix round them, or the gaps between them, not.
    double solidity = 0;
};

ClassParts PartsOfClass(const cv::Mat &mask, double mass, double least)
{
    ClassParts parts;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    double total = 0, largest = 0, masses = 0, grains = 0;
    for (int i = 1; i < n; ++i) {
        const double area = stats.at<int>(i, cv::CC_STAT_AREA);
        total += area;
        largest = std::max(largest, area);
        masses += area > mass ? area : 0;
        if (area >= least) {
            grains += area;
            ++parts.grains;
            const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                               stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
            cv::Mat part;
            cv::compare(labels(box), cv::Scalar(i), part, cv::CMP_EQ);
            std::vector<std::vector<cv::Point>> rims;
            cv::findContours(part, rims, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
            double hullArea = 0;
            for (const auto &rim : rims)
                hullArea += grainpicture::PixelHullArea(rim);
            parts.solidity += area * std::min(1.0, area / std::max(1.0, hullArea));
        }
    }
    if (grains > 0)
        parts.solidity /= grains;
    if (total > 0) {
        parts.largest = largest / total;
        parts.inMasses = masses / total;
        parts.inGrains = grains / total;
    }
    return parts;
}

// Otsu's two levels for three classes, from a histogram aggregated to 256 bins: the bins'
// indices of the two levels (classes at or below each).
std::pair<size_t, size_t> ThreeClassLevels(const std::vector<double> &histogram)
{
    const size_t width = std::max<size_t>(1, (histogram.size() + 255) / 256);
    const size_t bins = (histogram.size() + width - 1) / width;
    std::vector<double> w(bins + 1, 0), m(bins + 1, 0);
    for (size_t v = 0; v < histogram.size(); ++v) {
        w[v / width + 1] += histogram[v];
        m[v / width + 1] += histogram[v] * double(v);
    }
    for (size_t b = 1; b <= bins; ++b) {
        w[b] += w[b - 1];
        m[b] += m[b - 1];
    }
    const auto term = [&](size_t from, size_t to) { // bins [from, to)
        const double weight = w[to] - w[from];
        return weight > 0 ? (m[to] - m[from]) * (m[to] - m[from]) / weight : 0.0;
    };
    double best = -1;
    std::pair<size_t, size_t> levels{0, 0};
    for (size_t a = 1; a + 1 < bins; ++a) {
        for (size_t b = a + 1; b < bins; ++b) {
            const double v = term(0, a) + term(a, b) + term(b, bins);
            if (v > best) {
                best = v;
                levels = {a * width - 1, b * width - 1};
            }
        }
    }
    return levels;
}

// Whether a histogram has two peaks with a deep valley between them, about the classes' means:
// grains and matrix of widely varied tone (sand of many minerals on a dark ground), which the
// classes' spread alone would take for one class.
bool TwoPeaks(const std::vector<double> &histogram, const GreyClasses &classes)
{
    if (classes.highMean - classes.lowMean < 2.5 * classes.withinSd)
        return false;
    const int bins = int(histogram.size());
    const int width = std::max(1, bins / 64);
    // Each bin's count summed with those of `width` bins either side, none beyond the ends.
    cv::Mat sums;
    cv::boxFilter(cv::Mat(1, bins, CV_64F, const_cast<double *>(histogram.data())), sums, CV_64F,
                  cv::Size(2 * width + 1, 1), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    const double *smooth = sums.ptr<double>();
    // The classes' means and level are histogram indices.
    const auto bin = [&](double index) { return std::clamp(int(index), 0, bins - 1); };
    const int low = bin(classes.lowMean), high = bin(classes.highMean), level = bin(classes.level);
    double lowPeak = 0, highPeak = 0, valley = std::numeric_limits<double>::infinity();
    for (int v = 0; v <= level; ++v)
        lowPeak = std::max(lowPeak, smooth[v]);
    for (int v = level + 1; v < bins; ++v)
        highPeak = std::max(highPeak, smooth[v]);
    for (int v = low; v <= high; ++v)
        valley = std::min(valley, smooth[v]);
    return high > low && valley <= 0.25 * std::min(lowPeak, highPeak);
}

// What to try when a picture gave no grain.
QString NothingFoundNote(const QString &why)
{
    return why + QStringLiteral("; try another scene (matrix or packed), the grains' polarity, a grain size, "
                                "less smoothing or the local threshold");
}

} // namespace

GrainDetection DetectGrains(const QImage &picture, const GrainDetectionOptions &given)
{
    GrainDetection result;
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        result.note = QStringLiteral("no picture");
        return result;
    }
    const auto report = [&](int done, int total) {
        if (given.progress)
            given.progress(done, total);
    };
    constexpr int kStages = 4;

    // The picture made even: channels combined, light divided out, the grain size found; the
    // settings left to the detector follow that size.
    const grainpicture::Prepared prepared =
        grainpicture::PreparePicture(picture, std::min(given.grainSize, kMaxGrainSize));
    GrainDetectionOptions options = given;
    const double grainSize = prepared.grainSize;
    options.grainSize = grainSize;
    // Where the picture is too small to tell a size, the settings of grains about 24 pixels across.
    const double sized = grainSize > 0 ? grainSize : 24;
    if (options.smoothing < 0)
        options.smoothing = std::clamp(sized / 24, 1.0, 4.0);
    if (options.localWindow <= 0)
        options.localWindow = std::clamp(int(std::lround(4 * sized)) | 1, kMinLocalWindow, kMaxLocalWindow);
    const double typicalArea = std::numbers::pi * sized * sized / 4;
    if (options.minArea <= 0)
        options.minArea = grainSize > 0 ? std::max(12.0, 0.1 * typicalArea) : 12.0;
    result.grainSize = grainSize;
    const bool deep = prepared.deep;
    Picture work;
    work.source = prepared.grey;
    work.size = cv::Size(work.source.cols, work.source.rows);
    work.options = &options;
    report(1, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }
    const auto packed = [&](const cv::Mat &grainClass) {
        GrainDetection found =
            SegmentGrainMaps(grainpicture::PackedSceneMaps(work.source, sized, grainClass), work.source, options);
        found.grainSize = grainSize;
        found.polarity = result.polarity;
        if (!found.note.isEmpty() && found.grains.empty() && !found.cancelled)
            found.note = NothingFoundNote(found.note);
        report(1, 1);
        return found;
    };
    if (options.scene == GrainScene::Packed)
        return packed({});

    // The picture is worked in tiles of rows, each by one worker; a tile's window reaches
    // `below` rows under its own (half a tile, at most 64), so that most regions starting in it
    // end inside it. The rows below are smoothed again by the next tile: tiles of 256 rows
    // smooth a quarter of the picture twice, and leave 16 tiles to share on a photograph of
    // 4000 rows.
    // As many workers as the process may run on: its CPU affinity and any CPU quota.
    const int workers = std::max(1, options.threads > 0 ? options.threads : UsableCores());
    const int tileRows = std::clamp(options.tileRows > 0 ? options.tileRows : 256, 1, work.size.height);
    const int below = std::max(kAbove, std::min(tileRows / 2, 64));
    const int tiles = (work.size.height + tileRows - 1) / tileRows;
    const auto tileRange = [&](int tile) {
        return std::pair(tile * tileRows, std::min(work.size.height, (tile + 1) * tileRows));
    };
    std::vector<Workspace> spaces(static_cast<size_t>(std::min(workers, tiles)));

    // Smoothing with the kernel OpenCV's GaussianBlur would choose, applied with sepFilter2D,
    // which reads a window's neighbours in the picture (GaussianBlur rounds a whole picture
    // differently from a part of it).
    const double sigma = std::min(options.smoothing, kMaxGrainSmoothing);
    if (sigma > 0) {
        const int size = std::max(3, int(std::lround(sigma * (deep ? 4 : 3) * 2 + 1)) | 1);
        work.kernel = cv::getGaussianKernel(size, sigma, CV_64F);
    }

    // The values the level splits: the grey itself, or for the local threshold each pixel's
    // difference from the mean of its window (grey units, on a scale of 4096 steps across its
    // range).
    const bool local = options.threshold == GrainThreshold::Local;
    double lowest = 0, step = 1;
    std::vector<double> histogram;
    std::vector<double> border; // the border's histogram (the global level's values)
    if (local) {
        cv::Mat smooth;
        if (work.kernel.empty())
            smooth = work.source;
        else
            cv::sepFilter2D(work.source, smooth, -1, work.kernel, work.kernel);
        cv::Mat mean;
        smooth.convertTo(work.values, CV_32F);
        const int window = std::clamp(options.localWindow, kMinLocalWindow, kMaxLocalWindow) | 1;
        cv::blur(work.values, mean, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(work.values, mean, work.values);
        double highest = 0;
        cv::minMaxLoc(work.values, &lowest, &highest);
        constexpr int kBins = 4096;
        step = highest > lowest ? (highest - lowest) / (kBins - 1) : 1;
        histogram.assign(highest > lowest ? kBins : 1, 0);
        for (int y = 0; y < work.values.rows; ++y) {
            const float *row = work.values.ptr<float>(y);
            for (int x = 0; x < work.values.cols; ++x)
                ++histogram[size_t((row[x] - lowest) / step)];
        }
    } else {
        // The smoothed picture's histogram, tile by tile, and its border's. The smoothed picture
        // is kept whole for the tiles (smoothing each tile's window again cost a fifth of the
        // detection); filtered by rows of the whole source, its values are the whole picture's.
        if (!work.kernel.empty())
            work.values.create(work.size, work.source.type());
        const size_t bins = deep ? 65536 : 256;
        std::vector<std::vector<uint32_t>> counts(spaces.size(), std::vector<uint32_t>(bins, 0));
        std::vector<std::vector<uint32_t>> edges(spaces.size(), std::vector<uint32_t>(bins, 0));
        const bool whole = RunOnWorkers(int(spaces.size()), tiles, [&](int worker, int tile) {
            if (Cancelled(options))
                return false;
            const auto [top, bottom] = tileRange(tile);
            const cv::Rect rows(0, top, work.size.width, bottom - top);
            cv::Mat values = work.source(rows);
            if (!work.kernel.empty()) {
                values = work.values(rows);
                cv::sepFilter2D(work.source(rows), values, -1, work.kernel, work.kernel);
            }
            AddToHistogram(values, counts[size_t(worker)]);
            std::vector<uint32_t> &edge = edges[size_t(worker)];
            const auto add = [&](int y, int x) {
                ++edge[deep ? values.at<uint16_t>(y, x) : values.at<uint8_t>(y, x)];
            };
            for (int y = 0; y < values.rows; ++y) {
                const int row = top + y;
                if (row == 0 || row == work.size.height - 1) {
                    for (int x = 0; x < values.cols; ++x)
                        add(y, x);
                } else {
                    add(y, 0);
                    add(y, values.cols - 1);
                }
            }
            return true;
        });
        if (!whole) {
            result.cancelled = true;
            return result;
        }
        histogram.assign(bins, 0);
        border.assign(bins, 0);
        for (size_t w = 0; w < spaces.size(); ++w) {
            for (size_t v = 0; v < bins; ++v) {
                histogram[v] += counts[w][v];
                border[v] += edges[w][v];
            }
        }
    }
    report(2, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    const GreyClasses classes = OtsuClasses(histogram);
    if (!classes.twoLevels || prepared.flat) {
        result.note = NothingFoundNote(QStringLiteral("the picture has one grey level: no grains to find"));
        return result;
    }
    // A level between two histogram steps, so that no value lies on it.
    work.level = lowest + (classes.level + 0.5) * step;
    result.level = local ? work.level : classes.level;
    result.polarity = options.polarity == GrainPolarity::Auto ? GrainPolarity::Dark : options.polarity;
    // Unimodal grey (noise, texture alone) splits into classes about 2.7 of their own spread
    // apart; grains on a matrix stand well clear of that. Packed grains differ from each other
    // no more than from the gaps between them: their boundaries may still show them.
    if (classes.highMean - classes.lowMean < 4 * classes.withinSd && !TwoPeaks(histogram, classes)) {
        // Specks, noise and patterns a few pixels across have no boundaries at a grain's scale.
        // Their tones vary at the grain's scale: smoothed over an eighth of a grain, the picture
        // keeps much of its spread, where noise and fine patterns lose nearly all of it.
        constexpr double kLeastPackedGrain = 8;
        const auto structured = [&] {
            const cv::Mat &values = work.values.empty() ? work.source : work.values;
            double factor = std::max(1.0, std::sqrt(double(values.total()) / 250000));
            cv::Mat small;
            values.convertTo(small, CV_32F);
            if (factor > 1)
                cv::resize(small, small, cv::Size(std::max(1, int(small.cols / factor)), std::max(1, int(small.rows / factor))),
                           0, 0, cv::INTER_AREA);
            cv::Mat smooth;
            cv::GaussianBlur(small, smooth, cv::Size(0, 0), std::max(0.5, grainSize / 8 / factor));
            cv::Scalar mean, spread, smoothMean, smoothSpread;
            cv::meanStdDev(small, mean, spread);
            cv::meanStdDev(smooth, smoothMean, smoothSpread);
            return spread[0] > 0 && smoothSpread[0] >= 0.3 * spread[0];
        };
        if (options.scene == GrainScene::Auto && grainSize >= kLeastPackedGrain && structured()) {
            GrainDetection found = packed({});
            if (!found.grains.empty() || found.cancelled)
                return found;
        }
        result.note = NothingFoundNote(QStringLiteral("no distinct grains: the grey levels form one class"));
        return result;
    }

    // The classes' shapes on a reduced copy: the matrix is the class that holds together round
    // the other, grains are parts of about the typical size.
    const cv::Mat smoothed = work.values.empty() ? work.source : work.values;
    const double reduction = std::max(1.0, std::sqrt(double(smoothed.total()) / 250000));
    cv::Mat reduced;
    if (reduction > 1)
        cv::resize(smoothed, reduced,
                   cv::Size(std::max(1, int(smoothed.cols / reduction)), std::max(1, int(smoothed.rows / reduction))),
                   0, 0, cv::INTER_AREA);
    else
        reduced = smoothed;
    const double reducedTypical = typicalArea / (reduction * reduction);
    const auto partsBelow = [&](double level, bool below) {
        cv::Mat mask;
        cv::compare(reduced, cv::Scalar(level), mask, below ? cv::CMP_LT : cv::CMP_GT);
        return PartsOfClass(mask, 6 * reducedTypical, std::max(2.0, 0.25 * reducedTypical));
    };
    const ClassParts darkParts = partsBelow(work.level, true), lightParts = partsBelow(work.level, false);
    if (options.polarity == GrainPolarity::Auto) {
        // Grains are the solid side; where both sides are about as solid (stripes, a few
        // objects) the border decides.
        if (std::abs(darkParts.solidity - lightParts.solidity) >= 0.1) {
            result.polarity = darkParts.solidity > lightParts.solidity ? GrainPolarity::Dark : GrainPolarity::Light;
        } else {
            double above = 0;
            if (local) {
                above = BorderShareAbove(work.values, work.level);
            } else {
                double total = 0;
                for (size_t v = 0; v < border.size(); ++v) {
                    total += border[v];
                    above += double(v) > work.level ? border[v] : 0;
                }
                above = total > 0 ? above / total : 0;
            }
            result.polarity = above >= 0.5 ? GrainPolarity::Dark : GrainPolarity::Light;
        }
        // Grains on both sides of a matrix in the middle: three classes, the middle one holding
        // together, the outer two each mostly in parts of a grain's size.
        if (!local) {
            const auto [low, high] = ThreeClassLevels(histogram);
            const double lowLevel = lowest + (double(low) + 0.5) * step, highLevel = lowest + (double(high) + 0.5) * step;
            if (high > low) {
                const ClassParts below = partsBelow(lowLevel, true), above = partsBelow(highLevel, false);
                cv::Mat middle;
                cv::inRange(reduced, cv::Scalar(std::ceil(lowLevel)), cv::Scalar(std::floor(highLevel)), middle);
                const ClassParts centre = PartsOfClass(middle, 6 * reducedTypical, 1);
                const double share = double(cv::countNonZero(middle)) / double(reduced.total());
                if (centre.largest >= 0.6 && share >= 0.4 && below.inGrains >= 0.6 && above.inGrains >= 0.6 &&
                    below.grains >= 5 && above.grains >= 5 && below.largest < 0.5 && above.largest < 0.5) {
                    result.polarity = GrainPolarity::Both;
                    work.level = lowLevel;
                    work.highLevel = highLevel;
                    result.level = lowLevel;
                }
            }
        }
    }
    work.both = result.polarity == GrainPolarity::Both;
    if (work.both && options.polarity == GrainPolarity::Both) {
        const auto [low, high] = ThreeClassLevels(histogram);
        work.level = lowest + (double(low) + 0.5) * step;
        work.highLevel = lowest + (double(high) + 0.5) * step;
        result.level = work.level;
    }
    result.scene = GrainScene::Matrix;
    // Packed when the threshold leaves most of the grains' class joined in masses of many grains.
    // Only while the polarity is the detector's own: grains said to be of one side stay in a matrix.
    if (options.scene == GrainScene::Auto && !work.both && options.polarity == GrainPolarity::Auto) {
        const ClassParts &grains = result.polarity == GrainPolarity::Dark ? darkParts : lightParts;
        // (A single mass that is solid is one grain, however large.)
        if (grains.inMasses > 0.5 && (grains.grains >= 5 || grains.solidity < 0.9)) {
            cv::Mat grainClass;
            cv::compare(smoothed, cv::Scalar(work.level), grainClass,
                        result.polarity == GrainPolarity::Dark ? cv::CMP_LT : cv::CMP_GT);
            return packed(grainClass);
        }
    }
    work.dark = result.polarity == GrainPolarity::Dark;
    report(3, kStages);
    if (Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    // The tiles: each finds and measures the regions that start in its rows; the caller's
    // thread reports progress.
    const int total = kStages + tiles;
    report(kStages, total);
    std::atomic<int> finished{0};
    const bool whole = RunOnWorkers(int(spaces.size()), tiles, [&](int worker, int tile) {
        if (Cancelled(options))
            return false;
        const auto [top, bottom] = tileRange(tile);
        WorkTile(top, bottom, below, work, spaces[size_t(worker)], worker);
        const int done = finished.fetch_add(1) + 1;
        if (worker == 0)
            report(kStages + done, total);
        return !Cancelled(options);
    });
    if (!whole || Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    // The regions a tile saw cut by its edge, each in a window of its own.
    std::vector<Workspace::Cut> cut;
    for (Workspace &ws : spaces)
        std::move(ws.cut.begin(), ws.cut.end(), std::back_inserter(cut));
    std::sort(cut.begin(), cut.end(), [](const Workspace::Cut &l, const Workspace::Cut &r) {
        return l.seed.y != r.seed.y ? l.seed.y < r.seed.y : l.seed.x < r.seed.x;
    });
    if (!RunOnWorkers(int(spaces.size()), int(cut.size()), [&](int worker, int index) {
            if (Cancelled(options))
                return false;
            WorkCut(cut[size_t(index)], work, spaces[size_t(worker)], worker);
            return true;
        }) ||
        Cancelled(options)) {
        result.cancelled = true;
        return result;
    }

    // Each region once (windows that overlap may each have seen it whole), by its first pixel.
    std::vector<Workspace::Region *> regions;
    for (Workspace &ws : spaces)
        for (Workspace::Region &r : ws.regions)
            regions.push_back(&r);
    std::sort(regions.begin(), regions.end(), [](const Workspace::Region *l, const Workspace::Region *r) {
        return l->first.y != r->first.y ? l->first.y < r->first.y : l->first.x < r->first.x;
    });
    regions.erase(std::unique(regions.begin(), regions.end(),
                              [](const Workspace::Region *l, const Workspace::Region *r) { return l->first == r->first; }),
                  regions.end());
    // A region inside another's rim (in a hole of a larger grain) is part of that grain, as the
    // whole picture's outer rims show it; a tile that saw only part of the larger one took it
    // for a grain of its own.
    std::vector<char> inside(regions.size(), 0);
    for (size_t d = 0; d < regions.size(); ++d) {
        const cv::Rect outer = regions[d]->box;
        for (size_t c = d + 1; c < regions.size() && regions[c]->first.y < outer.y + outer.height; ++c) {
            const cv::Rect inner = regions[c]->box;
            if (inner.x > outer.x && inner.y > outer.y && inner.x + inner.width < outer.x + outer.width &&
                inner.y + inner.height < outer.y + outer.height &&
                cv::pointPolygonTest(regions[d]->rim, regions[c]->first, false) > 0)
                inside[c] = 1;
        }
    }
    for (size_t i = 0; i < regions.size(); ++i) {
        if (inside[i])
            continue;
        std::vector<DetectedGrain> &grains = spaces[size_t(regions[i]->worker)].grains;
        std::move(grains.begin() + std::ptrdiff_t(regions[i]->begin), grains.begin() + std::ptrdiff_t(regions[i]->end),
                  std::back_inserter(result.grains));
    }
    TakeBlurOffShapes(result);
    std::sort(result.grains.begin(), result.grains.end(), [](const DetectedGrain &l, const DetectedGrain &r) {
        if (l.y != r.y)
            return l.y < r.y;
        if (l.x != r.x)
            return l.x < r.x;
        return l.area < r.area;
    });
    if (result.grains.empty())
        result.note = NothingFoundNote(QStringLiteral("no grains found"));
    report(total, total);
    return result;
}

} // namespace fry
