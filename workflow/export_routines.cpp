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
#include "workflow/figurefile_routines.h"
#include "workflow/methods_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/program.h"
#include "workflow/shape_routines.h"
#include "workflow/views.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printdrawing.h"

#include <QDate>
#include <QDir>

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
    if (!gRefSlope)
        return std::nullopt;
    return gRefAngle;
}

// A file name offered first: the dataset's own file's base name with `suffix`.
QString SuggestedName(const QString &suffix)
{
    QString name = DatasetBaseName();
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace())
            c = QLatin1Char('-');
    return (name.isEmpty() ? QStringLiteral("tarnwick") : name) + suffix;
}

void WriteExport(const QString &path, const QByteArray &bytes, const QString &what)
{
    const SaveResult result = SaveFileBytes(path, bytes, InPlaceSaveAsked(QStringLiteral("the ") + what));
    DataView *data = DataWindow();
    if (!result.saved()) {
        ProgramDialogs().ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                              result.message(QStringLiteral("the ") + what), platform::MessageIcon::Warning);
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

WindowView *PlotWindowOf(bool fryPlot)
{
    return fryPlot ? static_cast<WindowView *>(FryWindow()) : DataWindow();
}

// The plot at its current view as a figure: the document's points, fits, reference line and
// scale, the plot's styles, and what `options` include.
FigureDescription DescribeFigure(bool fryPlot, const FigureOptions &options = {})
{
    const DocumentState &state = TheDocument().State();
    FigureDescription figure;
    figure.fryPlot = fryPlot;
    figure.points = TheDocument().Points();
    figure.scale = state.scale;
    figure.axes = options.axes;
    figure.widthMm = options.widthMm;
    figure.heightMm = options.heightMm;
    figure.rasterDpi = options.dpi;
    const std::optional<double> refAngle = CurrentRefAngle();
    if (options.refLine)
        figure.refAngle = refAngle;
    if (fryPlot && FryWindow()->ShowsNormalizedFry())
        figure.dots = NormalizedFryPlotPoints(TheDocument().Grains());
    if (options.caption)
        figure.caption = figure.dots ? NormalizedFryCaption(state.name, qint64(figure.points.size()),
                                                            qint64(figure.dots->size()))
                                     : FigureCaption(fryPlot, state.name, qint64(figure.points.size()));
    // The plot's own colours and sizes, from the style table.
    const auto style = [&figure](PlotStyleIndex dots, PlotStyleIndex background, PlotStyleIndex line) {
        figure.background = StyleColour(background);
        figure.dotColour = StyleColour(dots);
        figure.dotSize = gPlotSize[dots];
        figure.refColour = StyleColour(line);
    };
    const auto hand = CurrentHandFit();
    const auto objective = CurrentObjectiveFit();
    if (fryPlot) {
        figure.view = FryWindow()->PlotView();
        style(kStyleFryPoints, kStyleFryBackground, kStyleFryRefLine);
        if (hand && TheSession().ellipseShown)
            figure.handEllipse = FigureEllipse{hand->major, hand->minor, hand->angle,
                                               StyleColour(kStyleEllipse), gPlotSize[kStyleEllipse]};
        if (objective)
            figure.objectiveEllipse =
                FigureEllipse{objective->major, objective->minor, objective->angle,
                              BgrColour(kObjectiveEllipseColour), 2};
    } else {
        figure.view = DataWindow()->PlotView();
        style(kStyleDataPoints, kStyleDataBackground, kStyleDataRefLine);
        figure.refThrough = QPointF(figure.view.scaleLeft + figure.view.scaleWidth / 2,
                                    figure.view.scaleTop + figure.view.scaleHeight / 2);
        const PictureState &picture = ThePicture();
        if (options.photograph && picture.loaded && picture.shown) {
            figure.photograph = picture.image;
            figure.photographRect = QRectF(picture.left, picture.top, picture.width, -double(picture.height));
        }
        if (options.grainOutlines)
            figure.grainOutlines = TheDocument().Grains();
    }
    if (!options.legend)
        return figure;
    // Each fit, with a sample of its line when this plot draws its ellipse.
    const auto sampled = [](const std::optional<FigureEllipse> &e) {
        return e && e->major > 0 ? e->colour : QColor();
    };
    if (hand)
        figure.legend.push_back({HandFitLegend(*hand, refAngle), sampled(figure.handEllipse),
                                 figure.handEllipse ? figure.handEllipse->width : 1, Qt::SolidLine});
    if (objective)
        figure.legend.push_back({ObjectiveFitLegend(*objective, refAngle), sampled(figure.objectiveEllipse),
                                 figure.objectiveEllipse ? figure.objectiveEllipse->width : 1, Qt::DashLine});
    // Every other method's current result, in the table's order (the Fry row is the objective
    // fit above); none of them is drawn on the plot, so no sample.
    if (MethodFitsCurrent(state))
        for (size_t i = 1; i < kStrainMethods.size(); ++i)
            if (state.methodFits[i] && state.methodFits[i]->ok)
                figure.legend.push_back({MethodFitLegend(MethodTitle(kStrainMethods[i]),
                                                         AsObjectiveFit(*state.methodFits[i]), refAngle),
                                         QColor(), 1, Qt::SolidLine});
    if (figure.refAngle)
        figure.legend.push_back({RefLineLegend(*figure.refAngle), figure.refColour, 1, Qt::DashDotDotLine});
    return figure;
}

} // namespace

