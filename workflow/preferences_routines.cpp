/*
 * Runs the modal style dialog on the session's styles, takes back whatever it holds when it
 * closes, and applies that before laying out again whichever plot windows exist.
 */
#include "workflow/preferences_routines.h"

#include "core/document/session.h"
#include "workflow/dataset_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"

namespace fry {

void EditPreferences()
{
    PreferencesView *dialog = PreferencesWindow();
    if (!dialog)
        return;
    Session &session = TheSession();
    dialog->SetStyles(session.styles);
    dialog->ShowModal();
    session.styles = dialog->Styles();
    ApplyPlotStyles();
    if (DataView *data = DataWindow())
        data->ResizeDataArea();
    if (FryView *fry = FryWindow())
        fry->ResizeFryPlotArea();
}

} // namespace fry
