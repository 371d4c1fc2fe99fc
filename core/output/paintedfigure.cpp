/*
 * Supplies the font and the page frame that figures share: a background, a plot area handed to a
 * callback, and text lines beneath it.
 */
#include "core/output/paintedfigure.h"

#include "core/output/figureencoder.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace fry {

QFont FigureFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, does not change with the device's resolution.
    font.setPixelSize(11);
    return font;
}

void PaintPlotAboveLines(QPainter &painter, const QSizeF &size, const QColor &background, const QStringList &lines,
                         const std::function<void(QPainter &, const QRectF &)> &plot)
{
    if (!DrawableFigureSize(size))
        return;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), background);
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();
    // The text lines take what they need below the plot; the plot keeps the rest.
    const double textHeight = lines.isEmpty() ? 0 : line * lines.size() + 6;
    // Three lines of height 13 take 45 units, so a figure 300 high leaves 255 to the plot; the
    // text then runs from 259 to 298.
    const QRectF area(0, 0, size.width(), std::max(0.0, size.height() - textHeight));
    plot(painter, area);
    // Set after the plot has run, since its callback may leave another pen behind.
    painter.setPen(Qt::black);
    double y = area.bottom() + 4;
    for (const QString &text : lines) {
        painter.drawText(QRectF(4, y, size.width() - 8, line), Qt::AlignLeft | Qt::AlignTop, text);
        y += line;
    }
    painter.restore();
}

} // namespace fry
