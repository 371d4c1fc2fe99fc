#pragma once

#include "workflow/views.h"
#include "platform/controls.h"
#include "ui/zoombox.h"

#include <QAction>
#include <QMainWindow>

namespace fry {

// What both main windows share: an info line, a zoom box with its "Zoom same as" item, and a
// close that the program's end can skip. `View` is the window's view interface.
template <typename View> class PlotWindow : public QMainWindow, public View
{
public:
    explicit PlotWindow(QWidget *parent = nullptr) : QMainWindow(parent) {}

    void ShowInfo(const QString &text) override { panInfoLine->setText(text); }
    [[nodiscard]] ZoomControl &Zoom() override { return *m_zoom; }
    void SetZoomLinkMark(bool linked) override { mnuOptionsZoom->setChecked(linked); }
    void EndWithoutClosing() override
    {
        mClosing = true;
        QMainWindow::hide();
    }

protected:
    ZoomBox *m_zoom = nullptr;
    Panel *panInfoLine = nullptr;
    QAction *mnuOptionsZoom = nullptr;
    bool mClosing = false;
};

} // namespace fry
