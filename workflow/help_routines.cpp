#include "workflow/help_routines.h"

#include "core/output/abouttext.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"

#include <QCoreApplication>
#include <QDir>

namespace fry {

void ShowAbout()
{
    platform::ShowMessage(DataWindow() ? DataWindow()->Widget() : nullptr, QStringLiteral("Tarnwick"),
                          AboutText(), platform::MessageIcon::Information);
}

QString HelpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarnwick.hlp"));
}

void OpenHelpFile(int index)
{
    platform::RunHelp(HelpFilePath(), index == 1 ? platform::kHelpOnHelp : platform::kHelpContents);
}

} // namespace fry
