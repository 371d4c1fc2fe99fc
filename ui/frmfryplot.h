#pragma once

#include "core/objectivefit.h"

#include <QMainWindow>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace fry {

class FocusLineEdit;
class OverlayLine;
class Panel;
class PlotSurface;
class RibbonToggle;

// The Fry plot window: the plot of all centre-to-centre vectors and the hand fit of the
// strain ellipse.
class frmFryPlot : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmFryPlot(QWidget *parent = nullptr);
    ~frmFryPlot() override;

    void Load(); // the window's load handler
    void ResizeFryPlotArea();
    // Places RefLine through the origin along the reference direction.
    void PlaceRefLineThroughOrigin();
    void ShowHideEllipse();
    void SetEllipseAxis(int button, float x, float y);
    void picFryPlot_MouseDown(int button, int shift, float x, float y);

    QFrame *panTool;
    RibbonToggle *cmdEllipse;
    QLabel *lblDataAdd;
    std::array<QLineEdit *, 2> txtAxialRatio;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label2;
    FocusLineEdit *txtZoom;
    QScrollBar *spnZoom;
    PlotSurface *picFryPlot;
    std::array<OverlayLine *, 2> AxisLine;
    OverlayLine *RefLine;
    Panel *panInfoLine;

    QAction *mnuLoadData;
    QAction *mnuSaveData;
    QAction *mnuFileCopyFryPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuOptionsEllipse;
    QAction *mnuOptionsReference;
    QAction *mnuOptionsData;
    QAction *mnuOptionsZoom;
    QAction *mnuOptionsPreferences;
    QAction *mnuOptionsObjectiveFit;
    QAction *mnuOptionsUseObjectiveFit;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    QString mOldZoomText;
    int32_t mLastEllipseColour = 0;
    bool mClosing = false;
    int mRebuildCount = 0; // full rebuilds of the plot
    ObjectiveFit mObjectiveFit;

    void mnuOptionsZoom_Click();
    void mnuOptionsEllipse_Click();
    void mnuOptionsReference_Click();
    void mnuOptionsData_Click();
    void mnuFileCopyFryPlot_Click();
    void mnuFilePrint_Click();
    void mnuOptionsObjectiveFit_Click();
    void mnuOptionsUseObjectiveFit_Click();
    // Forgets the objective fit and takes its ellipse off the plot (a new dataset).
    void ClearObjectiveFit();
    [[nodiscard]] const ObjectiveFit &objectiveFit() const { return mObjectiveFit; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void spnZoom_Change();
    void txtZoom_Change();
    void cmdEllipse_Click(bool down);
    void DrawCurrentEllipse();
};

} // namespace fry
