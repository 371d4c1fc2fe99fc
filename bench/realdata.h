#pragma once

// Scoring detected grains against the labelled grains of real photographs, and the pure-shear
// copies of a photograph and its labels: what the validation programs on real photographs share.

#include "core/detect/graindetector.h"
#include "core/formats/datafile.h"
#include "bench/validation.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace fry::realdata {

// One photograph of photos.csv.
struct PhotoEntry {
    QString name, file, kind;
    double floor = 0;  // recall and precision asked of detection with no options
    double taught = 0; // and of taught detection
    std::optional<QRectF> ignore; // a box no label covers: detections there count neither way
};

inline std::vector<PhotoEntry> ReadPhotoTable(const QString &path)
{
    std::vector<PhotoEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    const QStringList header = in.readLine().split(QLatin1Char(','));
    const auto column = [&](const char *name) { return header.indexOf(QLatin1String(name)); };
    const int cName = column("name"), cFile = column("file"), cKind = column("kind"), cFloor = column("floor"),
              cTaught = column("taught"), cIgnore = column("ignore");
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(QLatin1Char(','));
        if (cells.size() < header.size() || cName < 0 || cFile < 0)
            continue;
        PhotoEntry e;
        e.name = cells[cName];
        e.file = cells[cFile];
        e.kind = cKind >= 0 ? cells[cKind] : QString();
        e.floor = cFloor >= 0 ? cells[cFloor].toDouble() : 0;
        e.taught = cTaught >= 0 ? cells[cTaught].toDouble() : 0;
        if (cIgnore >= 0) {
            const QStringList box = cells[cIgnore].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (box.size() == 4)
                e.ignore = QRectF(QPointF(box[0].toDouble(), box[1].toDouble()),
                                  QPointF(box[2].toDouble(), box[3].toDouble()));
        }
        entries.push_back(e);
    }
    return entries;
}

// A labelled grain measured from the label image as the detector measures a region: centroid
// (picture pixels, y down), the moment ellipse with each pixel's own extent, the long axis
// counter-clockwise on screen.
struct Label {
    int id = 0;
    double x = 0, y = 0, area = 0, a = 0, b = 0, angle = 0;
    double eqRadius = 0;
    bool edge = false;   // touches the frame, or lies near the mirrored part of a warped copy
    bool scored = false; // not edge and at least 12 pixels
};

inline constexpr double kLeastScoredArea = 12;

// The labels of a 16-bit label image (0 none); `valid`, when given, marks the pixels that show
// the photograph itself (a warped copy's frame): a label whose centroid lies within its long
// semi-axis plus 1.5 px of the rest counts as cut by the frame.
inline std::vector<Label> MeasureLabels(const cv::Mat &labels, const cv::Mat &valid = {})
{
    struct Sums {
        double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
        bool edge = false;
    };
    double highest = 0;
    cv::minMaxLoc(labels, nullptr, &highest);
    std::vector<Sums> sums(size_t(highest) + 1);
    for (int y = 0; y < labels.rows; ++y) {
        const uint16_t *row = labels.ptr<uint16_t>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (row[x] == 0)
                continue;
            Sums &s = sums[row[x]];
            const double px = x + 0.5, py = y + 0.5;
            s.n += 1;
            s.x += px;
            s.y += py;
            s.xx += px * px;
            s.yy += py * py;
            s.xy += px * py;
            s.edge = s.edge || x == 0 || y == 0 || x == labels.cols - 1 || y == labels.rows - 1;
        }
    }
    cv::Mat distance;
    if (!valid.empty())
        cv::distanceTransform(valid, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    std::vector<Label> result;
    for (size_t id = 1; id < sums.size(); ++id) {
        const Sums &s = sums[id];
        if (s.n <= 0)
            continue;
        Label l;
        l.id = int(id);
        l.area = s.n;
        l.x = s.x / s.n;
        l.y = s.y / s.n;
        const MomentEllipse e =
            EllipseFromMoments(s.xx / s.n - l.x * l.x, s.yy / s.n - l.y * l.y, s.xy / s.n - l.x * l.y);
        l.a = e.a;
        l.b = e.b;
        l.angle = e.angle;
        l.eqRadius = std::sqrt(s.n / std::numbers::pi);
        l.edge = s.edge;
        if (!distance.empty()) {
            const int cx = std::clamp(int(l.x), 0, distance.cols - 1), cy = std::clamp(int(l.y), 0, distance.rows - 1);
            l.edge = l.edge || distance.at<float>(cy, cx) < l.a + 1.5;
        }
        l.scored = !l.edge && l.area >= kLeastScoredArea;
        result.push_back(l);
    }
    return result;
}

