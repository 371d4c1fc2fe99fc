/*
 * Draws a comparison of strain methods as two panels side by side, R on a log axis and the long
 * axis in degrees, with a row for each method. LayOutMethodsFigure measures the titles and finds
 * the range of R; the layout it returns then turns values into coordinates through RatioX, AxisX
 * and RowY. PaintMethodsFigure lays out and paints in one go, from the grid through the rows to
 * the hand fit, so later parts cover earlier ones. MethodsFigureDrawing wraps that painting as a
 * callback for the encoder.
 */
#include "core/output/methodsfigure.h"

#include "core/output/paintedfigure.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fry {

namespace {

constexpr double kPanelGap = 16;
constexpr double kBarHalf = 1.5; // half the bars' thickness
constexpr double kDot = 3.5;     // the estimates' radius

// The ticks of the log axis that fall within its range.
std::vector<double> RatioTicks(double lo, double hi)
{
    // The slack of 0.1 % keeps a tick that rounding puts just outside an end. The smallest range
    // the layout gives, about 0.952 to 2.16, gets 1, 1.2, 1.5 and 2; above 100 there are no ticks.
    std::vector<double> ticks;
    for (const double t : {1.0, 1.2, 1.5, 2.0, 3.0, 4.0, 5.0, 7.0, 10.0, 15.0, 20.0, 30.0, 50.0, 100.0})
        if (t >= lo * 0.999 && t <= hi * 1.001)
            ticks.push_back(t);
    return ticks;
}

QString TickText(double value)
{
    return QString::number(value, 'g', 3);
}

// Draws the interval [x1, x2] of a row, at height y, as a bar.
void Bar(QPainter &painter, double x1, double x2, double y, const QColor &colour)
{
    // The ends may come in either order; equal ends give a bar of no width.
    painter.fillRect(QRectF(std::min(x1, x2), y - kBarHalf, std::abs(x2 - x1), 2 * kBarHalf), colour);
}

} // namespace

double MethodsFigureLayout::RatioX(double ratio) const
{
    // The position is the share of the logarithmic range: from 0.952 to 2.16, R = 1 lies about 6 %
    // in from the left. The floor of 1e-9 keeps the logarithm finite for zero or negative ratios,
    // which the clamp then puts on the left edge. Both ends must be positive and differ, as
    // LayOutMethodsFigure ensures.
    const double t = (std::log(std::max(ratio, 1e-9)) - std::log(ratioMin)) / (std::log(ratioMax) - std::log(ratioMin));
    return ratioPanel.left() + std::clamp(t, 0.0, 1.0) * ratioPanel.width();
}

double MethodsFigureLayout::AxisX(double degrees) const
{
    // -90 degrees falls on the left edge, 0 in the middle and 45 at three quarters; angles beyond
    // the range stop at the edge.
    return axisPanel.left() + std::clamp((degrees + 90) / 180, 0.0, 1.0) * axisPanel.width();
}

double MethodsFigureLayout::RowY(int row) const
{
    const double height = rows > 0 ? ratioPanel.height() / rows : 0;
    // The half unit makes the bars, 1.5 units either way, end on whole units: a centre of 50.5
    // gives a bar from 49 to 52, with sharp edges at one pixel per unit.
    return std::round(ratioPanel.top() + (row + 0.5) * height) + 0.5;
}

MethodsFigureLayout LayOutMethodsFigure(const QRectF &area, const MethodsFigure &figure, const QFontMetricsF &metrics)
{
    MethodsFigureLayout layout;
    layout.rows = int(figure.rows.size());
    // The widest title sets where the R panel starts, so the metrics must belong to the font the
    // titles are drawn in.
    double titles = 0;
    for (const MethodsFigureRow &row : figure.rows)
        titles = std::max(titles, metrics.horizontalAdvance(row.title));
    const double line = metrics.height();
    const double left = area.left() + titles + 10;
    const double top = area.top() + line + 6;               // the panels' captions
    const double bottom = area.bottom() - 2 * line - 6;     // tick labels and the axes' captions
    // An area too small for the titles and text lines gives panels of zero size, not negative
    // ones.
    const double width = std::max(0.0, area.right() - 8 - left - kPanelGap);
    const double height = std::max(0.0, bottom - top);
    layout.ratioPanel = QRectF(left, top, width / 2, height);
    layout.axisPanel = QRectF(left + width / 2 + kPanelGap, top, width / 2, height);
    // The log axis spans every estimate and interval, from R = 1 at least to R = 2.
    double lo = 1, hi = 2;
    // Values that are not finite or not positive have no place on a log axis and must not stretch
    // it.
    for (const MethodsFigureRow &row : figure.rows)
        for (const auto &v : {row.ratio, row.ratioLow, row.ratioHigh})
            if (v && std::isfinite(*v) && *v > 0) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
    if (figure.handRatio && std::isfinite(*figure.handRatio) && *figure.handRatio > 0) {
        lo = std::min(lo, *figure.handRatio);
        hi = std::max(hi, *figure.handRatio);
    }
    // The margins keep dots at the extreme values off the panel's frame. They are factors because
    // equal factors are equal distances on a log axis.
    layout.ratioMin = lo / 1.05;
    layout.ratioMax = hi * 1.08;
    return layout;
}

