#include "ui/program.h"

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "workflow/document_routines.h"
#include "workflow/session_routines.h"
#include "workflow/program.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "ui/frmpreferences.h"

#include <QGuiApplication>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace fry {

frmFryData *frmData = nullptr;
frmFryPlot *frmPlot = nullptr;
frmPreferences *frmPrefs = nullptr;

frmFryData *StartProgram(platform::Dialogs &dialogs)
{
    frmData = new frmFryData();
    ProgramViews views;
    views.dialogs = &dialogs;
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
#ifndef QT_NO_SESSIONMANAGER
    // The desktop's log-off asks about unsaved changes as a close does, where it lets us ask.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, frmData, [](QSessionManager &manager) {
        const bool ask = DocumentModified() && manager.allowsInteraction();
        const bool proceed = CommitSessionData(ask);
        if (ask)
            manager.release();
        if (!proceed)
            manager.cancel();
    });
#endif
    frmData->Load();
    StartDocument(QString()); // a new run starts a new history: nothing to ask about
    frmData->show();
    OfferUnfinishedSaves();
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
    TheDocument().Reset();
}

} // namespace fry
