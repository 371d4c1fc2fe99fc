#pragma once

#include "core/formats/pointscsv.h"
#include "core/model/placement.h"

#include <QString>

namespace fry {

class Dataset;

// Where the points of a table come from, as the user confirms it before the import.
struct ImportChoice {
    bool yDown = false;               // picture pixels: y grows downward
    bool onPhotograph = false;        // pixels of the loaded photograph, placed through it
    bool photographAvailable = false; // a photograph is loaded to place them on
};

// The table's numbers turned into data units: y mirrored for pixels counted downward, or
// taken through the photograph's placement (its place in data units and its size in pixels).
[[nodiscard]] PointsImportOptions ImportPlacement(const ImportChoice &choice, const PicturePlacement &photograph);

// "Import Points...": asks about unsaved changes, a table and where its points come from, then
// shows the points as a new dataset with the view fitted to them.
void ImportPointsTable(Dataset &dataset);

} // namespace fry
