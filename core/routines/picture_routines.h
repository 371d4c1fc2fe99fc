#pragma once

namespace fry {

// "Load Image": asks for a picture, reads it and places it on the data plot.
void LoadImageFile();
// Places the picture in the data plot's current view (fitted to its width) and sets the
// scroll steps from it.
void PlaceImage();
// The picture at its stored place on the data plot.
void PaintImage();

} // namespace fry
