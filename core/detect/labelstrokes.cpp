/*
 * Turns a label image into teaching strokes, and draws synthetic grains into a label image of the
 * kind it reads. One pass over the pixels gathers each label's area, centroid sums, bounding box
 * and contact with the frame; those figures alone decide which label each grid cell gets. The
 * chosen grains are then painted one after another into a shared class grid, each within a small
 * window round its box.
 */
#include "core/detect/labelstrokes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fry {

LabelStrokes StrokesFromLabels(const QImage &labels, const LabelStrokeOptions &options)
{
    LabelStrokes out;
    if (labels.isNull())
        return out;
    // After this the pixels are either 8-bit or 16-bit grey, the two layouts that the reader below
    // tells apart.
    const QImage grey = labels.format() == QImage::Format_Grayscale8
                            ? labels
                            : labels.convertToFormat(QImage::Format_Grayscale16);
    const int w = grey.width(), h = grey.height();
    const auto label = [&](int x, int y) -> int {
        return grey.format() == QImage::Format_Grayscale8
                   ? grey.constScanLine(y)[x]
                   : reinterpret_cast<const uint16_t *>(grey.constScanLine(y))[x];
    };

    // Each label's area, centroid (pixel centres) and whether it touches the frame.
    struct Region {
        double n = 0, sx = 0, sy = 0;
        int left = 0, top = 0, right = -1, bottom = -1;
        bool edge = false;
    };
    // Indexed by the label itself, so entry 0 stays unused and gaps in the numbering keep n at 0.
    std::vector<Region> regions;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int l = label(x, y);
            if (l == 0)
                continue;
            if (size_t(l) >= regions.size())
                regions.resize(size_t(l) + 1);
            Region &r = regions[size_t(l)];
            // The first pixel seeds the box; otherwise the minima would stay at their initial 0.
            if (r.n == 0) {
                r.left = r.right = x;
                r.top = r.bottom = y;
            }
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, x);
            r.top = std::min(r.top, y);
            r.bottom = std::max(r.bottom, y);
            r.n += 1;
            r.sx += x + 0.5;
            r.sy += y + 0.5;
            // A grain at the frame may be cut off, so its area and centroid need not be the whole
            // grain's.
            r.edge = r.edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
        }

    const int cells = options.columns * options.rows;
    out.chosen.assign(size_t(cells), 0);
    std::vector<double> nearest(size_t(cells), std::numeric_limits<double>::infinity());
    const double cellW = double(w) / options.columns, cellH = double(h) / options.rows;
    for (size_t l = 1; l < regions.size(); ++l) {
        const Region &r = regions[l];
        if (r.n < options.minArea || r.edge)
            continue;
        const double cx = r.sx / r.n, cy = r.sy / r.n;
        // The minimum keeps the index inside the grid should the division round up to the column
        // count. With w = 1000 and 4 columns, cx = 620 gives column 2, whose centre is 625.
        const int col = std::min(options.columns - 1, int(cx / cellW));
        const int row = std::min(options.rows - 1, int(cy / cellH));
        const size_t cell = size_t(row * options.columns + col);
        const double d = std::hypot(cx - (col + 0.5) * cellW, cy - (row + 0.5) * cellH);
        // Strictly nearer, so the lower label wins a tie; a cell without a candidate keeps 0.
        if (d < nearest[cell]) {
            nearest[cell] = d;
            out.chosen[cell] = int(l);
        }
    }

    TeachingStrokes &strokes = out.strokes;
    strokes.width = w;
    strokes.height = h;
    strokes.classes.assign(size_t(w) * size_t(h), kStrokeNone);
    for (const int l : out.chosen) {
        if (l == 0)
            continue;
        const Region &r = regions[size_t(l)];
        const double cx = r.sx / r.n, cy = r.sy / r.n;
        // For n = 314 the equivalent radius is about 10, and a fraction of 0.35 gives a disc of
        // radius 3.5.
        const double radius = options.discFraction * std::sqrt(r.n / std::numbers::pi);
        const int reach = int(std::ceil(options.ringWidth)) + 2;
        const int x0 = std::max(0, r.left - reach), x1 = std::min(w - 1, r.right + reach);
        const int y0 = std::max(0, r.top - reach), y1 = std::min(h - 1, r.bottom + reach);
        // The grain's own pixels in a window round it; the ring is the pixels within ringWidth
        // of the grain (Euclidean, from pixel centre to pixel centre) that no label covers.
        cv::Mat outside(y1 - y0 + 1, x1 - x0 + 1, CV_8U);
        // The transform measures to the nearest zero pixel, so neighbouring grains count as
        // outside too.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                outside.at<uint8_t>(y - y0, x - x0) = label(x, y) == l ? 0 : 255;
        cv::Mat distance;
        cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                uint8_t &c = strokes.classes[size_t(y) * size_t(w) + size_t(x)];
                const float d = distance.at<float>(y - y0, x - x0);
                // A ring width of 2 takes offsets (2, 0) and (1, 1) but not (2, 1), at 2.24.
                if (d > 0 && d <= options.ringWidth + 1e-6 && label(x, y) == 0)
                    c = kStrokeNotGrain;
                // Tested after the ring, so the disc wins where both apply.
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                    c = kStrokeGrain;
            }
    }
    return out;
}

QImage LabelsOfGrains(QSize size, const std::vector<SyntheticGrain> &grains)
{
    QImage labels(size, QImage::Format_Grayscale16);
    labels.fill(0);
    // Label i + 1 must fit 16 bits, so grains beyond the first 65535 are not drawn.
    for (size_t i = 0; i < grains.size() && i < 65535; ++i) {
        const SyntheticGrain &g = grains[i];
        const double c = std::cos(g.angle), s = std::sin(g.angle);
        // Reaching g.a both ways covers any rotation as long as g.a is the longer semi-axis.
        const int y0 = std::max(0, int(g.y - g.a - 1)), y1 = std::min(size.height() - 1, int(g.y + g.a + 1));
        const int x0 = std::max(0, int(g.x - g.a - 1)), x1 = std::min(size.width() - 1, int(g.x + g.a + 1));
        for (int y = y0; y <= y1; ++y) {
            uint16_t *row = reinterpret_cast<uint16_t *>(labels.scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - g.x, dy = -(y + 0.5 - g.y); // y up, as the angle turns
                const double u = dx * c + dy * s, v = -dx * s + dy * c;
                // Where ellipses overlap, the later grain overwrites the earlier, whose labelled
                // area shrinks.
                if ((u * u) / (g.a * g.a) + (v * v) / (g.b * g.b) <= 1)
                    row[x] = uint16_t(i + 1);
            }
        }
    }
    return labels;
}

} // namespace fry
