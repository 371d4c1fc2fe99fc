#include "ui/frmfryplot.h"

#include "core/document/dataset.h"
#include "core/geometry/ellipsemath.h"
#include "core/geometry/firststart.h"
#include "core/fry/fryraster.h"
#include "core/geometry/referenceline.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/export_routines.h"
#include "workflow/document_routines.h"
#include "workflow/edit_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/preferences_routines.h"
#include "workflow/program.h"
#include "core/geometry/zoom.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "platform/printing.h"
#include "ui/helpmenu.h"
#include "ui/zoombox.h"
#include "util/angles.h"
#include "util/ellipse.h"
#include "util/numbers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>

namespace fry {

namespace {

QLabel *MakeLabel(QWidget *parent, const QString &text, int32_t colour = -1)
{
    auto *label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (colour >= 0)
        SetTextColour(label, colour);
    return label;
}

// Rebuilds of more than this many dots show the busy pointer (about 0.1 s here, 0.3 s on a
// machine a third as fast).
constexpr int64_t kBusyDots = 300'000'000;

// The plot starts right below the tool strip, so that it covers none of the strip's controls;
// the status line starts right below the plot.
constexpr double kToolStripHeight = 660;
// The status line has two text lines, so that the objective fit's results wrap instead of being
// cut off; the window's default height holds the second line, so the plot keeps its size.
constexpr double kSecondInfoLine = 240;
constexpr double kInfoLineHeight = 264 + kSecondInfoLine;

// Below this many points a delete counts its dots at once in about a millisecond; from here on
// they are counted on a worker thread once input has paused this long after a rebuild.
constexpr int kBackgroundCountPoints = 2000;
constexpr int kCountAfterIdleMs = 200;

} // namespace

frmFryPlot::frmFryPlot(QWidget *parent) : PlotWindow(parent)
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
        if (gNumPoints >= kBackgroundCountPoints)
            m_raster.PrepareRemovalInBackground();
    });
    BuildControls();
    BuildMenus();
    connect(&TheDataset(), &Dataset::RefLineChanged, this, &frmFryPlot::RefLineChanged);
    connect(&TheDataset(), &Dataset::PointsChanged, this, &frmFryPlot::PointsChanged);
    move(TwipsToPixels(kFryWindowDesign.left()), TwipsToPixels(kFryWindowDesign.top()));
    SetOuterSize(this, kFryWindowDesign.width(), kFryWindowDesign.height());
}

frmFryPlot::~frmFryPlot()
{
    // A fit still running holds no pointer into the window, but must not outlive it.
    StopObjectiveFit();
}

