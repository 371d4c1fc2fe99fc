#include "workflow/dataset_routines.h"
#include "workflow/workspace.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/picturestate.h"
#include "workflow/document_routines.h"
#include "workflow/views.h"

#include <QWidget>

namespace fry {

void ResetData(Dataset &dataset)
{
    // Every variable is reset before the first control changes: the handlers those changes
    // raise (and the Fry plot window's load and resize handlers) see the empty dataset.
    dataset.session.ResetView();
    dataset.document.Reset();
    FryView *fry = dataset.EnsureFryPlotWindow();
    fry->Widget()->show();
    DataView *data = dataset.DataWindow();
    ApplyPlotStyles(dataset);
    fry->ResetPens();
    data->ResetPens();
    data->Zoom().SetText(QStringLiteral("1"));
    data->Zoom().SetSpinner(50);
    fry->Zoom().SetText(QStringLiteral("1"));
    fry->Zoom().SetSpinner(50);
    dataset.picture.loaded = false;
    dataset.picture.shown = true;
    data->ResetControls();
    fry->ResetControls();
}

void NewData(Dataset &dataset, bool zoomTyped)
{
    DataView *data = dataset.DataWindow();
    FryView *fry = dataset.EnsureFryPlotWindow();
    fry->ClearPlot();
    ResetData(dataset);
    if (zoomTyped) {
        data->Zoom().SetText(QStringLiteral("0.4"));
        data->Zoom().SetSpinner(20);
        dataset.session.gDataZoom = 0.4;
    }
    data->Widget()->repaint();
    fry->RepaintNow();
    // The discarded points must not stay on the data plot: with no points the layout below
    // does not erase it.
    data->ClearPlot();
    data->ResizeDataArea();
    StartDocument(dataset, QString());
    dataset.picture.keptForNewDataset = !dataset.picture.gImage.isNull();
}

void ApplyPlotStyles(Dataset &dataset)
{
    const PlotStyles &styles = dataset.session.styles;
    if (DataView *data = dataset.DataWindow())
        data->ApplyStyles(styles);
    if (FryView *fry = dataset.FryWindow())
        fry->ApplyStyles(styles);
}

void ShowInfoLine(WindowView *window, const QString &text)
{
    if (window)
        window->ShowInfo(text);
}

} // namespace fry
