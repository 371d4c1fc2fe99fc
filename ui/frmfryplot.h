#pragma once

#include "core/objectivefit.h"
#include "core/routines/views.h"

#include <QMainWindow>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;

namespace fry {

class OverlayLine;
class Panel;
class PlotSurface;
class RibbonToggle;
class ZoomBox;

// The Fry plot window: the plot of all centre-to-centre vectors and the hand fit of the
// strain ellipse.
class frmFryPlot : public QMainWindow, public FryView
{
    Q_OBJECT
public:
    explicit frmFryPlot(QWidget *parent = nullptr);
    ~frmFryPlot() override;

    void Load(); // the window's load handler
    [[nodiscard]] int RebuildCount() const { return m_rebuildCount; }
    [[nodiscard]] const ObjectiveFit &objectiveFit() const { return mObjectiveFit; }

    // FryView
    QWidget *Widget() override { return this; }
    void ShowInfo(const QString &text) override;
    void ApplyStyles(const PlotStyles &styles) override;
    void ResetPens() override;
    void SetZoomText(const QString &text) override;
    void SetZoomSpinner(int value) override;
    [[nodiscard]] QString ZoomText() const override;
    [[nodiscard]] int ZoomSpinner() const override;
    void AdoptZoom(const QString &text, int spinner) override;
    void FollowZoom(const QString &text, int spinner) override;
    void SetZoomLinkMark(bool linked) override;
    void ResetControls() override;
    void EndWithoutClosing() override;
    bool ResizeFryPlotArea() override;
    void ClearPlot() override;
    void RepaintNow() override;
    void PlotPairs(int nFrom, int nTo, int threads) override;
    void PlaceRefLineThroughOrigin() override;
    void ShowRefLineIfWanted() override;
    void ShowEllipseResult(const QString &ratio, const QString &angle) override;
    void OfferEllipseCommand() override;
    void ShowDocument(const QString &fileTitle, bool modified) override;
    void EraseEllipse() override;
    void DrawEllipseNow() override;
    [[nodiscard]] FryMarks Marks() const override;
    void RestoreMarks(const FryMarks &marks) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void cmdEllipse_Click(bool down);
    void picFryPlot_MouseDown(int button, int shift, float x, float y);
    void SetEllipseAxis(int button, float x, float y);
    void ShowHideEllipse();
    void DrawCurrentEllipse();
    void mnuOptionsEllipse_Click();
    void mnuOptionsReference_Click();
    void mnuOptionsData_Click();
    void mnuFileCopyFryPlot_Click();
    void mnuFilePrint_Click();
    void mnuOptionsObjectiveFit_Click();
    void mnuOptionsUseObjectiveFit_Click();
    // Forgets the objective fit and takes its ellipse off the plot (a new dataset).
    void ClearObjectiveFit();

    QFrame *panTool;
    RibbonToggle *cmdEllipse;
    QLabel *lblDataAdd;
    std::array<QLineEdit *, 2> txtAxialRatio;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label2;
    ZoomBox *m_zoom;
    PlotSurface *picFryPlot;
    std::array<OverlayLine *, 2> AxisLine;
    OverlayLine *RefLine;
    Panel *panInfoLine;

    QAction *mnuLoadData;
    QAction *mnuSaveData;
    QAction *mnuFileCopyFryPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuEditUndo;
    QAction *mnuEditRedo;
    QAction *mnuOptionsEllipse;
    QAction *mnuOptionsReference;
    QAction *mnuOptionsData;
    QAction *mnuOptionsZoom;
    QAction *mnuOptionsPreferences;
    QAction *mnuOptionsObjectiveFit;
    QAction *mnuOptionsUseObjectiveFit;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    int32_t mLastEllipseColour = 0;
    bool mClosing = false;
    int m_rebuildCount = 0; // full rebuilds of the plot
    ObjectiveFit mObjectiveFit;
};

} // namespace fry
