#pragma once

#include <functional>

namespace fry {

class DataView;
class FryView;
class PreferencesView;

// The windows the routines drive. The data window exists from start-up; the Fry plot window
// and the preferences dialog are made when first needed.
struct ProgramViews {
    DataView *data = nullptr;
    std::function<FryView *()> makeFry;
    std::function<PreferencesView *()> makePreferences;
};

void SetProgramViews(ProgramViews views);
// Forgets every window (they have been destroyed).
void ClearProgramViews();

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
