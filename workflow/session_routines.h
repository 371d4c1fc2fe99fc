#pragma once

namespace fry {

// "&Quit": asks about unsaved changes, then ends at once without writing the settings.
void QuitProgram();
// The desktop's session is ending. With interaction allowed the user is asked as before a
// close; false means the user cancelled and the session should not end. Going on, the
// settings are written as a close writes them.
[[nodiscard]] bool CommitSessionData(bool interactionAllowed);

} // namespace fry