void ExportResults()
{
    gExportFileName = SuggestedName(QStringLiteral("-results.csv"));
    const QStringList filters = {QStringLiteral("Results table (*.csv)"),
                                 QStringLiteral("Aligned text (*.txt)")};
    const auto choice = platform::RunSaveDialogWithFilters(ProgramDialogs(), DataWindow()->Widget(), gExportFileName,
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
    report.scale = s.scale;
    report.refAngle = CurrentRefAngle();
    report.handFit = CurrentHandFit();
    report.objectiveFit = CurrentObjectiveFit();
    FillOtherMethods(report, s);
    report.date = QDate::currentDate();
    const bool text = choice->path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    WriteExport(choice->path, text ? ResultsText({report}) : ResultsCsv({report}), QStringLiteral("results"));
}

void ExportPoints()
{
    gExportFileName = SuggestedName(QStringLiteral("-points.csv"));
    const LengthScale scale = TheDocument().State().scale;
    QStringList filters = {QStringLiteral("Points table, data units (*.csv)")};
    if (scale.valid())
        filters << QStringLiteral("Points table, %1 (*.csv)").arg(scale.UnitLabel());
    // With grains, their ellipses too, in a table that Import Points reads back as grains.
    const bool grains = TheDocument().HasGrains();
    if (grains)
        filters << QStringLiteral("Points with grain ellipses, data units (*.csv)");
    const auto choice = platform::RunSaveDialogWithFilters(ProgramDialogs(), DataWindow()->Widget(), gExportFileName,
                                                           platform::kOverwritePrompt, filters);
    if (!choice)
        return;
    const std::vector<DataPoint> points = TheDocument().Points();
    QByteArray bytes;
    if (grains && choice->filter == filters.size() - 1)
        bytes = GrainEllipsesCsv(points, TheDocument().PointGrains());
    else if (scale.valid() && choice->filter == 1)
        bytes = PointsCsv(points, scale);
    else
        bytes = PointsCsv(points);
    WriteExport(choice->path, bytes, QStringLiteral("points"));
}

void ExportFigure(bool fryPlot, const FigureOptions &options)
{
    gExportFileName = SuggestedName(QLatin1Char('-') + QLatin1String(fryPlot ? "fry" : "data") + QLatin1Char('.') +
                                    FigureSuffix(options.format));
    const auto chosen = AskFigureFile(PlotWindowOf(fryPlot)->Widget(), gExportFileName, options.format);
    if (!chosen)
        return;
    const FigureFormat format = chosen->format;
    const FigureDescription figure = DescribeFigure(fryPlot, options);
    // A picture beyond the limit is refused before anything is drawn: it would hold the window
    // for many seconds and gigabytes.
    if (format == FigureFormat::Png) {
        if (const QString tooLarge = FigureTooLargeMessage(FigurePixelSize(figure, options.dpi)); !tooLarge.isEmpty()) {
            ShowInfoLine(PlotWindowOf(fryPlot), tooLarge);
            return;
        }
    }
    const QByteArray bytes = format == FigureFormat::Pdf   ? FigurePdf(figure)
                             : format == FigureFormat::Png ? FigurePng(figure, options.dpi)
                                                           : FigureSvg(figure);
    if (bytes.isEmpty()) {
        ShowInfoLine(
            PlotWindowOf(fryPlot),
            QStringLiteral("The figure could not be drawn (the plot has no size, or the picture would "
                           "be too large): nothing was exported."));
        return;
    }
    WriteExport(chosen->path, bytes, QStringLiteral("figure"));
}

void PrintFigure(bool fryPlot, const FigureOptions &options)
{
    WindowView *window = PlotWindowOf(fryPlot);
    const FigureDescription figure = DescribeFigure(fryPlot, options);
    const QSizeF size = FigureLayout(figure).size;
    if (size.isEmpty()) {
        ShowInfoLine(window, QStringLiteral("The plot has no size: nothing was printed."));
        return;
    }
    const QString title = SuggestedName(fryPlot ? QStringLiteral("-fry") : QStringLiteral("-data"));
    const QString failure = platform::PrintDrawing(ProgramDialogs(), window->Widget(), title, size, [&figure](QPainter &painter) { (void)PaintFigure(painter, figure); });
    ShowInfoLine(window, failure.isEmpty() ? QStringLiteral("Printed the figure.") : failure);
}

void CopyFryPlot()
{
    // The bitmap as the screen shows the plot; the SVG beside it for programs that take vectors.
    const QImage bitmap = FryWindow()->PlotBitmap();
    platform::PutMimeDataOnClipboard(FigureMimeData(DescribeFigure(true), bitmap));
}

} // namespace fry
