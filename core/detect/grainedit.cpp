#include "core/detect/grainedit.h"

#include "core/detect/grainshape.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// Corners carried into OpenCV's fixed point: picture coordinates shifted by half a pixel, so
// that a pixel is filled when its centre lies inside.
constexpr int kShift = 8;
constexpr double kFixed = 1 << kShift;
// Room around a region's box, pixels: the merge's closing and the rim trace need background.
constexpr int kMargin = 3;

cv::Point Fixed(QPointF p, cv::Point origin)
{
    return {int(std::lround((p.x() - 0.5 - origin.x) * kFixed)), int(std::lround((p.y() - 0.5 - origin.y) * kFixed))};
}

// The box of pixels a polygon may touch, with the margin, clipped to the picture.
cv::Rect BoxOf(const QPolygonF &polygon, QSize picture)
{
    const QRectF r = polygon.boundingRect();
    const cv::Rect box(int(std::floor(r.left())) - kMargin, int(std::floor(r.top())) - kMargin,
                       int(std::ceil(r.width())) + 2 * kMargin + 1, int(std::ceil(r.height())) + 2 * kMargin + 1);
    return box & cv::Rect(0, 0, picture.width(), picture.height());
}

// Fills `polygon` (picture coordinates) into `mask`, whose top-left pixel is `origin`.
void Fill(const QPolygonF &polygon, cv::Point origin, cv::Mat &mask)
{
    std::vector<cv::Point> corners;
    corners.reserve(size_t(polygon.size()));
    for (const QPointF &p : polygon)
        corners.push_back(Fixed(p, origin));
    if (corners.size() >= 3)
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(255), cv::LINE_8, kShift);
    else if (!corners.empty())
        for (const cv::Point &c : corners)
            cv::circle(mask, c, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8, kShift);
}

// The grain of the nonzero pixels of `mask` (one region; its top-left pixel at `origin` in the
// picture): the region's moments give its centroid and ellipse, its outer rim its outline.
std::optional<DetectedGrain> Measure(const cv::Mat &mask, cv::Point origin, QSize picture)
{
    const cv::Moments m = cv::moments(mask, true);
    if (m.m00 <= 0)
        return std::nullopt;
    DetectedGrain grain;
    grain.area = m.m00;
    const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
    // Moments count each pixel at its index: +0.5 puts the origin at the picture's corner.
    grain.x = cx + origin.x + 0.5;
    grain.y = cy + origin.y + 0.5;
    const MomentEllipse e = EllipseFromMoments(m.mu20 / m.m00, m.mu02 / m.m00, m.mu11 / m.m00);
    grain.a = e.a;
    grain.b = e.b;
    grain.angle = e.angle;
    std::vector<std::vector<cv::Point>> rims;
    cv::Mat copy = mask.clone();
    cv::findContours(copy, rims, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const auto largest = std::max_element(rims.begin(), rims.end(), [](const auto &l, const auto &r) {
        return l.size() < r.size();
    });
    cv::Rect box(origin, mask.size());
    if (largest != rims.end()) {
        box = cv::boundingRect(*largest) + origin;
        for (const cv::Point &p : *largest)
            grain.outline << QPointF(p.x + origin.x + 0.5, p.y + origin.y + 0.5);
    }
    grain.edge = box.x <= 0 || box.y <= 0 || box.x + box.width >= picture.width() ||
                 box.y + box.height >= picture.height();
    return grain;
}

} // namespace