// Recall, precision and errors of detections against labels. A detection matches a label when
// its centroid lies in the label's mask or within half the label's equivalent radius of its
// centroid, one to one, nearest pairs first. Detections at the frame, detections matched to an
// unscored label and detections in the ignore box (or, in a warped copy, near its mirrored part)
// count neither way.
struct Scores {
    int labelled = 0;  // scored labels
    int detected = 0;  // detections that count
    int matched = 0;   // scored labels matched
    double recall = 0, precision = 0;
    double centre = std::nan("");   // median centroid error over the label's equivalent radius
    double shape = std::nan("");    // median of ln(a/b) detected - labelled, for labels a/b > 1.3
    double absShape = std::nan(""); // median of its absolute value
    double angle = std::nan("");    // median absolute axis error in degrees, for labels a/b > 1.3
    int elongated = 0;
    std::vector<size_t> counted; // indices of the detections that count (for strain)
};

inline double AxisError(double a, double b)
{
    double d = std::fmod(std::abs(a - b), std::numbers::pi);
    return std::min(d, std::numbers::pi - d);
}

inline Scores ScoreDetections(const std::vector<DetectedGrain> &found, const std::vector<Label> &labels,
                              const cv::Mat &labelImage, const std::optional<QRectF> &ignore,
                              const cv::Mat &valid = {})
{
    cv::Mat distance;
    if (!valid.empty())
        cv::distanceTransform(valid, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    std::vector<int> byId;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (size_t(labels[i].id) >= byId.size())
            byId.resize(size_t(labels[i].id) + 1, -1);
        byId[size_t(labels[i].id)] = int(i);
    }
    struct Pair {
        double distance;
        size_t detection, label;
    };
    std::vector<Pair> pairs;
    std::vector<char> neither(found.size(), 0);
    for (size_t d = 0; d < found.size(); ++d) {
        const DetectedGrain &g = found[d];
        bool skip = g.edge || (ignore && ignore->contains(QPointF(g.x, g.y)));
        const int px = std::clamp(int(g.x), 0, labelImage.cols - 1), py = std::clamp(int(g.y), 0, labelImage.rows - 1);
        if (!distance.empty())
            skip = skip || distance.at<float>(py, px) < g.a + 1.5;
        neither[d] = skip;
        if (skip)
            continue;
        const int inside = labelImage.at<uint16_t>(py, px);
        for (size_t l = 0; l < labels.size(); ++l) {
            const Label &t = labels[l];
            const double dist = std::hypot(g.x - t.x, g.y - t.y);
            if (t.id == inside || dist <= 0.5 * t.eqRadius)
                pairs.push_back({dist, d, l});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair &l, const Pair &r) { return l.distance < r.distance; });
    std::vector<int> labelOf(found.size(), -1);
    std::vector<char> taken(labels.size(), 0);
    for (const Pair &p : pairs) {
        if (labelOf[p.detection] >= 0 || taken[p.label])
            continue;
        labelOf[p.detection] = int(p.label);
        taken[p.label] = 1;
    }
    Scores s;
    std::vector<double> centre, shape, absShape, angle;
    for (const Label &l : labels)
        s.labelled += l.scored;
    int correct = 0;
    for (size_t d = 0; d < found.size(); ++d) {
        if (neither[d])
            continue;
        if (labelOf[d] >= 0 && !labels[size_t(labelOf[d])].scored)
            continue;
        ++s.detected;
        s.counted.push_back(d);
        if (labelOf[d] < 0)
            continue;
        ++correct;
        const Label &t = labels[size_t(labelOf[d])];
        const DetectedGrain &g = found[d];
        centre.push_back(std::hypot(g.x - t.x, g.y - t.y) / t.eqRadius);
        if (t.a / t.b > 1.3 && g.b > 0) {
            const double e = std::log(g.a / g.b) - std::log(t.a / t.b);
            shape.push_back(e);
            absShape.push_back(std::abs(e));
            angle.push_back(AxisError(g.angle, t.angle) * 180 / std::numbers::pi);
        }
    }
    s.matched = correct;
    s.recall = s.labelled ? double(correct) / s.labelled : 0;
    s.precision = s.detected ? double(correct) / s.detected : 0;
    s.centre = validation::Median(centre);
    s.shape = validation::Median(shape);
    s.absShape = validation::Median(absShape);
    s.angle = validation::Median(angle);
    s.elongated = int(shape.size());
    return s;
}

