/*
 * Keeps the recent-file list short and free of repeats, moves it to and from its five stored
 * texts, and works out menu captions and the save name to propose. Stored texts are unpacked into
 * a list and go through the same filter as a plain list.
 */
#include "core/document/recentfiles.h"

#include "util/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace fry {

QStringList RecentFiles(const QStringList &stored)
{
    QStringList files;
    // The limit counts the entries looked at, not those kept: an empty or repeated one among the
    // first four shortens the result, and a fifth is not drawn in.
    for (qsizetype k = 0; k < stored.size() && k < kMaxRecentFiles; ++k) {
        const QString &entry = stored[k];
        if (!entry.isEmpty() && !files.contains(entry))
            files << entry;
    }
    return files;
}

QStringList RecentFiles(const std::array<QString, 5> &array)
{
    // Clamping to 0..4 keeps the end of the range within the five texts: " 3" takes positions 1 to
    // 3.
    const double count = std::clamp(LeadingNumber(array[0]), 0.0, double(kMaxRecentFiles));
    return RecentFiles(QStringList(array.begin() + 1, array.begin() + 1 + int(count)));
}

void SetRecentFiles(std::array<QString, 5> &array, const QStringList &files)
{
    const int n = std::min(int(files.size()), kMaxRecentFiles);
    for (int k = 1; k <= kMaxRecentFiles; ++k)
        array[size_t(k)] = k <= n ? files[k - 1] : QString();
    array[0] = n == 0 ? QStringLiteral("0") : QLatin1Char(' ') + QString::number(n);
}

QStringList WithRecentFile(QStringList files, const QString &path)
{
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles)
        files.removeLast();
    return files;
}

QString RecentFileCaption(int position, const QString &path)
{
    // A very long name is cut in the middle, so that the menu keeps a sensible width.
    constexpr qsizetype kKeep = 30;
    QString name = QFileInfo(path).fileName();
    // Up to 61 characters stay whole; 62 become 30, the ellipsis and 30.
    if (name.size() > 2 * kKeep + 1)
        name = name.left(kKeep) + QChar(0x2026) + name.right(kKeep);
    // Doubled only after the cut, which could otherwise split a pair.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The name goes in last, so that a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("&%1 %2").arg(position).arg(name);
}

QString ProposedSaveName(const QString &documentPath, const QString &picturePath,
                         const QString &lastDialogPath)
{
    if (!documentPath.isEmpty())
        return documentPath;
    if (!picturePath.isEmpty()) {
        const QFileInfo picture(picturePath);
        // Only the last suffix is replaced: "a.b.jpg" proposes "a.b.txt".
        return QDir(picture.path()).filePath(picture.completeBaseName() + QStringLiteral(".txt"));
    }
    const QString untitled = QStringLiteral("untitled.txt");
    if (lastDialogPath.isEmpty())
        return untitled;
    return QDir(QFileInfo(lastDialogPath).path()).filePath(untitled);
}

} // namespace fry
