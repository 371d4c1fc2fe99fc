/*
 * Teaches a random forest from brush strokes on one photograph and then uses it to give each
 * working pixel a probability of being grain. TeachingRadius supplies the grain size from which
 * TeachingPhoto builds its reduced grid; training and prediction then share that grid and take
 * their features from the same tile function, so the forest is asked about the same numbers it
 * learned from. Training copies OpenCV's trees into a flat node list, compares the two forms'
 * votes, and hands the flat one out; prediction counts its votes. Both runs spread tiles over
 * worker threads and can be cancelled between tiles.
 */
#include "core/detect/pixelclassifier.h"
#include "core/detect/grainpicture.h"
#include "core/detect/workers.h"

#include "util/cpucount.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ml.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace fry {

// Filled once by the constructor and then shared as const between copies of TeachingPhoto, so
// worker threads can read it without locking.
struct TeachingPhoto::Data {
    cv::Mat colour; // CV_32FC3, 0..1, the working grid
    QSize photo;
    double scaleX = 1, scaleY = 1;
    double radius = kWorkingRadius; // working pixels
};

// The nodes of all trees lie in one vector: `roots` holds where each tree starts, and `left` and
// `right` are indexes into that same vector, not offsets from the node.
struct PixelClassifier::Forest {
    struct Node {
        int var = -1; // -1: a leaf
        float threshold = 0;
        int left = 0, right = 0; // by value: at or below the threshold goes left
        bool grain = false;      // a leaf's class
    };
    std::vector<Node> nodes;
    std::vector<int> roots;
};

