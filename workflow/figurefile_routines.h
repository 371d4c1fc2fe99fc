#pragma once

#include "core/output/figure.h"
#include "core/output/methodsfigure.h"

#include <QSizeF>
#include <QString>

#include <optional>

class QImage;
class QWidget;

namespace fry {

// What every figure's Export shares: the size chosen in the figure dialog, the Save dialog with
// the chosen format's filter, and the format the chosen name's ending asks for.

// The figure's size in figure units: the width and height chosen on paper (a height of 0 keeps
// `screenSize`'s proportions), or `screenSize` itself when no width was chosen.
[[nodiscard]] QSizeF FigureSizeOnPaper(const FigureOptions &options, const QSizeF &screenSize);

// `base` (or `fallback` when it is empty), then `tag` and the format's suffix, with slashes and
// blanks made '-' so that the name stays one file in the folder offered.
[[nodiscard]] QString FigureFileName(const QString &base, const QString &fallback, const QString &tag,
                                     FigureFormat format);

struct FigureFile {
    QString path;
    FigureFormat format = FigureFormat::Svg; // the one the name ends with, else the one chosen
};

// The Save dialog over `window` offering `name` with the filter of `format`; nothing when it was
// cancelled. A name ending in another figure format's suffix is written in that format.
[[nodiscard]] std::optional<FigureFile> AskFigureFile(QWidget *window, const QString &name, FigureFormat format);

// Why a painted figure (Rf/φ, the methods picture, the sample's plots) of `size` figure units is
// not drawn as a PNG at `dpi`: its picture would pass the figures' pixel limit; "" otherwise
// (and for the other formats), so the refusal comes before anything is drawn.
[[nodiscard]] QString PaintedFigureTooLarge(FigureFormat format, const QSizeF &size, double dpi);

// The line to show when a figure could not be drawn.
[[nodiscard]] QString FigureNotDrawnMessage();

// Writes `bytes` as `what` ("the Rf/φ figure") to `path`; the line to show.
[[nodiscard]] QString WriteFigureFile(const QString &path, const QByteArray &bytes, const QString &what);

// Export Figure of the methods picture: a Save dialog for the format the figure dialog chose,
// the picture at the chosen size (or `screenSize`, figure units); the line to show, "" when
// the dialog was cancelled.
[[nodiscard]] QString ExportMethodsFigure(QWidget *window, const MethodsFigure &figure, const FigureOptions &options,
                                          const QSizeF &screenSize);
// The picture at the chosen size as a bitmap for the clipboard (at the chosen resolution).
[[nodiscard]] QImage MethodsFigureImage(const MethodsFigure &figure, const FigureOptions &options,
                                        const QSizeF &screenSize);

} // namespace fry