void frmFryPlot::BuildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    panTool = new QFrame(client);
    panTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panTool, 0, 0, 6816, kToolStripHeight);
    cmdEllipse = new RibbonToggle(panTool);
    cmdEllipse->SetBackColour(0x008000);
    PlaceTwips(cmdEllipse, 72, 108, 372, 348);
    lblDataAdd = MakeLabel(panTool, QStringLiteral("Fit Ellipse"));
    lblDataAdd->setWordWrap(true);
    PlaceTwips(lblDataAdd, 468, 72, 624, 408);
    for (int k = 0; k < 2; ++k) {
        txtAxialRatio[size_t(k)] = new QLineEdit(panTool);
        SetBackColour(txtAxialRatio[size_t(k)], 0x808080);
        SetTextColour(txtAxialRatio[size_t(k)], 0x000040);
    }
    // The ratio box is 48 twips wider than designed, its label as much narrower, so that a
    // ratio of 10 or more ("12.34") shows whole.
    PlaceTwips(txtAxialRatio[0], 1116, 48, 516, 288);
    PlaceTwips(txtAxialRatio[1], 2628, 36, 468, 288);
    Label8 = MakeLabel(panTool, QStringLiteral("Axial Ratio"), 0x800000);
    PlaceTwips(Label8, 1668, 108, 936, 228);
    Label9 = MakeLabel(panTool, QStringLiteral("Angle to Ref. Line"), 0x800000);
    PlaceTwips(Label9, 3132, 72, 1596, 228);
    Label2 = MakeLabel(panTool, QStringLiteral("Zoom"));
    PlaceTwips(Label2, 1116, 432, 480, 192);
    m_zoom = new ZoomBox(panTool);
    // Up to the spinner (designed 408 wide): the zoom "0.98" needs the extra pixels.
    PlaceTwips(m_zoom->TextBox(), 1620, 396, 432, 252);
    PlaceTwips(m_zoom->Spinner(), 2052, 396, 732, 240);

    picFryPlot = new PlotSurface(client);
    PlaceTwips(picFryPlot, 72, 672, 3516, 3288);
    picFryPlot->SetBackColor(RgbToBgr(QApplication::palette().color(QPalette::Base).rgb()));
    picFryPlot->SetForeColor(0x800000);
    // Copying, printing or reading the plot shows the latest zoom and size, never a stale one.
    picFryPlot->SetPendingDrawing([this] { FlushRebuild(); });
    for (auto &line : AxisLine) {
        line = picFryPlot->AddOverlayLine();
        line->SetBorderColor(0xFFFF00);
        line->SetDrawMode(PenMode::XorPen);
    }
    RefLine = picFryPlot->AddOverlayLine();
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);
    panInfoLine = new Panel(client);
    panInfoLine->setWordWrap(true);
    PlaceTwips(panInfoLine, 0, 3960, 4656, kInfoLineHeight);

    // Tests and accessibility find the controls by these names.
    const std::pair<QObject *, const char *> names[] = {
        {panTool, "panTool"},
        {cmdEllipse, "cmdEllipse"},
        {lblDataAdd, "lblDataAdd"},
        {txtAxialRatio[0], "txtAxialRatio0"},
        {txtAxialRatio[1], "txtAxialRatio1"},
        {Label8, "Label8"},
        {Label9, "Label9"},
        {Label2, "Label2"},
        {picFryPlot, "picFryPlot"},
        {panInfoLine, "panInfoLine"},
    };
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));

    connect(cmdEllipse, &QPushButton::toggled, this, &frmFryPlot::cmdEllipse_Click);
    connect(m_zoom, &ZoomBox::ZoomChanged, this, [](double zoom) { gFryZoom = zoom; });
    connect(m_zoom, &ZoomBox::SpinnerMoved, this, [this] {
        RequestRebuild();
        PropagateLinkedZoom(this);
    });
    connect(picFryPlot, &PlotSurface::MouseDown, this, &frmFryPlot::picFryPlot_MouseDown);

    cmdCancelFit = new QPushButton(QStringLiteral("Cancel"), panTool);
    cmdCancelFit->setObjectName(QStringLiteral("cmdCancelFit"));
    PlaceTwips(cmdCancelFit, 3132, 372, 876, 264);
    cmdCancelFit->hide();
    connect(cmdCancelFit, &QPushButton::clicked, this, &frmFryPlot::CancelObjectiveFit);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_fitWatcher.isRunning())
            CancelObjectiveFit();
    });
    // Named and parented so that tests can see how the last fit ended.
    m_fitWatcher.setObjectName(QStringLiteral("fitWatcher"));
    m_fitWatcher.setParent(this);
    m_fitProgressTimer.setSingleShot(true);
    connect(&m_fitProgressTimer, &QTimer::timeout, this, &frmFryPlot::ShowFitProgress);
    connect(&m_fitWatcher, &QFutureWatcher<ObjectiveFit>::finished, this, &frmFryPlot::ObjectiveFitFinished);
    picFryPlot->installEventFilter(this);
}

