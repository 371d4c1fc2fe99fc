#include "core/detect/paintstrokes.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// The squared distance of point (x, y) from the segment a-b.
double SquaredDistance(double x, double y, const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::clamp(((x - a.x()) * dx + (y - a.y()) * dy) / length2, 0.0, 1.0);
    const double ex = x - (a.x() + t * dx), ey = y - (a.y() + t * dy);
    return ex * ex + ey * ey;
}

} // namespace

bool PaintStroke(TeachingStrokes &strokes, int width, int height, const QPolygonF &path, double brushWidth,
                 uint8_t c)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxStrokePixels || path.isEmpty() ||
        !(brushWidth > 0) || c > kStrokeNotGrain)
        return false;
    if (strokes.width != width || strokes.height != height || strokes.classes.size() != size_t(width) * size_t(height)) {
        if (c == kStrokeNone)
            return false; // nothing to erase
        strokes = {width, height, std::vector<uint8_t>(size_t(width) * size_t(height), kStrokeNone)};
    }
    // However narrow the brush, it paints the pixel under each point of its path.
    const double radius = std::max(brushWidth / 2, std::sqrt(0.5));
    const double radius2 = radius * radius;
    bool changed = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QPointF a = path[i];
        const QPointF b = i + 1 < path.size() ? path[i + 1] : path[i];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            continue;
        // Pixel (x, y) has its centre at (x + 0.5, y + 0.5).
        const int x0 = std::max(0, int(std::floor(std::min(a.x(), b.x()) - radius - 0.5)));
        const int x1 = std::min(width - 1, int(std::ceil(std::max(a.x(), b.x()) + radius - 0.5)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - radius - 0.5)));
        const int y1 = std::min(height - 1, int(std::ceil(std::max(a.y(), b.y()) + radius - 0.5)));
        for (int y = y0; y <= y1; ++y) {
            uint8_t *row = strokes.classes.data() + size_t(y) * size_t(width);
            for (int x = x0; x <= x1; ++x) {
                if (row[x] == c || SquaredDistance(x + 0.5, y + 0.5, a, b) > radius2)
                    continue;
                row[x] = c;
                changed = true;
            }
        }
        if (i + 1 == path.size() - 1)
            break; // the last point was the end of the last segment
    }
    // A grid with nothing painted on it is no strokes at all.
    if (changed && c == kStrokeNone &&
        std::all_of(strokes.classes.begin(), strokes.classes.end(), [](uint8_t v) { return v == kStrokeNone; }))
        strokes = {};
    return changed;
}

} // namespace fry
