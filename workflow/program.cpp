/*
 * Marks the workspace as ended, takes down every dataset's windows and leaves the Qt event loop
 * with code 0.
 */
#include "workflow/program.h"

#include "workflow/views.h"
#include "workflow/workspace.h"

#include <QCoreApplication>

namespace fry {

void EndProgram(Workspace &workspace)
{
    workspace.ended = true;
    for (const std::unique_ptr<Dataset> &dataset : workspace.Datasets()) {
        if (FryView *fry = dataset->FryWindow())
            fry->EndWithoutClosing();
        if (DataView *data = dataset->DataWindow())
            data->EndWithoutClosing();
        // Asks only for a dialog already made, so quitting creates none.
        if (PreferencesView *preferences = dataset->PreferencesWindowIfMade())
            preferences->Hide();
    }
    QCoreApplication::exit(0);
}

} // namespace fry
