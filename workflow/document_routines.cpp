#include "workflow/document_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/recentfiles.h"
#include "workflow/commands.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUndoStack>

namespace fry {

namespace {

QString gDocumentPath;
bool gDocumentFileIncomplete = false;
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

QString DatasetBaseName()
{
    return gDocumentPath.isEmpty() ? TheDocument().State().name : QFileInfo(gDocumentPath).completeBaseName();
}

QString DocumentTitle()
{
    return gDocumentPath.isEmpty() ? QStringLiteral("untitled") : QFileInfo(gDocumentPath).fileName();
}

bool DocumentModified()
{
    return !History().isClean();
}

void StartDocument(const QString &path, bool incomplete)
{
    gDocumentPath = path;
    gDocumentFileIncomplete = incomplete;
    History().clear();
    // The empty history is the state of the file (or of no file).
    History().setClean();
    ++gHistoryGeneration;
    ShowDocumentState();
}

void DocumentSaved(const QString &path)
{
    gDocumentPath = path;
    gDocumentFileIncomplete = false;
    History().setClean();
    ShowDocumentState();
}

bool DocumentFileIncomplete()
{
    return gDocumentFileIncomplete;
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
    return RecentFiles(TheSession().recentFiles);
}

void NoteRecentFile(const QString &path)
{
    TheSession().recentFiles = WithRecentFile(RecentDataFiles(), QFileInfo(path).absoluteFilePath());
    if (DataView *data = DataWindow())
        data->ShowRecentFiles(RecentDataFiles());
}

void ForgetRecentFile(const QString &path)
{
    QStringList files = RecentDataFiles();
    files.removeAll(path);
    TheSession().recentFiles = files;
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
    const auto path = platform::RunOpenDialog(ProgramDialogs(), DataWindow()->Widget(), DialogFileName(),
                                              platform::kHideReadOnly | platform::kFileMustExist);
    return path.value_or(QString());
}

namespace {

QString CopyFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("unfinished-saves"));
}

} // namespace

InPlaceSave InPlaceSaveAsked(const QString &what)
{
    const auto agree = [what](const QString &why) {
        return ProgramDialogs().AskYesNo(
            DataWindow()->Widget(), QStringLiteral("Tarnwick"),
            QStringLiteral("Tarnwick cannot create a new file in the folder of %1 (%2), so it cannot save it "
                           "safely by writing a new file and putting it in place.\n\nIt can write over the "
                           "old file instead. If that is interrupted, the file could be damaged: a copy of the "
                           "old file is kept until the save is complete, and offered back at the next start.\n\n"
                           "Write over the old file?")
                .arg(what, why),
            QStringLiteral("&Write over it"), QStringLiteral("Cancel"));
    };
    return InPlaceSave{agree, CopyFolder()};
}

void OfferUnfinishedSaves()
{
    for (const UnfinishedSave &save : FindUnfinishedSaves(CopyFolder())) {
        const QString target = QDir::toNativeSeparators(save.target);
        const QString copy = QDir::toNativeSeparators(save.copy);
        const bool restore = ProgramDialogs().AskYesNo(
            DataWindow()->Widget(), QStringLiteral("Tarnwick"),
            QStringLiteral("Tarnwick was interrupted while it wrote over \"%1\": the file may be damaged. A "
                           "copy of the file as it was before is kept.\n\nPut the old file back?")
                .arg(target),
            QStringLiteral("&Put it back"), QStringLiteral("&Keep the file as it is"));
        if (!restore) {
            KeepUnfinishedSave(save);
            ProgramDialogs().ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                                  QStringLiteral("The copy of the old file stays in \"%1\".").arg(copy),
                                  platform::MessageIcon::Information);
            continue;
        }
        if (const QString failure = RestoreUnfinishedSave(save); !failure.isEmpty())
            ProgramDialogs().ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                                  QStringLiteral("Could not put the old file back over \"%1\": %2. Its copy "
                                                 "stays in \"%3\".")
                                      .arg(target, failure, copy),
                                  platform::MessageIcon::Warning);
    }
}

} // namespace fry
