#pragma once

#include "workflow/views.h"
#include "ui/datawindowform.h"

#include <QMainWindow>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace fry {

class OverlayLine;
class Panel;
class PlotSurface;
class DetectGrainsDialog;
class RibbonToggle;
class ScaleDialog;
class ZoomBox;

// The data window: the start-up window, where points are digitized over the picture.
class frmFryData : public DataWindowForm
{
    Q_OBJECT
public:
    explicit frmFryData(Dataset &dataset, QWidget *parent = nullptr);
    ~frmFryData() override;

    void Load(); // the window's load handler
    void RedrawDataPoints() override;

    // DataView
    QWidget *Widget() override { return this; }
    void ApplyStyles(const PlotStyles &styles) override;
    void ResetPens() override;
    void Relayout() override;
    void ResetControls() override;
    [[nodiscard]] FigureView PlotView() const override;
    void ResizeDataArea() override;
    void ClearPlot() override;
    [[nodiscard]] int NameLimit() const override;
    [[nodiscard]] PlotScale DataPlotScale() const override;
    [[nodiscard]] double PlotWidthTwips() const override;
    [[nodiscard]] double PlotHeightTwips() const override;
    void ShowPictureState() override;
    void PaintPicture() override;
    void ShowDocument(const QString &fileTitle, bool modified) override;
    void RedrawPlot() override;
    void ShowRecentFiles(const QStringList &files) override;
    [[nodiscard]] std::optional<ImportChoice> AskImportChoice(const ImportChoice &proposal) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectControls();
    void BuildMenus();
    void ScrollChanged(QScrollBar *bar);
    void ScrollDataPlot(int stepsX, int stepsY);
    void cmdAddData_Click(bool down);
    void picDataPlots_MouseDown(int button, int shift, float x, float y);
    void picDataPlots_MouseMove(int button, int shift, float x, float y);
    void AddDataPoint(float x, float y);
    void DeleteDataPoint(float x, float y);
    // What the document says, shown.
    // The points from index `first` on with the data point pen, over what the plot shows.
    void DrawDataPoints(int first);
    void ShowPoints();
    void ShowPointCount();
    void ShowRefLine();
    void ShowName();
    void NameEdited(const QString &name);
    void RunImageCommand(int index);
    void ShowScaleDialog();
    // The info line as it stands between actions.
    void ShowStandingInfo();
    // A press or drag on the plot while the scale dialog is open measures the line it drags;
    // false when the event is not that.
    bool MeasureScale(int button, float x, float y, bool press);
    // Grains (frmfrydata_grains.cpp): the Detect Grains dialog, its candidates edited on the
    // plot, and the grains' outlines drawn over the photograph.
    void BuildGrainMenus(QMenu *options);
    void ShowDetectDialog();
    void ShowGrainMenus();
    // A press, drag or release on the plot while the Detect Grains dialog is open edits its
    // candidates; false when the event is not that.
    bool EditCandidates(int button, float x, float y, bool press);
    bool FinishCandidateDrag();
    bool PaintAlong(int button, float x, float y, bool press);
    void DrawStrokes();
    [[nodiscard]] bool Dragged(const QPointF &from, const QPointF &to) const;
    // The line, box, lasso or polygon being drawn on the plot: abandoned (true when there was
    // one), shown, and a polygon or lasso finished as an outline or an exclusion region.
    bool AbandonDrawing();
    void ShowDrawing();
    void FinishPolygon();
    void FinishShape(const QPolygonF &shape);
    void DrawGrainOverlays();
    [[nodiscard]] QRectF VisibleDataArea() const;
    void mnuFileNew_Click();
    void mnuOptionsFryplot_Click();
    void CentreScrollBars();

    QAction *mnuFileNew;
    QAction *mnuFileOpen;
    QAction *mnuFileImage;
    QAction *mnuFileSave;
    QAction *mnuFileSaveAs;
    QAction *mnuFileExportResults;
    QAction *mnuFileExportPoints;
    QAction *mnuFileImportPoints;
    QAction *mnuFileExportFigure;
    QAction *mnuFileCopyPlot;
    QAction *mnuFilePrint;
    QAction *mnuFileQuit;
    QAction *mnuFileRecentBar;
    std::array<QAction *, 4> mnuFileRecent;
    QAction *mnuOptionsFryplot;
    QAction *mnuOptionsHideImage;
    QAction *mnuOptionsScale;
    QAction *mnuOptionsPreferences;
    QAction *mnuDataDetectGrains;
    QAction *mnuOptionsGrainOutlines;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;

    // Form variables.
    bool mZoomTyped = false;
    int mLastHorzValue = 0;
    int mLastVertValue = 0;
    bool mNoScroll = false;
    bool mNameFromCode = false; // the name box is being written by the program, not typed
    ScaleDialog *mScaleDialog = nullptr;
    DetectGrainsDialog *mDetectDialog = nullptr;
    std::optional<QPointF> mBoxStart; // a press on the plot while editing candidates
    QPointF mBoxEnd;
    QPolygonF mStroke;              // the points of the drag from mBoxStart, data units
    QPolygonF mCorners;             // a polygon's corners clicked so far, data units
    std::optional<QPointF> mHover;  // where its next edge ends, while the mouse moves
    uint8_t mPaintClass = 0;        // what the brush stroke being drawn paints (a StrokeClass)
};

} // namespace fry
