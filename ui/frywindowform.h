#pragma once

#include "ui/plotwindow.h"

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace fry {

class OverlayLine;
class PlotSurface;
class RibbonToggle;

// The Fry plot window's controls at their designed places, named for tests and accessibility.
// The window that derives from it gives them their behaviour.
class FryWindowForm : public PlotWindow<FryView>
{
public:
    using PlotWindow::PlotWindow;

protected:
    void BuildControls();

    // The plot starts right below the tool strip, so that it covers none of the strip's
    // controls; the status line starts right below the plot.
    static constexpr double kToolStripHeight = 660;
    // The status line has two text lines, so that the objective fit's results wrap instead of
    // being cut off; the window's default height holds the second line, so the plot keeps its
    // size.
    static constexpr double kSecondInfoLine = 240;
    static constexpr double kInfoLineHeight = 264 + kSecondInfoLine;

    QFrame *panTool;
    RibbonToggle *cmdEllipse;
    QLabel *lblDataAdd;
    std::array<QLineEdit *, 2> txtAxialRatio;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label2;
    PlotSurface *picFryPlot;
    std::array<OverlayLine *, 2> AxisLine;
    OverlayLine *RefLine;
    QPushButton *cmdCancelFit;
};

} // namespace fry
