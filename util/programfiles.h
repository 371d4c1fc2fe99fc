#pragma once

#include <QString>
#include <QStringList>

namespace fry {

// Where a file the program reads at run time (the help, the samples) is looked for, in this
// order: beside the executable, where a build tree keeps it, then in share/tarnwick/ beside the
// executable's bin/ folder, where an installation keeps it. Relative to the executable, so an
// installation works under any prefix.
[[nodiscard]] QStringList ProgramFileCandidates(const QString &programDir, const QString &fileName);

// The first candidate that is a regular file (a symbolic link is followed), or an empty string.
[[nodiscard]] QString FindProgramFile(const QString &programDir, const QString &fileName);

} // namespace fry
