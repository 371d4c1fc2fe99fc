#include "ui/frmfryplot.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/geometry/ellipsemath.h"
#include "core/geometry/firststart.h"
#include "core/fry/fryraster.h"
#include "core/geometry/referenceline.h"
#include "core/geometry/zoom.h"
#include "workflow/workspace.h"
#include "workflow/handfit_routines.h"
#include "workflow/objectivefit_routines.h"
#include "workflow/plot_routines.h"
#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "ui/zoombox.h"
#include "util/ellipse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace fry {

namespace {

// Rebuilds of more than this many dots show the busy pointer (about 0.1 s here, 0.3 s on a
// machine a third as fast).
constexpr int64_t kBusyDots = 300'000'000;

// Below this many points a delete counts its dots at once in about a millisecond; from here on
// they are counted on a worker thread once input has paused this long after a rebuild.
constexpr int kBackgroundCountPoints = 2000;
constexpr int kCountAfterIdleMs = 200;

// The line style of the objective ellipse.
constexpr int kDashed = 2;
// A stale objective fit's ellipse: grey (0x00BBGGRR).
constexpr int32_t kStaleFitColour = 0x808080;

} // namespace

frmFryPlot::frmFryPlot(Dataset &dataset, QWidget *parent) : FryWindowForm(dataset, parent)
{
    setWindowTitle(QStringLiteral("Tarnwick  FryPlot  Window[*]"));
    setFont(ClassicFont(7.5, true));
    SetBackColour(this, 0xC0C0C0);
    m_rebuildTimer = new QTimer(this);
    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(0);
    connect(m_rebuildTimer, &QTimer::timeout, this, &frmFryPlot::FlushRebuild);
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(kCountAfterIdleMs);
    connect(m_countTimer, &QTimer::timeout, this, [this] {
        if (m_dataset.document.State().gPoints.size() >= size_t(kBackgroundCountPoints))
            m_raster.PrepareRemovalInBackground();
    });
    BuildControls();
    ConnectControls();
    BuildMenus();
    const Document &document = m_dataset.document;
    connect(&document, &Document::PointAdded, this, &frmFryPlot::ShowPointAdded);
    connect(&document, &Document::PointRemoved, this, &frmFryPlot::ShowPointRemoved);
    connect(&document, &Document::PointsReplaced, this, [this] {
        // An emptied dataset (New Data, a load) starts the raster afresh: points added next must
        // not be paired with the ones it held.
        if (m_dataset.document.State().gPoints.empty() && m_raster.PointCount() > 0)
            m_raster.Rebuild(nullptr, nullptr, 0, picFryPlot->Mapping(), m_dataset.session.styles.size[kStyleFryPoints]);
        RequestRebuild();
    });
    connect(&document, &Document::RefLineChanged, this, &frmFryPlot::ShowRefLine);
    connect(&document, &Document::EllipseChanged, this, &frmFryPlot::ShowEllipse);
    connect(&document, &Document::ResultsChanged, this, &frmFryPlot::ShowResults);
    move(TwipsToPixels(kFryWindowDesign.left()), TwipsToPixels(kFryWindowDesign.top()));
    SetOuterSize(this, kFryWindowDesign.width(), kFryWindowDesign.height());
}

