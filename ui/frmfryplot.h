#pragma once

#include "core/fry/fryplotraster.h"
#include "core/strain/objectivefit.h"
#include "workflow/views.h"
#include "ui/plotwindow.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace fry {

class OverlayLine;
class Panel;
class PlotSurface;
class RibbonToggle;
class ZoomBox;

// The Fry plot window: the plot of all centre-to-centre vectors and the hand fit of the
// strain ellipse.
class frmFryPlot : public PlotWindow<FryView>
{
    Q_OBJECT
public:
    explicit frmFryPlot(QWidget *parent = nullptr);
    ~frmFryPlot() override;

    void Load(); // the window's load handler
    [[nodiscard]] int RebuildCount() const { return m_rebuildCount; }
    // Lays the window out now and rebuilds the plot once the events queued now have been
    // handled: a run of zoom or size changes costs one rebuild, at the latest zoom and size.
    void RequestRebuild();
    // Runs a requested rebuild now; whatever reads or draws on the plot calls this first.
    void FlushRebuild();
    [[nodiscard]] bool RebuildPending() const { return m_rebuildPending; }
    // True when deleting a point needs no count of all pairs first (counted while idle).
    [[nodiscard]] bool DeleteIsPrepared() { return m_raster.RemovalPrepared(); }
    [[nodiscard]] const ObjectiveFit &objectiveFit() const { return mObjectiveFit; }

    // FryView
    QWidget *Widget() override { return this; }
    void ApplyStyles(const PlotStyles &styles) override;
    void ResetPens() override;
    void Relayout() override;
    void ResetControls() override;
    bool ResizeFryPlotArea() override;
    void ClearPlot() override;
    void RepaintNow() override;
    void PlotPairs(int nFrom, int nTo, int threads) override;
    void PointDeleted(int k) override;
    void PlaceRefLineThroughOrigin() override;
    void ShowRefLineIfWanted() override;
    void ShowEllipseResult(const QString &ratio, const QString &angle) override;
    void OfferEllipseCommand() override;
    [[nodiscard]] FigureView PlotView() const override;
    [[nodiscard]] const ObjectiveFit *ShownObjectiveFit() const override;
    [[nodiscard]] QImage PlotBitmap() override;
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
    // Places the controls and sets the plot's coordinate system; false while minimised.
    bool LayOut();
    // Clears the plot and draws every point's dots, then the ellipse if it was shown.
    void RebuildPlot();
    void DrawAllPairs();
    // Draws the ellipse in XOR mode in `colour` (drawing it twice removes it); the Fry pen after.
    void XorEllipse(int32_t colour);
    void SetFryPen();
    // The Show/Hide caption follows whether the ellipse is drawn.
    void SyncEllipseMenu();
    void RefLineChanged();
    void PointsChanged();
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
    void ShowFitProgress();
    void CancelObjectiveFit();
    // Cancels a running fit and waits for its worker (a closing window).
    void StopObjectiveFit();
    void ObjectiveFitFinished();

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

    QAction *mnuLoadData;
    QAction *mnuSaveData;
    QAction *mnuFileExportResults;
    QAction *mnuFileExportFigure;
    QAction *mnuFileCopyFryPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuEditUndo;
    QAction *mnuEditRedo;
    QAction *mnuOptionsEllipse;
    QAction *mnuOptionsReference;
    QAction *mnuOptionsData;
    QAction *mnuOptionsPreferences;
    QAction *mnuOptionsObjectiveFit;
    QAction *mnuOptionsUseObjectiveFit;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    int32_t mLastEllipseColour = 0;
    int m_rebuildCount = 0; // full rebuilds of the plot
    ObjectiveFit mObjectiveFit;

    // The objective fit on its worker thread.
    QPushButton *cmdCancelFit;
    QFutureWatcher<ObjectiveFit> m_fitWatcher;
    QTimer m_fitProgressTimer;
    std::shared_ptr<std::atomic<bool>> m_fitCancel;
    std::shared_ptr<std::atomic<int>> m_fitDone;
    QString m_infoBeforeFit;
    bool m_fitDiscarded = false;
    QString m_objectiveText; // the objective fit's line on the info line, while shown there

    QTimer *m_rebuildTimer;
    bool m_rebuildPending = false;
    QTimer *m_countTimer;       // starts counting the dots for deletes once input has paused
    double m_plotSide = 0;      // the plot's side in twips, from the last layout
    bool m_plotScaled = false;  // the last layout gave the plot a coordinate system
    FryPlotRaster m_raster;     // the dots on the plot, by their centres
    bool m_resultShown = false; // the result boxes hold a fit
    bool mEllipseHiddenByUser = false;
};

} // namespace fry
