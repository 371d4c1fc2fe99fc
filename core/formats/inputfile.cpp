#include "core/formats/inputfile.h"

#include "util/pathbytes.h"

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

// Why a file is not read, as the rest of a sentence whose subject is the file.
struct Refusal {
    QString predicate; // "is a folder, not a file"; empty when the file may be read
    [[nodiscard]] bool refused() const { return !predicate.isEmpty(); }
    [[nodiscard]] QString Message(const QString &path) const
    {
        return refused() ? QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(path), predicate)
                         : QString();
    }
    [[nodiscard]] QString Reason() const { return refused() ? QStringLiteral("it ") + predicate : QString(); }
};

const QString kNotRegular =
    QStringLiteral("is not a regular file (a device, pipe or socket) and is not read");

Refusal TooLarge(qint64 size, InputKind kind)
{
    const qint64 mb = 1024 * 1024;
    return {QStringLiteral("is too large for a %1 (%2 MB; the limit is %3 MB)")
                .arg(kind == InputKind::PointsTable ? QStringLiteral("points table") : QStringLiteral("data file"))
                .arg((size + mb - 1) / mb)
                .arg(kMaxDataFileBytes / mb)};
}

Refusal Check(const QString &path, InputKind kind)
{
#ifdef Q_OS_UNIX
    // By the name's own bytes, which need not be UTF-8. stat follows links: a link to a regular
    // file is one, a link to /dev/zero is not.
    const QByteArray native = PathBytes(path);
    struct stat status {
    };
    if (::stat(native.constData(), &status) != 0) {
        struct stat link {
        };
        return {::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)
                    ? QStringLiteral("is a link that leads to no file (a broken link or a loop)")
                    : QStringLiteral("does not exist")};
    }
    if (S_ISDIR(status.st_mode))
        return {QStringLiteral("is a folder, not a file")};
    if (!S_ISREG(status.st_mode))
        return {kNotRegular};
    if (kind != InputKind::Picture && status.st_size > kMaxDataFileBytes)
        return TooLarge(status.st_size, kind);
    return {};
#else
    // QFileInfo follows links: a link to a regular file is one, a link to /dev/zero is not.
    const QFileInfo info(path);
    if (!info.exists())
        return {info.isSymLink() ? QStringLiteral("is a link that leads to no file (a broken link or a loop)")
                                 : QStringLiteral("does not exist")};
    if (info.isDir())
        return {QStringLiteral("is a folder, not a file")};
    if (!info.isFile())
        return {kNotRegular};
    if (kind != InputKind::Picture && info.size() > kMaxDataFileBytes)
        return TooLarge(info.size(), kind);
    return {};
#endif
}

Refusal Open(QFile &file, InputKind kind)
{
    const QString path = file.fileName();
    const Refusal problem = Check(path, kind);
    if (problem.refused())
        return problem;
#ifdef Q_OS_UNIX
    // Opened without blocking, then checked again on the open handle: the path may have been
    // replaced by a pipe or device since the check above.
    const int fd = ::open(PathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno))};
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {kNotRegular};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {QStringLiteral("cannot be opened: %1").arg(file.errorString())};
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot be opened: %1").arg(file.errorString())};
#endif
    return {};
}

} // namespace

bool FileExists(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {
    };
    return ::stat(PathBytes(path).constData(), &status) == 0;
#else
    return QFileInfo::exists(path);
#endif
}

QString CheckInputFile(const QString &path, InputKind kind)
{
    return Check(path, kind).Message(path);
}

QString OpenInputFile(QFile &file, InputKind kind)
{
    return Open(file, kind).Message(file.fileName());
}

namespace {

InputBytes ReadInputBytes(const QString &path, InputKind kind)
{
    InputBytes result;
    QFile file(path);
    Refusal problem = Open(file, kind);
    if (!problem.refused()) {
        // One byte past the limit tells a file that grew since the check.
        result.bytes = file.read(kMaxDataFileBytes + 1);
        if (result.bytes.size() > kMaxDataFileBytes)
            problem = TooLarge(file.size(), kind);
        else if (file.error() != QFileDevice::NoError)
            problem = {QStringLiteral("could not be read: %1").arg(file.errorString())};
    }
    if (problem.refused()) {
        result.bytes.clear();
        result.error = problem.Message(path);
        result.reason = problem.Reason();
    }
    return result;
}

} // namespace

InputBytes ReadDataFileBytes(const QString &path)
{
    return ReadInputBytes(path, InputKind::DataFile);
}

InputBytes ReadPointsTableBytes(const QString &path)
{
    return ReadInputBytes(path, InputKind::PointsTable);
}

} // namespace fry
