#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace fry {

// Largest data file the program reads. A full 32767-point file is under 1 MB; the limit
// leaves room for notes and long lines while keeping a stray large file from taking minutes
// and gigabytes.
inline constexpr qint64 kMaxDataFileBytes = 64 * 1024 * 1024;

// A points table is read under the data file's size limit, and named as what it is.
enum class InputKind { DataFile, Picture, PointsTable };

// Whether anything exists at the path (links followed), found by the name's own bytes.
[[nodiscard]] bool FileExists(const QString &path);

// Checks, before anything is opened, that the path names a regular file that can be read
// without blocking or running out of memory: not a folder, device, pipe or socket, and for a
// data file not larger than kMaxDataFileBytes. Returns "" when it may be read, else the
// message for the user.
[[nodiscard]] QString CheckInputFile(const QString &path, InputKind kind);

// Opens a file that passed the check for reading, without ever blocking on it: a file swapped
// for a pipe after the check is refused, not waited on. Returns "" or the message.
[[nodiscard]] QString OpenInputFile(QFile &file, InputKind kind);

// A data file's bytes, or why it is not read: `error` names the file ("\"a.txt\" is a folder,
// not a file"), `reason` does not ("it is a folder, not a file"), for a caller that shows the
// file's name beside it.
struct InputBytes {
    QByteArray bytes;
    QString error;
    QString reason;
};
[[nodiscard]] InputBytes ReadDataFileBytes(const QString &path);
// The same for a table of points to import: "is too large for a points table".
[[nodiscard]] InputBytes ReadPointsTableBytes(const QString &path);

} // namespace fry
