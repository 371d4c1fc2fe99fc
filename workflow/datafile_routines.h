#pragma once

#include "core/formats/datafile.h"
#include "core/formats/pointscsv.h"

#include <QString>

namespace fry {

class Dataset;

// Before unsaved changes would be lost, asks whether to save them. True to go on (nothing to
// lose, saved, or discarded); false when the user cancels or the save fails or is cancelled.
[[nodiscard]] bool ConfirmDiscardChanges(Dataset &dataset);
// Asks about unsaved changes first; a cancelled question or dialog keeps the dataset.
void LoadDataFile(Dataset &dataset);
// A recent file chosen from the menu: read it, or, when it is gone, say so and drop it.
void OpenRecentFile(Dataset &dataset, const QString &path);
// The part of LoadDataFile after the dialog; false when the file was not read.
bool LoadDataFromPath(Dataset &dataset, const QString &path);
// Writes the dataset to its own file without a dialog once it has one that it can keep in
// full: read or saved before, writable, and read without lines that a save would lose.
// Otherwise, as for a dataset made from an imported table, it asks for a name (SaveDataFileAs).
// True when the dataset was written; false when the dialog was cancelled or writing failed.
bool SaveDataFile(Dataset &dataset);
// Asks for the file's name, proposing the dataset's own file; true when it was written.
bool SaveDataFileAs(Dataset &dataset);
// True when Save writes to the dataset's own file without asking for a name.
[[nodiscard]] bool SavesInPlace(Dataset &dataset);
// Replaces the dataset with what a file held (read from `path`, empty for none) and shows it
// in both windows: reset, points, ellipse, reference line, zoom to the data, Fry plot. Points
// (and their grains) `imported` from a table come as an undoable edit of the new dataset instead: they are in no
// data file, so the dataset counts as changed until it is saved; with them the new dataset
// links the photograph `importedOn` when the points were placed on it.
void ShowDataset(Dataset &dataset, const DataFileContent &content, const QString &path,
                 const PointsImport *imported = nullptr, const PhotographLink &importedOn = {});

} // namespace fry
