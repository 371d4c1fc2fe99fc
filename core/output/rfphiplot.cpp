/*
 * Draws grains as dots on a plot of phi, linear across, against Rf, logarithmic upwards from 1,
 * with the fitted axis and curves behind them. The layout first picks the top ratio and takes the
 * margins for labels off the area; the frame it returns then maps every line, dot and tick, so
 * they agree in position. Angles are in radians until they become tick labels. When the plot is
 * relative to the strain axis, grains, axis and curves go through the same turn before they are
 * mapped.
 */
#include "core/output/rfphiplot.h"

#include "core/output/paintedfigure.h"
#include "core/strain/rfphi.h"
#include "util/angles.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

constexpr double kLabelGap = 3; // between a tick and its label

// The round values the Rf axis may end at and carry ticks at, in order of preference.
constexpr double kMajorSteps[] = {1, 2, 5};
constexpr double kMinorSteps[] = {1.5, 3, 4, 7};
constexpr double kLargestRatio = 1000;

// Takes the smallest listed step times a power of ten that is not below the ratio: 2.1 gives 3,
// and 12 passes over the whole first decade to give 15.
double RoundRatioAbove(double ratio)
{
    for (double decade = 1; decade <= kLargestRatio; decade *= 10)
        for (const double step : {1.5, 2.0, 3.0, 4.0, 5.0, 7.0, 10.0})
            if (step * decade >= ratio)
                return step * decade;
    return kLargestRatio;
}

double MaxRatioFor(const std::vector<Grain> &grains, const StrainMethodFit &fit, const RfPhiPlotStyle &style)
{
    // A top set by the style is used as it stands, without rounding. It must exceed 1 because the
    // frame divides by its logarithm.
    if (style.maxRatio > 1 && std::isfinite(style.maxRatio))
        return style.maxRatio;
    double top = 1;
    for (const Grain &g : grains)
        if (const auto shape = GrainShape(g))
            top = std::max(top, shape->rf);
    if (fit.ok && std::isfinite(fit.ratio))
        top = std::max(top, fit.ratio);
    // Five per cent of headroom keeps the highest dot off the frame: a top of 4 becomes 4.2 and
    // rounds up to 5. Nearly round grains still get an axis up to 2, and grains beyond the limit
    // fall outside the plot.
    return RoundRatioAbove(std::max(2.0, std::min(top * 1.05, kLargestRatio)));
}

QString RatioLabel(double value)
{
    return QString::number(value, 'g', 4);
}

// The Rf ticks: 1, 2, 5 times powers of ten first, then 1.5, 3, 4, 7 where they leave room for
// their labels (`minGap` apart).
std::vector<double> RatioTicks(const RfPhiPlotFrame &frame, double minGap)
{
    std::vector<double> ticks;
    // A tick is measured against those already accepted, so earlier steps win. With a top of 10, a
    // height of 100 and a gap of 14, 1.5 fails because it lies 12.5 from 2, while 3 passes at
    // 17.6. The list therefore comes out in order of preference, not of size.
    auto fits = [&](double value) {
        const double y = frame.Map(0, value).y();
        return std::all_of(ticks.begin(), ticks.end(),
                           [&](double t) { return std::fabs(frame.Map(0, t).y() - y) >= minGap; });
    };
    for (const auto &steps : {std::vector<double>(std::begin(kMajorSteps), std::end(kMajorSteps)),
                              std::vector<double>(std::begin(kMinorSteps), std::end(kMinorSteps))})
        for (double decade = 1; decade <= frame.maxRatio(); decade *= 10)
            for (const double step : steps)
                if (step * decade <= frame.maxRatio() * (1 + 1e-12) && fits(step * decade))
                    ticks.push_back(step * decade);
    return ticks;
}

std::vector<int> AngleTicks(double plotWidth, double labelWidth)
{
    // Seven labels need their widths plus 6 units each: labels 20 wide need a plot of at least
    // 182, otherwise only the ends and the middle are marked.
    if (plotWidth >= 7 * (labelWidth + 6))
        return {-90, -60, -30, 0, 30, 60, 90};
    return {-90, 0, 90};
}

// phi where the plot puts it: from +x, or from the fitted axis.
double PlotAngle(double phi, const StrainMethodFit &fit, const RfPhiPlotStyle &style)
{
    // Folding brings the difference back into the plot's range: phi 80° with an axis at -30° gives
    // 110°, drawn at -70°.
    return style.relativeToStrainAxis && fit.ok ? FoldAxisAngle(phi - fit.angle) : phi;
}

// A curve as polylines, broken where phi wraps past +-90 degrees, closed where it does not
// (theta = 180 degrees is theta = 0).
QPainterPath CurvePath(const RfPhiCurve &curve, const RfPhiPlotFrame &frame, const StrainMethodFit &fit,
                       const RfPhiPlotStyle &style)
{
    QPainterPath path;
    if (curve.points.empty())
        return path;
    const size_t n = curve.points.size();
    double previous = 0;
    // The extra step at k = n returns to the first point and closes the curve.
    for (size_t k = 0; k <= n; ++k) {
        const RfPhiPoint &p = curve.points[k % n];
        const double phi = PlotAngle(p.phi, fit, style);
        const QPointF at = frame.Map(phi, p.rf);
        // A jump of more than 90 degrees is a wrap, such as 89° to -89°; joining those points
        // would draw a line across the whole plot.
        if (k == 0 || std::fabs(phi - previous) > kTruePi / 2)
            path.moveTo(at);
        else
            path.lineTo(at);
        previous = phi;
    }
    return path;
}

} // namespace

