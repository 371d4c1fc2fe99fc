/*
 * Helpers shared by the main windows: captions, the Edit menu, raising and printing a window,
 * dropped files and zooming by wheel. A drop passes through DroppedFile, whose empty text means
 * there is nothing to open, and then OpenDroppedFile. The functions keep no state between calls.
 */
#include "ui/plotwindow.h"
#include "platform/dialogs.h"

#include "workflow/commands.h"
#include "workflow/workspace.h"
#include "workflow/session_routines.h"
#include "platform/plotsurface.h"
#include "platform/printing.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QUndoGroup>
#include <QWheelEvent>

namespace fry {

QLabel *MakeLabel(QWidget *parent, const QString &text, Qt::Alignment align, int32_t colour)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(align);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (colour >= 0)
        SetTextColour(label, colour);
    return label;
}

void AddEditMenu(QMainWindow *window, QUndoGroup &histories, QAction *&undo, QAction *&redo)
{
    QMenu *edit = window->menuBar()->addMenu(QStringLiteral("&Edit"));
    // The group's actions follow its active stack and enable themselves from it, so callers need
    // not update them.
    undo = histories.createUndoAction(window, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setObjectName(QStringLiteral("mnuEditUndo"));
    redo = histories.createRedoAction(window, QStringLiteral("&Redo"));
    // Ctrl+Y as well as the platform's own redo key (Ctrl+Shift+Z here).
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Tested first so that a platform that already binds Ctrl+Y does not get the key twice.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setShortcuts(redoKeys);
    redo->setObjectName(QStringLiteral("mnuEditRedo"));
    edit->addAction(undo);
    edit->addAction(redo);
}

FigureView PlotViewOf(const PlotSurface &plot)
{
    return {plot.ScaleLeft(),   plot.ScaleTop(), plot.ScaleWidth(),
            plot.ScaleHeight(), plot.width(),    plot.height()};
}

void BringToFront(QWidget *window)
{
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

QString PrintWidget(const Dataset &dataset, QWidget *window)
{
    return platform::PrintImage(dataset.Dialogs(), window, window->grab().toImage(),
                                PrintableTitle(window->windowTitle()));
}

QString PrintableTitle(const QString &windowTitle)
{
    QString title = windowTitle;
    // Removed before simplified() closes the gaps: "Tarnwick  Sample  a.csv[*]" becomes "Tarnwick
    // Sample a.csv".
    title.remove(QLatin1String("[*]"));
    return title.simplified();
}

QString DroppedFile(const QMimeData *mime)
{
    // Several files dropped at once count as none.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

void OpenDroppedFile(Dataset &dataset, const QString &path)
{
    OpenFromOutside(dataset, path);
}

bool WheelZooms(const QWheelEvent *wheel, ZoomBox *zoom)
{
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    const int dy = wheel->angleDelta().y();
    // One step whatever the size of the turn. A sideways turn has dy 0 and moves nothing, yet
    // still counts as handled.
    if (dy != 0)
        zoom->Spinner()->triggerAction(dy > 0 ? QAbstractSlider::SliderSingleStepAdd
                                              : QAbstractSlider::SliderSingleStepSub);
    return true;
}

} // namespace fry
