#pragma once

#include "core/detect/teachingstrokes.h"

#include <QPolygonF>

namespace fry {

// Paints a brush stroke on a photograph's grid of strokes: every pixel whose centre lies within
// half of `brushWidth` of the path (picture pixels, y down; a single point paints a disc, and
// the pixel under each point is painted however narrow the brush) takes class `c` (kStrokeNone
// erases). Strokes of another size, or none yet, start from an empty grid of `width` x `height`.
// True when any pixel changed.
bool PaintStroke(TeachingStrokes &strokes, int width, int height, const QPolygonF &path, double brushWidth,
                 uint8_t c);

} // namespace fry
