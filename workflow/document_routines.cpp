/*
 * Keeps a dataset's file identity (path, incomplete mark, clean point of the undo history) in step
 * with its windows, and runs the dialogs for opening files and for saves that write over the old
 * file. Starting or saving a document changes the path first and then the history, whose clean
 * state decides whether the document counts as modified. The recent files live in the session, and
 * each change to them is pushed to the data window. Saving in place and the offer to restore after
 * an interruption share one folder of copies, so a copy left there by the first can be found by
 * the second.
 */
#include "workflow/document_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/recentfiles.h"
#include "workflow/commands.h"
#include "workflow/workspace.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUndoStack>

namespace fry {

namespace {

// Either window may be absent, so each is checked before it is told.
void ShowDocumentState(Dataset &dataset)
{
    const QString title = DocumentTitle(dataset);
    const bool modified = DocumentModified(dataset);
    if (DataView *data = dataset.DataWindow())
        data->ShowDocument(title, modified);
    if (FryView *fry = dataset.FryWindow())
        fry->ShowDocument(title, modified);
}

} // namespace

// The history is also the connection's context object, so the connection ends with it. The lambda
// holds the dataset by reference.
void WatchHistory(Dataset &dataset)
{
    // The document's title and modified mark follow the history's clean state.
    QObject::connect(&dataset.history, &QUndoStack::cleanChanged, &dataset.history,
                     [&dataset] { ShowDocumentState(dataset); });
}

QString DocumentPath(const Dataset &dataset)
{
    return dataset.path;
}

// Only the last suffix is dropped: "run.tar.gz" gives "run.tar", while DocumentTitle keeps the
// full "run.tar.gz". With no path, the name comes from the document's state.
QString DatasetBaseName(const Dataset &dataset)
{
    return dataset.path.isEmpty() ? dataset.document.State().name
                                  : QFileInfo(dataset.path).completeBaseName();
}

QString DocumentTitle(const Dataset &dataset)
{
    return dataset.path.isEmpty() ? QStringLiteral("untitled") : QFileInfo(dataset.path).fileName();
}

// Undoing or redoing back to the clean point makes the document unmodified again.
bool DocumentModified(const Dataset &dataset)
{
    return !dataset.history.isClean();
}

void StartDocument(Dataset &dataset, const QString &path, bool incomplete)
{
    // The path is set before the history is cleared, because clearing a modified history emits
    // cleanChanged, and a watcher then shows the title at once.
    dataset.path = path;
    dataset.fileIncomplete = incomplete;
    dataset.history.clear();
    // The empty history is the state of the file (or of no file).
    dataset.history.setClean();
    // A new generation makes an answer noted for the previous document stale: if 4 was answered
    // and this makes it 5, ChangesAnswered is false until the next NoteChangesAnswered.
    ++dataset.historyGeneration;
    // Needed even with WatchHistory connected: a history that was already clean emits no
    // cleanChanged, yet the title may be new.
    ShowDocumentState(dataset);
}

// Unlike StartDocument, this keeps the undo steps and the generation; only the clean point moves
// to the current step.
void DocumentSaved(Dataset &dataset, const QString &path)
{
    dataset.path = path;
    dataset.fileIncomplete = false;
    dataset.history.setClean();
    ShowDocumentState(dataset);
}

bool DocumentFileIncomplete(const Dataset &dataset)
{
    return dataset.fileIncomplete;
}

bool ChangesAnswered(const Dataset &dataset)
{
    return dataset.answeredGeneration == dataset.historyGeneration;
}

void NoteChangesAnswered(Dataset &dataset)
{
    dataset.answeredGeneration = dataset.historyGeneration;
}

QStringList RecentDataFiles(const Dataset &dataset)
{
    return RecentFiles(dataset.session.recentFiles);
}

// The path is made absolute, so the entry does not depend on the current directory.
void NoteRecentFile(Dataset &dataset, const QString &path)
{
    dataset.session.recentFiles =
        WithRecentFile(RecentDataFiles(dataset), QFileInfo(path).absoluteFilePath());
    if (DataView *data = dataset.DataWindow())
        data->ShowRecentFiles(RecentDataFiles(dataset));
}

void ForgetRecentFile(Dataset &dataset, const QString &path)
{
    QStringList files = RecentDataFiles(dataset);
    // Matches the exact string, so the path must be spelled as it is in the list.
    files.removeAll(path);
    dataset.session.recentFiles = files;
    if (DataView *data = dataset.DataWindow())
        data->ShowRecentFiles(files);
}

QString ShowOpenDialog(Dataset &dataset)
{
    const auto path = platform::RunOpenDialog(dataset.Dialogs(), dataset.DataWindow()->Widget(),
                                              dataset.workspace.dialogFileName,
                                              platform::kHideReadOnly | platform::kFileMustExist);
    // An empty string means that no file was chosen.
    return path.value_or(QString());
}

namespace {

QString CopyFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("unfinished-saves"));
}

} // namespace

InPlaceSave InPlaceSaveAsked(const Dataset &dataset, const QString &what)
{
    // Nothing is asked here: the question is put when the returned object's callback is called,
    // with the reason as `why`. It holds the dataset by reference, so the dataset must outlive it,
    // but has its own copy of `what`.
    const auto agree = [&dataset, what](const QString &why) {
        return dataset.Dialogs().AskYesNo(
            dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
            QStringLiteral(
                "Tarnwick cannot create a new file in the folder of %1 (%2), so it cannot save it "
                "safely by writing a new file and putting it in place.\n\nIt can write over the "
                "old file instead. If that is interrupted, the file could be damaged: a copy of the "
                "old file is kept until the save is complete, and offered back at the next start.\n\n"
                "Write over the old file?")
                .arg(what, why),
            QStringLiteral("&Write over it"), QStringLiteral("Cancel"));
    };
    return InPlaceSave{agree, CopyFolder()};
}

void OfferUnfinishedSaves(Dataset &dataset)
{
    for (const UnfinishedSave &save : FindUnfinishedSaves(CopyFolder())) {
        const QString target = QDir::toNativeSeparators(save.target);
        const QString copy = QDir::toNativeSeparators(save.copy);
        const bool restore = dataset.Dialogs().AskYesNo(
            dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
            QStringLiteral("Tarnwick was interrupted while it wrote over \"%1\": the file may be damaged. A "
                           "copy of the file as it was before is kept.\n\nPut the old file back?")
                .arg(target),
            QStringLiteral("&Put it back"), QStringLiteral("&Keep the file as it is"));
        if (!restore) {
            KeepUnfinishedSave(save);
            dataset.Dialogs().ShowMessage(
                dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                QStringLiteral("The copy of the old file stays in \"%1\".").arg(copy),
                platform::MessageIcon::Information);
            continue;
        }
        // An empty string from the restore means success, which is passed over without a message.
        if (const QString failure = RestoreUnfinishedSave(save); !failure.isEmpty())
            dataset.Dialogs().ShowMessage(
                dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                QStringLiteral("Could not put the old file back over \"%1\": %2. Its copy "
                               "stays in \"%3\".")
                    .arg(target, failure, copy),
                platform::MessageIcon::Warning);
    }
}

} // namespace fry