namespace {

// The feature scales, as fractions of the grain's working radius.
constexpr std::array<double, 4> kScales = {0.15, 0.3, 0.6, 1.0};
// Must equal the number of planes TileFeatures adds per scale. With four scales a pixel has 3 + 10
// * 4 = 43 features, and that count sizes the training matrix and the row copies, so a feature
// added there has to be counted here too.
constexpr int kPerScale = 10; // three colours, gradient, Laplacian, two of Hessian, two of structure, texture
constexpr int kFeatures = 3 + kPerScale * int(kScales.size());
// Training samples kept of each class, at most: a forest learns no more from a larger sample
// of the same strokes, and training time grows with it.
constexpr int kMaxSamplesPerClass = 40000;

// Smoothing widths in working pixels, smallest first. A radius of 8 gives 1.2, 2.4, 4.8 and 8; a
// radius of 2 gives 0.5 (raised from 0.3), 0.6, 1.2 and 2.
std::vector<double> Sigmas(double radius)
{
    std::vector<double> sigmas;
    for (const double f : kScales)
        sigmas.push_back(std::max(0.5, f * radius));
    return sigmas;
}

// The border a tile needs round it for its features to be those of the whole picture: a
// smoothing and the structure tensor's second smoothing at the largest scale, each reaching 4
// sigma, and the differences' pixel.
int Margin(double radius)
{
    // Relies on kScales being in ascending order. At a radius of 8 the margin is 8 * 8 + 2 = 66
    // pixels; the extra 2 take in the difference's pixel and the rounding of the two kernel
    // half-widths.
    const double largest = Sigmas(radius).back();
    return int(std::ceil(8 * largest)) + 2;
}

// The kernel size is given outright instead of being left to OpenCV, because Margin counts on a
// reach of about 4 sigma. A sigma of 1.2 gives round(4.8) * 2 + 1 = 11 pixels, always an odd size
// as GaussianBlur requires.
cv::Mat Smooth(const cv::Mat &plane, double sigma)
{
    cv::Mat out;
    const int size = std::max(3, int(std::lround(sigma * 4) * 2 + 1));
    cv::GaussianBlur(plane, out, cv::Size(size, size), sigma, sigma, cv::BORDER_REFLECT);
    return out;
}

// The two eigenvalues (larger first) of the symmetric matrices [[a, c], [c, b]].
void Eigenvalues(const cv::Mat &a, const cv::Mat &b, const cv::Mat &c, cv::Mat &high, cv::Mat &low)
{
    // Mean of the diagonal plus and minus the length of (half the diagonal's difference, c). For a
    // = 3, b = 1, c = 0 the mean is 2 and the half-distance 1, giving 3 and 1.
    cv::Mat mean = (a + b) * 0.5, half, d = (a - b) * 0.5;
    cv::magnitude(d, c, half);
    high = mean + half;
    low = mean - half;
}

// The features of every pixel of `tile` (working pixels), one row of kFeatures per pixel, row by
// row; worked on a copy of the tile and its margin (cut by the picture's edge), so that the
// filters see the same pixels for a tile whichever other tiles are worked.
cv::Mat TileFeatures(const TeachingPhoto::Data &photo, cv::Rect tile)
{
    const cv::Rect grid(0, 0, photo.colour.cols, photo.colour.rows);
    const int margin = Margin(photo.radius);
    const cv::Rect outer = cv::Rect(tile.x - margin, tile.y - margin, tile.width + 2 * margin,
                                    tile.height + 2 * margin) & grid;
    // The tile's place inside the enlarged copy. With a margin of 66, a tile at (256, 0) has its
    // copy start at (190, 0), since the top is cut by the picture, so `inner` starts at (66, 0).
    const cv::Rect inner(tile.x - outer.x, tile.y - outer.y, tile.width, tile.height);
    std::vector<cv::Mat> colour;
    // Separate planes have no parent picture: an OpenCV filter run on a mere view may read pixels
    // beyond the view's edge. Here the borders are reflected at the edge of `outer`, which the
    // margin keeps too far away to affect `inner` unless it is the picture's own edge.
    cv::split(photo.colour(outer).clone(), colour);
    const cv::Mat grey = (colour[0] + colour[1] + colour[2]) * (1.0 / 3);
    const cv::Mat square = grey.mul(grey);

    std::vector<cv::Mat> planes;
    planes.reserve(kFeatures);
    for (const cv::Mat &c : colour)
        planes.push_back(c(inner));
    // The order in which planes are added is the feature numbering that the forest's nodes refer
    // to. Changing it is harmless only because training and prediction both come through here.
    for (const double sigma : Sigmas(photo.radius)) {
        for (const cv::Mat &c : colour)
            planes.push_back(Smooth(c, sigma)(inner));
        const cv::Mat g = Smooth(grey, sigma);
        cv::Mat gx, gy, gxx, gyy, gxy;
        // An aperture of 1 means plain differences without Sobel's own smoothing: half of right
        // minus left for a first derivative, and left - 2 * middle + right for a second.
        cv::Sobel(g, gx, CV_32F, 1, 0, 1, 0.5, 0, cv::BORDER_REFLECT);
        cv::Sobel(g, gy, CV_32F, 0, 1, 1, 0.5, 0, cv::BORDER_REFLECT);
        cv::Sobel(g, gxx, CV_32F, 2, 0, 1, 1, 0, cv::BORDER_REFLECT);
        cv::Sobel(g, gyy, CV_32F, 0, 2, 1, 1, 0, cv::BORDER_REFLECT);
        cv::Sobel(gx, gxy, CV_32F, 0, 1, 1, 0.5, 0, cv::BORDER_REFLECT);
        // Scale-normalized: sigma per derivative, so that each scale's answer is comparable.
        const double s2 = sigma * sigma;
        cv::Mat gradient;
        cv::magnitude(gx, gy, gradient);
        planes.push_back((gradient * sigma)(inner));
        planes.push_back(((gxx + gyy) * s2)(inner));
        cv::Mat high, low;
        Eigenvalues(gxx, gyy, gxy, high, low);
        planes.push_back((high * s2)(inner));
        planes.push_back((low * s2)(inner));
        // The structure tensor: products of the gradient's components averaged over the
        // neighbourhood. One large eigenvalue marks an edge with a steady direction, two large
        // ones a texture that varies both ways.
        const cv::Mat jxx = Smooth(gx.mul(gx), sigma), jyy = Smooth(gy.mul(gy), sigma),
                      jxy = Smooth(gx.mul(gy), sigma);
        Eigenvalues(jxx, jyy, jxy, high, low);
        planes.push_back((high * s2)(inner));
        planes.push_back((low * s2)(inner));
        // Local variance as the mean of squares minus the square of the mean. Rounding can take it
        // slightly below zero on flat areas, where the square root would give NaN, hence the floor
        // at 0.
        cv::Mat variance = Smooth(square, sigma) - g.mul(g), deviation;
        cv::max(variance, 0, variance);
        cv::sqrt(variance, deviation);
        planes.push_back(deviation(inner));
    }
    cv::Mat merged;
    // Merging interleaves the planes into one pixel of kFeatures channels, and the reshape reads
    // those channels as columns. The pixel at (x, y) of the tile is therefore row y * tile.width +
    // x, which both callers use.
    cv::merge(planes, merged);
    return merged.reshape(1, tile.width * tile.height);
}

// The tiles of the fixed grid that meet `area` (working pixels), top to bottom, left to right.
std::vector<cv::Rect> TilesOver(cv::Size grid, cv::Rect area)
{
    std::vector<cv::Rect> tiles;
    if (area.empty())
        return tiles;
    // Tiles start at multiples of the tile size from the grid's origin, not from the corner of
    // `area`, so the same pixel falls in the same tile for any request. An area from 300 to 599
    // across meets the tiles at 256 and 512; those at the grid's far edge are cut short.
    const int t = kClassifierTile;
    for (int ty = area.y / t; ty * t < area.y + area.height; ++ty)
        for (int tx = area.x / t; tx * t < area.x + area.width; ++tx)
            tiles.push_back(cv::Rect(tx * t, ty * t, t, t) & cv::Rect(0, 0, grid.width, grid.height));
    return tiles;
}

bool Cancelled(const ClassifierRun &run)
{
    // Relaxed order is enough, as the flag passes no other data between threads and a slightly
    // late sight of it costs at most some extra work.
    return run.cancel && run.cancel->load(std::memory_order_relaxed);
}

// Runs task(index) for each tile on the run's threads (every usable core unless given); stops
// early once the run is cancelled. False when cancelled.
template <typename Task> bool RunTiles(const ClassifierRun &run, int count, Task &&task)
{
    // Tasks run at the same time on several threads, so a task may write only to places that
    // belong to its own index.
    RunOnWorkers(run.threads > 0 ? run.threads : UsableCores(), count, [&](int, int index) {
        if (Cancelled(run))
            return false;
        task(index);
        return true;
    });
    // Read again at the end: a cancel that arrives after the last tile still counts, and the
    // callers then drop the finished work.
    return !Cancelled(run);
}

// The working grid's classes: each working pixel takes the class painted on most of the
// photograph pixels it covers (none on a tie).
cv::Mat GridClasses(const TeachingPhoto::Data &photo, const TeachingStrokes &strokes)
{
    const int gw = photo.colour.cols, gh = photo.colour.rows;
    cv::Mat votes(gh, gw, CV_32SC2, cv::Scalar(0, 0));
    for (int y = 0; y < strokes.height; ++y) {
        // A photograph pixel votes for the working pixel that holds its centre. At a scale of 2.5,
        // row 4 gives 4.5 / 2.5 = 1.8 and so row 1; the minimum guards the last row against
        // rounding past the grid.
        const int gy = std::min(gh - 1, int((y + 0.5) / photo.scaleY));
        const uint8_t *row = strokes.classes.data() + size_t(y) * size_t(strokes.width);
        for (int x = 0; x < strokes.width; ++x) {
            if (row[x] != kStrokeGrain && row[x] != kStrokeNotGrain)
                continue;
            const int gx = std::min(gw - 1, int((x + 0.5) / photo.scaleX));
            ++votes.at<cv::Vec2i>(gy, gx)[row[x] == kStrokeGrain ? 0 : 1];
        }
    }
    cv::Mat classes(gh, gw, CV_8U, cv::Scalar(kStrokeNone));
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            // Unpainted pixels cast no vote, so one "grain" pixel among unpainted ones is enough
            // to mark the working pixel as grain.
            const cv::Vec2i v = votes.at<cv::Vec2i>(y, x);
            if (v[0] != v[1])
                classes.at<uint8_t>(y, x) = v[0] > v[1] ? kStrokeGrain : kStrokeNotGrain;
        }
    return classes;
}

