#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace fry {

// Fills `size` with `background`, writes `lines` one a row along the bottom and gives the plot the
// rest: `plot` draws into that area. Nothing when the size cannot be drawn.
void PaintPlotAboveLines(QPainter &painter, const QSizeF &size, const QColor &background, const QStringList &lines,
                         const std::function<void(QPainter &, const QRectF &)> &plot);

} // namespace fry
