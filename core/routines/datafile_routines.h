#pragma once

#include <QString>

namespace fry {

// The Open dialog of data files and pictures; an empty path when cancelled.
[[nodiscard]] QString ShowOpenDialog();
// Asks about unsaved changes first; a cancelled question or dialog keeps the dataset.
void LoadDataFile();
// The part of LoadDataFile after the dialog; false when the file was not read.
bool LoadDataFromPath(const QString &path);
// True when the dataset was written; false when the dialog was cancelled or writing failed.
bool SaveDataFile();

} // namespace fry
