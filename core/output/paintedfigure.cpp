#include "core/output/paintedfigure.h"

#include "core/output/figure.h"
#include "core/output/resultsreport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// SVG coordinates finer than figure units, so that a tenth of a unit survives rounding.
constexpr int kSvgUnitsPerFigureUnit = 10;

} // namespace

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
    const QRectF area(0, 0, size.width(), std::max(0.0, size.height() - textHeight));
    plot(painter, area);
    painter.setPen(Qt::black);
    double y = area.bottom() + 4;
    for (const QString &text : lines) {
        painter.drawText(QRectF(4, y, size.width() - 8, line), Qt::AlignLeft | Qt::AlignTop, text);
        y += line;
    }
    painter.restore();
}

bool DrawableFigureSize(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1;
}

QByteArray PaintedFigureBytes(const std::function<void(QPainter &, const QSizeF &)> &paint, FigureFormat format,
                              const QSizeF &size, double dpi, const QString &title, const QString &description)
{
    if (!DrawableFigureSize(size))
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
        generator.setTitle(title);
        generator.setDescription(description);
        QPainter painter(&generator);
        paint(painter, size);
        painter.end();
    } else if (format == FigureFormat::Pdf) {
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        // One page of the figure's own size: 96 figure units to the inch, 72 points to the inch.
        writer.setPageSize(QPageSize(size * 0.75, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Tarnwick %1").arg(ProgramVersion()));
        writer.setTitle(title);
        QPainter painter(&writer);
        paint(painter, size);
        painter.end();
    } else {
        const double scale = dpi / 96;
        const double width = std::round(size.width() * scale);
        const double height = std::round(size.height() * scale);
        if (!(scale > 0) || !(width >= 1 && height >= 1) || width * height > kMaxFigurePixels)
            return {};
        QImage image(int(width), int(height), QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        paint(painter, size);
        painter.end();
        image.save(&buffer, "PNG");
    }
    return bytes;
}

} // namespace fry
