#pragma once

#include <QString>

namespace fry {

class Dataset;

// "&Quit": asks about unsaved changes, then ends at once without writing the settings.
void QuitProgram(Dataset &dataset);
// The desktop's session is ending. With interaction allowed the user is asked as before a
// close; false means the user cancelled and the session should not end. Going on, the
// settings are written as a close writes them.
[[nodiscard]] bool CommitSessionData(Dataset &dataset, bool interactionAllowed);

// A file named on the command line or dropped on a window: a picture loads as the photograph,
// anything else is read as a data file (after the question about unsaved changes).
void OpenFromOutside(Dataset &dataset, const QString &path);

} // namespace fry
