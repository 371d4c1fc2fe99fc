#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace fry {

// What the figures' axes share, so that plots drawn apart sit side by side: the text, the
// length of a tick outside the plot and the colour of the axes.
[[nodiscard]] QFont FigureFont();
inline constexpr double kFigureTick = 4;
inline const QColor kFigureAxisColour(0xA0, 0xA0, 0xA0);

// Fills `size` with `background`, writes `lines` one a row along the bottom and gives the plot the
// rest: `plot` draws into that area. Nothing when the size cannot be drawn.
void PaintPlotAboveLines(QPainter &painter, const QSizeF &size, const QColor &background, const QStringList &lines,
                         const std::function<void(QPainter &, const QRectF &)> &plot);

} // namespace fry