// An area-preserving pure shear of ratio R with its long axis at `degrees` counter-clockwise as
// seen on screen, as a 2 x 2 matrix in picture coordinates (y down).
inline cv::Matx22d PureShearInPicture(double ratio, double degrees)
{
    const double t = -degrees * std::numbers::pi / 180; // y down turns the other way
    const double c = std::cos(t), s = std::sin(t), k = std::sqrt(ratio);
    const cv::Matx22d rotation(c, -s, s, c);
    return rotation * cv::Matx22d(k, 0, 0, 1 / k) * rotation.t();
}

// A photograph and its labels deformed by `strain` (picture coordinates) into the bounding box of
// the deformed frame: the picture by linear interpolation, mirrored beyond its frame; the labels
// by nearest neighbour; `valid` marks the pixels inside the deformed frame.
struct WarpedCopy {
    QImage picture;
    cv::Mat labels; // CV_16U
    cv::Mat valid;  // CV_8U, 255 inside the deformed frame
};

inline WarpedCopy WarpCopy(const QImage &picture, const cv::Mat &labels, const cv::Matx22d &strain)
{
    const double w = picture.width(), h = picture.height();
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const cv::Vec2d &corner : {cv::Vec2d(0, 0), cv::Vec2d(w, 0), cv::Vec2d(0, h), cv::Vec2d(w, h)}) {
        const cv::Vec2d p = strain * corner;
        left = std::min(left, p[0]);
        right = std::max(right, p[0]);
        top = std::min(top, p[1]);
        bottom = std::max(bottom, p[1]);
    }
    const cv::Size size(int(std::ceil(right - left)), int(std::ceil(bottom - top)));
    // Output pixel centre q (x + 0.5) comes from source point F^-1 (q + corner), in pixel indices.
    const cv::Matx22d inverse = strain.inv();
    const cv::Vec2d shift = inverse * cv::Vec2d(left, top);
    const cv::Vec2d half = inverse * cv::Vec2d(0.5, 0.5);
    const cv::Matx23d map(inverse(0, 0), inverse(0, 1), shift[0] + half[0] - 0.5, inverse(1, 0), inverse(1, 1),
                          shift[1] + half[1] - 0.5);
    WarpedCopy copy;
    const bool deep = picture.depth() > 32;
    const QImage source = picture.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    const cv::Mat in(source.height(), source.width(), deep ? CV_16UC4 : CV_8UC4,
                     const_cast<uchar *>(source.constBits()), size_t(source.bytesPerLine()));
    QImage out(size.width, size.height, source.format());
    cv::Mat outMat(out.height(), out.width(), in.type(), out.bits(), size_t(out.bytesPerLine()));
    cv::warpAffine(in, outMat, map, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    copy.picture = picture.isGrayscale() ? out.convertToFormat(picture.format()) : out;
    cv::warpAffine(labels, copy.labels, map, size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
    const cv::Mat ones(labels.size(), CV_8U, cv::Scalar(255));
    cv::warpAffine(ones, copy.valid, map, size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
    return copy;
}

// Grains in the strain methods' frame (y up, angles counter-clockwise).
inline Grain AsGrain(double x, double y, double a, double b, double angle, double area)
{
    return Grain{x, -y, a, b, angle, area};
}

} // namespace fry::realdata
