#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace fry {

inline constexpr int kMaxRecentFiles = 4;

// The files of a recent-file list as its menu shows them: each once, none empty, at most four.
[[nodiscard]] QStringList RecentFiles(const QStringList &stored);
// The recent sample files live in five texts as the settings store keeps them: position 0 the
// count (" 3", or "0" for none), positions 1..4 the paths, newest first.
[[nodiscard]] QStringList RecentFiles(const std::array<QString, 5> &array);
void SetRecentFiles(std::array<QString, 5> &array, const QStringList &files);
// `path` first; an older entry of the same path goes, and at most four stay.
[[nodiscard]] QStringList WithRecentFile(QStringList files, const QString &path);
// The menu caption "&1 name": the file's name, an "&" in it doubled so that it is shown.
[[nodiscard]] QString RecentFileCaption(int position, const QString &path);

// The name the Save dialog proposes: the dataset's own file; for a dataset never saved the
// photograph's base name with ".txt" beside it; otherwise "untitled.txt" in the folder last
// used. Never the photograph itself.
[[nodiscard]] QString ProposedSaveName(const QString &documentPath, const QString &picturePath,
                                       const QString &lastDialogPath);

} // namespace fry
