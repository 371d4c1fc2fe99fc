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
    return OfferedFileName(DatasetBaseName(), QStringLiteral("tarnwick"), suffix);
}

// Says on the data window what became of a written export: a message box when it failed.
void ShowWritten(const QString &path, const SaveResult &result, const QString &what)
{
    DataView *data = DataWindow();
    if (!result.saved()) {
        ProgramDialogs().ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                              result.message(QStringLiteral("the ") + what), platform::MessageIcon::Warning);
        return;
    }
    ShowInfoLine(data, WrittenLine(result, path, what));
}

void WriteExport(const QString &path, const QByteArray &bytes, const QString &what)
{
    ShowWritten(path, SaveFileBytes(path, bytes, InPlaceSaveAsked(QStringLiteral("the ") + what)), what);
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
            figure.photographPlace = picture.Placement();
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
    report.points = int(gPoints.size());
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
    const FigureExport done =
        ExportFigureFile(PlotWindowOf(fryPlot)->Widget(), gExportFileName, options,
                         [&] { return PlotFigureDrawing(DescribeFigure(fryPlot, options)); }, QStringLiteral("the figure"));
    if (!done.refusal.isEmpty())
        ShowInfoLine(PlotWindowOf(fryPlot), done.refusal);
    else if (done.saved)
        ShowWritten(done.path, *done.saved, QStringLiteral("figure"));
}

void PrintFigure(bool fryPlot, const FigureOptions &options)
{
    WindowView *window = PlotWindowOf(fryPlot);
    const FigureDrawing drawing = PlotFigureDrawing(DescribeFigure(fryPlot, options));
    if (!drawing.Drawable()) {
        ShowInfoLine(window, QStringLiteral("The plot has no size: nothing was printed."));
        return;
    }
    const QString title = SuggestedName(fryPlot ? QStringLiteral("-fry") : QStringLiteral("-data"));
    const QString failure =
        platform::PrintDrawing(ProgramDialogs(), window->Widget(), title, drawing.size,
                               [&drawing](QPainter &painter) { (void)PaintFigure(painter, drawing); });
    ShowInfoLine(window, failure.isEmpty() ? QStringLiteral("Printed the figure.") : failure);
}

void CopyFryPlot()
{
    // The bitmap as the screen shows the plot; the SVG beside it for programs that take vectors.
    const QImage bitmap = FryWindow()->PlotBitmap();
    platform::PutMimeDataOnClipboard(FigureMimeData(PlotFigureDrawing(DescribeFigure(true)), bitmap));
}

} // namespace fry
