/*
 * Shows the about box and finds, opens or prints the path of the help file. HelpFilePath and
 * PrintHelpFileLocation search from the program's own folder and differ when nothing is found: the
 * first still hands a candidate path to the viewer, the second reports failure.
 */
#include "workflow/help_routines.h"
#include "workflow/workspace.h"

#include "core/output/abouttext.h"
#include "workflow/views.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "util/programfiles.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace fry {

namespace {

constexpr QLatin1String kHelpFileName("Tarnwick.hlp");

} // namespace

void ShowAbout(const Dataset &dataset)
{
    // Without a data window the box gets a null parent instead of a widget.
    dataset.Dialogs().ShowMessage(dataset.DataWindow() ? dataset.DataWindow()->Widget() : nullptr,
                                  QStringLiteral("Tarnwick"), AboutText(),
                                  platform::MessageIcon::Information);
}

QString HelpFilePath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString found = FindProgramFile(programDir, kHelpFileName);
    // Without a help file the viewer's message names where an installation keeps it.
    return found.isEmpty() ? ProgramFileCandidates(programDir, kHelpFileName).constLast() : found;
}

int PrintHelpFileLocation()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString found = FindProgramFile(programDir, kHelpFileName);
    if (found.isEmpty()) {
        const QStringList looked = ProgramFileCandidates(programDir, kHelpFileName);
        std::fprintf(stderr, "tarnwick: no help file: looked for %s\n",
                     qPrintable(looked.join(QStringLiteral(" and "))));
        return 1;
    }
    // Standard output gets the bare path in the platform's own separators, so a script can take
    // the line as it is.
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(found)));
    return 0;
}

void OpenHelpFile(int index)
{
    // An index other than 1 opens the contents.
    platform::RunHelp(HelpFilePath(), index == 1 ? platform::kHelpOnHelp : platform::kHelpContents);
}

} // namespace fry