void PaintMethodsFigure(QPainter &painter, const QRectF &area, const MethodsFigure &figure)
{
    if (!DrawableFigureSize(area.size()))
        return;
    painter.save();
    painter.fillRect(area, Qt::white);
    // The caller chooses the font; layout and drawing share these metrics so that the text fits
    // the room left for it.
    const QFontMetricsF metrics(painter.font());
    const MethodsFigureLayout layout = LayOutMethodsFigure(area, figure, metrics);
    const double line = metrics.height();
    const QColor frame(0x60, 0x60, 0x60), grid(0xdd, 0xdd, 0xdd), text(Qt::black);

    // Panels, grid lines and ticks.
    painter.setPen(text);
    painter.drawText(QRectF(layout.ratioPanel.left(), area.top() + 2, layout.ratioPanel.width(), line),
                     Qt::AlignHCenter, QStringLiteral("R (log scale)"));
    painter.drawText(QRectF(layout.axisPanel.left(), area.top() + 2, layout.axisPanel.width(), line),
                     Qt::AlignHCenter, figure.axisCaption);
    const double tickTop = layout.ratioPanel.bottom() + 2;
    for (const double t : RatioTicks(layout.ratioMin, layout.ratioMax)) {
        const double x = layout.RatioX(t);
        painter.setPen(grid);
        painter.drawLine(QPointF(x, layout.ratioPanel.top()), QPointF(x, layout.ratioPanel.bottom()));
        painter.setPen(text);
        painter.drawText(QRectF(x - 30, tickTop, 60, line), Qt::AlignHCenter, TickText(t));
    }
    // Whole steps of 45 degrees give five grid lines, both panel edges included.
    for (int d = -90; d <= 90; d += 45) {
        const double x = layout.AxisX(d);
        painter.setPen(grid);
        painter.drawLine(QPointF(x, layout.axisPanel.top()), QPointF(x, layout.axisPanel.bottom()));
        painter.setPen(text);
        painter.drawText(QRectF(x - 30, tickTop, 60, line), Qt::AlignHCenter, QString::number(d));
    }
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.ratioPanel);
    painter.drawRect(layout.axisPanel);

    // The rows: the title, then each interval as a bar and each estimate as a dot.
    for (int r = 0; r < layout.rows; ++r) {
        const MethodsFigureRow &row = figure.rows[size_t(r)];
        const double y = layout.RowY(r);
        painter.setPen(text);
        painter.drawText(QRectF(area.left() + 4, y - line / 2, layout.ratioPanel.left() - area.left() - 8, line),
                         Qt::AlignRight | Qt::AlignVCenter, row.title);
        // R decides whether a row has a result: without it the row's axis values are not drawn
        // either.
        if (!row.ratio) {
            painter.setPen(grid.darker(150));
            painter.drawText(QRectF(layout.ratioPanel.left() + 4, y - line / 2, layout.ratioPanel.width(), line),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("no result"));
            continue;
        }
        // A bar needs both ends; an estimate without a full interval shows as a dot alone.
        if (row.ratioLow && row.ratioHigh)
            Bar(painter, layout.RatioX(*row.ratioLow), layout.RatioX(*row.ratioHigh), y, figure.interval);
        if (row.axisLow && row.axisHigh) {
            // An interval from 80 to -85 degrees is drawn as 80 to 90 and -90 to -85, 15 degrees
            // in all, rather than as one bar across the 165 degrees it leaves out.
            if (*row.axisLow <= *row.axisHigh) {
                Bar(painter, layout.AxisX(*row.axisLow), layout.AxisX(*row.axisHigh), y, figure.interval);
            } else {
                // Across +-90 degrees: up to 90 and on from -90.
                Bar(painter, layout.AxisX(*row.axisLow), layout.AxisX(90), y, figure.interval);
                Bar(painter, layout.AxisX(-90), layout.AxisX(*row.axisHigh), y, figure.interval);
            }
        }
        // Without a pen the dot's radius is exactly kDot, with no outline added to it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(figure.interval);
        painter.drawEllipse(QPointF(layout.RatioX(*row.ratio), y), kDot, kDot);
        if (row.axis)
            painter.drawEllipse(QPointF(layout.AxisX(*row.axis), y), kDot, kDot);
        painter.setBrush(Qt::NoBrush);
    }

    // The hand fit across the rows of each panel.
    QPen dashed(figure.hand, 1.5, Qt::DashLine);
    // Drawn after the rows so that the dashed line stays visible over bars and dots. Each panel's
    // line depends on its own value, so one can appear without the other.
    if (figure.handRatio) {
        painter.setPen(dashed);
        const double x = layout.RatioX(*figure.handRatio);
        painter.drawLine(QPointF(x, layout.ratioPanel.top()), QPointF(x, layout.ratioPanel.bottom()));
    }
    if (figure.handAxis) {
        painter.setPen(dashed);
        const double x = layout.AxisX(*figure.handAxis);
        painter.drawLine(QPointF(x, layout.axisPanel.top()), QPointF(x, layout.axisPanel.bottom()));
    }
    painter.setPen(text);
    QString caption = QStringLiteral("Dots: estimates; bars: 95 % intervals");
    if (figure.handRatio || figure.handAxis)
        caption += QStringLiteral("; dashed: the hand fit");
    painter.drawText(QRectF(area.left() + 4, area.bottom() - line - 2, area.width() - 8, line), Qt::AlignLeft,
                     caption);
    painter.restore();
}

FigureDrawing MethodsFigureDrawing(const MethodsFigure &figure, const QSizeF &size)
{
    // The callback shares one constant copy of the figure, so it stays valid after the caller's
    // figure is gone, and copying the drawing does not copy the rows.
    return {size, figure.title, QString(),
            [held = std::make_shared<const MethodsFigure>(figure), size](QPainter &painter, const FigureDevice &) {
                PaintMethodsFigure(painter, QRectF(QPointF(0, 0), size), *held);
            }};
}

} // namespace fry
