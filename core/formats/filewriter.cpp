#include "core/formats/filewriter.h"

#include "util/pathbytes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The note of a save in place: the target's path, then the digests of the old and the new
// bytes, one a line. The copy lies beside it under the same name with ".old".
struct Note {
    QString path;
    QByteArray oldDigest;
    QByteArray newDigest;
};

std::optional<Note> ReadNote(const QString &notePath)
{
    QFile file(notePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(1 << 16).split('\n');
    if (lines.size() < 3 || lines[0].isEmpty())
        return std::nullopt;
    return Note{QString::fromUtf8(lines[0]), lines[1], lines[2]};
}

QString CopyPathOf(const QString &notePath)
{
    return notePath.left(notePath.size() - int(qstrlen(".note"))) + QStringLiteral(".old");
}

void Forget(const UnfinishedSave &save, bool copyToo)
{
    QFile::remove(save.note);
    if (copyToo)
        QFile::remove(save.copy);
}

SaveResult WriteInPlace(const QString &path, const QByteArray &bytes, const QString &whyInPlace,
                        const InPlaceSave &inPlace)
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
    // Without anyone to ask (a command line), the file is not written over: say only why no new
    // file could be made.
    if (inPlace.copyFolder.isEmpty() || !inPlace.agree) {
        result.reason = QStringLiteral("no new file can be created in its folder (%1)").arg(whyInPlace);
        return result;
    }
    if (!inPlace.agree(whyInPlace)) {
        result.reason = whyInPlace + QStringLiteral(", and writing over the old file was not chosen");
        return result;
    }
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.reason = file.errorString();
        return result;
    }
    // The old bytes are safe in our own folder, and the note that names them is written last,
    // before the first byte of the target changes: a kill from here on leaves the copy to offer.
    const QString stem = QDir(inPlace.copyFolder)
                             .filePath(QString::fromLatin1(Digest(QFileInfo(path).absoluteFilePath().toUtf8()).left(16)) +
                                       QLatin1Char('-') + QString::number(QDateTime::currentMSecsSinceEpoch()));
    UnfinishedSave save{QFileInfo(path).absoluteFilePath(), stem + QStringLiteral(".old"), stem + QStringLiteral(".note")};
    if (!QDir().mkpath(inPlace.copyFolder) || !WriteWhole(save.copy, old) ||
        !WriteWhole(save.note, save.target.toUtf8() + '\n' + Digest(old) + '\n' + Digest(bytes) + '\n')) {
        Forget(save, true);
        result.reason = QStringLiteral("%1, and no copy of the old file could be kept in %2")
                            .arg(whyInPlace, QDir::toNativeSeparators(inPlace.copyFolder));
        return result;
    }
    const QString failure = Overwrite(file, bytes);
    if (failure.isEmpty() && ::fsync(file.handle()) == 0) {
        file.close();
        if (file.error() == QFileDevice::NoError) {
            Forget(save, true);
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
    if (restoreFailure.isEmpty())
        Forget(save, true);
    else
        result.reason += QStringLiteral("; putting the old contents back failed too: ") + restoreFailure +
                         QStringLiteral(" (a copy of the old file is kept in ") +
                         QDir::toNativeSeparators(save.copy) + QLatin1Char(')');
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

namespace {

// The temporary file of a save lies beside its target under a name of our own, so that one
// left by a save cut short is known for ours and removed by the next save of the same file.
QString TempPrefix(const QFileInfo &target)
{
    // Shown with U+FFFD for bytes that are not UTF-8, so that the name makes a valid pattern below.
    return QLatin1Char('.') + ShownName(target.fileName()) + QStringLiteral(".tarnwick-");
}

void RemoveStrayTemporaries(const QFileInfo &target)
{
    const QString prefix = TempPrefix(target);
    QDir folder = target.dir();
    for (const QString &name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QString tail = name.mid(prefix.size());
        const bool ours = tail.size() == 6 && std::all_of(tail.cbegin(), tail.cend(), [](QChar c) {
                              return c.unicode() < 0x80 && c.isLetterOrNumber();
                          });
        if (ours)
            folder.remove(name);
    }
}

// Permissions of a new file as the user's umask leaves them; those of the old file otherwise.
QFileDevice::Permissions PermissionsFor(const QFileInfo &target)
{
    if (target.exists())
        return QFile::permissions(target.filePath());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFile::ReadOwner | QFile::ReadUser}, {S_IWUSR, QFile::WriteOwner | QFile::WriteUser},
        {S_IRGRP, QFile::ReadGroup}, {S_IWGRP, QFile::WriteGroup}, {S_IROTH, QFile::ReadOther},
        {S_IWOTH, QFile::WriteOther}};
    for (const auto &[bit, permission] : bits)
        if (mode & bit)
            p |= permission;
    return p;
}

} // namespace

