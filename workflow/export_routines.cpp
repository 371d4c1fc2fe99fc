#include "workflow/export_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/output/figure.h"
#include "core/formats/filewriter.h"
#include "core/formats/inputfile.h"
#include "core/document/picturestate.h"
#include "core/formats/pointscsv.h"
#include "core/output/resultsreport.h"
#include "workflow/datafile_routines.h"
#include "workflow/document_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace fry {

namespace {

// The name last chosen for an export; offered again next time.
QString gExportFileName;

std::optional<HandFit> CurrentHandFit()
{
    if (!(gEllipse[0] > 0))
        return std::nullopt;
    return HandFit{gEllipse[0], gEllipse[1], gEllipseAngle};
}

std::optional<ObjectiveFit> CurrentObjectiveFit()
{
    const Document &document = TheDocument();
    if (!document.HasObjectiveFit())
        return std::nullopt;
    return document.State().objectiveFit;
}

std::optional<double> CurrentRefAngle()
{
    if (gRefSlope == kNoRefLine)
        return std::nullopt;
    return gRefAngle;
}

// A file name offered first: the dataset's own file's base name with `suffix`.
QString SuggestedName(const QString &suffix)
{
    const QString file = DocumentPath();
    const QString base = file.isEmpty() ? TheDocument().State().name : QFileInfo(file).completeBaseName();
    QString name = base;
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace())
            c = QLatin1Char('-');
    return (name.isEmpty() ? QStringLiteral("tarnwick") : name) + suffix;
}

void WriteExport(const QString &path, const QByteArray &bytes, const QString &what)
{
    const SaveResult result = SaveFileBytes(path, bytes);
    DataView *data = DataWindow();
    if (!result.saved()) {
        platform::ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("Could not write the %1 \"%2\": %3")
                                  .arg(what, QDir::toNativeSeparators(path), result.message()),
                              platform::MessageIcon::Warning);
        return;
    }
    const QString note = result.message();
    ShowInfoLine(data, note.isEmpty()
                           ? QStringLiteral("Wrote %1 to %2").arg(what, QDir::toNativeSeparators(path))
                           : note);
}

QColor StyleColour(PlotStyleIndex index)
{
    return BgrColour(gPlotColour[size_t(index)]);
}

FigureDescription DescribeFigure(bool fryPlot)
{
    FigureDescription figure;
    figure.fryPlot = fryPlot;
    figure.points = TheDocument().Points();
    figure.refAngle = CurrentRefAngle();
    figure.caption = FigureCaption(CurrentHandFit(), CurrentObjectiveFit(), figure.refAngle);
    // The plot's own colours and sizes, from the style table.
    const auto style = [&figure](PlotStyleIndex dots, PlotStyleIndex background, PlotStyleIndex line) {
        figure.background = StyleColour(background);
        figure.dotColour = StyleColour(dots);
        figure.dotSize = gPlotSize[dots];
        figure.refColour = StyleColour(line);
    };
    if (fryPlot) {
        figure.view = FryWindow()->PlotView();
        style(kStyleFryPoints, kStyleFryBackground, kStyleFryRefLine);
        if (const auto hand = CurrentHandFit(); hand && TheSession().ellipseShown)
            figure.handEllipse = FigureEllipse{hand->major, hand->minor, hand->angle,
                                               StyleColour(kStyleEllipse), gPlotSize[kStyleEllipse]};
        if (const auto objective = CurrentObjectiveFit())
            figure.objectiveEllipse =
                FigureEllipse{objective->estimate.major, objective->estimate.minor, objective->estimate.angle,
                              BgrColour(kObjectiveEllipseColour), 2};
        return figure;
    }
    figure.view = DataWindow()->PlotView();
    style(kStyleDataPoints, kStyleDataBackground, kStyleDataRefLine);
    figure.refThrough = QPointF(figure.view.scaleLeft + figure.view.scaleWidth / 2,
                                figure.view.scaleTop + figure.view.scaleHeight / 2);
    const PictureState &picture = ThePicture();
    if (picture.loaded && picture.shown) {
        figure.photograph = picture.image;
        figure.photographRect = QRectF(picture.left, picture.top, picture.width, -double(picture.height));
    }
    return figure;
}

} // namespace