// Every k-th of `rows` so that at most `most` remain, in order.
std::vector<int> Thinned(const std::vector<int> &rows, int most)
{
    if (int(rows.size()) <= most)
        return rows;
    // Spreads the kept rows evenly over the whole list instead of cutting off its end, so all
    // painted parts stay represented. Keeping 40000 of 100000 takes rows 0, 2, 5, 7 and so on; the
    // product is worked in 64 bits because it passes the range of int.
    std::vector<int> kept;
    kept.reserve(size_t(most));
    for (int i = 0; i < most; ++i)
        kept.push_back(rows[size_t((int64_t(i) * int64_t(rows.size())) / most)]);
    return kept;
}

} // namespace

TeachingPhoto::TeachingPhoto(const QImage &photo, double grainRadius)
{
    // Written as a negated comparison so that a NaN radius is refused too. The object then stays
    // null, which callers test with isNull().
    if (photo.isNull() || !(grainRadius > 0))
        return;
    auto data = std::make_shared<Data>();
    data->photo = photo.size();
    // The photograph is reduced but never enlarged. A grain radius of 20 gives a scale of 2.5, so
    // 1000 pixels become 400 and the working radius is 8; a radius of 5 keeps the full size and
    // stays 5.
    const double scale = std::max(1.0, grainRadius / kWorkingRadius);
    const int gw = std::max(1, int(std::lround(photo.width() / scale)));
    const int gh = std::max(1, int(std::lround(photo.height() / scale)));
    // The scales are taken back from the rounded grid size, so they map the grid exactly onto the
    // photograph. They can differ slightly between the axes, which is why the radius is divided by
    // their geometric mean.
    data->scaleX = double(photo.width()) / gw;
    data->scaleY = double(photo.height()) / gh;
    data->radius = grainRadius / std::sqrt(data->scaleX * data->scaleY);

    const bool deep = grainpicture::DeepFormat(photo.format());
    cv::Mat reduced;
    if (deep) {
        const QImage rgb = photo.convertToFormat(QImage::Format_RGBX64);
        // Wraps the image's memory without copying, so `rgb` must outlive `wrap`. The const_cast
        // is there because cv::Mat takes a plain pointer; the pixels are only read.
        const cv::Mat wrap(rgb.height(), rgb.width(), CV_16UC4, const_cast<uchar *>(rgb.constBits()),
                           size_t(rgb.bytesPerLine()));
        cv::Mat three;
        cv::cvtColor(wrap, three, cv::COLOR_RGBA2RGB);
        cv::resize(three, reduced, cv::Size(gw, gh), 0, 0, cv::INTER_AREA);
        reduced.convertTo(data->colour, CV_32FC3, 1.0 / 65535);
    } else {
        const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
        // The line length is passed along because QImage pads its lines to four bytes: a row of 5
        // pixels holds 15 bytes but occupies 16.
        const cv::Mat wrap(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                           size_t(rgb.bytesPerLine()));
        // At full size `reduced` merely shares the memory of `rgb`; the conversion to float below
        // makes the copy that outlives it.
        if (gw == photo.width() && gh == photo.height())
            reduced = wrap;
        else
            cv::resize(wrap, reduced, cv::Size(gw, gh), 0, 0, cv::INTER_AREA);
        reduced.convertTo(data->colour, CV_32FC3, 1.0 / 255);
    }
    m_data = std::move(data);
}