SaveResult SaveFileBytes(const QString &path, const QByteArray &bytes, const InPlaceSave &inPlace)
{
    SaveResult result;
    result.path = path;
    // A pipe, a device or a folder is never replaced by a regular file.
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        result.reason = QStringLiteral("it is not a regular file");
        return result;
    }
    // A link is followed: the file it names is replaced, and the link stays a link.
    const QFileInfo linked(path);
    const QFileInfo target(linked.isSymLink() ? linked.symLinkTarget() : path);
    QTemporaryFile temp(target.dir().filePath(TempPrefix(target) + QStringLiteral("XXXXXX")));
    if (!temp.open()) {
        // The temporary file could not be created. Over an existing file that can itself be
        // written, write in place; anything else fails with the reason given.
        if (target.exists() && target.isFile())
            return WriteInPlace(target.filePath(), bytes, temp.errorString(), inPlace);
        result.reason = temp.errorString();
        return result;
    }
    // A short write (disk full, file size limit) shows in the flush and in the file's size.
    const qint64 written = temp.write(bytes);
    if (written != bytes.size() || !temp.flush() || temp.size() != bytes.size() || ::fsync(temp.handle()) != 0) {
        result.reason = written < 0 ? temp.errorString() : ShortWrite(std::min<qint64>(temp.size(), written), bytes.size());
        return result; // the temporary file goes with `temp`; the target stays as it was
    }
    temp.setPermissions(PermissionsFor(target));
    temp.close();
    // By the name's own bytes: a name that is not UTF-8 is written under that name.
    if (::rename(QFile::encodeName(temp.fileName()).constData(), PathBytes(target.filePath()).constData()) != 0) {
        result.reason = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    temp.setAutoRemove(false);
    RemoveStrayTemporaries(target);
    result.outcome = SaveResult::Outcome::Saved;
    return result;
}

std::vector<UnfinishedSave> FindUnfinishedSaves(const QString &copyFolder)
{
    std::vector<UnfinishedSave> found;
    const QDir folder(copyFolder);
    for (const QString &name : folder.entryList({QStringLiteral("*.note")}, QDir::Files, QDir::Name)) {
        UnfinishedSave save;
        save.note = folder.filePath(name);
        save.copy = CopyPathOf(save.note);
        const std::optional<Note> note = ReadNote(save.note);
        if (!note || !QFileInfo(save.copy).isFile()) {
            QFile::remove(save.note); // no copy to offer: the save never began writing
            continue;
        }
        save.target = note->path;
        QFile target(save.target);
        const QByteArray now = target.open(QIODevice::ReadOnly) ? Digest(target.readAll()) : QByteArray();
        // The new bytes all there, or the old ones untouched: nothing to offer.
        if (now == note->newDigest || now == note->oldDigest) {
            Forget(save, true);
            continue;
        }
        found.push_back(save);
    }
    return found;
}

QString RestoreUnfinishedSave(const UnfinishedSave &save)
{
    QFile copy(save.copy);
    if (!copy.open(QIODevice::ReadOnly))
        return copy.errorString();
    const QByteArray old = copy.readAll();
    QFile target(save.target);
    if (!target.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return target.errorString();
    const QString failure = Overwrite(target, old);
    if (!failure.isEmpty())
        return failure;
    target.close();
    Forget(save, true);
    return QString();
}

void KeepUnfinishedSave(const UnfinishedSave &save)
{
    Forget(save, false);
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace fry
