/*
 * Cuts a segment to a rectangle by narrowing the range t0 to t1 of its parameter, one edge at a
 * time.
 */
#include "util/clip.h"

#include <algorithm>

namespace fry {

std::optional<QLineF> ClipSegment(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge: there is no crossing to divide for, only inside or outside.
        if (p[k] == 0) {
            if (q[k] < 0)
                return std::nullopt;
            continue;
        }
        // From (-5, 5) to (15, 5) in a 0..10 square, the left edge gives t0 = 0.25 and the right
        // t1 = 0.75.
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(a.x() + t0 * dx, a.y() + t0 * dy, a.x() + t1 * dx, a.y() + t1 * dy);
}

} // namespace fry
