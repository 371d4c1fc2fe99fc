#pragma once

#include "core/formats/filewriter.h"

#include <QString>
#include <QStringList>

class QUndoStack;

namespace fry {

// The dataset as a document: the file it was read from or last saved to, the history of its
// edits, and whether it holds changes that are not saved. The history's clean state is the
// saved state: undoing past a save marks the dataset modified again.
[[nodiscard]] QString DocumentPath();
// The file's name, or "untitled" for a dataset never read or saved.
[[nodiscard]] QString DocumentTitle();
// The file's base name, or the dataset's name when it has no file yet: what exports are named by.
[[nodiscard]] QString DatasetBaseName();
[[nodiscard]] bool DocumentModified();
// A new history for a dataset just read from `path`, or emptied (no path); `incomplete` when
// the file held lines that were not read, so that the dataset is not all of the file.
void StartDocument(const QString &path, bool incomplete = false);
// The dataset was written to `path`.
void DocumentSaved(const QString &path);
// The dataset's file holds lines that were not read: saving over it would lose them.
[[nodiscard]] bool DocumentFileIncomplete();

// The question about the unsaved changes has been answered at the session's end, and nothing
// has been edited since: the windows may close without asking again.
[[nodiscard]] bool ChangesAnswered();
void NoteChangesAnswered();

// The Open dialog of data files and pictures; an empty path when cancelled.
[[nodiscard]] QString ShowOpenDialog();
// The name last chosen in any Open or Save dialog; offered again next time.
[[nodiscard]] QString &DialogFileName();

// How a save may write over a file in place when its folder refuses a new file: only when the
// user agrees (asked about `what`, "the data file"), with a copy of the old file kept in the
// program's data folder until the save completes.
[[nodiscard]] InPlaceSave InPlaceSaveAsked(const QString &what);
// At the start: a save in place that was cut short (a crash, a kill) is offered back: the copy
// of the old file is put back, or kept where it lies for the user.
void OfferUnfinishedSaves();

// The four most recently read or saved data files, newest first.
[[nodiscard]] QStringList RecentDataFiles();
void NoteRecentFile(const QString &path);
void ForgetRecentFile(const QString &path);

} // namespace fry
