#pragma once

namespace fry {

class Dataset;

class PlotSurface;
class WindowView;

// Draws on the Fry plot the vectors between the point at `index` and every earlier point.
void PlotFryPairs(Dataset &dataset, int index);
// PlotFryPairs of every point, in one pass.
void PlotAllFryPairs(Dataset &dataset);

void DrawEllipse(PlotSurface *surface, double cx, double cy, double a, double b, double angle);

// Both reference lines along the stored slope: through the data plot's centre and through
// the Fry plot's origin.
void PlaceRefLines(Dataset &dataset);
// Zooms the data plot so that the points fit, then rebuilds the Fry plot. False when the Fry
// plot was not rebuilt (its window is minimised).
bool ZoomToData(Dataset &dataset);

// Sets the Fry plot's zoom (on its spinner's steps) so that the central vacancy spans about a
// third of the plot's smaller side, from the centres' mean nearest-neighbour distance. Nothing
// changes for fewer than two distinct points. The plot is rebuilt when the zoom changes.
void ZoomFryToVacancy(Dataset &dataset);
// After a load, an import or accepted grains: the Fry plot opens readable, unless the zooms
// are linked (the data plot's zoom then rules both).
void ZoomFryToVacancyUnlessLinked(Dataset &dataset);

// The zoom of `from` changed while the zooms are linked: the other window follows it.
void PropagateLinkedZoom(Dataset &dataset, WindowView *from);
// "Zoom same as": links the zooms (taking the other window's zoom) or unlinks them.
void ToggleZoomLink(Dataset &dataset, WindowView *from);

} // namespace fry
