#pragma once

#include <QMainWindow>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace fry {

class FocusLineEdit;
class OverlayLine;
class Panel;
class PlotSurface;
class RibbonToggle;

// The data window: the start-up window, where points are digitized over the picture.
class frmFryData : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmFryData(QWidget *parent = nullptr);
    ~frmFryData() override;

    void Load(); // the window's load handler
    void ResizeDataArea();
    void RedrawDataPoints();

    // Event handlers, public so that tests can raise them with exact user coordinates.
    void picDataPlots_MouseDown(int button, int shift, float x, float y);
    void picDataPlots_MouseMove(int button, int shift, float x, float y);
    void RunImageCommand(int index);

    // Controls.
    QFrame *panTool;
    RibbonToggle *cmdAddData;
    QLabel *lblDataAdd;
    Panel *panNumData;
    QLabel *lblPts;
    QLabel *lblXY;
    QLabel *Label1;
    std::array<QPushButton *, 2> cmdImage;
    QLabel *Label2;
    FocusLineEdit *txtZoom;
    QScrollBar *spnZoom;
    QPushButton *cmdPreferences;
    PlotSurface *picDataPlots;
    OverlayLine *RefLine;
    QScrollBar *scrlVert;
    QScrollBar *scrlHorz;
    QLineEdit *txtRefLine;
    QLabel *lblName;
    QLineEdit *txtName;
    Panel *panInfoLine;

    QAction *mnuFileNew;
    QAction *mnuFileOpen;
    QAction *mnuFileImage;
    QAction *mnuFileSave;
    QAction *mnuFileCopyPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuOptionsFryplot;
    QAction *mnuOptionsHideImage;
    QAction *mnuOptionsZoom;
    QAction *mnuOptionsPreferences;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    // Form variables.
    QString mOldZoomText;
    bool mZoomTyped = false;
    int32_t mScrollDX = 0;
    int32_t mScrollDY = 0;
    int16_t mLastHorzValue = 0;
    int16_t mLastVertValue = 0;
    bool mNoScroll = false;
    bool mClosing = false;
    int mLayoutCount = 0; // how many times the data plot was laid out and redrawn

    void mnuFileNew_Click();
    void mnuOptionsZoom_Click();
    void mnuOptionsFryplot_Click();
    void mnuFileCopyPlot_Click();
    void mnuFilePrint_Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void spnZoom_Change();
    void txtZoom_Change();
    void scrlHorz_Change();
    void scrlVert_Change();
    void ScrollDataPlot();
    void cmdAddData_Click(bool down);
    void AddDataPoint(float x, float y);
    void DeleteDataPoint(float x, float y);
    void SetRefLinePoint(float x, float y);
};

} // namespace fry
