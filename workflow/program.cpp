#include "workflow/program.h"

#include "workflow/views.h"

#include <QCoreApplication>

namespace fry {

namespace {
ProgramViews gViews;
FryView *gFry = nullptr;
PreferencesView *gPreferences = nullptr;
bool gEnded = false;
} // namespace

void SetProgramViews(ProgramViews views)
{
    gViews = std::move(views);
    gFry = nullptr;
    gPreferences = nullptr;
    gEnded = false;
}

void ClearProgramViews()
{
    gViews = ProgramViews();
    gFry = nullptr;
    gPreferences = nullptr;
}

platform::Dialogs &ProgramDialogs()
{
    Q_ASSERT(gViews.dialogs);
    return *gViews.dialogs;
}

DataView *DataWindow()
{
    return gViews.data;
}

FryView *FryWindow()
{
    return gFry;
}

FryView *EnsureFryPlotWindow()
{
    if (!gFry && gViews.makeFry)
        gFry = gViews.makeFry();
    return gFry;
}

PreferencesView *PreferencesWindow()
{
    if (!gPreferences && gViews.makePreferences)
        gPreferences = gViews.makePreferences();
    return gPreferences;
}

void EndProgram()
{
    gEnded = true;
    if (gFry)
        gFry->EndWithoutClosing();
    if (gViews.data)
        gViews.data->EndWithoutClosing();
    if (gPreferences)
        gPreferences->Hide();
    QCoreApplication::exit(0);
}

bool ProgramEnded()
{
    return gEnded;
}

void SetProgramEnded(bool ended)
{
    gEnded = ended;
}

} // namespace fry
