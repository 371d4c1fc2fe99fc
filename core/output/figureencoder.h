#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class QMimeData;
class QPainter;

namespace fry {

// The formats a figure is written in.
enum class FigureFormat { Svg, Pdf, Png };

// The file name ending of a format: "svg", "pdf", "png".
[[nodiscard]] QString FigureSuffix(FigureFormat format);

// The device a figure is drawn on: vector output (SVG, PDF, a printer), or a bitmap of
// `pixelsPerUnit` pixels to the figure unit, whose pixels a figure may fill one by one.
struct FigureDevice {
    bool bitmap = false;
    double pixelsPerUnit = 1;
};

// A size that can be drawn: finite, at least one figure unit each way.
[[nodiscard]] bool DrawableFigureSize(const QSizeF &size);

// A figure ready to be encoded: its size in figure units (1/96 inch, a screen pixel), the title
// and description that SVG and PDF carry, and how it draws itself from (0, 0) in figure units.
// Every kind of figure says only this; the encoder below writes them all the same way.
struct FigureDrawing {
    QSizeF size;
    QString title;
    QString description;
    std::function<void(QPainter &, const FigureDevice &)> paint;
    // Finite, at least one unit each way, and something to paint.
    [[nodiscard]] bool Drawable() const;
};

// The most pixels a figure's picture may have: as many as a photograph the program reads, about
// 460 MB of picture (a 1000 x 1000 mm figure at 1000 dpi would be 1.55 gigapixels, 6.2 GB).
inline constexpr double kMaxFigurePixels = 120e6;

// The picture's size at `dpi` for a figure of `size` figure units, each side rounded and at
// least one pixel; empty when the size cannot be drawn or the resolution is not positive.
[[nodiscard]] QSize FigurePixelSize(const QSizeF &size, double dpi);
// The message for a figure whose picture would pass kMaxFigurePixels, or "" when it does not.
[[nodiscard]] QString FigureTooLargeMessage(QSize pixels);
// Why `drawing` is not written as `format` at `dpi`: a PNG whose picture would pass the limit;
// "" otherwise, so that a caller refuses before anything is drawn.
[[nodiscard]] QString FigureTooLarge(const FigureDrawing &drawing, FigureFormat format, double dpi);

// The figure as a picture at `dpi` (96 gives one pixel per figure unit), on white; null when it
// cannot be drawn or would pass kMaxFigurePixels. Measures text, so it needs a QGuiApplication.
[[nodiscard]] QImage FigureBitmap(const FigureDrawing &drawing, double dpi = 96);
// The figure as SVG, as PDF (one page of the figure's size) or as PNG at `dpi`; empty when it
// cannot be drawn or the picture would be too large.
[[nodiscard]] QByteArray EncodeFigure(const FigureDrawing &drawing, FigureFormat format, double dpi = 96);
// Draws the figure with `painter` in figure units, for a printer; false when it cannot be drawn.
bool PaintFigure(QPainter &painter, const FigureDrawing &drawing);

// Clipboard content: `picture` (the plot as the screen shows it) as a bitmap, and the figure as
// SVG ("image/svg+xml") for programs that take vectors. The caller owns it.
[[nodiscard]] QMimeData *FigureMimeData(const FigureDrawing &drawing, const QImage &picture);

} // namespace fry
