#pragma once

#include "core/model/lengthscale.h"

#include <QString>

namespace fry {

class Dataset;

// "Load Image": asks for a picture, reads it and places it on the data plot.
void LoadImageFile(Dataset &dataset);
// Reads the picture at `path`, places it in the view and links it to the dataset (one
// undoable edit). False, with the reason on the info line, when it cannot be read.
bool LoadPhotograph(Dataset &dataset, const QString &path);
// Places the picture in the data plot's current view (fitted to its width) and sets the
// scroll steps from it; a linked photograph whose placement is not fixed follows.
void PlaceImage(Dataset &dataset);
// The picture at its stored place on the data plot.
void PaintImage(Dataset &dataset);
// When no part of the picture lies in the data plot's view, says so on the info line, with
// which way to zoom or scroll.
void ReportPictureOutOfView(Dataset &dataset);

// Brings the picture in line with the dataset's photograph link: reads the file it names when
// another is shown, places it where the dataset says, shows or hides it. A file that cannot be
// read leaves no picture; the link stays.
void FollowPhotograph(Dataset &dataset);
// After a dataset with a photograph was read: when the photograph cannot be read, says so
// and offers to locate it. The points, reference line and fit stay whatever the answer.
void CheckLinkedPhotograph(Dataset &dataset);
// Before a save: a picture kept by New Data is linked to the new dataset where it lies.
void LinkKeptPicture(Dataset &dataset);

// Sets the dataset's scale (one undoable edit) and says so on the info line; a scale that is
// not valid removes it.
void ApplyScale(Dataset &dataset, const LengthScale &scale);

// The data units one pixel of the photograph covers across, or 0 without a photograph.
[[nodiscard]] double DataUnitsPerPhotographPixel(const Dataset &dataset);

} // namespace fry
