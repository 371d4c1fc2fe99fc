#include "ui/program.h"

#include "core/dataset.h"
#include "core/picturestate.h"
#include "core/routines/program.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "ui/frmpreferences.h"

namespace fry {

frmFryData *frmData = nullptr;
frmFryPlot *frmPlot = nullptr;
frmPreferences *frmPrefs = nullptr;

frmFryData *StartProgram()
{
    frmData = new frmFryData();
    ProgramViews views;
    views.data = frmData;
    views.makeFry = []() -> FryView * {
        frmPlot = new frmFryPlot();
        frmPlot->Load();
        return frmPlot;
    };
    views.makePreferences = []() -> PreferencesView * {
        frmPrefs = new frmPreferences(frmData);
        return frmPrefs;
    };
    SetProgramViews(std::move(views));
    frmData->Load();
    frmData->show();
    return frmData;
}

void DestroyProgramWindows()
{
    if (frmPlot)
        frmPlot->EndWithoutClosing();
    if (frmData)
        frmData->EndWithoutClosing();
    ClearProgramViews();
    delete frmPrefs;
    frmPrefs = nullptr;
    delete frmPlot;
    frmPlot = nullptr;
    delete frmData;
    frmData = nullptr;
    ThePicture() = PictureState();
    TheDataset().ClearPoints();
    gNumPoints = 0;
    gPoints.clear();
}

} // namespace fry