std::optional<DetectedGrain> GrainFromOutline(const QPolygonF &polygon, QSize picture)
{
    const cv::Rect box = BoxOf(polygon, picture);
    if (box.empty())
        return std::nullopt;
    // The pixels whose centres lie inside, row by row: each row's centre line crosses the edges
    // at points that pair into spans (odd-even, as a self-crossing lasso is seen).
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    std::vector<double> crossings;
    const qsizetype corners = polygon.size();
    for (int y = 0; y < mask.rows; ++y) {
        const double centre = box.y + y + 0.5;
        crossings.clear();
        for (qsizetype i = 0; i < corners; ++i) {
            const QPointF p = polygon[i], q = polygon[(i + 1) % corners];
            if ((p.y() <= centre) != (q.y() <= centre))
                crossings.push_back(p.x() + (centre - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
        }
        std::sort(crossings.begin(), crossings.end());
        uchar *row = mask.ptr<uchar>(y);
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Pixel x is inside when x + 0.5 lies in [from, to).
            const int from = std::max(0, int(std::ceil(crossings[k] - 0.5 - box.x)));
            const int to = std::min(mask.cols, int(std::ceil(crossings[k + 1] - 0.5 - box.x)));
            if (from < to)
                std::fill(row + from, row + to, uchar(255));
        }
    }
    // A hand outline is one grain: its largest part, should the line have crossed itself.
    cv::Mat labels;
    cv::Mat stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
    if (n <= 1)
        return std::nullopt;
    int best = 1;
    for (int k = 2; k < n; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
            best = k;
    return Measure(labels == best, box.tl(), picture);
}

std::vector<DetectedGrain> SplitGrain(const DetectedGrain &grain, const QLineF &cut, QSize picture, double minArea)
{
    std::vector<DetectedGrain> pieces;
    const cv::Rect box = BoxOf(grain.outline, picture);
    if (box.empty() || grain.outline.size() < 3)
        return pieces;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    Fill(grain.outline, box.tl(), mask);
    // An 8-connected line of background: no 4-connected path crosses it.
    cv::line(mask, Fixed(cut.p1(), box.tl()), Fixed(cut.p2(), box.tl()), cv::Scalar(0), 1, cv::LINE_8, kShift);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4);
    for (int k = 1; k < n; ++k) {
        if (stats.at<int>(k, cv::CC_STAT_AREA) < std::max(1.0, minArea))
            continue;
        if (std::optional<DetectedGrain> piece = Measure(labels == k, box.tl(), picture))
            pieces.push_back(std::move(*piece));
    }
    if (pieces.size() < 2)
        return {};
    std::sort(pieces.begin(), pieces.end(), [](const DetectedGrain &l, const DetectedGrain &r) {
        return l.area > r.area;
    });
    return pieces;
}

std::optional<DetectedGrain> MergeGrains(const std::vector<DetectedGrain> &pieces, QSize picture)
{
    if (pieces.size() < 2)
        return std::nullopt;
    QPolygonF all;
    for (const DetectedGrain &g : pieces)
        all += g.outline;
    const cv::Rect box = BoxOf(all, picture);
    if (box.empty())
        return std::nullopt;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    for (const DetectedGrain &g : pieces)
        Fill(g.outline, box.tl(), mask);
    // Bridges the gaps of up to two pixels between the pieces, and nothing wider.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat labels;
    if (cv::connectedComponents(mask, labels, 8) != 2)
        return std::nullopt;
    return Measure(mask, box.tl(), picture);
}

void TakeGreyShape(DetectedGrain &grain, const QImage &picture, bool dark, double rimVariance,
                   const std::vector<QPolygonF> &others)
{
    if (grain.edge || grain.outline.size() < 3 || picture.isNull())
        return;
    QImage grey = picture;
    int type = CV_8U;
    if (grey.format() == QImage::Format_Grayscale16)
        type = CV_16U;
    else if (grey.format() != QImage::Format_Grayscale8)
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    const QSize size = grey.size();
    const QRectF r = grain.outline.boundingRect();
    const cv::Rect region(int(std::floor(r.left())), int(std::floor(r.top())), int(std::ceil(r.width())) + 1,
                          int(std::ceil(r.height())) + 1);
    const cv::Rect window = cv::Rect(region.x - kGreyMargin, region.y - kGreyMargin, region.width + 2 * kGreyMargin,
                                     region.height + 2 * kGreyMargin) &
                            cv::Rect(0, 0, size.width(), size.height());
    if (window.empty())
        return;
    const cv::Mat whole(size.height(), size.width(), type, const_cast<uchar *>(grey.constBits()),
                        size_t(grey.bytesPerLine()));
    cv::Mat own = cv::Mat::zeros(window.size(), CV_8U), rest = cv::Mat::zeros(window.size(), CV_8U);
    Fill(grain.outline, window.tl(), own);
    const QRectF seen(window.x, window.y, window.width, window.height);
    for (const QPolygonF &other : others)
        if (other.size() >= 3 && seen.intersects(other.boundingRect()))
            Fill(other, window.tl(), rest);
    rest.setTo(0, own);
    const bool clipped = window.width < region.width + 2 * kGreyMargin || window.height < region.height + 2 * kGreyMargin;
    grain.grey = MeasureGreyMoments(whole(window), own, rest, dark, clipped);
    const ShapeEllipse e = EllipseWithoutBlur(grain.grey, rimVariance);
    if (!e.ok)
        return;
    grain.a = e.a;
    grain.b = e.b;
    grain.angle = e.angle;
}

bool Excluded(const DetectedGrain &grain, const std::vector<PictureRegion> &regions)
{
    for (const PictureRegion &corners : regions) {
        const QPolygonF region(corners);
        if (region.size() < 3)
            continue;
        const QRectF box = region.boundingRect();
        if (!box.intersects(grain.outline.boundingRect()) && !box.contains(grain.x, grain.y))
            continue;
        if (region.containsPoint(QPointF(grain.x, grain.y), Qt::OddEvenFill))
            return true;
        for (const QPointF &p : grain.outline)
            if (region.containsPoint(p, Qt::OddEvenFill))
                return true;
    }
    return false;
}

int DropExcluded(GrainDetection &detection, const std::vector<PictureRegion> &regions)
{
    if (regions.empty())
        return 0;
    const auto kept = std::remove_if(detection.grains.begin(), detection.grains.end(),
                                     [&](const DetectedGrain &g) { return Excluded(g, regions); });
    const int dropped = int(detection.grains.end() - kept);
    detection.grains.erase(kept, detection.grains.end());
    return dropped;
}

} // namespace fry
