#pragma once

namespace fry {

class Dataset;

// The Fry plot's ellipse as the user fits it: by hand in two clicks, or by taking the objective
// fit. Each is one undoable edit; the ellipse shows once it is complete.

// The major axis's click (in the Fry plot's data units) opens a hand fit; the next edit joins it.
void ClickMajorAxis(Dataset &dataset, float x, float y);
// The minor axis's click completes the hand fit; false when no major axis has been clicked.
bool ClickMinorAxis(Dataset &dataset, float x, float y);
// Takes the current objective fit for the ellipse; false when there is none or it is stale.
bool UseObjectiveFit(Dataset &dataset);

} // namespace fry
