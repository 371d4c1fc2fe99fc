#pragma once

namespace fry {

// "Load Image": asks for a picture, reads it and places it on the data plot.
void LoadImageFile();
// Places the picture in the data plot's current view (fitted to its width) and sets the
// scroll steps from it.
void PlaceImage();
// The picture at its stored place on the data plot.
void PaintImage();
// When no part of the picture lies in the data plot's view, says so on the info line, with
// which way to zoom or scroll.
void ReportPictureOutOfView();

} // namespace fry
