#pragma once

#include <QString>

namespace fry {

class Dataset;

class WindowView;

// Empties the dataset and returns both windows' controls to their idle state.
void ResetData(Dataset &dataset);
// "&New Data": erase the Fry plot, reset, and lay out the empty data plot; a new, untitled
// history begins. The caller has asked about unsaved changes. `zoomTyped` says
// whether the data zoom was ever accepted from its box (the zoom then restarts at 0.4).
void NewData(Dataset &dataset, bool zoomTyped);
// The style table onto both plots and both reference lines.
void ApplyPlotStyles(Dataset &dataset);
// The info line of a window.
void ShowInfoLine(WindowView *window, const QString &text);

} // namespace fry
