#pragma once

#include "core/formats/filewriter.h"

#include <QString>
#include <QStringList>

class QUndoStack;

namespace fry {

class Dataset;

// The dataset as a document: the file it was read from or last saved to, the history of its
// edits, and whether it holds changes that are not saved. The history's clean state is the
// saved state: undoing past a save marks the dataset modified again.
[[nodiscard]] QString DocumentPath(const Dataset &dataset);
// The file's name, or "untitled" for a dataset never read or saved.
[[nodiscard]] QString DocumentTitle(const Dataset &dataset);
// The file's base name, or the dataset's name when it has no file yet: what exports are named by.
[[nodiscard]] QString DatasetBaseName(const Dataset &dataset);
[[nodiscard]] bool DocumentModified(const Dataset &dataset);
// A new history for a dataset just read from `path`, or emptied (no path); `incomplete` when
// the file held lines that were not read, so that the dataset is not all of the file.
void StartDocument(Dataset &dataset, const QString &path, bool incomplete = false);
// The dataset was written to `path`.
void DocumentSaved(Dataset &dataset, const QString &path);
// The dataset's file holds lines that were not read: saving over it would lose them.
[[nodiscard]] bool DocumentFileIncomplete(const Dataset &dataset);

// The question about the unsaved changes has been answered at the session's end, and nothing
// has been edited since: the windows may close without asking again.
[[nodiscard]] bool ChangesAnswered(const Dataset &dataset);
void NoteChangesAnswered(Dataset &dataset);

// The dataset's windows show its file's title and whether it is modified as its history moves.
void WatchHistory(Dataset &dataset);

// The Open dialog of data files and pictures; an empty path when cancelled.
[[nodiscard]] QString ShowOpenDialog(Dataset &dataset);

// How a save may write over a file in place when its folder refuses a new file: only when the
// user agrees (asked about `what`, "the data file"), with a copy of the old file kept in the
// program's data folder until the save completes.
[[nodiscard]] InPlaceSave InPlaceSaveAsked(const Dataset &dataset, const QString &what);
// At the start: a save in place that was cut short (a crash, a kill) is offered back: the copy
// of the old file is put back, or kept where it lies for the user.
void OfferUnfinishedSaves(Dataset &dataset);

// The four most recently read or saved data files, newest first.
[[nodiscard]] QStringList RecentDataFiles(const Dataset &dataset);
void NoteRecentFile(Dataset &dataset, const QString &path);
void ForgetRecentFile(Dataset &dataset, const QString &path);

} // namespace fry
