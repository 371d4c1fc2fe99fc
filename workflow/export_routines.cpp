/*
 * Turns the open dataset into output: a results report, a table of points, or a plot as a figure
 * file, a printed page or clipboard data. Both tables take one path: a suggested name is stored in
 * the workspace, the Save dialog runs, the bytes are built in memory from the document's state,
 * and the outcome is reported on the data window. The figure routines share one description of the
 * plot, made from the document, the window's current view and the session's styles, so that file,
 * print and clipboard show the same thing. Cancelling the Save dialog ends an export before its
 * content is built.
 */
#include "workflow/export_routines.h"
#include "workflow/workspace.h"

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

std::optional<HandFit> CurrentHandFit(const Dataset &dataset)
{
    return dataset.document.State().gEllipse;
}

std::optional<ObjectiveFit> CurrentObjectiveFit(const Dataset &dataset)
{
    const Document &document = dataset.document;
    // The state holds the objective fit as a plain value that cannot say whether it was ever
    // computed, so the document is asked first and the answer is folded into the optional.
    if (!document.HasObjectiveFit())
        return std::nullopt;
    return document.State().objectiveFit;
}

std::optional<double> CurrentRefAngle(const Dataset &dataset)
{
    // An empty result means that no reference line is set, which callers must keep apart from a
    // line at angle 0.
    if (!dataset.document.State().gRefSlope)
        return std::nullopt;
    return dataset.document.State().gRefAngle;
}

// A file name offered first: the dataset's own file's base name with `suffix`.
QString SuggestedName(const Dataset &dataset, const QString &suffix)
{
    // With the suffix "-points.csv", a base name "quartz A" gives "quartz-A-points.csv", and an
    // empty one "tarnwick-points.csv".
    return OfferedFileName(DatasetBaseName(dataset), QStringLiteral("tarnwick"), suffix);
}

// Says on the data window what became of a written export: a message box when it failed.
void ShowWritten(const Dataset &dataset, const QString &path, const SaveResult &result, const QString &what)
{
    DataView *data = dataset.DataWindow();
    if (!result.saved()) {
        dataset.Dialogs().ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                                      result.message(QStringLiteral("the ") + what),
                                      platform::MessageIcon::Warning);
        return;
    }
    // A successful save can still carry a note from the writer, which WrittenLine shows in place
    // of the usual "Wrote ..." line.
    ShowInfoLine(data, WrittenLine(result, path, what));
}

void WriteExport(const Dataset &dataset, const QString &path, const QByteArray &bytes, const QString &what)
{
    // `what` comes without its article: "results" becomes "the results" in the in-place question
    // and in the failure message, but stays bare in the success line.
    ShowWritten(dataset, path,
                SaveFileBytes(path, bytes, InPlaceSaveAsked(dataset, QStringLiteral("the ") + what)), what);
}

QColor StyleColour(const Dataset &dataset, PlotStyleIndex index)
{
    return BgrColour(dataset.session.styles.colour[size_t(index)]);
}

WindowView *PlotWindowOf(const Dataset &dataset, bool fryPlot)
{
    // The cast gives the conditional a common type, since the two windows are of different view
    // classes.
    return fryPlot ? static_cast<WindowView *>(dataset.FryWindow()) : dataset.DataWindow();
}