QSize TeachingPhoto::photoSize() const
{
    return m_data ? m_data->photo : QSize();
}

QSize TeachingPhoto::gridSize() const
{
    return m_data ? QSize(m_data->colour.cols, m_data->colour.rows) : QSize();
}

double TeachingPhoto::scaleX() const
{
    return m_data ? m_data->scaleX : 1;
}

double TeachingPhoto::scaleY() const
{
    return m_data ? m_data->scaleY : 1;
}

double TeachingPhoto::workingRadius() const
{
    return m_data ? m_data->radius : 0;
}

QRect TeachingPhoto::gridRect(const QRect &photoRect) const
{
    if (!m_data || photoRect.isEmpty())
        return {};
    // Rounds outwards so that partly covered working pixels are included. At a scale of 2.5,
    // photograph pixels 4 to 6 give floor(1.6) = 1 and ceil(2.8) = 3, so working pixels 1 and 2;
    // the -1 below is there because QRect's corner points are inclusive.
    const int left = int(std::floor(photoRect.x() / m_data->scaleX));
    const int top = int(std::floor(photoRect.y() / m_data->scaleY));
    const int right = int(std::ceil((photoRect.x() + photoRect.width()) / m_data->scaleX));
    const int bottom = int(std::ceil((photoRect.y() + photoRect.height()) / m_data->scaleY));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), gridSize());
}

