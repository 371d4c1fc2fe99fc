#include "ui/plotwindow.h"

#include "workflow/commands.h"
#include "platform/plotsurface.h"
#include "platform/printing.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QUndoStack>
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

void AddEditMenu(QMainWindow *window, QAction *&undo, QAction *&redo)
{
    QMenu *edit = window->menuBar()->addMenu(QStringLiteral("&Edit"));
    undo = UndoStack().createUndoAction(window, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setObjectName(QStringLiteral("mnuEditUndo"));
    redo = UndoStack().createRedoAction(window, QStringLiteral("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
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
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

QString PrintWidget(QWidget *window)
{
    return platform::PrintImage(window, window->grab().toImage(), window->windowTitle());
}

bool WheelZooms(const QWheelEvent *wheel, ZoomBox *zoom)
{
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    const int dy = wheel->angleDelta().y();
    if (dy != 0)
        zoom->Spinner()->triggerAction(dy > 0 ? QAbstractSlider::SliderSingleStepAdd
                                              : QAbstractSlider::SliderSingleStepSub);
    return true;
}

} // namespace fry