// The plot at its current view as a figure: the document's points, fits, reference line and
// scale, the plot's styles, and what `options` include.
FigureDescription DescribeFigure(const Dataset &dataset, bool fryPlot, const FigureOptions &options = {})
{
    const DocumentState &state = dataset.document.State();
    FigureDescription figure;
    figure.fryPlot = fryPlot;
    figure.points = dataset.document.Points();
    figure.scale = state.scale;
    figure.axes = options.axes;
    figure.widthMm = options.widthMm;
    figure.heightMm = options.heightMm;
    figure.rasterDpi = options.dpi;
    // Read whether or not the line itself is wanted: the legends of the fits take this angle even
    // when options.refLine is off and figure.refAngle stays empty.
    const std::optional<double> refAngle = CurrentRefAngle(dataset);
    if (options.refLine)
        figure.refAngle = refAngle;
    // Only the Fry plot can have normalized dots. Leaving figure.dots unset also selects the plain
    // caption below, which counts points only; the normalized one gives the number of dots as
    // well.
    if (fryPlot && dataset.FryWindow()->ShowsNormalizedFry())
        figure.dots = NormalizedFryPlotPoints(dataset.document.Grains());
    if (options.caption)
        figure.caption = figure.dots ? NormalizedFryCaption(state.name, qint64(figure.points.size()),
                                                            qint64(figure.dots->size()))
                                     : FigureCaption(fryPlot, state.name, qint64(figure.points.size()));
    // The plot's own colours and sizes, from the style table.
    const auto style = [&dataset, &figure](PlotStyleIndex dots, PlotStyleIndex background,
                                           PlotStyleIndex line) {
        figure.background = StyleColour(dataset, background);
        figure.dotColour = StyleColour(dataset, dots);
        figure.dotSize = dataset.session.styles.size[dots];
        figure.refColour = StyleColour(dataset, line);
    };
    const auto hand = CurrentHandFit(dataset);
    const auto objective = CurrentObjectiveFit(dataset);
    if (fryPlot) {
        // The Fry window must exist when the Fry plot is described, as the data window must for
        // the data plot: neither pointer is checked here.
        figure.view = dataset.FryWindow()->PlotView();
        style(kStyleFryPoints, kStyleFryBackground, kStyleFryRefLine);
        // A hand fit is drawn only while its ellipse is shown, which it is not between the two
        // clicks of a new fit. The legend further down lists the fit either way.
        if (hand && dataset.ellipseShown)
            figure.handEllipse =
                FigureEllipse{hand->major, hand->minor, hand->angle, StyleColour(dataset, kStyleEllipse),
                              dataset.session.styles.size[kStyleEllipse]};
        // The objective ellipse has no such switch: it is drawn whenever the fit exists, in a
        // fixed colour and width rather than from the style table.
        if (objective)
            figure.objectiveEllipse =
                FigureEllipse{objective->major, objective->minor, objective->angle,
                              BgrColour(kObjectiveEllipseColour), 2};
    } else {
        figure.view = dataset.DataWindow()->PlotView();
        style(kStyleDataPoints, kStyleDataBackground, kStyleDataRefLine);
        // On the data plot the reference line is placed through the middle of the view's scale: a
        // scale starting at 10 and 200 wide puts it at x = 110.
        figure.refThrough = QPointF(figure.view.scaleLeft + figure.view.scaleWidth / 2,
                                    figure.view.scaleTop + figure.view.scaleHeight / 2);
        const PictureState &picture = dataset.picture;
        // The photograph must be asked for, loaded and currently shown, so a picture the user has
        // hidden on screen stays out of the figure too.
        if (options.photograph && picture.loaded && picture.shown) {
            figure.photograph = picture.gImage;
            figure.photographPlace = picture.Placement();
        }
        if (options.grainOutlines)
            figure.grainOutlines = dataset.document.Grains();
    }
    // Everything after this point only fills the legend.
    if (!options.legend)
        return figure;
    // Each fit, with a sample of its line when this plot draws its ellipse.
    const auto sampled = [](const std::optional<FigureEllipse> &e) {
        // An invalid QColor marks a legend entry without a line sample. An ellipse that was not
        // set above, or whose major axis is not positive, gets one.
        return e && e->major > 0 ? e->colour : QColor();
    };
    // On the data plot neither ellipse was set above, so both fits are still listed there, as text
    // without a sample and with the default width of 1.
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
    // Tests the figure's own angle, not the local one, so the line gets an entry only when the
    // figure includes it.
    if (figure.refAngle)
        figure.legend.push_back({RefLineLegend(*figure.refAngle), figure.refColour, 1, Qt::DashDotDotLine});
    return figure;
}

} // namespace

void ExportResults(Dataset &dataset)
{
    dataset.workspace.exportFileName = SuggestedName(dataset, QStringLiteral("-results.csv"));
    const QStringList filters = {QStringLiteral("Results table (*.csv)"),
                                 QStringLiteral("Aligned text (*.txt)")};
    const auto choice = platform::RunSaveDialogWithFilters(dataset.Dialogs(), dataset.DataWindow()->Widget(),
                                                           dataset.workspace.exportFileName,
                                                           platform::kOverwritePrompt, filters);
    if (!choice)
        return;
    ResultsReport report;
    const DocumentState &s = dataset.document.State();
    report.datasetName = s.name;
    report.dataFile = DocumentPath(dataset);
    // The photograph's path is reported only while a picture is loaded; otherwise the report's
    // field keeps its default.
    if (dataset.picture.loaded)
        report.photographFile = dataset.picture.path;
    report.points = int(dataset.document.State().gPoints.size());
    report.scale = s.scale;
    report.refAngle = CurrentRefAngle(dataset);
    report.handFit = CurrentHandFit(dataset);
    report.objectiveFit = CurrentObjectiveFit(dataset);
    FillOtherMethods(report, s);
    report.date = QDate::currentDate();
    // The name's ending decides the format, not the filter picked in the dialog: "a.TXT" is
    // written as aligned text, while "a.csv" or a name with no ending becomes CSV.
    const bool text = choice->path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    WriteExport(dataset, choice->path, text ? ResultsText({report}) : ResultsCsv({report}),
                QStringLiteral("results"));
}

