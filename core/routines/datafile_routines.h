#pragma once

#include "core/datafile.h"

#include <QString>

namespace fry {

// The Open dialog of data files and pictures; an empty path when cancelled.
[[nodiscard]] QString ShowOpenDialog();
void LoadDataFile();
// The part of LoadDataFile after the dialog.
void LoadDataFromPath(const QString &path);
void SaveDataFile();
// Replaces the dataset with what a file held (read from `path`, empty for none) and shows it
// in both windows: reset, points, ellipse, reference line, zoom to the data, Fry plot.
void ShowDataset(const DataFileContent &content, const QString &path);
void ShowDataset(const DataFileContent &content, const QString &path, const QString &name);

} // namespace fry
