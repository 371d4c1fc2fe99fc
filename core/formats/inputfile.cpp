#include "core/formats/inputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fry {

namespace {

QString Shown(const QString &path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

QString TooLarge(const QString &path, qint64 size)
{
    const qint64 mb = 1024 * 1024;
    return QStringLiteral("%1 is too large for a data file (%2 MB; the limit is %3 MB)")
        .arg(Shown(path))
        .arg((size + mb - 1) / mb)
        .arg(kMaxDataFileBytes / mb);
}

} // namespace

QString CheckInputFile(const QString &path, InputKind kind)
{
    // QFileInfo follows links: a link to a regular file is one, a link to /dev/zero is not.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(Shown(path));
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file").arg(Shown(path));
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file (a device, pipe or socket) and is not read")
            .arg(Shown(path));
    if (kind == InputKind::DataFile && info.size() > kMaxDataFileBytes)
        return TooLarge(path, info.size());
    return QString();
}

QString OpenInputFile(QFile &file, InputKind kind)
{
    const QString path = file.fileName();
    const QString problem = CheckInputFile(path, kind);
    if (!problem.isEmpty())
        return problem;
#ifdef Q_OS_UNIX
    // Opened without blocking, then checked again on the open handle: the path may have been
    // replaced by a pipe or device since the check above.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 cannot be opened: %2").arg(Shown(path), qt_error_string(errno));
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return QStringLiteral("%1 is not a regular file (a device, pipe or socket) and is not read")
            .arg(Shown(path));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("%1 cannot be opened: %2").arg(Shown(path), file.errorString());
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be opened: %2").arg(Shown(path), file.errorString());
#endif
    return QString();
}

InputBytes ReadDataFileBytes(const QString &path)
{
    InputBytes result;
    QFile file(path);
    result.error = OpenInputFile(file, InputKind::DataFile);
    if (!result.error.isEmpty())
        return result;
    // One byte past the limit tells a file that grew since the check.
    result.bytes = file.read(kMaxDataFileBytes + 1);
    if (result.bytes.size() > kMaxDataFileBytes) {
        result.error = TooLarge(path, file.size());
        result.bytes.clear();
    } else if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("%1 could not be read: %2").arg(Shown(path), file.errorString());
        result.bytes.clear();
    }
    return result;
}

} // namespace fry
