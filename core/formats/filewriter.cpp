#include "core/formats/filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <csignal>

namespace fry {

namespace {

QString ShortWrite(qint64 written, qint64 wanted)
{
    return QStringLiteral("only %1 of %2 bytes could be written (is the disk full or the file size limited?)")
        .arg(std::max<qint64>(written, 0))
        .arg(wanted);
}

// Writes all of `bytes` from the start of an open file and cuts it to their length.
// Returns "" or the reason it failed.
QString Overwrite(QFile &file, const QByteArray &bytes)
{
    if (!file.seek(0))
        return file.errorString();
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return written < 0 ? file.errorString() : ShortWrite(written, bytes.size());
    if (!file.resize(bytes.size()))
        return file.errorString();
    return QString();
}

SaveResult WriteInPlace(const QString &path, const QByteArray &bytes, const QString &whyInPlace)
{
    SaveResult result;
    result.path = path;
    result.reason = whyInPlace;
    // Only a regular file that can be opened for writing is overwritten: anything else fails
    // as the temporary file did, with nothing changed.
    if (!QFileInfo(path).isFile())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return result;
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.reason = file.errorString();
        return result;
    }
    const QString failure = Overwrite(file, bytes);
    if (failure.isEmpty()) {
        file.close();
        if (file.error() == QFileDevice::NoError) {
            result.outcome = SaveResult::Outcome::SavedInPlace;
            return result;
        }
    }
    result.reason = failure.isEmpty() ? file.errorString() : failure;
    file.unsetError();
    if (!file.isOpen() && !file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        result.outcome = SaveResult::Outcome::FailedNotRestored;
        return result;
    }
    const QString restoreFailure = Overwrite(file, old);
    result.outcome = restoreFailure.isEmpty() ? SaveResult::Outcome::FailedRestored
                                              : SaveResult::Outcome::FailedNotRestored;
    if (!restoreFailure.isEmpty())
        result.reason += QStringLiteral("; putting the old contents back failed too: ") + restoreFailure;
    return result;
}

} // namespace

QString SaveResult::message(const QString &what) const
{
    const QString quoted = QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
    const QString shown = what.isEmpty() ? quoted : what + QLatin1Char(' ') + quoted;
    switch (outcome) {
    case Outcome::Saved:
        return QString();
    case Outcome::SavedInPlace:
        return QStringLiteral("%1 was saved by writing over the old file, because no new file can be "
                              "created in its folder (%2).")
            .arg(shown, reason);
    case Outcome::Failed:
        return QStringLiteral("Could not save %1: %2. The file on disk was not changed.")
            .arg(shown, reason);
    case Outcome::FailedRestored:
        return QStringLiteral("Could not save %1 by writing over it: %2. Its old contents were put back.")
            .arg(shown, reason);
    case Outcome::FailedNotRestored:
        return QStringLiteral("Could not save %1 by writing over it: %2. The file on disk is damaged; "
                              "the data is still in the program.")
            .arg(shown, reason);
    }
    return QString();
}

SaveResult SaveFileBytes(const QString &path, const QByteArray &bytes)
{
    SaveResult result;
    result.path = path;
    // A pipe, a device or a folder is never replaced by a regular file.
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        result.reason = QStringLiteral("it is not a regular file");
        return result;
    }
    // Unbuffered, so that a short write (disk full, file size limit) shows in write()'s count:
    // buffered, QSaveFile would commit a truncated file as complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The temporary file could not be created. Over an existing file that can itself be
        // written, write in place; anything else fails with the reason QSaveFile gave.
        const QFileInfo target(path);
        if (target.exists() && target.isFile())
            return WriteInPlace(path, bytes, file.errorString());
        result.reason = file.errorString();
        return result;
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        result.reason = file.error() != QFileDevice::NoError && written < 0
                            ? file.errorString()
                            : ShortWrite(written, bytes.size());
        file.cancelWriting(); // the temporary file goes with `file`; the target stays as it was
        return result;
    }
    if (!file.commit()) {
        result.reason = file.errorString();
        return result;
    }
    result.outcome = SaveResult::Outcome::Saved;
    return result;
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace fry
