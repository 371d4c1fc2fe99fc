/*
 * Carries a figure from its options to a file on disk, for any plot that can supply a drawing.
 * ExportFigureFile is the core: it asks for a name, calls back for the drawing, checks its size,
 * encodes it in memory and only then writes, recording how far it got in a FigureExport.
 * FigureExportLine turns that record into the line shown to the user, and the methods picture is
 * exported by joining the two.
 */
#include "workflow/figurefile_routines.h"
#include "workflow/workspace.h"

#include "platform/dialogs.h"
#include "workflow/document_routines.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

namespace fry {

namespace {

// 96 figure units to the inch of 25.4 mm, about 3.78 to the millimetre.
constexpr double kFigureUnitsPerMm = 96 / 25.4;

} // namespace

QSizeF FigureSizeOnPaper(const FigureOptions &options, const QSizeF &screenSize)
{
    if (options.widthMm <= 0)
        return screenSize;
    const double width = options.widthMm * kFigureUnitsPerMm;
    // A width of 100 mm is about 378 units; with no height chosen, a 400 by 300 screen size makes
    // it about 283 high. A screen width of 0 gives a square instead of a division by zero.
    const double height = options.heightMm > 0     ? options.heightMm * kFigureUnitsPerMm
                          : screenSize.width() > 0 ? width * screenSize.height() / screenSize.width()
                                                   : width;
    return QSizeF(width, height);
}

QString OfferedFileName(const QString &base, const QString &fallback, const QString &ending)
{
    QString name = (base.isEmpty() ? fallback : base) + ending;
    // Characters are replaced one for one, so two blanks in a row become two dashes.
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace())
            c = QLatin1Char('-');
    return name;
}

QString FigureFileName(const QString &base, const QString &fallback, const QString &tag, FigureFormat format)
{
    return OfferedFileName(base, fallback, tag + QLatin1Char('.') + FigureSuffix(format));
}

std::optional<FigureFile> AskFigureFile(platform::Dialogs &dialogs, QWidget *window, const QString &name,
                                        FigureFormat format)
{
    // The order must follow the values of FigureFormat, because the format is used as the index
    // into this list.
    static const QStringList kFilters = {QStringLiteral("SVG drawing (*.svg)"), QStringLiteral("PDF document (*.pdf)"),
                                         QStringLiteral("PNG picture (*.png)")};
    QString offered = name;
    const auto choice = platform::RunSaveDialogWithFilters(
        dialogs, window, offered, platform::kOverwritePrompt, {kFilters.value(int(format))});
    if (!choice)
        return std::nullopt;
    FigureFile file{choice->path, format};
    // Lower-cased so that "plot.PDF" picked under the SVG filter becomes a PDF. An ending that
    // matches no format, as in "plot.v2", leaves the chosen format in place.
    const QString ending = QFileInfo(choice->path).suffix().toLower();
    for (const FigureFormat other : {FigureFormat::Svg, FigureFormat::Pdf, FigureFormat::Png})
        if (ending == FigureSuffix(other))
            file.format = other;
    return file;
}

FigureExport ExportFigureFile(const Dataset &dataset, QWidget *window, const QString &name,
                              const FigureOptions &options, const std::function<FigureDrawing()> &draw,
                              const QString &what)
{
    // Returned untouched on cancel: chosen is false, and both the refusal and the save are empty.
    FigureExport done;
    const auto file = AskFigureFile(dataset.Dialogs(), window, name, options.format);
    if (!file)
        return done;
    done.chosen = true;
    done.path = file->path;
    const FigureDrawing drawing = draw();
    // A picture beyond the limit is refused before anything is drawn: it would hold the window
    // for many seconds and gigabytes.
    done.refusal = FigureTooLarge(drawing, file->format, options.dpi);
    if (!done.refusal.isEmpty())
        return done;
    const QByteArray bytes = EncodeFigure(drawing, file->format, options.dpi);
    // Stopping here, before the write, leaves a file already at that path as it was.
    if (bytes.isEmpty()) {
        done.refusal = QStringLiteral("The figure could not be drawn (it has no size, or the picture would be "
                                      "too large): nothing was exported.");
        return done;
    }
    done.saved = SaveFileBytes(file->path, bytes, InPlaceSaveAsked(dataset, what));
    return done;
}

QString FigureExportLine(const FigureExport &done, const QString &what)
{
    // After a cancel both are empty, so the refusal returned is the "" that callers take as
    // nothing to show.
    if (!done.refusal.isEmpty() || !done.saved)
        return done.refusal;
    if (!done.saved->saved())
        return done.saved->message(what);
    return WrittenLine(*done.saved, done.path, what);
}

QString WrittenLine(const SaveResult &result, const QString &path, const QString &what)
{
    const QString note = result.message();
    return note.isEmpty() ? QStringLiteral("Wrote %1 to %2").arg(what, QDir::toNativeSeparators(path)) : note;
}

QString ExportMethodsFigure(const Dataset &dataset, QWidget *window, const MethodsFigure &figure,
                            const FigureOptions &options, const QSizeF &screenSize)
{
    const QString what = QStringLiteral("the methods figure");
    return FigureExportLine(
        ExportFigureFile(
            dataset, window,
            FigureFileName(DatasetBaseName(dataset), QStringLiteral("tarnwick"), QStringLiteral("-methods"),
                           options.format),
            options, [&] { return MethodsFigureDrawing(figure, FigureSizeOnPaper(options, screenSize)); },
            what),
        what);
}

QImage MethodsFigureImage(const MethodsFigure &figure, const FigureOptions &options, const QSizeF &screenSize)
{
    // Uses the same sizing as the export, so a copied picture has the proportions of an exported
    // one.
    return FigureBitmap(MethodsFigureDrawing(figure, FigureSizeOnPaper(options, screenSize)), options.dpi);
}

} // namespace fry
