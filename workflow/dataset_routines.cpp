#include "workflow/dataset_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/picturestate.h"
#include "workflow/document_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"

#include <QWidget>

namespace fry {

void ResetData()
{
    // Every variable is reset before the first control changes: the handlers those changes
    // raise (and the Fry plot window's load and resize handlers) see the empty dataset.
    TheSession().ResetView();
    TheDocument().Reset();
    FryView *fry = EnsureFryPlotWindow();
    fry->Widget()->show();
    DataView *data = DataWindow();
    ApplyPlotStyles();
    fry->ResetPens();
    data->ResetPens();
    data->Zoom().SetText(QStringLiteral("1"));
    data->Zoom().SetSpinner(50);
    fry->Zoom().SetText(QStringLiteral("1"));
    fry->Zoom().SetSpinner(50);
    ThePicture().loaded = false;
    ThePicture().shown = true;
    data->ResetControls();
    fry->ResetControls();
}

void NewData(bool zoomTyped)
{
    DataView *data = DataWindow();
    FryView *fry = EnsureFryPlotWindow();
    fry->ClearPlot();
    ResetData();
    if (zoomTyped) {
        data->Zoom().SetText(QStringLiteral("0.4"));
        data->Zoom().SetSpinner(20);
        gDataZoom = 0.4;
    }
    data->Widget()->repaint();
    fry->RepaintNow();
    // The discarded points must not stay on the data plot: with no points the layout below
    // does not erase it.
    data->ClearPlot();
    data->ResizeDataArea();
    StartDocument(QString());
    ThePicture().keptForNewDataset = !ThePicture().image.isNull();
}

void ApplyPlotStyles()
{
    const PlotStyles &styles = TheSession().styles;
    if (DataView *data = DataWindow())
        data->ApplyStyles(styles);
    if (FryView *fry = FryWindow())
        fry->ApplyStyles(styles);
}

void ShowInfoLine(WindowView *window, const QString &text)
{
    if (window)
        window->ShowInfo(text);
}

} // namespace fry
