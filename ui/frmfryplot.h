#pragma once

#include "core/fry/fryplotraster.h"
#include "workflow/analysisrunner.h"
#include "workflow/views.h"
#include "ui/frywindowform.h"
#include "ui/methodsdock.h"

#include <QMainWindow>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace fry {

class OverlayLine;
class PlotSurface;
class RfPhiWindow;
class RibbonToggle;

// The Fry plot window: the plot of all centre-to-centre vectors and the hand fit of the
// strain ellipse. It shows what the document holds and turns presses into edits.
class frmFryPlot : public FryWindowForm
{
    Q_OBJECT
public:
    explicit frmFryPlot(Dataset &dataset, QWidget *parent = nullptr);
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

    // FryView
    QWidget *Widget() override { return this; }
    void ApplyStyles(const PlotStyles &styles) override;
    void ResetPens() override;
    void Relayout() override;
    void ResetControls() override;
    bool ResizeFryPlotArea() override;
    void ClearPlot() override;
    void RepaintNow() override;
    void PlotPairs(int first, int count, int threads) override;
    [[nodiscard]] FigureView PlotView() const override;
    [[nodiscard]] QImage PlotBitmap() override;
    [[nodiscard]] bool ShowsNormalizedFry() const override;
    void ShowDocument(const QString &fileTitle, bool modified) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the controls and sets the plot's coordinate system; false while minimised.
    bool LayOut();
    // Clears the plot and draws every point's dots.
    void RebuildPlot();
    // The Fry vectors' dots, or the normalized Fry vectors' when they are shown.
    void DrawAllPairs();
    // Normalized Fry and the Rf/φ view (frmfryplot_nfry.cpp).
    void BuildShapeMenus(QMenu *options);
    void ShowShapeItems();
    void SetFryPen();
    void ConnectControls();
    void BuildMenus();

    // What the document says, shown.
    void ShowPointAdded(int index);
    void ShowPointRemoved(int index);
    void ShowRefLine();
    // The reference line through the origin, where there is one, at the plot's scale of now.
    void PlaceRefLine();
    void RefreshObjectiveLine();
    // A running or waiting objective fit's line, with its Cancel button.
    void ShowFitProgress(const QString &text);
    void ShowEllipse();
    void ShowResults();

    void cmdEllipse_Click(bool down);
    void picFryPlot_MouseDown(int button, int shift, float x, float y);
    void ShowHideEllipse();
    void mnuOptionsEllipse_Click();
    void mnuOptionsObjectiveFit_Click();
    void mnuOptionsUseObjectiveFit_Click();
    void ObjectiveFitEnded(AnalysisOutcome outcome);

    QAction *mnuLoadData;
    QAction *mnuSaveData;
    QAction *mnuSaveDataAs;
    QAction *mnuOptionsZoomVacancy;
    QAction *mnuFileExportResults;
    QAction *mnuFileExportFigure;
    QAction *mnuFileCopyFryPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuOptionsEllipse;
    QAction *mnuOptionsReference;
    QAction *mnuOptionsData;
    QAction *mnuOptionsPreferences;
    QAction *mnuOptionsObjectiveFit;
    QAction *mnuOptionsUseObjectiveFit;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    int m_rebuildCount = 0; // full rebuilds of the plot
    QString m_infoBeforeFit;
    AnalysisHandle m_fit;    // this window's objective fit on the runner
    QString m_fitLine;       // its waiting or progress line, as last shown
    QString m_objectiveText; // the objective fit's line on the info line, while shown there

    QTimer *m_rebuildTimer;
    bool m_rebuildPending = false;
    QTimer *m_countTimer;      // starts counting the dots for deletes once input has paused
    double m_plotWidth = 0;  // the plot's size in twips, from the last layout
    double m_plotHeight = 0;
    static constexpr double kPlotMargin = 50;
    bool m_plotScaled = false; // the last layout gave the plot a coordinate system
    FryPlotRaster m_raster;    // the dots on the plot, by their centres
    bool mEllipseHiddenByUser = false;
    QAction *mnuOptionsNormalizedFry = nullptr;
    QAction *mnuOptionsRfPhi = nullptr;
    RfPhiWindow *m_rfPhi = nullptr; // made when first asked for, kept while the window lives
};

} // namespace fry
