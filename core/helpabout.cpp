/*
 * Adds the Help menu to a window and carries out its entries: two open the help file in different
 * modes, the third shows the about box. The menu handlers capture nothing and call the free
 * functions here, so they do not depend on the caller's action variables.
 */
#include "core/frycore.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "ui/frmfrydata.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QDir>

namespace fry {

QString AboutText()
{
    const QStringList lines = {
        QStringLiteral("Tarnwick 3.1"),
        QStringLiteral("Strain measurement using the Fry"),
        QStringLiteral("point to point method"),
        QString(),
        QStringLiteral("Written for field and laboratory geologists"),
        QStringLiteral("who measure finite strain from the centres"),
        QStringLiteral("of deformed grains, clasts and ooids."),
        QStringLiteral("By the Tarnwick developers."),
        QString(),
        QStringLiteral("Questions and reports of faults:"),
        QStringLiteral("see the README that comes with the program."),
        QString(),
        QStringLiteral("Date of this version: March 19th, 2004"),
    };
    // The empty entries become blank lines between the paragraphs.
    return lines.join(QStringLiteral("\r\n"));
}

void ShowAbout()
{
    platform::ShowMessage(frmData, QStringLiteral("Tarnwick"), AboutText(),
                          platform::MessageIcon::Information);
}

QString HelpFilePath()
{
    // Built from the executable's directory, so the current working directory does not matter.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarnwick.hlp"));
}

void AddHelpMenu(QMainWindow *window, std::array<QAction *, 2> &contents, QAction *&about)
{
    // The menu owns the actions, and the caller gets plain pointers. Passing the window as context
    // ends each connection when the window is destroyed.
    QMenu *help = window->menuBar()->addMenu(QStringLiteral("&Help"));
    contents[0] = help->addAction(QStringLiteral("&Tarnwick Help"), window, [] { OpenHelpFile(0); });
    contents[1] = help->addAction(QStringLiteral("&Help on Help"), window, [] { OpenHelpFile(1); });
    about = help->addAction(QStringLiteral("&About Tarnwick"), window, [] { ShowAbout(); });
}

void OpenHelpFile(int index)
{
    // Any index other than 1 opens the contents.
    platform::RunHelp(HelpFilePath(), index == 1 ? platform::kHelpOnHelp : platform::kHelpContents);
}

} // namespace fry
