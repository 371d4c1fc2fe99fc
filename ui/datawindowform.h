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

// The data window's controls at their designed places, named for tests and accessibility.
// The window that derives from it gives them their behaviour.
class DataWindowForm : public PlotWindow<DataView>
{
public:
    using PlotWindow::PlotWindow;

protected:
    void BuildControls();

    // Layout of the window, in twips.
    static constexpr double kToolStripHeight = 768;
    static constexpr double kScrollBarThickness = 252;
    static constexpr double kTextRowHeight = 288;
    static constexpr double kInfoLineHeight = 516;
    static constexpr double kNameBoxLeft = 2124;

    QFrame *panTool;
    RibbonToggle *cmdAddData;
    QLabel *lblDataAdd;
    Panel *panNumData;
    QLabel *lblPts;
    QLabel *lblXY;
    QLabel *Label1;
    std::array<QPushButton *, 2> cmdImage;
    QLabel *Label2;
    QPushButton *cmdPreferences;
    PlotSurface *picDataPlots;
    OverlayLine *RefLine;
    OverlayLine *ScaleLine; // the line dragged to set the scale
    QScrollBar *scrlVert;
    QScrollBar *scrlHorz;
    QLineEdit *txtRefLine;
    QLabel *lblName;
    QLineEdit *txtName;
};

} // namespace fry