void frmFryPlot::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuLoadData = file->addAction(QStringLiteral("&Load Data"), this, [] { LoadDataFile(); });
    mnuLoadData->setShortcut(QKeySequence::Open);
    mnuSaveData = file->addAction(QStringLiteral("&Save Data"), this, [] { (void)SaveDataFile(); });
    mnuSaveData->setShortcut(QKeySequence::Save);
    file->addSeparator();
    mnuFileExportResults =
        file->addAction(QStringLiteral("Export &Results..."), this, [] { ExportResults(); });
    mnuFileExportFigure =
        file->addAction(QStringLiteral("Export &Figure..."), this, [] { ExportFigure(true); });
    file->addSeparator();
    mnuFileCopyFryPlot =
        file->addAction(QStringLiteral("&Copy FryPlot"), this, &frmFryPlot::mnuFileCopyFryPlot_Click);
    mnuFileCopyFryPlot->setShortcut(QKeySequence::Copy);
    mnuFilePrint = file->addAction(QStringLiteral("&Print Fry Plot"), this, &frmFryPlot::mnuFilePrint_Click);
    mnuFilePrint->setShortcut(QKeySequence::Print);
    file->addSeparator();
    mnuFileQuit = file->addAction(QStringLiteral("&Quit"), this, [] { QuitProgram(); });
    mnuFileQuit->setShortcut(QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEditUndo = UndoStack().createUndoAction(this, QStringLiteral("&Undo"));
    mnuEditUndo->setShortcut(QKeySequence::Undo);
    mnuEditRedo = UndoStack().createRedoAction(this, QStringLiteral("&Redo"));
    mnuEditRedo->setShortcut(QKeySequence::Redo);
    edit->addAction(mnuEditUndo);
    edit->addAction(mnuEditRedo);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptionsEllipse =
        options->addAction(QStringLiteral("&Hide Ellipse"), this, &frmFryPlot::mnuOptionsEllipse_Click);
    mnuOptionsEllipse->setVisible(false);
    mnuOptionsReference = options->addAction(QStringLiteral("Show &Reference Line"), this,
                                             &frmFryPlot::mnuOptionsReference_Click);
    mnuOptionsReference->setCheckable(true);
    mnuOptionsData =
        options->addAction(QStringLiteral("Show &Data Plot"), this, &frmFryPlot::mnuOptionsData_Click);
    mnuOptionsZoom =
        options->addAction(QStringLiteral("&Zoom same as Data Plot"), this, [this] { ToggleZoomLink(this); });
    mnuOptionsZoom->setCheckable(true);
    mnuOptionsPreferences =
        options->addAction(QStringLiteral("&Preferences..."), this, [] { EditPreferences(); });
    options->addSeparator();
    mnuOptionsObjectiveFit =
        options->addAction(QStringLiteral("&Objective Fit"), this, &frmFryPlot::mnuOptionsObjectiveFit_Click);
    mnuOptionsUseObjectiveFit = options->addAction(QStringLiteral("Use Objective Fit"), this,
                                                   &frmFryPlot::mnuOptionsUseObjectiveFit_Click);
    mnuOptionsUseObjectiveFit->setEnabled(false);

    AddHelpMenu(this, mnuHelpContents, mnuHelpAbout);

    const std::pair<QAction *, const char *> names[] = {
        {mnuLoadData, "mnuLoadData"},
        {mnuSaveData, "mnuSaveData"},
        {mnuFileCopyFryPlot, "mnuFileCopyFryPlot"},
        {mnuFileExportResults, "mnuFileExportResults"},
        {mnuFileExportFigure, "mnuFileExportFigure"},
        {mnuFilePrint, "mnuFilePrint"},
        {mnuFileQuit, "mnuFileQuit"},
        {mnuEditUndo, "mnuEditUndo"},
        {mnuEditRedo, "mnuEditRedo"},
        {mnuOptionsEllipse, "mnuOptionsEllipse"},
        {mnuOptionsReference, "mnuOptionsReference"},
        {mnuOptionsData, "mnuOptionsData"},
        {mnuOptionsZoom, "mnuOptionsZoom"},
        {mnuOptionsPreferences, "mnuOptionsPreferences"},
        {mnuOptionsObjectiveFit, "mnuOptionsObjectiveFit"},
        {mnuOptionsUseObjectiveFit, "mnuOptionsUseObjectiveFit"},
    };
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void frmFryPlot::Load()
{
    gFryZoom = 1;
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
    // Square, from the window's height; a window too small for it leaves the plot empty.
    m_plotSide = std::max(0.0, H - 1650 - kSecondInfoLine);
    PlaceTwips(picFryPlot, 50, kToolStripHeight, m_plotSide, m_plotSide);
    PlaceTwips(panInfoLine, 0, kToolStripHeight + m_plotSide, W, kInfoLineHeight);
    // The plot is square, so the horizontal and vertical half-ranges are one value.
    const double r = RoundHalfEven(m_plotSide / (gFryZoom * 2));
    m_plotScaled = std::isfinite(r) && r > 0;
    // The coordinate system changes at once, so that a press maps to what the plot is about to
    // show; the overlay lines follow it.
    if (m_plotScaled)
        picFryPlot->Scale(-r, r, r, -r);
    if (gRefSlope != kNoRefLine)
        PlaceRefLineThroughOrigin();
    return true;
}

void frmFryPlot::RebuildPlot()
{
    m_rebuildPending = false;
    m_rebuildTimer->stop();
    const bool ellipseShown = gEllipseDrawn;
    picFryPlot->Cls();
    gEllipseDrawn = kFalse;
    ++m_rebuildCount;
    SetFryPen();
    if (m_plotScaled) {
        const int64_t dots = int64_t(gNumPoints) * (gNumPoints - 1);
        const bool busy = dots > kBusyDots;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        DrawAllPairs();
        if (busy)
            QApplication::restoreOverrideCursor();
    }
    // The ellipse shown before the rebuild is shown after it, in the ellipse colour of now.
    if (ellipseShown && gEllipse[0] > 0) {
        mLastEllipseColour = gPlotColour[kStyleEllipse];
        XorEllipse(mLastEllipseColour);
        gEllipseDrawn = kTrue;
    }
    SyncEllipseMenu();
    m_countTimer->start();
}

namespace {

// The x and y coordinates of points 1..n, each axis in its own array, as the Fry raster reads them.
struct PointColumns {
    std::vector<int32_t> xs, ys;
    explicit PointColumns(int n) : xs(size_t(std::max(n, 0))), ys(size_t(std::max(n, 0)))
    {
        for (size_t k = 0; k < xs.size(); ++k) {
            xs[k] = gPoints[k + 1].x;
            ys[k] = gPoints[k + 1].y;
        }
    }
};

} // namespace

void frmFryPlot::DrawAllPairs()
{
    const int n = std::max<int>(gNumPoints, 0);
    const PointColumns points(n);
    const DotMask &centres = m_raster.Rebuild(points.xs.data(), points.ys.data(), n, picFryPlot->Mapping(),
                                              picFryPlot->DrawWidth(), 2);
    if (n >= 2)
        picFryPlot->DrawDotMask(centres);
}

void frmFryPlot::SetFryPen()
{
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::XorEllipse(int32_t colour)
{
    picFryPlot->SetForeColor(colour);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
    picFryPlot->SetDrawMode(PenMode::XorPen);
    DrawCurrentEllipse();
    SetFryPen();
}

void frmFryPlot::PlotPairs(int nFrom, int nTo, int threads)
{
    FlushRebuild();
    SetFryPen();
    if (nTo < 2)
        return;
    // Dots drawn over an XOR ellipse would spoil its later removal: it is taken off first.
    const bool ellipseShown = gEllipseDrawn;
    if (ellipseShown)
        XorEllipse(mLastEllipseColour);
    const UserPixelMap map = picFryPlot->Mapping();
    const int stamp = picFryPlot->DrawWidth();
    // A single point has no dots, so a raster built without point 1 holds what one with it would.
    if (nFrom == nTo && nTo == 2 && m_raster.IsBuiltFor(map, stamp) && m_raster.PointCount() == 0)
        m_raster.AddPoint(gPoints[1].x, gPoints[1].y);
    if (nFrom == 1 && nTo == gNumPoints) {
        DrawAllPairs();
    } else if (nFrom == nTo && m_raster.IsBuiltFor(map, stamp) && m_raster.PointCount() == nTo - 1) {
        picFryPlot->DrawDotMask(m_raster.AddPoint(gPoints[size_t(nTo)].x, gPoints[size_t(nTo)].y));
    } else {
        // The raster does not hold the points before these (some were added while the Fry plot
        // was off): these dots are drawn alone, and the next delete rebuilds the plot.
        const PointColumns points(nTo);
        picFryPlot->DrawDotMask(
            FryPairCentres(points.xs.data(), points.ys.data(), nFrom, nTo, map, stamp, threads));
    }
    if (ellipseShown)
        XorEllipse(mLastEllipseColour);
}

void frmFryPlot::PointDeleted(int k)
{
    // A pending rebuild draws the remaining points anyway.
    if (m_rebuildPending) {
        RebuildPlot();
        return;
    }
    SetFryPen();
    const int countBefore = gNumPoints + 1;
    if (!m_raster.IsBuiltFor(picFryPlot->Mapping(), picFryPlot->DrawWidth()) ||
        m_raster.PointCount() != countBefore) {
        RebuildPlot();
        return;
    }
    const DotMask &centres = m_raster.RemovePoint(k - 1);
    picFryPlot->Cls();
    picFryPlot->DrawDotMask(centres);
    if (gEllipseDrawn)
        XorEllipse(mLastEllipseColour);
}

void frmFryPlot::SyncEllipseMenu()
{
    const bool saysShow = mnuOptionsEllipse->text() == QLatin1String("Show ellipse");
    if (gEllipseDrawn && saysShow)
        mnuOptionsEllipse->setText(QStringLiteral("Hide ellipse"));
    else if (!gEllipseDrawn && !saysShow)
        mnuOptionsEllipse->setText(QStringLiteral("Show ellipse"));
}

void frmFryPlot::RefLineChanged()
{
    // A new reference line changes the angle of the fit to it, and of the objective fit.
    if (m_resultShown && gEllipse[0] > 0)
        ::fry::ShowEllipseResult();
    if (mObjectiveFit.estimate.ok && !m_objectiveText.isEmpty() && panInfoLine->text() == m_objectiveText) {
        m_objectiveText = ObjectiveFitText(mObjectiveFit, gRefAngle);
        ShowInfo(m_objectiveText);
    }
}

void frmFryPlot::PointsChanged()
{
    // An emptied dataset (New Data, a load) starts the raster afresh: points added next must not
    // be paired with the ones it held.
    if (gNumPoints <= 0 && m_raster.PointCount() > 0) {
        const int32_t none = 0;
        m_raster.Rebuild(&none, &none, 0, picFryPlot->Mapping(), gPlotSize[kStyleFryPoints]);
    }
    // The objective fit describes the points it was made from; other points make it void.
    if (!mObjectiveFit.estimate.ok && !picFryPlot->HasOverlayPath())
        return;
    if (!m_objectiveText.isEmpty() && panInfoLine->text() == m_objectiveText)
        ShowInfo(QString());
    ClearObjectiveFit();
}

void frmFryPlot::PlaceRefLineThroughOrigin()
{
    const LineEnds ends =
        RefLineThroughOrigin(gRefSlope, picFryPlot->ScaleWidth(), picFryPlot->ScaleHeight());
    RefLine->SetEnds(ends.x1, ends.y1, ends.x2, ends.y2);
}

void frmFryPlot::ShowRefLineIfWanted()
{
    if (mnuOptionsReference->isChecked()) {
        RefLine->SetVisible(true);
        picFryPlot->Refresh();
    }
}

void frmFryPlot::cmdEllipse_Click(bool down)
{
    if (down) {
        cmdEllipse->SetBackColour(0x0080FF);
        ShowInfo(QStringLiteral("Left: major axis  Right: minor axis"));
        picFryPlot->SetMousePointer(2);
        if (mEllipseHiddenByUser && !gEllipseDrawn)
            ShowHideEllipse();
    } else {
        cmdEllipse->SetBackColour(0x008000);
        ShowInfo(QString());
        picFryPlot->SetMousePointer(0);
        if (AxisLine[0]->Visible()) {
            AxisLine[0]->SetVisible(false);
            AxisLine[1]->SetVisible(false);
        }
    }
}

void frmFryPlot::picFryPlot_MouseDown(int button, int, float x, float y)
{
    FlushRebuild();
    if (!cmdEllipse->isChecked())
        return;
    const EditSnapshot before = TakeSnapshot();
    SetEllipseAxis(button, x, y);
    // The major axis's click opens the fit; the minor axis's click completes it, and one undo
    // takes back both.
    if (button == int(MouseButton::Left))
        RecordEdit(EditKind::HandFit, before, true);
    else if (before.dataset.ellipse[0] != 0)
        RecordEdit(EditKind::HandFit, before, false);
}

void frmFryPlot::DrawCurrentEllipse()
{
    DrawEllipse(picFryPlot, 0, 0, gEllipse[0], gEllipse[1], gEllipseAngle);
}

void frmFryPlot::SetEllipseAxis(int button, float x, float y)
{
    picFryPlot->SetForeColor(mLastEllipseColour);
    picFryPlot->SetDrawMode(PenMode::XorPen);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
    Dataset &dataset = TheDataset();
    if (button == int(MouseButton::Left)) {
        if (gEllipseDrawn) {
            DrawCurrentEllipse();
            gEllipseDrawn = kFalse;
        }
        const MajorAxis axis = MajorAxisFromPress(x, y);
        dataset.SetEllipse(axis.length, gEllipse[1], axis.angle);
        AxisLine[0]->SetEnds(x, y, -x, -y);
        AxisLine[1]->SetEnds(axis.perpX, axis.perpY, -axis.perpX, -axis.perpY);
        AxisLine[0]->SetVisible(true);
        AxisLine[1]->SetVisible(true);
    } else if (gEllipse[0] != 0) {
        if (gEllipseDrawn)
            DrawCurrentEllipse();
        const HandFit fit = OrderHandFit(gEllipse[0], MinorSemiAxis(x, y, gEllipseAngle), gEllipseAngle);
        dataset.SetEllipse(fit.major, fit.minor, fit.angle);
        AxisLine[0]->SetVisible(false);
        AxisLine[1]->SetVisible(false);
        picFryPlot->SetForeColor(gPlotColour[kStyleEllipse]);
        mLastEllipseColour = gPlotColour[kStyleEllipse];
        DrawCurrentEllipse();
        gEllipseDrawn = kTrue;
        mEllipseHiddenByUser = false;
        mnuOptionsEllipse->setVisible(true);
        ::fry::ShowEllipseResult();
    }
    SetFryPen();
    SyncEllipseMenu();
}

void frmFryPlot::ShowHideEllipse()
{
    if (!(gEllipse[0] > 0))
        return;
    FlushRebuild();
    // The colour it is drawn in is the colour that erases it.
    if (!gEllipseDrawn)
        mLastEllipseColour = gPlotColour[kStyleEllipse];
    XorEllipse(mLastEllipseColour);
    gEllipseDrawn = gEllipseDrawn ? kFalse : kTrue;
    mEllipseHiddenByUser = !gEllipseDrawn;
    SyncEllipseMenu();
}

void frmFryPlot::mnuOptionsEllipse_Click()
{
    if (cmdEllipse->isChecked()) {
        cmdEllipse->setChecked(false);
        return;
    }
    ShowHideEllipse();
}

void frmFryPlot::mnuOptionsReference_Click()
{
    // The action has toggled its check mark already; the line follows it. Before any
    // reference line exists there is nothing to show.
    RefLine->SetVisible(mnuOptionsReference->isChecked() && gRefSlope != kNoRefLine);
}

void frmFryPlot::mnuOptionsData_Click()
{
    DataView *data = DataWindow();
    if (!data)
        return;
    QWidget *window = data->Widget();
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void frmFryPlot::mnuFileCopyFryPlot_Click()
{
    CopyFryPlot();
}

void frmFryPlot::mnuFilePrint_Click()
{
    FlushRebuild();
    const QString failure = platform::PrintImage(this, grab().toImage(), windowTitle());
    if (!failure.isEmpty())
        ShowInfo(failure);
}

namespace {

// The line style of the objective ellipse.
constexpr int kDashed = 2;
// A fit still running after this long shows its progress and a Cancel button.
constexpr int kFitProgressDelayMs = 300;

} // namespace

void frmFryPlot::mnuOptionsObjectiveFit_Click()
{
    if (m_fitWatcher.isRunning())
        return;
    if (gNumPoints < kMinPointsForObjectiveFit) {
        ShowInfo(ObjectiveFitRefusal(gNumPoints));
        return;
    }
    // The fit runs on a worker with its own copy of the points; the windows keep taking input,
    // and only the fit's own commands wait for it.
    std::vector<DataPoint> points = TheDataset().Points();
    m_fitCancel = std::make_shared<std::atomic<bool>>(false);
    m_fitDone = std::make_shared<std::atomic<int>>(0);
    m_infoBeforeFit = panInfoLine->text();
    mnuOptionsObjectiveFit->setEnabled(false);
    mnuOptionsUseObjectiveFit->setEnabled(false);
    ObjectiveFitOptions options;
    options.cancel = m_fitCancel.get();
    options.progress = [done = m_fitDone](int resamples, int) { done->store(resamples); };
    // The worker holds its own references to the flags, so that they outlive it.
    m_fitWatcher.setFuture(QtConcurrent::run([points = std::move(points), options, cancel = m_fitCancel] {
        return FitObjectiveEllipseWithConfidence(points, options);
    }));
    m_fitProgressTimer.start(kFitProgressDelayMs);
}

void frmFryPlot::ShowFitProgress()
{
    if (!m_fitWatcher.isRunning())
        return;
    cmdCancelFit->show();
    cmdCancelFit->raise();
    ShowInfo(QStringLiteral("Objective fit: %1 of %2 resamples (Esc or Cancel stops it)")
                 .arg(m_fitDone->load())
                 .arg(ObjectiveFitOptions().resamples));
    m_fitProgressTimer.start(100);
}

void frmFryPlot::CancelObjectiveFit()
{
    if (m_fitCancel)
        m_fitCancel->store(true);
}

void frmFryPlot::StopObjectiveFit()
{
    CancelObjectiveFit();
    m_fitWatcher.waitForFinished();
}

void frmFryPlot::ObjectiveFitFinished()
{
    m_fitProgressTimer.stop();
    cmdCancelFit->hide();
    mnuOptionsObjectiveFit->setEnabled(true);
    const ObjectiveFit fit = m_fitWatcher.result();
    if (std::exchange(m_fitDiscarded, false))
        return;
    if (fit.cancelled) {
        // The previous results stay as they were.
        mnuOptionsUseObjectiveFit->setEnabled(mObjectiveFit.estimate.ok);
        ShowInfo(m_infoBeforeFit);
        return;
    }
    if (!fit.estimate.ok) {
        ClearObjectiveFit();
        ShowInfo(QStringLiteral("No ellipse fits these points (do they lie on one line?)."));
        return;
    }
    mObjectiveFit = fit;
    const EllipseEstimate &e = fit.estimate;
    picFryPlot->SetOverlayPath(EllipseOutline(0, 0, e.major, e.minor, e.angle), kObjectiveEllipseColour,
                               kDashed);
    mnuOptionsUseObjectiveFit->setEnabled(true);
    m_objectiveText = ObjectiveFitText(fit, gRefAngle);
    ShowInfo(m_objectiveText);
}

void frmFryPlot::mnuOptionsUseObjectiveFit_Click()
{
    if (!mObjectiveFit.estimate.ok)
        return;
    FlushRebuild();
    const EditSnapshot before = TakeSnapshot();
    if (gEllipseDrawn) {
        XorEllipse(mLastEllipseColour);
        gEllipseDrawn = kFalse;
    }
    const EllipseEstimate &e = mObjectiveFit.estimate;
    TheDataset().SetEllipse(e.major, e.minor, e.angle);
    ShowHideEllipse();
    mnuOptionsEllipse->setVisible(true);
    ::fry::ShowEllipseResult();
    RecordEdit(EditKind::UseObjectiveFit, before);
}

void frmFryPlot::ClearObjectiveFit()
{
    // A fit still running describes points that are no longer there: its result is dropped.
    if (m_fitWatcher.isRunning()) {
        CancelObjectiveFit();
        m_fitDiscarded = true;
    }
    mObjectiveFit = ObjectiveFit();
    m_objectiveText.clear();
    picFryPlot->SetOverlayPath({}, 0, 0);
    mnuOptionsUseObjectiveFit->setEnabled(false);
}

void frmFryPlot::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    RequestRebuild();
}

void frmFryPlot::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        RequestRebuild();
}

void frmFryPlot::closeEvent(QCloseEvent *event)
{
    if (mClosing) {
        event->accept();
        return;
    }
    mClosing = true;
    // The data window asks about unsaved changes; when it stays open, so does this one.
    if (DataView *data = DataWindow(); data && !data->Widget()->close()) {
        mClosing = false;
        event->ignore();
        return;
    }
    StopObjectiveFit();
    event->accept();
}

bool frmFryPlot::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl with the wheel zooms the Fry plot by one spinner step.
    if (watched == picFryPlot && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if ((wheel->modifiers() & Qt::ControlModifier) && dy != 0) {
            m_zoom->Spinner()->triggerAction(dy > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmFryPlot::ShowDocument(const QString &, bool modified)
{
    setWindowModified(modified);
}

void frmFryPlot::EraseEllipse()
{
    if (!gEllipseDrawn)
        return;
    picFryPlot->SetForeColor(mLastEllipseColour);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
    picFryPlot->SetDrawMode(PenMode::XorPen);
    DrawCurrentEllipse();
    gEllipseDrawn = kFalse;
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::DrawEllipseNow()
{
    if (gEllipseDrawn || gEllipse[0] == 0)
        return;
    picFryPlot->SetForeColor(gPlotColour[kStyleEllipse]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
    picFryPlot->SetDrawMode(PenMode::XorPen);
    DrawCurrentEllipse();
    mLastEllipseColour = gPlotColour[kStyleEllipse];
    gEllipseDrawn = kTrue;
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

FryMarks frmFryPlot::Marks() const
{
    FryMarks marks;
    marks.axialRatio = txtAxialRatio[0]->text();
    marks.angleToRefLine = txtAxialRatio[1]->text();
    marks.refLineShown = RefLine->Visible();
    for (size_t k = 0; k < AxisLine.size(); ++k)
        marks.axes[k] = {AxisLine[k]->X1(), AxisLine[k]->Y1(), AxisLine[k]->X2(), AxisLine[k]->Y2()};
    marks.axesShown = AxisLine[0]->Visible();
    marks.ellipseOffered = mnuOptionsEllipse->isVisible();
    marks.ellipseCommand = mnuOptionsEllipse->text();
    return marks;
}

void frmFryPlot::RestoreMarks(const FryMarks &marks)
{
    txtAxialRatio[0]->setText(marks.axialRatio);
    txtAxialRatio[1]->setText(marks.angleToRefLine);
    // The line goes through the origin at the plot's present zoom.
    PlaceRefLineThroughOrigin();
    RefLine->SetVisible(marks.refLineShown);
    for (size_t k = 0; k < AxisLine.size(); ++k) {
        const LineEnds &e = marks.axes[k];
        AxisLine[k]->SetEnds(e.x1, e.y1, e.x2, e.y2);
        AxisLine[k]->SetVisible(marks.axesShown);
    }
    mnuOptionsEllipse->setVisible(marks.ellipseOffered);
    mnuOptionsEllipse->setText(marks.ellipseCommand);
}

void frmFryPlot::ApplyStyles(const PlotStyles &styles)
{
    ApplyPlotStyle(picFryPlot, RefLine, styles, kStyleFryPoints, kStyleFryBackground, kStyleFryRefLine);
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
    txtAxialRatio[0]->setText(QString());
    txtAxialRatio[1]->setText(QString());
    RefLine->SetVisible(false);
    mnuOptionsEllipse->setVisible(false);
    mEllipseHiddenByUser = false;
    m_resultShown = false;
    ClearObjectiveFit();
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

void frmFryPlot::ShowEllipseResult(const QString &ratio, const QString &angle)
{
    txtAxialRatio[0]->setText(ratio);
    txtAxialRatio[1]->setText(angle);
    m_resultShown = true;
}

FigureView frmFryPlot::PlotView() const
{
    return {picFryPlot->ScaleLeft(),   picFryPlot->ScaleTop(), picFryPlot->ScaleWidth(),
            picFryPlot->ScaleHeight(), picFryPlot->width(),    picFryPlot->height()};
}

const ObjectiveFit *frmFryPlot::ShownObjectiveFit() const
{
    return mObjectiveFit.estimate.ok ? &mObjectiveFit : nullptr;
}

QImage frmFryPlot::PlotBitmap()
{
    return picFryPlot->ImageWithOverlayPath();
}

void frmFryPlot::OfferEllipseCommand()
{
    mnuOptionsEllipse->setVisible(true);
    SyncEllipseMenu();
}

} // namespace fry
