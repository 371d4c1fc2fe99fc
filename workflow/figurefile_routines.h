#pragma once

#include "core/formats/filewriter.h"
#include "core/output/figure.h"
#include "core/output/methodsfigure.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QImage;
class QWidget;

namespace fry {

class Dataset;

namespace platform {
class Dialogs;
}

// What every figure's Export shares: the size chosen in the figure dialog, the Save dialog with
// the chosen format's filter, the format the chosen name's ending asks for, the pixel limit and
// the safe write: ExportFigureFile below, for the Fry and data plots, the Rf/φ figure, the
// methods picture and the sample's plots alike.

// The figure's size in figure units: the width and height chosen on paper (a height of 0 keeps
// `screenSize`'s proportions), or `screenSize` itself when no width was chosen.
[[nodiscard]] QSizeF FigureSizeOnPaper(const FigureOptions &options, const QSizeF &screenSize);

// `base` (or `fallback` when it is empty), then `ending`, with slashes and blanks made '-' so
// that the name stays one file in the folder offered: the name every export offers first.
[[nodiscard]] QString OfferedFileName(const QString &base, const QString &fallback, const QString &ending);
// The same with `tag` and the format's suffix as the ending: "quartzite-A-fry.svg".
[[nodiscard]] QString FigureFileName(const QString &base, const QString &fallback, const QString &tag,
                                     FigureFormat format);

struct FigureFile {
    QString path;
    FigureFormat format = FigureFormat::Svg; // the one the name ends with, else the one chosen
};

// The Save dialog over `window` offering `name` with the filter of `format`; nothing when it was
// cancelled. A name ending in another figure format's suffix is written in that format.
[[nodiscard]] std::optional<FigureFile> AskFigureFile(platform::Dialogs &dialogs, QWidget *window,
                                                      const QString &name, FigureFormat format);

// What an Export Figure came to.
struct FigureExport {
    bool chosen = false; // false: the Save dialog was cancelled and nothing happened
    QString path;
    QString refusal;                 // why nothing was written: too large, or nothing to draw
    std::optional<SaveResult> saved; // the write, when there was one
};

// Export Figure: the Save dialog over `window` offering `name` with the filter of the format
// `options` chose, then the figure `draw` gives, in the format the chosen name asks for. A PNG
// past the pixel limit is refused before anything is drawn; the file is written safely, asking
// before it writes in place over `what` ("the Rf/φ figure").
[[nodiscard]] FigureExport ExportFigureFile(const Dataset &dataset, QWidget *window, const QString &name,
                                            const FigureOptions &options,
                                            const std::function<FigureDrawing()> &draw, const QString &what);

// The line after `what` was written to `path`: the writer's note (a copy kept, say), or "Wrote
// `what` to <path>".
[[nodiscard]] QString WrittenLine(const SaveResult &result, const QString &path, const QString &what);

// The line an export of `what` shows: the refusal, why the write failed, or "Wrote the Rf/φ
// figure to <path>"; "" when the Save dialog was cancelled.
[[nodiscard]] QString FigureExportLine(const FigureExport &done, const QString &what);

// Export Figure of the methods picture: a Save dialog for the format the figure dialog chose,
// the picture at the chosen size (or `screenSize`, figure units); the line to show, "" when
// the dialog was cancelled.
[[nodiscard]] QString ExportMethodsFigure(const Dataset &dataset, QWidget *window,
                                          const MethodsFigure &figure, const FigureOptions &options,
                                          const QSizeF &screenSize);
// The picture at the chosen size as a bitmap for the clipboard (at the chosen resolution).
[[nodiscard]] QImage MethodsFigureImage(const MethodsFigure &figure, const FigureOptions &options,
                                        const QSizeF &screenSize);

} // namespace fry
