/*
 * Adds the Help menu to a main window and hands the created actions back through the reference
 * parameters, so that the caller can reach them later.
 */
#include "ui/helpmenu.h"

#include "workflow/help_routines.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

namespace fry {

void AddHelpMenu(const Dataset &dataset, QMainWindow *window, std::array<QAction *, 2> &contents,
                 QAction *&about)
{
    QMenu *help = window->menuBar()->addMenu(QStringLiteral("&Help"));
    contents[0] = help->addAction(QStringLiteral("&Tarnwick Help"), window, [] { OpenHelpFile(0); });
    contents[1] = help->addAction(QStringLiteral("&Help on Help"), window, [] { OpenHelpFile(1); });
    // The action keeps a reference to the dataset, which therefore has to outlive the window.
    about = help->addAction(QStringLiteral("&About Tarnwick"), window, [&dataset] { ShowAbout(dataset); });
    contents[0]->setShortcut(QKeySequence::HelpContents);
    contents[0]->setObjectName(QStringLiteral("mnuHelpContents0"));
    contents[1]->setObjectName(QStringLiteral("mnuHelpContents1"));
    about->setObjectName(QStringLiteral("mnuHelpAbout"));
}

} // namespace fry
