/*
 * Builds and destroys the windows of a workspace's datasets. StartProgram makes a ProgramWindows,
 * whose OpenDataset creates the data window at once and gives the dataset factories for the plot
 * window and the preferences. The factories store what they make in the same DatasetWindows entry,
 * from which the destructor later deletes it.
 */
#include "ui/program.h"

#include "workflow/document_routines.h"
#include "workflow/session_routines.h"
#include "workflow/workspace.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "ui/frmpreferences.h"

#include <QGuiApplication>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace fry {

ProgramWindows::ProgramWindows(Workspace &workspace, platform::Dialogs &dialogs)
    : m_workspace(workspace), m_dialogs(dialogs)
{}

ProgramWindows::~ProgramWindows()
{
    // The order matters: the windows are told to end without closing, the dataset lets go of its
    // views, and then they are deleted. The preferences dialog was built on the data window, so it
    // goes before it. Plot and preferences may still be null here.
    for (const std::unique_ptr<DatasetWindows> &windows : m_windows) {
        if (windows->plot)
            windows->plot->EndWithoutClosing();
        if (windows->data)
            windows->data->EndWithoutClosing();
        windows->dataset->ClearViews();
        delete windows->preferences;
        delete windows->plot;
        delete windows->data;
    }
}

DatasetWindows &ProgramWindows::OpenDataset()
{
    Dataset &dataset = m_workspace.OpenDataset();
    m_windows.push_back(std::make_unique<DatasetWindows>());
    // The factories below keep this pointer. It stays valid when m_windows grows, since the entry
    // itself is on the heap.
    DatasetWindows *windows = m_windows.back().get();
    windows->dataset = &dataset;
    // The windows ask through the dialogs from their construction on.
    ProgramViews dialogsOnly;
    dialogsOnly.dialogs = &m_dialogs;
    dataset.SetViews(std::move(dialogsOnly));
    windows->data = new frmFryData(dataset);
    ProgramViews views;
    views.dialogs = &m_dialogs;
    views.data = windows->data;
    views.makeFry = [windows]() -> FryView * {
        windows->plot = new frmFryPlot(*windows->dataset);
        windows->plot->Load();
        return windows->plot;
    };
    views.makePreferences = [windows]() -> PreferencesView * {
        windows->preferences = new frmPreferences(windows->dataset->Dialogs(), windows->data);
        return windows->preferences;
    };
    // Replaces the dialogs-only views, and has to come before Load, which needs makeFry to show
    // the plot window.
    dataset.SetViews(std::move(views));
    WatchHistory(dataset);
#ifndef QT_NO_SESSIONMANAGER
    // The desktop's log-off asks about unsaved changes as a close does, where it lets us ask.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, windows->data,
                     [&dataset](QSessionManager &manager) {
                         // Interaction is requested just when there are changes to ask about, and
                         // release() is called just when it was granted.
                         const bool ask = DocumentModified(dataset) && manager.allowsInteraction();
                         const bool proceed = CommitSessionData(dataset, ask);
                         if (ask)
                             manager.release();
                         if (!proceed)
                             manager.cancel();
                     });
#endif
    windows->data->Load();
    StartDocument(dataset, QString()); // a new dataset starts a new history: nothing to ask about
    windows->data->show();
    return *windows;
}

Program StartProgram(platform::Dialogs &dialogs)
{
    Program program;
    program.workspace = std::make_unique<Workspace>();
    program.windows = StartProgram(*program.workspace, dialogs);
    return program;
}

std::unique_ptr<ProgramWindows> StartProgram(Workspace &workspace, platform::Dialogs &dialogs)
{
    auto windows = std::make_unique<ProgramWindows>(workspace, dialogs);
    const DatasetWindows &first = windows->OpenDataset();
    OfferUnfinishedSaves(*first.dataset);
    return windows;
}

} // namespace fry