int PixelClassifier::trees() const
{
    return m_forest ? int(m_forest->roots.size()) : 0;
}

int PixelClassifier::featureCount()
{
    return kFeatures;
}

int PixelClassifier::grainVotes(const float *features) const
{
    // Needs a trained classifier, as the forest pointer is not tested here. Each tree is walked
    // from its root to a leaf, whose class adds 0 or 1 to the count.
    int votes = 0;
    const Forest::Node *nodes = m_forest->nodes.data();
    for (const int root : m_forest->roots) {
        const Forest::Node *n = nodes + root;
        while (n->var >= 0)
            n = nodes + (features[n->var] <= n->threshold ? n->left : n->right);
        votes += n->grain;
    }
    return votes;
}

double TeachingRadius(const TeachingStrokes &strokes, const PixelClassifierSettings &settings)
{
    if (settings.grainRadius > 0)
        return settings.grainRadius;
    if (strokes.empty() || strokes.width <= 0 || strokes.height <= 0)
        return 0;
    const cv::Mat classes(strokes.height, strokes.width, CV_8U, const_cast<uint8_t *>(strokes.classes.data()));
    cv::Mat grain, open, distance, labels;
    cv::compare(classes, cv::Scalar(kStrokeGrain), grain, cv::CMP_EQ);
    // `open` is zero exactly on the "not grain" pixels, because the distance transform measures to
    // the nearest zero pixel. Unpainted pixels count as open ground that the distance runs across.
    cv::compare(classes, cv::Scalar(kStrokeNotGrain), open, cv::CMP_NE);
    // With no zero pixel in `open` there would be nothing to measure to, and with no grain no
    // piece to measure from.
    if (cv::countNonZero(grain) == 0 || cv::countNonZero(open) == int(open.total()))
        return 0;
    cv::distanceTransform(open, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    // Label 0 is the background and is included in the count, so there are pieces - 1 painted
    // pieces and piece n is stored at n - 1.
    const int pieces = cv::connectedComponents(grain, labels, 8, CV_32S);
    std::vector<double> innermost(size_t(std::max(1, pieces - 1)), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int *l = labels.ptr<int>(y);
        const float *d = distance.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (l[x] > 0)
                innermost[size_t(l[x] - 1)] = std::max(innermost[size_t(l[x] - 1)], double(d[x]));
    }
    std::nth_element(innermost.begin(), innermost.begin() + std::ptrdiff_t(innermost.size() / 2), innermost.end());
    // The upper of the two middle values when the count is even: 3, 5, 9, 12 gives 9. Below, the
    // upper limit is itself held at 2 or more, since std::clamp needs its limits in order; a
    // picture 6 pixels high would otherwise give 1.5.
    const double median = innermost[innermost.size() / 2];
    // Never below a few pixels, nor a grain larger than a quarter of the picture.
    return std::clamp(median, 2.0, std::max(2.0, std::min(strokes.width, strokes.height) / 4.0));
}

QString StrokesProblem(const TeachingStrokes &strokes, QSize photo)
{
    if (strokes.empty())
        return QStringLiteral("nothing is painted: paint some grains and some of what is not grain");
    // GridClasses maps stroke pixels to the grid with the photograph's scales, so strokes of
    // another size would land on the wrong places.
    if (QSize(strokes.width, strokes.height) != photo)
        return QStringLiteral("the strokes are %1 x %2 pixels and the photograph %3 x %4: they must be the same size")
            .arg(strokes.width)
            .arg(strokes.height)
            .arg(photo.width())
            .arg(photo.height());
    bool grain = false, notGrain = false;
    for (const uint8_t c : strokes.classes) {
        grain = grain || c == kStrokeGrain;
        notGrain = notGrain || c == kStrokeNotGrain;
    }
    if (!grain)
        return QStringLiteral("no pixel is painted \"grain\" (1): paint some grains as well");
    if (!notGrain)
        return QStringLiteral("no pixel is painted \"not grain\" (2): paint some of what lies between the grains as well");
    return QString();
}

TeachOutcome TrainPixelClassifier(const TeachingPhoto &photo, const TeachingStrokes &strokes,
                                  const PixelClassifierSettings &settings, const ClassifierRun &run)
{
    TeachOutcome outcome;
    if (photo.isNull()) {
        outcome.error = QStringLiteral("no photograph");
        return outcome;
    }
    outcome.error = StrokesProblem(strokes, photo.photoSize());
    if (!outcome.error.isEmpty())
        return outcome;
    const TeachingPhoto::Data &data = photo.data();
    const cv::Mat classes = GridClasses(data, strokes);

    // The features of the painted working pixels, tile by tile in the grid's order.
    const cv::Size grid(data.colour.cols, data.colour.rows);
    std::vector<cv::Rect> tiles;
    for (const cv::Rect &tile : TilesOver(grid, cv::Rect(0, 0, grid.width, grid.height)))
        if (cv::countNonZero(classes(tile)) > 0)
            tiles.push_back(tile);
    // One slot per tile: threads write without locks, and the samples come out in tile order
    // whichever thread finishes first. The forest depends on that order, so this is part of what
    // makes training repeatable.
    std::vector<cv::Mat> samples(tiles.size());
    std::vector<std::vector<int>> responses(tiles.size());
    const bool whole = RunTiles(run, int(tiles.size()), [&](int index) {
        const cv::Rect tile = tiles[size_t(index)];
        const cv::Mat features = TileFeatures(data, tile);
        cv::Mat &rows = samples[size_t(index)];
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x) {
                const uint8_t c = classes.at<uint8_t>(tile.y + y, tile.x + x);
                if (c == kStrokeNone)
                    continue;
                // push_back copies the row, so the tile's full feature matrix can be released when
                // the task ends and just the painted rows stay in memory.
                rows.push_back(features.row(y * tile.width + x));
                responses[size_t(index)].push_back(c);
            }
    });
    if (!whole) {
        outcome.error.clear();
        outcome.cancelled = true;
        return outcome;
    }
    // Pointers into `samples`, valid as long as its matrices are left unchanged; the chosen rows
    // are copied out below.
    std::vector<const float *> grainRows, otherRows;
    for (size_t t = 0; t < tiles.size(); ++t)
        for (int r = 0; r < samples[t].rows; ++r)
            (responses[t][size_t(r)] == kStrokeGrain ? grainRows : otherRows).push_back(samples[t].ptr<float>(r));
    // StrokesProblem has found both classes in the photograph, but one can still vanish on the
    // grid when it is tied or outvoted in all the working pixels it touches.
    if (grainRows.empty() || otherRows.empty()) {
        outcome.error = QStringLiteral("the strokes of one class are too thin to be seen at the grain scale: "
                                       "paint wider strokes");
        return outcome;
    }
    const auto keep = [](const std::vector<const float *> &rows) {
        std::vector<int> index(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            index[i] = int(i);
        return Thinned(index, kMaxSamplesPerClass);
    };
    const std::vector<int> grainKept = keep(grainRows), otherKept = keep(otherRows);
    outcome.grainSamples = int(grainKept.size());
    outcome.notGrainSamples = int(otherKept.size());
    // Grain rows come first and the others after them. The comparison of votes further down relies
    // on this split to take samples of both classes.
    cv::Mat trainSamples(int(grainKept.size() + otherKept.size()), kFeatures, CV_32F);
    cv::Mat trainResponses(trainSamples.rows, 1, CV_32S);
    int row = 0;
    for (const int i : grainKept) {
        std::copy_n(grainRows[size_t(i)], kFeatures, trainSamples.ptr<float>(row));
        trainResponses.at<int>(row++) = kStrokeGrain;
    }
    for (const int i : otherKept) {
        std::copy_n(otherRows[size_t(i)], kFeatures, trainSamples.ptr<float>(row));
        trainResponses.at<int>(row++) = kStrokeNotGrain;
    }

    const cv::Ptr<cv::ml::RTrees> forest = cv::ml::RTrees::create();
    forest->setMaxDepth(std::clamp(settings.depth, 1, kMaxClassifierDepth));
    forest->setMinSampleCount(2);
    forest->setRegressionAccuracy(0);
    forest->setUseSurrogates(false);
    forest->setCalculateVarImportance(false);
    // Each class is weighted by the other's share. With 10000 grain and 30000 other samples the
    // weights are 0.75 and 0.25, and both classes come to 7500. The priors go in ascending order
    // of class label, grain first.
    forest->setActiveVarCount(0); // the square root of the features at each split
    // Each class weighs as much as the other, however much of it was painted.
    const double grainShare = double(otherKept.size()) / double(trainSamples.rows);
    forest->setPriors(cv::Mat((cv::Mat_<float>(1, 2) << float(grainShare), float(1 - grainShare))));
    forest->setTermCriteria(
        cv::TermCriteria(cv::TermCriteria::MAX_ITER, std::clamp(settings.trees, 1, kMaxClassifierTrees), 0));
    // The forest draws its samples and features from the thread's generator: seeded here, so that
    // the same strokes always grow the same trees, and put back after.
    const cv::RNG before = cv::theRNG();
    cv::theRNG() = cv::RNG(0x7a61'6e77'6963'6bULL);
    const bool grown = forest->train(cv::ml::TrainData::create(trainSamples, cv::ml::ROW_SAMPLE, trainResponses));
    // Put back before the result is looked at, so that the failure return leaves the thread's
    // generator as it was too.
    cv::theRNG() = before;
    if (!grown) {
        outcome.error = QStringLiteral("the classifier could not be trained on these strokes");
        return outcome;
    }

    // The forest in a flat form of our own, evaluated without OpenCV's per-sample overhead.
    auto flat = std::make_shared<PixelClassifier::Forest>();
    const std::vector<cv::ml::DTrees::Node> &nodes = forest->getNodes();
    const std::vector<cv::ml::DTrees::Split> &splits = forest->getSplits();
    // Nodes are copied one for one and keep their positions, so OpenCV's child and root indexes
    // can be used unchanged.
    flat->nodes.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const cv::ml::DTrees::Node &n = nodes[i];
        PixelClassifier::Forest::Node &f = flat->nodes[i];
        // A negative split index marks a leaf, whose value is the class label; `var` keeps its
        // default of -1, which ends the walk in grainVotes.
        if (n.split < 0) {
            f.grain = std::lround(n.value) == kStrokeGrain;
            continue;
        }
        const cv::ml::DTrees::Split &s = splits[size_t(n.split)];
        f.var = s.varIdx;
        f.threshold = s.c;
        // An inversed split sends the values at or below the threshold to the right. Swapping the
        // children here lets grainVotes use one comparison for all nodes.
        f.left = s.inversed ? n.right : n.left;
        f.right = s.inversed ? n.left : n.right;
    }
    flat->roots = forest->getRoots();
    PixelClassifier classifier(std::move(flat));

    // The flat form must vote as OpenCV's own forest does: checked on the first training samples
    // of each class, so that a library whose split rule differs is caught here, not in a map.
    cv::Mat check;
    check.push_back(trainSamples.rowRange(0, std::min(int(grainKept.size()), 500)));
    check.push_back(trainSamples.rowRange(int(grainKept.size()),
                                          int(grainKept.size()) + std::min(int(otherKept.size()), 500)));
    cv::Mat votes;
    forest->getVotes(check, votes, 0);
    // The first row of getVotes holds the class labels of the columns and the samples follow,
    // hence r + 1 below. The counts are whole votes, so they are compared for exact equality.
    const int grainColumn = votes.at<int>(0, 0) == kStrokeGrain ? 0 : 1;
    for (int r = 0; r < check.rows; ++r)
        if (votes.at<int>(r + 1, grainColumn) != classifier.grainVotes(check.ptr<float>(r))) {
            outcome.error = QStringLiteral("the classifier's trees could not be read");
            return outcome;
        }
    outcome.error.clear();
    outcome.classifier = std::move(classifier);
    return outcome;
}

ProbabilityMap PredictGrainProbability(const TeachingPhoto &photo, const PixelClassifier &classifier,
                                       const QRect &photoRect, const ClassifierRun &run)
{
    ProbabilityMap map;
    if (photo.isNull() || !classifier.trained())
        return map;
    const TeachingPhoto::Data &data = photo.data();
    map.grid = photo.gridSize();
    map.scaleX = data.scaleX;
    map.scaleY = data.scaleY;
    // An empty request means the whole picture, while a request that lies wholly outside it yields
    // an empty region and returns below with the grid and scales set but no values.
    map.region = photoRect.isEmpty() ? QRect(QPoint(0, 0), map.grid) : photo.gridRect(photoRect);
    if (map.region.isEmpty())
        return map;
    const size_t width = size_t(map.region.width());
    map.interior.assign(width * size_t(map.region.height()), 0);
    map.boundary.assign(map.interior.size(), 0);
    const cv::Rect area(map.region.x(), map.region.y(), map.region.width(), map.region.height());
    const std::vector<cv::Rect> tiles = TilesOver(data.colour.size(), area);
    const float trees = float(classifier.trees());
    const bool whole = RunTiles(run, int(tiles.size()), [&](int index) {
        const cv::Rect tile = tiles[size_t(index)];
        // Features are worked for the whole tile even if just a corner is wanted, which keeps the
        // values equal to those of a full map.
        const cv::Mat features = TileFeatures(data, tile);
        const cv::Rect part = tile & area;
        for (int y = part.y; y < part.y + part.height; ++y) {
            // Tiles do not overlap, so threads write to separate pixels of the shared vectors. For
            // an area starting at 300, the tile at 512 begins 212 values into each output row,
            // while the feature row is counted from the tile's own corner.
            const size_t out = size_t(y - area.y) * width + size_t(part.x - area.x);
            for (int x = part.x; x < part.x + part.width; ++x) {
                const float *f = features.ptr<float>((y - tile.y) * tile.width + (x - tile.x));
                // The share of trees that voted grain: 73 of 100 gives 0.73 for the interior and
                // 0.27 for the boundary.
                const float p = float(classifier.grainVotes(f)) / trees;
                map.interior[out + size_t(x - part.x)] = p;
                map.boundary[out + size_t(x - part.x)] = 1 - p;
            }
        }
    });
    // Tiles that were not reached would still hold zeros, so nothing partial is handed out. The
    // region stays set while the vectors are empty: check `cancelled` before calling interiorAt.
    if (!whole) {
        map.interior.clear();
        map.boundary.clear();
        map.cancelled = true;
    }
    return map;
}

} // namespace fry