void frmFryPlot::ConnectControls()
{
    // Copying, printing or reading the plot shows the latest zoom and size, never a stale one.
    picFryPlot->SetPendingDrawing([this] { FlushRebuild(); });
    connect(cmdEllipse, &QPushButton::toggled, this, &frmFryPlot::cmdEllipse_Click);
    connect(m_zoom, &ZoomBox::ZoomChanged, this, [this](double zoom) { m_dataset.session.gFryZoom = zoom; });
    connect(m_zoom, &ZoomBox::SpinnerMoved, this, [this] {
        RequestRebuild();
        PropagateLinkedZoom(m_dataset, this);
    });
    connect(picFryPlot, &PlotSurface::MouseDown, this, &frmFryPlot::picFryPlot_MouseDown);

    connect(cmdCancelFit, &QPushButton::clicked, this, [this] { m_dataset.runner.Cancel(m_fit); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc stops this window's analysis: its objective fit, or its methods table's methods (the
    // table's window counts as this one for shortcuts, docked or floating).
    connect(escape, &QShortcut::activated, this, [this] {
        m_dataset.runner.Cancel(m_fit);
        if (auto *methods = findChild<MethodsDock *>())
            methods->CancelCompute();
    });
    picFryPlot->installEventFilter(this);
}

frmFryPlot::~frmFryPlot()
{
    // A fit still running holds no pointer into the window, but must not outlive it.
    m_dataset.runner.Stop(m_fit);
}

void frmFryPlot::Load()
{
    m_dataset.session.gFryZoom = 1;
    m_zoom->RememberText();
}

bool frmFryPlot::ResizeFryPlotArea()
{
    if (!LayOut())
        return false;
    RebuildPlot();
    return true;
}

void frmFryPlot::RequestRebuild()
{
    if (!LayOut())
        return;
    m_rebuildPending = true;
    m_rebuildTimer->start();
}

void frmFryPlot::FlushRebuild()
{
    if (m_rebuildPending)
        RebuildPlot();
}

bool frmFryPlot::LayOut()
{
    if (isMinimized())
        return false;
    const double W = OuterWidthTwips(this);
    const double H = OuterHeightTwips(this);
    picFryPlot->SetScaleModeTwips();
    // The plot takes the window's width and height; a window too small leaves it empty.
    const double clientWidth = PixelsToTwips(centralWidget()->width());
    m_plotWidth = std::max(0.0, clientWidth - 2 * kPlotMargin);
    m_plotHeight = std::max(0.0, H - 1650 - kSecondInfoLine);
    if (m_plotHeight == 0)
        m_plotWidth = 0;
    PlaceTwips(picFryPlot, kPlotMargin, kToolStripHeight, m_plotWidth, m_plotHeight);
    // The scale follows the size the plot took, in whole pixels.
    m_plotWidth = picFryPlot->WidthTwips();
    m_plotHeight = picFryPlot->HeightTwips();
    PlaceTwips(panInfoLine, 0, kToolStripHeight + m_plotHeight, W, kInfoLineHeight);
    // The coordinate system changes at once, so that a press maps to what the plot is about to
    // show; the overlay lines follow it.
    const std::optional<FryPlotRange> range =
        FryPlotRangeFor(m_plotWidth, m_plotHeight, m_dataset.session.gFryZoom);
    m_plotScaled = range.has_value();
    if (range)
        picFryPlot->Scale(range->x1, range->y1, range->x2, range->y2);
    PlaceRefLine();
    return true;
}

void frmFryPlot::RebuildPlot()
{
    m_rebuildPending = false;
    m_rebuildTimer->stop();
    picFryPlot->Cls();
    ++m_rebuildCount;
    SetFryPen();
    if (m_plotScaled) {
        const int64_t n = int64_t(m_dataset.document.State().gPoints.size());
        const int64_t dots = n * (n - 1);
        const bool busy = dots > kBusyDots;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        DrawAllPairs();
        if (busy)
            QApplication::restoreOverrideCursor();
    }
    m_countTimer->start();
}

void frmFryPlot::SetFryPen()
{
    picFryPlot->SetForeColor(m_dataset.session.styles.colour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(m_dataset.session.styles.size[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::PlotPairs(int first, int count, int threads)
{
    FlushRebuild();
    SetFryPen();
    const std::vector<DataPoint> &points = m_dataset.document.State().gPoints;
    count = std::min(count, int(points.size()));
    if (count < 2)
        return;
    if ((first == 0 && count == int(points.size())) || ShowsNormalizedFry()) {
        DrawAllPairs();
        return;
    }
    const UserPixelMap map = picFryPlot->Mapping();
    const int stamp = picFryPlot->DrawWidth();
    if (first == count - 1) {
        if (const std::optional<DotMask> dots = m_raster.AddNextPoint(points, size_t(first), map, stamp)) {
            picFryPlot->DrawDotMask(*dots);
            return;
        }
    }
    // The raster does not hold the points before these (some were added while the Fry plot was
    // off): these dots are drawn alone, and the next delete rebuilds the plot.
    const PointColumns columns(points, size_t(count));
    picFryPlot->DrawDotMask(FryPairCentres(columns.xs.data(), columns.ys.data(), first, count, map, stamp, threads));
}

void frmFryPlot::ShowPointAdded(int index)
{
    if (index > 0 && m_dataset.session.gFryActive)
        PlotPairs(index, index + 1, 1);
}

void frmFryPlot::ShowPointRemoved(int index)
{
    // The plot drops the point's dots whether or not it follows new points. A pending rebuild
    // draws the remaining points anyway.
    if (m_rebuildPending || ShowsNormalizedFry()) {
        RebuildPlot();
        return;
    }
    SetFryPen();
    const int countBefore = int(m_dataset.document.State().gPoints.size()) + 1;
    if (!m_raster.Holds(picFryPlot->Mapping(), picFryPlot->DrawWidth(), countBefore)) {
        RebuildPlot();
        return;
    }
    const DotMask &centres = m_raster.RemovePoint(index);
    picFryPlot->Cls();
    picFryPlot->DrawDotMask(centres);
}

void frmFryPlot::ShowRefLine()
{
    // The line through the origin shows once a line has been drawn or read, if asked for.
    PlaceRefLine();
    RefLine->SetVisible(mnuOptionsReference->isChecked() && m_dataset.document.State().refLineComplete &&
                        m_dataset.document.State().gRefSlope.has_value());
    // The objective fit's angle is taken to the reference line too.
    RefreshObjectiveLine();
}

void frmFryPlot::PlaceRefLine()
{
    if (const std::optional<double> &slope = m_dataset.document.State().gRefSlope) {
        const LineEnds ends = RefLineThroughOrigin(*slope, picFryPlot->ScaleWidth(), picFryPlot->ScaleHeight());
        RefLine->SetEnds(ends.x1, ends.y1, ends.x2, ends.y2);
    }
}

void frmFryPlot::RefreshObjectiveLine()
{
    // The objective fit's line, while it stands on the info line, follows the fit and the
    // reference line its angle is taken to.
    if (m_objectiveText.isEmpty() || panInfoLine->text() != m_objectiveText)
        return;
    m_objectiveText = ObjectiveFitLine(m_dataset.document, m_dataset.document.State().gRefAngle);
    ShowInfo(m_objectiveText);
}

void frmFryPlot::ShowEllipse()
{
    const DocumentState &d = m_dataset.document.State();
    // The hand ellipse lies over the dots in XOR, in the ellipse style.
    if (m_dataset.ellipseShown && d.gEllipse)
        picFryPlot->SetXorFigure(EllipseOutline(0, 0, d.gEllipse->major, d.gEllipse->minor, d.gEllipse->angle),
                                 m_dataset.session.styles.colour[kStyleEllipse],
                                 m_dataset.session.styles.size[kStyleEllipse]);
    else
        picFryPlot->SetXorFigure({}, 0, 1);
    // The axes of a fit whose major axis has been clicked, while the fit is being clicked.
    const bool axes = d.handFitOpen && cmdEllipse->isChecked();
    if (axes) {
        const MajorAxis axis = MajorAxisFromPress(d.majorPressX, d.majorPressY);
        AxisLine[0]->SetEnds(d.majorPressX, d.majorPressY, -d.majorPressX, -d.majorPressY);
        AxisLine[1]->SetEnds(axis.perpX, axis.perpY, -axis.perpX, -axis.perpY);
    }
    AxisLine[0]->SetVisible(axes);
    AxisLine[1]->SetVisible(axes);
    const ShownFit &fit = d.shownFit;
    txtAxialRatio[0]->setText(fit.shown ? AxialRatioText(fit.major, fit.minor) : QString());
    txtAxialRatio[1]->setText(fit.shown ? AngleText(fit.angleToReference) : QString());
    mnuOptionsEllipse->setVisible(fit.shown);
    if (fit.shown || d.gEllipse)
        mnuOptionsEllipse->setText(m_dataset.ellipseShown ? QStringLiteral("Hide ellipse")
                                                          : QStringLiteral("Show ellipse"));
}

void frmFryPlot::ShowResults()
{
    const Document &document = m_dataset.document;
    const ObjectiveFit &fit = document.State().objectiveFit;
    if (fit.ok) {
        // A stale fit stays, greyed, until the fit is run again; only a current one can be used.
        const bool current = document.HasObjectiveFit();
        picFryPlot->SetOverlayPath(EllipseOutline(0, 0, fit.major, fit.minor, fit.angle),
                                   current ? kObjectiveEllipseColour : kStaleFitColour, kDashed);
        // Its line on the info line says which.
        RefreshObjectiveLine();
    } else {
        picFryPlot->SetOverlayPath({}, 0, 0);
        // Its line on the info line goes with it.
        if (!m_objectiveText.isEmpty() && panInfoLine->text() == m_objectiveText)
            ShowInfo(QString());
        m_objectiveText.clear();
    }
    mnuOptionsUseObjectiveFit->setEnabled(document.HasObjectiveFit() && !m_dataset.runner.IsActive(m_fit));
}

void frmFryPlot::cmdEllipse_Click(bool down)
{
    if (down) {
        cmdEllipse->SetBackColour(0x0080FF);
        ShowInfo(QStringLiteral("Left: major axis  Right: minor axis"));
        picFryPlot->SetMousePointer(2);
        if (mEllipseHiddenByUser && !m_dataset.ellipseShown)
            ShowHideEllipse();
    } else {
        cmdEllipse->SetBackColour(0x008000);
        ShowInfo(QString());
        picFryPlot->SetMousePointer(0);
    }
    ShowEllipse();
}

void frmFryPlot::picFryPlot_MouseDown(int button, int, float x, float y)
{
    FlushRebuild();
    if (!cmdEllipse->isChecked())
        return;
    // The major axis's click opens the fit; the minor axis's click completes it, and one undo
    // takes back both.
    if (button == int(MouseButton::Left))
        ClickMajorAxis(m_dataset, x, y);
    else if (ClickMinorAxis(m_dataset, x, y))
        mEllipseHiddenByUser = false;
}

void frmFryPlot::ShowHideEllipse()
{
    if (!m_dataset.document.State().gEllipse)
        return;
    FlushRebuild();
    m_dataset.ellipseShown = !m_dataset.ellipseShown;
    mEllipseHiddenByUser = !m_dataset.ellipseShown;
    ShowEllipse();
}

void frmFryPlot::mnuOptionsEllipse_Click()
{
    if (cmdEllipse->isChecked()) {
        cmdEllipse->setChecked(false);
        return;
    }
    ShowHideEllipse();
}

void frmFryPlot::mnuOptionsObjectiveFit_Click()
{
    AnalysisRunner &runner = m_dataset.runner;
    if (runner.IsActive(m_fit))
        return;
    // The windows keep taking input while it runs; only the fit's own commands wait for it.
    AnalysisJob callbacks;
    callbacks.progress = [this](const QString &text) { ShowFitProgress(text); };
    callbacks.finished = [this](AnalysisOutcome outcome) { ObjectiveFitEnded(outcome); };
    const QString before = panInfoLine->text();
    if (const QString refusal =
            StartObjectiveFit(runner, m_dataset.document, this, std::move(callbacks), &m_fit);
        !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    m_infoBeforeFit = before;
    mnuOptionsObjectiveFit->setEnabled(false);
    mnuOptionsUseObjectiveFit->setEnabled(false);
    if (runner.StateOf(m_fit) == AnalysisRunner::State::Waiting)
        ShowFitProgress(ObjectiveFitWaitingLine());
}

void frmFryPlot::ShowFitProgress(const QString &text)
{
    cmdCancelFit->show();
    cmdCancelFit->raise();
    ShowInfo(m_fitLine = text);
}

void frmFryPlot::ObjectiveFitEnded(AnalysisRunner::Outcome outcome)
{
    m_fit = {};
    cmdCancelFit->hide();
    mnuOptionsObjectiveFit->setEnabled(true);
    const Document &document = m_dataset.document;
    if (const auto line =
            ObjectiveFitEndedLine(outcome, document, m_dataset.document.State().gRefAngle, m_infoBeforeFit)) {
        // While it stands on the info line, it follows a change of the reference line.
        if (outcome == AnalysisRunner::Outcome::Delivered && document.HasObjectiveFit())
            m_objectiveText = *line;
        ShowInfo(*line);
    } else if (!m_fitLine.isEmpty() && panInfoLine->text() == m_fitLine) {
        // Dropped: its own line would tell of a fit that is no more.
        ShowInfo(QString());
    }
    m_fitLine.clear();
    ShowResults();
}

void frmFryPlot::mnuOptionsUseObjectiveFit_Click()
{
    FlushRebuild();
    if (UseObjectiveFit(m_dataset))
        mEllipseHiddenByUser = false;
}

void frmFryPlot::closeEvent(QCloseEvent *event)
{
    if (mClosing) {
        event->accept();
        return;
    }
    mClosing = true;
    // The data window asks about unsaved changes; when it stays open, so does this one.
    if (DataView *data = m_dataset.DataWindow(); data && !data->Widget()->close()) {
        mClosing = false;
        event->ignore();
        return;
    }
    if (AnalysisRunner &runner = m_dataset.runner; runner.IsActive(m_fit)) {
        runner.Stop(m_fit);
        ObjectiveFitEnded(AnalysisOutcome::Cancelled);
    }
    event->accept();
}

bool frmFryPlot::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl with the wheel zooms the Fry plot by one spinner step.
    if (watched == picFryPlot && event->type() == QEvent::Wheel &&
        WheelZooms(static_cast<QWheelEvent *>(event), m_zoom))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmFryPlot::ShowDocument(const QString &, bool modified)
{
    setWindowModified(modified);
}

void frmFryPlot::ApplyStyles(const PlotStyles &styles)
{
    ApplyPlotStyle(picFryPlot, RefLine, styles, kStyleFryPoints, kStyleFryBackground, kStyleFryRefLine);
    // The hand ellipse in the ellipse style of now.
    ShowEllipse();
}

void frmFryPlot::ResetPens()
{
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::Relayout()
{
    RequestRebuild();
}

void frmFryPlot::ResetControls()
{
    cmdEllipse->setChecked(false);
    mEllipseHiddenByUser = false;
    ShowRefLine();
    ShowEllipse();
    ShowResults();
}

void frmFryPlot::ClearPlot()
{
    picFryPlot->Cls();
}

void frmFryPlot::RepaintNow()
{
    FlushRebuild();
    repaint();
}

FigureView frmFryPlot::PlotView() const
{
    return PlotViewOf(*picFryPlot);
}

QImage frmFryPlot::PlotBitmap()
{
    return picFryPlot->ImageWithOverlayPath();
}

} // namespace fry