void ExportPoints(Dataset &dataset)
{
    dataset.workspace.exportFileName = SuggestedName(dataset, QStringLiteral("-points.csv"));
    const LengthScale scale = dataset.document.State().scale;
    // The position of each filter matters, because the dialog's answer is an index into this list:
    // data units are at 0, the scaled table at 1 when there is a valid scale, and the grain table
    // last when there are grains.
    QStringList filters = {QStringLiteral("Points table, data units (*.csv)")};
    if (scale.valid())
        filters << QStringLiteral("Points table, %1 (*.csv)").arg(scale.UnitLabel());
    // With grains, their ellipses too, in a table that Import Points reads back as grains.
    const bool grains = dataset.document.HasGrains();
    if (grains)
        filters << QStringLiteral("Points with grain ellipses, data units (*.csv)");
    const auto choice = platform::RunSaveDialogWithFilters(dataset.Dialogs(), dataset.DataWindow()->Widget(),
                                                           dataset.workspace.exportFileName,
                                                           platform::kOverwritePrompt, filters);
    if (!choice)
        return;
    const std::vector<DataPoint> points = dataset.document.Points();
    // Index 1 is the scaled table when a scale is valid, but the grain table when there are grains
    // and no scale. Each test below therefore checks the condition that put its filter in the list
    // as well as the index; anything else falls back to data units.
    QByteArray bytes;
    if (grains && choice->filter == filters.size() - 1)
        bytes = GrainEllipsesCsv(points, dataset.document.PointGrains());
    else if (scale.valid() && choice->filter == 1)
        bytes = PointsCsv(points, scale);
    else
        bytes = PointsCsv(points);
    WriteExport(dataset, choice->path, bytes, QStringLiteral("points"));
}

void ExportFigure(Dataset &dataset, bool fryPlot, const FigureOptions &options)
{
    // For the Fry plot of "quartz" as SVG this offers "quartz-fry.svg".
    dataset.workspace.exportFileName =
        SuggestedName(dataset, QLatin1Char('-') + QLatin1String(fryPlot ? "fry" : "data") + QLatin1Char('.') +
                                   FigureSuffix(options.format));
    // The plot is described inside the callback, which runs only once a file has been chosen, so a
    // cancelled dialog costs no drawing.
    const FigureExport done = ExportFigureFile(
        dataset, PlotWindowOf(dataset, fryPlot)->Widget(), dataset.workspace.exportFileName, options,
        [&] { return PlotFigureDrawing(DescribeFigure(dataset, fryPlot, options)); },
        QStringLiteral("the figure"));
    // With neither a refusal nor a save the dialog was cancelled, and nothing is shown. A refusal
    // appears on the window of the plot concerned, while the outcome of a write goes to the data
    // window.
    if (!done.refusal.isEmpty())
        ShowInfoLine(PlotWindowOf(dataset, fryPlot), done.refusal);
    else if (done.saved)
        ShowWritten(dataset, done.path, *done.saved, QStringLiteral("figure"));
}

void PrintFigure(Dataset &dataset, bool fryPlot, const FigureOptions &options)
{
    WindowView *window = PlotWindowOf(dataset, fryPlot);
    const FigureDrawing drawing = PlotFigureDrawing(DescribeFigure(dataset, fryPlot, options));
    // Checked before the print dialog opens, so the user is not asked to choose a printer for an
    // empty page.
    if (!drawing.Drawable()) {
        ShowInfoLine(window, QStringLiteral("The plot has no size: nothing was printed."));
        return;
    }
    const QString title = SuggestedName(dataset, fryPlot ? QStringLiteral("-fry") : QStringLiteral("-data"));
    // An empty string back means success; any other text is shown to the user as it stands. The
    // title has no file suffix, as it names a print and not a file.
    const QString failure =
        platform::PrintDrawing(dataset.Dialogs(), window->Widget(), title, drawing.size,
                               [&drawing](QPainter &painter) { (void)PaintFigure(painter, drawing); });
    ShowInfoLine(window, failure.isEmpty() ? QStringLiteral("Printed the figure.") : failure);
}

void CopyFryPlot(Dataset &dataset)
{
    // The bitmap as the screen shows the plot; the SVG beside it for programs that take vectors.
    const QImage bitmap = dataset.FryWindow()->PlotBitmap();
    // The SVG is described with default options, since no figure dialog comes before a copy.
    platform::PutMimeDataOnClipboard(
        FigureMimeData(PlotFigureDrawing(DescribeFigure(dataset, true)), bitmap));
}

} // namespace fry