void ExportResults()
{
    gExportFileName = SuggestedName(QStringLiteral("-results.csv"));
    const QStringList filters = {QStringLiteral("Results table (*.csv)"),
                                 QStringLiteral("Aligned text (*.txt)")};
    const auto choice = platform::RunSaveDialogWithFilters(DataWindow()->Widget(), gExportFileName,
                                                           platform::kOverwritePrompt, filters);
    if (!choice)
        return;
    ResultsReport report;
    const DocumentState &s = TheDocument().State();
    report.datasetName = s.name;
    report.dataFile = DocumentPath();
    if (ThePicture().loaded)
        report.photographFile = ThePicture().path;
    report.points = gNumPoints;
    report.refAngle = CurrentRefAngle();
    report.handFit = CurrentHandFit();
    report.objectiveFit = CurrentObjectiveFit();
    report.date = QDate::currentDate();
    const bool text = choice->path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    WriteExport(choice->path, text ? ResultsText({report}) : ResultsCsv({report}), QStringLiteral("results"));
}

void ExportPoints()
{
    gExportFileName = SuggestedName(QStringLiteral("-points.csv"));
    const auto choice = platform::RunSaveDialogWithFilters(DataWindow()->Widget(), gExportFileName,
                                                           platform::kOverwritePrompt,
                                                           {QStringLiteral("Points table (*.csv)")});
    if (choice)
        WriteExport(choice->path, PointsCsv(TheDocument().Points()), QStringLiteral("points"));
}

void ImportPoints()
{
    if (!ConfirmDiscardChanges())
        return;
    const QString path = ShowOpenDialog();
    if (path.isEmpty())
        return;
    DataView *data = DataWindow();
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.error.isEmpty()) {
        platform::ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("Could not import the points: %1").arg(input.error),
                              platform::MessageIcon::Warning);
        return;
    }
    // Nothing of the dataset changes unless the whole table reads.
    const PointsImport table = ImportPoints(input.bytes);
    if (!table.ok) {
        platform::ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("Could not import the points of \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), table.error),
                              platform::MessageIcon::Warning);
        return;
    }
    DataFileContent content;
    content.name = QFileInfo(path).completeBaseName();
    content.pointsNotRead = table.pointsNotRead;
    content.recognised = true;
    ShowDataset(content, QString(), &table.points);
}

void ExportFigure(bool fryPlot)
{
    const QStringList filters = {
        QStringLiteral("SVG drawing (*.svg)"),
        QStringLiteral("PDF document (*.pdf)"),
        QStringLiteral("PNG picture, screen size (*.png)"),
        QStringLiteral("PNG picture, 150 dpi (*.png)"),
        QStringLiteral("PNG picture, 300 dpi (*.png)"),
        QStringLiteral("PNG picture, 600 dpi (*.png)"),
    };
    gExportFileName = SuggestedName(fryPlot ? QStringLiteral("-fry.svg") : QStringLiteral("-data.svg"));
    const auto choice = platform::RunSaveDialogWithFilters(DataWindow()->Widget(), gExportFileName,
                                                           platform::kOverwritePrompt, filters);
    if (!choice)
        return;
    const FigureDescription figure = DescribeFigure(fryPlot);
    const QString suffix = QFileInfo(choice->path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("pdf")) {
        bytes = FigurePdf(figure);
    } else if (suffix == QLatin1String("png")) {
        constexpr double kDpi[] = {96, 96, 96, 150, 300, 600};
        bytes = FigurePng(figure, kDpi[std::clamp(choice->filter, 0, 5)]);
    } else {
        bytes = FigureSvg(figure);
    }
    if (bytes.isEmpty()) {
        ShowInfoLine(DataWindow(), QStringLiteral("The plot has no size: nothing was exported."));
        return;
    }
    WriteExport(choice->path, bytes, QStringLiteral("figure"));
}

void CopyFryPlot()
{
    // The bitmap as the screen shows the plot; the SVG beside it for programs that take vectors.
    const QImage bitmap = FryWindow()->PlotBitmap();
    platform::PutMimeDataOnClipboard(FigureMimeData(DescribeFigure(true), bitmap));
}

} // namespace fry
