#pragma once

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
[[nodiscard]] bool DocumentModified();
// A new history for a dataset just read from `path`, or emptied (no path).
void StartDocument(const QString &path);
// The dataset was written to `path`.
void DocumentSaved(const QString &path);

// Before unsaved changes would be lost, asks whether to save them. True to go on (nothing to
// lose, saved, or discarded); false when the user cancels or the save fails or is cancelled.
[[nodiscard]] bool ConfirmDiscardChanges();
// "&Quit": asks about unsaved changes, then ends at once without writing the settings.
void QuitProgram();
// The desktop's session is ending. With interaction allowed the user is asked as before a
// close; false means the user cancelled and the session should not end. Going on, the
// settings are written as a close writes them.
[[nodiscard]] bool CommitSessionData(bool interactionAllowed);

// The four most recently read or saved data files, newest first.
[[nodiscard]] QStringList RecentDataFiles();
void NoteRecentFile(const QString &path);
// A recent file chosen from the menu: read it, or, when it is gone, say so and drop it.
void OpenRecentFile(const QString &path);

} // namespace fry
