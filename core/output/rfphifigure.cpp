#include "core/output/rfphifigure.h"

#include "core/geometry/ellipsemath.h"
#include "core/output/resultsreport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <numbers>

namespace fry {

namespace {

// SVG coordinates finer than figure units, so that a tenth of a unit survives rounding.
constexpr int kSvgUnitsPerFigureUnit = 10;
// A PNG larger than this many pixels is refused rather than allocated.
constexpr double kMaxPngPixels = 400e6;

QString Degrees1(double radians)
{
    return QStringLiteral("%1°").arg(radians * 180 / std::numbers::pi, 0, 'f', 1);
}

double ToReference(double angle, std::optional<double> refAngle)
{
    return refAngle ? AngleToReference(angle, *refAngle) : angle;
}

bool Drawable(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1;
}

} // namespace

QString RfPhiFitLine(const StrainMethodFit &fit, const OrientationTest &test, std::optional<double> refAngle)
{
    if (!fit.ok)
        return QStringLiteral("Rf/φ: %1").arg(fit.refusal.isEmpty() ? QStringLiteral("no fit") : fit.refusal);
    const ConfidenceRegion &region = fit.region;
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
        line += refAngle ? QStringLiteral(", long axis at %1 to the reference line")
                               .arg(Degrees1(ToReference(fit.angle, refAngle)))
                         : QStringLiteral(", long axis at %1").arg(Degrees1(fit.angle));
        if (interval) {
            const double low = ToReference(region.angleLow, refAngle);
            const double high = ToReference(region.angleHigh, refAngle);
            // An interval across +-90 degrees runs from its low end up through 90 to its high end.
            line += QStringLiteral(" (%1 to %2%3)")
                        .arg(Degrees1(low), Degrees1(high),
                             low <= high ? QString() : QStringLiteral(" through 90°"));
        }
    }
    if (interval)
        line += QStringLiteral(", 95 % intervals from %1 resamples").arg(fit.resamplesUsed);
    line += QStringLiteral("; %1 grains").arg(fit.used);
    if (test.ok)
        line += QStringLiteral("; initial orientations %1 (χ² p = %2)")
                    .arg(test.pValue < 0.05 ? QStringLiteral("not random") : QStringLiteral("random"))
                    .arg(test.pValue, 0, 'f', 2);
    return line;
}

void PaintRfPhiFigure(QPainter &painter, const QSizeF &size, const RfPhiFigure &figure)
{
    if (!Drawable(size))
        return;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), figure.style.background);
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();
    // The text lines take what they need below the plot; the plot keeps the rest.
    const double textHeight = figure.lines.isEmpty() ? 0 : line * figure.lines.size() + 6;
    const QRectF plot(0, 0, size.width(), std::max(0.0, size.height() - textHeight));
    PaintRfPhiPlot(painter, plot, figure.grains, figure.fit, figure.style);
    painter.setPen(Qt::black);
    double y = plot.bottom() + 4;
    for (const QString &text : figure.lines) {
        painter.drawText(QRectF(4, y, size.width() - 8, line), Qt::AlignLeft | Qt::AlignTop, text);
        y += line;
    }
    painter.restore();
}

QByteArray RfPhiFigureBytes(const RfPhiFigure &figure, FigureFormat format, const QSizeF &size, double dpi)
{
    if (!Drawable(size))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == FigureFormat::Svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize((size * kSvgUnitsPerFigureUnit).toSize());
        generator.setViewBox(QRectF(QPointF(0, 0), size));
        generator.setResolution(96 * kSvgUnitsPerFigureUnit);
        generator.setTitle(figure.title);
        generator.setDescription(figure.lines.join(QLatin1Char('\n')));
        QPainter painter(&generator);
        PaintRfPhiFigure(painter, size, figure);
        painter.end();
    } else if (format == FigureFormat::Pdf) {
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        // One page of the figure's own size: 96 figure units to the inch, 72 points to the inch.
        writer.setPageSize(QPageSize(size * 0.75, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Tarnwick %1").arg(ProgramVersion()));
        writer.setTitle(figure.title);
        QPainter painter(&writer);
        PaintRfPhiFigure(painter, size, figure);
        painter.end();
    } else {
        const double scale = dpi / 96;
        const double width = std::round(size.width() * scale);
        const double height = std::round(size.height() * scale);
        if (!(scale > 0) || !(width >= 1 && height >= 1) || width * height > kMaxPngPixels)
            return {};
        QImage image(int(width), int(height), QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        PaintRfPhiFigure(painter, size, figure);
        painter.end();
        image.save(&buffer, "PNG");
    }
    return bytes;
}

} // namespace fry
