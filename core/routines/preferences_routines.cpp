/*
 * Lets the user edit the plot styles in a modal dialog, then stores them in the dataset, applies
 * them and resizes both plot areas.
 */
#include "core/routines/preferences_routines.h"

#include "core/dataset.h"
#include "core/routines/dataset_routines.h"
#include "core/routines/program.h"
#include "core/routines/views.h"

namespace fry {

void EditPreferences()
{
    PreferencesView *dialog = PreferencesWindow();
    if (!dialog)
        return;
    Dataset &dataset = TheDataset();
    dialog->SetStyles(dataset.State().styles);
    dialog->ShowModal();
    // Stored before ApplyPlotStyles, which is handed no styles itself.
    dataset.SetStyles(dialog->Styles());
    ApplyPlotStyles();
    if (DataView *data = DataWindow())
        data->ResizeDataArea();
    if (FryView *fry = FryWindow())
        fry->ResizeFryPlotArea();
}

} // namespace fry
