#include "workflow/document_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/recentfiles.h"
#include "workflow/commands.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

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

bool ChangesAnswered()
{
    return gAnsweredGeneration == gHistoryGeneration;
}

void NoteChangesAnswered()
{
    gAnsweredGeneration = gHistoryGeneration;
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

void ForgetRecentFile(const QString &path)
{
    QStringList files = RecentDataFiles();
    files.removeAll(path);
    SetRecentFiles(gFileMenuArray, files);
    if (DataView *data = DataWindow())
        data->ShowRecentFiles(files);
}

QString &DialogFileName()
{
    static QString name;
    return name;
}

QString ShowOpenDialog()
{
    const auto path = platform::RunOpenDialog(DataWindow()->Widget(), DialogFileName(),
                                              platform::kHideReadOnly | platform::kFileMustExist);
    return path.value_or(QString());
}

} // namespace fry
