#pragma once

#include "core/output/figure.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace fry {

// A figure drawn by `paint` into a `size` in figure units (1/96 inch), as SVG, PDF (one page of
// its size) or PNG at `dpi`; empty when the size is empty or the picture would be too large.
[[nodiscard]] QByteArray PaintedFigureBytes(const std::function<void(QPainter &, const QSizeF &)> &paint,
                                            FigureFormat format, const QSizeF &size, double dpi,
                                            const QString &title, const QString &description);

// Fills `size` with `background`, writes `lines` one a row along the bottom and gives the plot the
// rest: `plot` draws into that area. Nothing when the size cannot be drawn.
void PaintPlotAboveLines(QPainter &painter, const QSizeF &size, const QColor &background, const QStringList &lines,
                         const std::function<void(QPainter &, const QRectF &)> &plot);

// A size that can be drawn: finite, at least one unit each way.
[[nodiscard]] bool DrawableFigureSize(const QSizeF &size);

} // namespace fry
