#pragma once

#include <QString>

namespace fry {

// The Open dialog of data files and pictures; an empty path when cancelled.
[[nodiscard]] QString ShowOpenDialog();
void LoadDataFile();
// The part of LoadDataFile after the dialog.
void LoadDataFromPath(const QString &path);
void SaveDataFile();

} // namespace fry
