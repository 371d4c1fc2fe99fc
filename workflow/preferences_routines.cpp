#include "workflow/preferences_routines.h"

#include "core/document/dataset.h"
#include "workflow/dataset_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"

namespace fry {

void EditPreferences()
{
    PreferencesView *dialog = PreferencesWindow();
    if (!dialog)
        return;
    Dataset &dataset = TheDataset();
    dialog->SetStyles(dataset.State().styles);
    dialog->ShowModal();
    dataset.SetStyles(dialog->Styles());
    ApplyPlotStyles();
    if (DataView *data = DataWindow())
        data->ResizeDataArea();
    if (FryView *fry = FryWindow())
        fry->ResizeFryPlotArea();
}

} // namespace fry
