#pragma once

#include <QLineF>
#include <QRectF>

#include <optional>

namespace fry {

// The part of segment a-b inside r (Liang-Barsky), or nothing when it misses r.
[[nodiscard]] std::optional<QLineF> ClipSegment(QPointF a, QPointF b, const QRectF &r);

} // namespace fry
