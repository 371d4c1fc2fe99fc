#pragma once

#include "workflow/views.h"
#include "platform/controls.h"
#include "ui/zoombox.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMainWindow>
#include <QMimeData>

#include <cstdint>

class QLabel;
class QUndoGroup;
class QMenu;
class QWheelEvent;

namespace fry {

class Dataset;
class PlotSurface;

// A caption on a window's panel; a colour below zero keeps the panel's text colour.
QLabel *MakeLabel(QWidget *parent, const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                  int32_t colour = -1);
// The Edit menu: Undo and Redo of the document's history, with the standard keys.
void AddEditMenu(QMainWindow *window, QUndoGroup &histories, QAction *&undo, QAction *&redo);
// The part of the user plane `plot` shows, and its size in pixels.
FigureView PlotViewOf(const PlotSurface &plot);
// Shows `window` in front of the others, restored if it was minimised, with the focus.
void BringToFront(QWidget *window);
// Prints what `window` shows through the print dialog; an empty text, or why it failed.
QString PrintWidget(const Dataset &dataset, QWidget *window);
// A window's title as a document name: the modified mark's placeholder gone, blanks single.
[[nodiscard]] QString PrintableTitle(const QString &windowTitle);
// The one local file a drag carries, or "" when it carries anything else.
[[nodiscard]] QString DroppedFile(const QMimeData *mime);
// Opens a file dropped on a window as the command line opens it.
void OpenDroppedFile(Dataset &dataset, const QString &path);
// Ctrl with the wheel moves the zoom spinner one step; true when the event was that.
bool WheelZooms(const QWheelEvent *wheel, ZoomBox *zoom);

// What both main windows share: an info line, a zoom box with its "Zoom same as" item, the
// Edit menu, a layout that follows the window's size and state, and a close that the
// program's end can skip. `View` is the window's view interface. The window shows `dataset`,
// which outlives it.
template <typename View> class PlotWindow : public QMainWindow, public View
{
public:
    explicit PlotWindow(Dataset &dataset, QWidget *parent = nullptr) : QMainWindow(parent), m_dataset(dataset)
    {
        setAcceptDrops(true);
    }

    void ShowInfo(const QString &text) override { panInfoLine->setText(text); }
    [[nodiscard]] ZoomControl &Zoom() override { return *m_zoom; }
    void SetZoomLinkMark(bool linked) override { mnuOptionsZoom->setChecked(linked); }
    void EndWithoutClosing() override
    {
        mClosing = true;
        QMainWindow::hide();
    }

protected:
    // Prints the window as it looks, or says on the info line why it could not.
    void PrintWindow()
    {
        const QString failure = PrintWidget(m_dataset, this);
        if (!failure.isEmpty())
            ShowInfo(failure);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QMainWindow::resizeEvent(event);
        this->Relayout();
    }
    // A data file or a photograph dropped on the window opens as from the command line.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!DroppedFile(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const QString path = DroppedFile(event->mimeData());
        if (path.isEmpty())
            return;
        event->acceptProposedAction();
        OpenDroppedFile(m_dataset, path);
    }
    void changeEvent(QEvent *event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            this->Relayout();
    }

    Dataset &m_dataset;
    ZoomBox *m_zoom = nullptr;
    Panel *panInfoLine = nullptr;
    QAction *mnuOptionsZoom = nullptr;
    QAction *mnuEditUndo = nullptr;
    QAction *mnuEditRedo = nullptr;
    bool mClosing = false;
};

} // namespace fry