QPointF RfPhiPlotFrame::Map(double phi, double rf) const
{
    // Phi of -90 degrees falls on the left edge and +90 on the right. Rf of 1 falls on the bottom
    // and the top ratio on the top edge; with a top of 100, Rf 10 lies halfway. Nothing is
    // clamped, so larger ratios land above the plot.
    const double x = m_plot.left() + (phi + kTruePi / 2) / kTruePi * m_plot.width();
    const double y = m_plot.bottom() - std::log(rf) / std::log(m_maxRatio) * m_plot.height();
    return {x, y};
}

RfPhiPlotFrame RfPhiPlotLayout(const QRectF &area, const std::vector<Grain> &grains,
                               const StrainMethodFit &fit, const RfPhiPlotStyle &style)
{
    const double maxRatio = MaxRatioFor(grains, fit, style);
    if (!style.labels)
        return {area.adjusted(1, 1, -1, -1), maxRatio};
    const QFontMetricsF metrics(FigureFont());
    const double line = metrics.height();
    // The widest Rf label is one of the round values up to the top.
    double labelWidth = metrics.horizontalAdvance(QStringLiteral("1.5"));
    for (double decade = 1; decade <= maxRatio; decade *= 10)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(RatioLabel(7 * decade)));
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(RatioLabel(maxRatio)));
    const double left = line + 4 + labelWidth + kLabelGap + kFigureTick;
    // The last angle label is centred on the right edge, so half of it sticks out.
    const double right = metrics.horizontalAdvance(QStringLiteral("90")) / 2 + 4;
    const double top = line + 4; // the note of the curves' initial ratios
    // Room for the tick, the row of degrees and the axis title below it; the offsets used when
    // painting the labels must stay in step with this.
    const double bottom = kFigureTick + 2 + 2 * line + 4;
    return {area.adjusted(left, top, -right, -bottom), maxRatio};
}

void PaintRfPhiPlot(QPainter &painter, const QRectF &area, const std::vector<Grain> &grains,
                    const StrainMethodFit &fit, const RfPhiPlotStyle &style)
{
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(area.width() > 0) || !(area.height() > 0))
        return;
    const RfPhiPlotFrame frame = RfPhiPlotLayout(area, grains, fit, style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, style.background);
    if (!frame.valid()) {
        painter.restore();
        return;
    }
    const QRectF &plot = frame.plot();

    // This inner save limits the clip to the lines, curves and dots; its restore must come before
    // the frame and the labels, which lie partly outside the plot.
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(QPen(kFigureAxisColour, 1));
    const double zeroX = frame.Map(0, 1).x();
    painter.drawLine(QPointF(zeroX, plot.top()), QPointF(zeroX, plot.bottom()));

    const bool curves = fit.ok && std::isfinite(fit.ratio) && fit.ratio > 0;
    if (curves) {
        painter.setBrush(Qt::NoBrush);
        const double axisX = frame.Map(PlotAngle(fit.angle, fit, style), 1).x();
        painter.setPen(QPen(style.curveColour, style.curveWidth, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(axisX, plot.top()), QPointF(axisX, plot.bottom()));
        painter.setPen(QPen(style.curveColour, style.curveWidth, Qt::SolidLine, Qt::FlatCap));
        for (const RfPhiCurve &curve : RfPhiCurves(fit.ratio, fit.angle, style.initialRatios))
            painter.drawPath(CurvePath(curve, frame, fit, style));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(style.dotColour);
    const double radius = std::max(style.dotSize, 0.5) / 2;
    for (const Grain &g : grains)
        if (const auto shape = GrainShape(g))
            painter.drawEllipse(frame.Map(PlotAngle(shape->phi, fit, style), shape->rf), radius, radius);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // Half a unit inwards keeps the whole width of the one-unit pen within the plot.
    painter.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!style.labels) {
        painter.restore();
        return;
    }

    painter.setFont(FigureFont());
    const QFontMetricsF metrics(FigureFont());
    const double line = metrics.height();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    for (const int degrees : AngleTicks(plot.width(), metrics.horizontalAdvance(QStringLiteral("-90")))) {
        const double x = frame.Map(degrees * kTruePi / 180, 1).x();
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kFigureTick));
        painter.drawText(QRectF(x - 50, plot.bottom() + kFigureTick + 2, 100, line),
                         Qt::AlignHCenter | Qt::AlignTop, QString::number(degrees));
    }
    for (const double value : RatioTicks(frame, line)) {
        const double y = frame.Map(0, value).y();
        painter.drawLine(QPointF(plot.left() - kFigureTick, y), QPointF(plot.left(), y));
        const double labelRight = plot.left() - kFigureTick - kLabelGap;
        painter.drawText(QRectF(labelRight - 200, y - line / 2, 200, line), Qt::AlignRight | Qt::AlignVCenter,
                         RatioLabel(value));
    }
    const QString angleTitle = style.relativeToStrainAxis && fit.ok
                                   ? QStringLiteral("φ from the fitted axis (°)")
                                   : QStringLiteral("φ (°)");
    painter.drawText(QRectF(plot.left(), plot.bottom() + kFigureTick + 2 + line, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, angleTitle);
    // Which initial ratios the curves stand for, above the plot's right end.
    if (curves && !style.initialRatios.empty()) {
        QStringList ratios;
        for (const double ri : style.initialRatios)
            ratios << RatioLabel(ri);
        painter.setPen(style.curveColour);
        painter.drawText(QRectF(plot.left(), plot.top() - line - 2, plot.width(), line),
                         Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("curves: Ri %1").arg(ratios.join(QStringLiteral(", "))));
        painter.setPen(Qt::black);
    }
    // After the quarter turn x runs up the page and y to the right, so this rectangle spans the
    // plot's height and the title reads upwards in the left margin. It comes last because later
    // drawing would be turned as well.
    painter.translate(area.left() + 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Rf"));
    painter.restore();
}

} // namespace fry
