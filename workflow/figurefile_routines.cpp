#include "workflow/figurefile_routines.h"
#include "workflow/program.h"

#include "core/formats/filewriter.h"
#include "platform/dialogs.h"
#include "workflow/document_routines.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

constexpr double kFigureUnitsPerMm = 96 / 25.4;

} // namespace

QSizeF FigureSizeOnPaper(const FigureOptions &options, const QSizeF &screenSize)
{
    if (options.widthMm <= 0)
        return screenSize;
    const double width = options.widthMm * kFigureUnitsPerMm;
    const double height = options.heightMm > 0     ? options.heightMm * kFigureUnitsPerMm
                          : screenSize.width() > 0 ? width * screenSize.height() / screenSize.width()
                                                   : width;
    return QSizeF(width, height);
}

QString FigureFileName(const QString &base, const QString &fallback, const QString &tag, FigureFormat format)
{
    QString name = (base.isEmpty() ? fallback : base) + tag + QLatin1Char('.') + FigureSuffix(format);
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace())
            c = QLatin1Char('-');
    return name;
}

std::optional<FigureFile> AskFigureFile(QWidget *window, const QString &name, FigureFormat format)
{
    static const QStringList kFilters = {QStringLiteral("SVG drawing (*.svg)"), QStringLiteral("PDF document (*.pdf)"),
                                         QStringLiteral("PNG picture (*.png)")};
    QString offered = name;
    const auto choice =
        platform::RunSaveDialogWithFilters(ProgramDialogs(), window, offered, platform::kOverwritePrompt, {kFilters.value(int(format))});
    if (!choice)
        return std::nullopt;
    FigureFile file{choice->path, format};
    const QString ending = QFileInfo(choice->path).suffix().toLower();
    for (const FigureFormat other : {FigureFormat::Svg, FigureFormat::Pdf, FigureFormat::Png})
        if (ending == FigureSuffix(other))
            file.format = other;
    return file;
}

QString PaintedFigureTooLarge(FigureFormat format, const QSizeF &size, double dpi)
{
    if (format != FigureFormat::Png)
        return {};
    // As the painted figures' PNG writer sizes its picture.
    const double width = std::round(size.width() * dpi / 96), height = std::round(size.height() * dpi / 96);
    if (!(width * height > kMaxFigurePixels))
        return {};
    return FigureTooLargeMessage(QSize(int(std::min(width, 2e9)), int(std::min(height, 2e9))));
}

QString FigureNotDrawnMessage()
{
    return QStringLiteral("The figure could not be drawn (it has no size, or the picture would be too "
                          "large): nothing was exported.");
}

QString WriteFigureFile(const QString &path, const QByteArray &bytes, const QString &what)
{
    const SaveResult result = SaveFileBytes(path, bytes, InPlaceSaveAsked(what));
    if (!result.saved())
        return result.message(what);
    const QString note = result.message();
    return note.isEmpty() ? QStringLiteral("Wrote %1 to %2").arg(what, QDir::toNativeSeparators(path)) : note;
}

QString ExportMethodsFigure(QWidget *window, const MethodsFigure &figure, const FigureOptions &options,
                            const QSizeF &screenSize)
{
    const auto file = AskFigureFile(
        window, FigureFileName(DatasetBaseName(), QStringLiteral("tarnwick"), QStringLiteral("-methods"), options.format),
        options.format);
    if (!file)
        return {};
    const QSizeF size = FigureSizeOnPaper(options, screenSize);
    if (const QString tooLarge = PaintedFigureTooLarge(file->format, size, options.dpi); !tooLarge.isEmpty())
        return tooLarge;
    const QByteArray bytes = MethodsFigureBytes(figure, file->format, size, options.dpi);
    if (bytes.isEmpty())
        return FigureNotDrawnMessage();
    return WriteFigureFile(file->path, bytes, QStringLiteral("the methods figure"));
}

QImage MethodsFigureImage(const MethodsFigure &figure, const FigureOptions &options, const QSizeF &screenSize)
{
    QImage image;
    image.loadFromData(
        MethodsFigureBytes(figure, FigureFormat::Png, FigureSizeOnPaper(options, screenSize), options.dpi), "PNG");
    return image;
}

} // namespace fry
