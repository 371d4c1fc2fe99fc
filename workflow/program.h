#pragma once

#include <functional>

namespace fry {

namespace platform {
class Dialogs;
}

class DataView;
class FryView;
class PreferencesView;

// The windows the routines drive. The data window exists from start-up; the Fry plot window
// and the preferences dialog are made when first needed.
struct ProgramViews {
    // Everything that waits for a person; the program was started with it and it outlives the
    // windows.
    platform::Dialogs *dialogs = nullptr;
    DataView *data = nullptr;
    std::function<FryView *()> makeFry;
    std::function<PreferencesView *()> makePreferences;
};

void SetProgramViews(ProgramViews views);
// Forgets every window (they have been destroyed).
void ClearProgramViews();

// The dialogs the program was started with.
[[nodiscard]] platform::Dialogs &ProgramDialogs();
[[nodiscard]] DataView *DataWindow();
// The Fry plot window, or null before it is made.
[[nodiscard]] FryView *FryWindow();
// Makes the Fry plot window (running its load handler) if it does not exist yet.
FryView *EnsureFryPlotWindow();
[[nodiscard]] PreferencesView *PreferencesWindow();

// "&Quit": ends at once; no close handler runs and nothing is written.
void EndProgram();
[[nodiscard]] bool ProgramEnded();
void SetProgramEnded(bool ended);

} // namespace fry
