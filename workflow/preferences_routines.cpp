/*
 * Runs the preferences dialog on a copy of the session's plot styles, then applies the result to
 * both plots.
 */
#include "workflow/preferences_routines.h"
#include "workflow/workspace.h"

#include "core/document/session.h"
#include "workflow/dataset_routines.h"
#include "workflow/views.h"

namespace fry {

void EditPreferences(Dataset &dataset)
{
    PreferencesView *dialog = dataset.PreferencesWindow();
    if (!dialog)
        return;
    Session &session = dataset.session;
    dialog->SetStyles(session.styles);
    dialog->ShowModal();
    // Read once the modal dialog has returned, however it was closed.
    session.styles = dialog->Styles();
    ApplyPlotStyles(dataset);
    if (DataView *data = dataset.DataWindow())
        data->ResizeDataArea();
    if (FryView *fry = dataset.FryWindow())
        fry->ResizeFryPlotArea();
}

} // namespace fry
