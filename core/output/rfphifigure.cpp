/*
 * Puts an Rf/phi fit and a theta-curve estimate into one line of text each, and draws the plot
 * above whatever lines the figure carries. Both text builders answer a refused fit first, then
 * choose their wording by the confidence region, and they share the helpers that turn angles to
 * the reference line. The drawing wraps the painting in a callback that holds its own copy of the
 * figure.
 */
#include "core/output/rfphifigure.h"

#include "core/geometry/ellipsemath.h"
#include "core/output/paintedfigure.h"
#include "util/numbers.h"

#include <QPainter>

#include <cmath>
#include <memory>

namespace fry {

namespace {

double ToReference(double angle, std::optional<double> refAngle)
{
    return refAngle ? AngleToReference(angle, *refAngle) : angle;
}

// "long axis at A", to the reference line when there is one.
QString LongAxisWords(double angle, std::optional<double> refAngle)
{
    const QString degrees = DegreesLabel(ToReference(angle, refAngle));
    return refAngle ? QStringLiteral("long axis at %1 to the reference line").arg(degrees)
                    : QStringLiteral("long axis at %1").arg(degrees);
}

// "low to high" of the long axis's interval. One across +-90 degrees runs from its low end up
// through 90 to its high end.
QString AxisIntervalWords(const ConfidenceRegion &region, std::optional<double> refAngle)
{
    // The ends are compared after both are turned to the reference line, so the words match the
    // values printed: a low end of 80° with a high end of -85° reads "80.0° to -85.0° through
    // 90°".
    const double low = ToReference(region.angleLow, refAngle);
    const double high = ToReference(region.angleHigh, refAngle);
    return QStringLiteral("%1 to %2%3").arg(DegreesLabel(low), DegreesLabel(high),
                                            low <= high ? QString() : QStringLiteral(" through 90°"));
}

} // namespace

QString RfPhiFitLine(const StrainMethodFit &fit, const OrientationTest &test, std::optional<double> refAngle)
{
    // A refused fit ends here, so nothing below reads the numbers of a fit that has none.
    if (!fit.ok)
        return QStringLiteral("Rf/φ: %1").arg(fit.refusal.isEmpty() ? QStringLiteral("no fit") : fit.refusal);
    const ConfidenceRegion &region = fit.region;
    // Without a valid region the line still gives the ratio; only the ranges and the count of
    // resamples drop out.
    const bool interval = region.ok;
    QString line;
    if (region.noStrain) {
        line = QStringLiteral("Rf/φ: no strain detected (R = %1").arg(fit.ratio, 0, 'f', 2);
        if (interval)
            line += QStringLiteral(", 95 %: up to %1").arg(region.ratioHigh, 0, 'f', 2);
        line += QLatin1Char(')');
    } else {
        line = QStringLiteral("Rf/φ: R = %1").arg(fit.ratio, 0, 'f', 2);
        if (interval)
            line += QStringLiteral(" (%1 to %2)")
                        .arg(region.ratioLow, 0, 'f', 2)
                        .arg(region.ratioHigh, 0, 'f', 2);
        line += QStringLiteral(", ") + LongAxisWords(fit.angle, refAngle);
        if (interval)
            line += QStringLiteral(" (%1)").arg(AxisIntervalWords(region, refAngle));
    }
    if (interval)
        line += QStringLiteral(", 95 % intervals from %1 resamples").arg(fit.resamplesUsed);
    line += QStringLiteral("; %1 grains").arg(fit.used);
    // The verdict uses the full p and the text its rounded form: 0.049 gives "not random" beside
    // "p = 0.05", while exactly 0.05 counts as random.
    if (test.ok)
        line += QStringLiteral("; initial orientations %1 (χ² p = %2)")
                    .arg(test.pValue < 0.05 ? QStringLiteral("not random") : QStringLiteral("random"))
                    .arg(test.pValue, 0, 'f', 2);
    return line;
}

QString ThetaCurvesLine(const StrainMethodFit &fit, std::optional<double> refAngle)
{
    if (!fit.ok)
        return QStringLiteral("θ-curves: %1").arg(fit.refusal.isEmpty() ? QStringLiteral("no fit") : fit.refusal);
    const ConfidenceRegion &region = fit.region;
    const QString axis = LongAxisWords(fit.angle, refAngle);
    // A region that is not ok means more here than a missing range: no strain passed the test, so
    // the ratio and axis are given only as the most uniform found.
    if (!region.ok)
        return QStringLiteral("θ-curves: %1; the most uniform at R = %2, %3; %4 grains")
            .arg(NoThetaStrainText())
            .arg(fit.ratio, 0, 'f', 2)
            .arg(axis)
            .arg(fit.used);
    QString line;
    if (region.noStrain) {
        line = QStringLiteral("θ-curves: no strain detected (R = %1, accepted up to %2)")
                   .arg(fit.ratio, 0, 'f', 2)
                   .arg(region.ratioHigh, 0, 'f', 2);
    } else {
        line = QStringLiteral("θ-curves: R = %1 (%2 to %3), %4 (%5)")
                   .arg(fit.ratio, 0, 'f', 2)
                   .arg(region.ratioLow, 0, 'f', 2)
                   .arg(region.ratioHigh, 0, 'f', 2)
                   .arg(axis, AxisIntervalWords(region, refAngle));
    }
    return line + QStringLiteral(", the strains the χ² test accepts at 95 %; %1 grains").arg(fit.used);
}

void PaintRfPhiFigure(QPainter &painter, const QSizeF &size, const RfPhiFigure &figure)
{
    PaintPlotAboveLines(painter, size, figure.style.background, figure.lines, [&](QPainter &p, const QRectF &plot) {
        PaintRfPhiPlot(p, plot, figure.grains, figure.fit, figure.style);
    });
}

FigureDrawing RfPhiFigureDrawing(const RfPhiFigure &figure, const QSizeF &size)
{
    // The callback may run after the caller's figure is gone, so it owns a const copy; the shared
    // pointer lets copies of the callback use that one set of grains.
    return {size, figure.title, figure.lines.join(QLatin1Char('\n')),
            [held = std::make_shared<const RfPhiFigure>(figure), size](QPainter &painter, const FigureDevice &) {
                PaintRfPhiFigure(painter, size, *held);
            }};
}

} // namespace fry
