#pragma once

#include "core/output/figure.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace fry {

// A figure drawn by `paint` into a `size` in figure units (1/96 inch), as SVG, PDF (one page of
// its size) or PNG at `dpi`; empty when the size is empty or the picture would be too large.
[[nodiscard]] QByteArray PaintedFigureBytes(const std::function<void(QPainter &, const QSizeF &)> &paint,
                                            FigureFormat format, const QSizeF &size, double dpi,
                                            const QString &title, const QString &description);

// A size that can be drawn: finite, at least one unit each way.
[[nodiscard]] bool DrawableFigureSize(const QSizeF &size);

} // namespace fry
