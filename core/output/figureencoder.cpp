/*
 * Turns a FigureDrawing into SVG, PDF or PNG bytes, a QImage, clipboard data or strokes on a
 * painter the caller supplies. EncodeFigure refuses what is not Drawable() and hands the rest to
 * Svg, Pdf or FigureBitmap; each sets up a painter whose unit is one figure unit and runs the
 * drawing's paint callback on it. Vector output passes a default FigureDevice, a bitmap its pixels
 * per unit. Failure shows as an empty or null result without a reason; for an oversized PNG,
 * FigureTooLarge gives the words.
 */
#include "core/output/figureencoder.h"

#include "core/output/resultsreport.h"

#include <QBuffer>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// The SVG states its size in millimetres from whole device units; at ten device units per figure
// unit a width asked in millimetres comes out within 0.03 mm, and a tenth of a unit survives.
constexpr int kSvgUnitsPerFigureUnit = 10;

QByteArray Svg(const FigureDrawing &drawing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // A width of 100 mm is 377.95 figure units, so 3780 device units after rounding, which at 960
    // to the inch reads back as 100.01 mm. The view box below keeps the painter in figure units
    // all the same.
    generator.setSize((drawing.size * kSvgUnitsPerFigureUnit).toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), drawing.size));
    generator.setResolution(96 * kSvgUnitsPerFigureUnit);
    generator.setTitle(drawing.title);
    generator.setDescription(drawing.description);
    QPainter painter(&generator);
    drawing.paint(painter, FigureDevice{});
    // The painter must end before the bytes are returned, since the generator completes the
    // document only then.
    painter.end();
    return bytes;
}

QByteArray Pdf(const FigureDrawing &drawing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    // One page of the figure's own size: 96 figure units to the inch, 72 points to the inch.
    writer.setPageSize(QPageSize(drawing.size * 0.75, QPageSize::Point, QString(), QPageSize::ExactMatch));
    // Without margins the painter's origin is the page's corner, so (0, 0) of the figure falls
    // there.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Tarnwick %1").arg(ProgramVersion()));
    writer.setTitle(drawing.title);
    QPainter painter(&writer);
    drawing.paint(painter, FigureDevice{});
    painter.end();
    return bytes;
}

} // namespace

QString FigureSuffix(FigureFormat format)
{
    switch (format) {
    case FigureFormat::Pdf:
        return QStringLiteral("pdf");
    case FigureFormat::Png:
        return QStringLiteral("png");
    case FigureFormat::Svg:
        break;
    }
    return QStringLiteral("svg");
}

bool DrawableFigureSize(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1;
}

bool FigureDrawing::Drawable() const
{
    // An empty std::function throws when called, so the callback is tested along with the size.
    return paint && DrawableFigureSize(size);
}

QSize FigurePixelSize(const QSizeF &size, double dpi)
{
    // Written as !(dpi > 0) so that NaN is refused too.
    if (!DrawableFigureSize(size) || !(dpi > 0) || !std::isfinite(dpi))
        return {};
    // At 300 dpi a figure of 96 x 48 units becomes 300 x 150 pixels.
    const QSizeF pixels = size * (dpi / 96);
    // Capped to what an int holds; the caller compares the product against the limit.
    const auto side = [](double v) { return int(std::clamp(std::round(v), 1.0, 1e9)); };
    return QSize(side(pixels.width()), side(pixels.height()));
}

QString FigureTooLargeMessage(QSize pixels)
{
    // Multiplied as doubles: two sides at the cap of 1e9 would overflow an int. The empty QSize of
    // an undrawable figure is -1 x -1, whose product of 1 gives no message.
    if (double(pixels.width()) * double(pixels.height()) <= kMaxFigurePixels)
        return QString();
    return QStringLiteral("The figure would be %1 x %2 pixels, beyond the limit of %3 megapixels: choose a "
                          "smaller size or fewer dots per inch. Nothing was exported.")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(kMaxFigurePixels / 1e6, 0, 'f', 0);
}

QString FigureTooLarge(const FigureDrawing &drawing, FigureFormat format, double dpi)
{
    if (format != FigureFormat::Png)
        return {};
    return FigureTooLargeMessage(FigurePixelSize(drawing.size, dpi));
}

QImage FigureBitmap(const FigureDrawing &drawing, double dpi)
{
    const QSize pixels = FigurePixelSize(drawing.size, dpi);
    // The limit is tested before the image is allocated, so an oversized figure costs no memory.
    if (!drawing.Drawable() || pixels.isEmpty() || !FigureTooLargeMessage(pixels).isEmpty())
        return {};
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The last row and column may lie partly outside the figure: never leave them unset.
    image.fill(Qt::white);
    // QImage keeps its resolution in dots per metre: 300 dpi is stored as 11811.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    const double scale = dpi / 96;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // The callback draws in figure units but learns the scale, 3.125 at 300 dpi, so that it can
    // address single pixels.
    drawing.paint(painter, FigureDevice{true, scale});
    painter.end();
    return image;
}

QByteArray EncodeFigure(const FigureDrawing &drawing, FigureFormat format, double dpi)
{
    if (!drawing.Drawable())
        return {};
    if (format == FigureFormat::Svg)
        return Svg(drawing);
    if (format == FigureFormat::Pdf)
        return Pdf(drawing);
    const QImage image = FigureBitmap(drawing, dpi);
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool PaintFigure(QPainter &painter, const FigureDrawing &drawing)
{
    if (!drawing.Drawable())
        return false;
    // The painter must already be scaled to figure units; its state is neither set up nor restored
    // here.
    drawing.paint(painter, FigureDevice{});
    return true;
}

QMimeData *FigureMimeData(const FigureDrawing &drawing, const QImage &picture)
{
    auto *mime = new QMimeData;
    // Either form may be absent: a null picture or an undrawable figure just leaves its entry out.
    if (!picture.isNull())
        mime->setImageData(picture);
    const QByteArray svg = EncodeFigure(drawing, FigureFormat::Svg);
    if (!svg.isEmpty())
        mime->setData(QStringLiteral("image/svg+xml"), svg);
    return mime;
}

} // namespace fry
