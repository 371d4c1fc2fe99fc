/*
 * Lists the places a program file may be in and returns the first that holds it as a file.
 */
#include "util/programfiles.h"

#include <QDir>
#include <QFileInfo>

namespace fry {

QStringList ProgramFileCandidates(const QString &programDir, const QString &fileName)
{
    const QDir dir(programDir);
    // cleanPath folds the ".." by text alone: /opt/x/bin leads to /opt/x/share/tarnwick/.
    return {QDir::cleanPath(dir.filePath(fileName)),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/tarnwick/") + fileName))};
}

QString FindProgramFile(const QString &programDir, const QString &fileName)
{
    for (const QString &candidate : ProgramFileCandidates(programDir, fileName)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace fry
