#include "workflow/document_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/recentfiles.h"
#include "workflow/commands.h"
#include "workflow/datafile_routines.h"
#include "workflow/program.h"
#include "workflow/settings_routines.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

namespace fry {

namespace {

QString gDocumentPath;
// Each change of the history's position; a question answered at the session's end holds
// only while it stays the same.
quint64 gHistoryGeneration = 0;
quint64 gAnsweredGeneration = ~quint64(0);

void ShowDocumentState()
{
    const QString title = DocumentTitle();
    const bool modified = DocumentModified();
    if (DataView *data = DataWindow())
        data->ShowDocument(title, modified);
    if (FryView *fry = FryWindow())
        fry->ShowDocument(title, modified);
}

} // namespace

namespace {

// The history, with the document's title and modified mark following its clean state.
QUndoStack &History()
{
    QUndoStack &stack = UndoStack();
    static const bool watched = [&stack] {
        QObject::connect(&stack, &QUndoStack::cleanChanged, &stack, [] { ShowDocumentState(); });
        QObject::connect(&stack, &QUndoStack::indexChanged, &stack, [] { ++gHistoryGeneration; });
        return true;
    }();
    Q_UNUSED(watched);
    return stack;
}

} // namespace

QString DocumentPath()
{
    return gDocumentPath;
}

QString DocumentTitle()
{
    return gDocumentPath.isEmpty() ? QStringLiteral("untitled") : QFileInfo(gDocumentPath).fileName();
}

bool DocumentModified()
{
    return !History().isClean();
}

void StartDocument(const QString &path)
{
    gDocumentPath = path;
    History().clear();
    // The empty history is the state of the file (or of no file).
    History().setClean();
    ++gHistoryGeneration;
    ShowDocumentState();
}

void DocumentSaved(const QString &path)
{
    gDocumentPath = path;
    History().setClean();
    ShowDocumentState();
}

bool ConfirmDiscardChanges()
{
    if (!DocumentModified() || gAnsweredGeneration == gHistoryGeneration)
        return true;
    const QString text =
        QStringLiteral("The dataset \"%1\" has changes that are not saved.").arg(DocumentTitle());
    switch (platform::AskSaveChanges(DataWindow()->Widget(), QStringLiteral("Tarnwick"), text)) {
    case platform::SaveChoice::Save:
        return SaveDataFile();
    case platform::SaveChoice::Discard:
        return true;
    case platform::SaveChoice::Cancel:
        break;
    }
    return false;
}

void QuitProgram()
{
    if (ConfirmDiscardChanges())
        EndProgram();
}

bool CommitSessionData(bool interactionAllowed)
{
    if (interactionAllowed && !ConfirmDiscardChanges())
        return false;
    // The windows may be closed after this without another question about the same changes.
    gAnsweredGeneration = gHistoryGeneration;
    SaveSettings();
    return true;
}

QStringList RecentDataFiles()
{
    return RecentFiles(gFileMenuArray);
}

void NoteRecentFile(const QString &path)
{
    SetRecentFiles(gFileMenuArray, WithRecentFile(RecentDataFiles(), QFileInfo(path).absoluteFilePath()));
    if (DataView *data = DataWindow())
        data->ShowRecentFiles(RecentDataFiles());
}

void OpenRecentFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        QStringList files = RecentDataFiles();
        files.removeAll(path);
        SetRecentFiles(gFileMenuArray, files);
        DataWindow()->ShowRecentFiles(files);
        platform::ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("The data file \"%1\" is no longer there. It has been taken off "
                                             "the list of recent files.")
                                  .arg(QDir::toNativeSeparators(path)),
                              platform::MessageIcon::Warning);
        return;
    }
    if (!ConfirmDiscardChanges())
        return;
    LoadDataFromPath(path);
}

} // namespace fry
