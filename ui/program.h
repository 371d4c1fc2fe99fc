#pragma once

namespace fry {

namespace platform {
class Dialogs;
}

class frmFryData;
class frmFryPlot;
class frmPreferences;

// The windows; they exist from start-up (the Fry plot window and the dialog from first use)
// until the program ends.
extern frmFryData *frmData;
extern frmFryPlot *frmPlot;
extern frmPreferences *frmPrefs;

// Start-up: creates the data window, runs its load handler and shows it. Every dialog that
// waits for a person goes through `dialogs`, which must outlive the windows.
frmFryData *StartProgram(platform::Dialogs &dialogs);
// Destroys every window without running any handler (tests start every case afresh).
void DestroyProgramWindows();

} // namespace fry
