#include "ui/frmfryplot.h"

#include "core/dataset.h"
#include "core/ellipsemath.h"
#include "core/fryraster.h"
#include "core/objectivesummary.h"
#include "core/referenceline.h"
#include "core/routines/datafile_routines.h"
#include "core/routines/dataset_routines.h"
#include "core/routines/document_routines.h"
#include "core/routines/edit_routines.h"
#include "core/routines/plot_routines.h"
#include "core/routines/preferences_routines.h"
#include "core/routines/program.h"
#include "core/zoom.h"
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
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>
#include <thread>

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

} // namespace

frmFryPlot::frmFryPlot(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tarnwick  FryPlot  Window[*]"));
    setFont(ClassicFont(7.8, true));
    SetBackColour(this, 0xC0C0C0);
    BuildControls();
    BuildMenus();
    move(TwipsToPixels(7320), TwipsToPixels(2472));
    SetOuterSize(this, 4656, 4884);
}

frmFryPlot::~frmFryPlot() = default;

void frmFryPlot::BuildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    panTool = new QFrame(client);
    panTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panTool, 0, 0, 6816, 660);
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
    PlaceTwips(txtAxialRatio[0], 1116, 48, 468, 288);
    PlaceTwips(txtAxialRatio[1], 2628, 36, 468, 288);
    Label8 = MakeLabel(panTool, QStringLiteral("Axial Ratio"), 0x800000);
    PlaceTwips(Label8, 1620, 108, 984, 228);
    Label9 = MakeLabel(panTool, QStringLiteral("Angle to Ref. Line"), 0x800000);
    PlaceTwips(Label9, 3132, 72, 1596, 228);
    Label2 = MakeLabel(panTool, QStringLiteral("Zoom"));
    PlaceTwips(Label2, 1116, 432, 480, 192);
    m_zoom = new ZoomBox(panTool);
    PlaceTwips(m_zoom->TextBox(), 1620, 396, 408, 252);
    PlaceTwips(m_zoom->Spinner(), 2052, 396, 732, 240);

    picFryPlot = new PlotSurface(client);
    PlaceTwips(picFryPlot, 72, 672, 3516, 3288);
    picFryPlot->SetBackColor(RgbToBgr(QApplication::palette().color(QPalette::Base).rgb()));
    picFryPlot->SetForeColor(0x800000);
    for (auto &line : AxisLine) {
        line = picFryPlot->AddOverlayLine();
        line->SetBorderColor(0xFFFF00);
        line->SetDrawMode(PenMode::XorPen);
    }
    RefLine = picFryPlot->AddOverlayLine();
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);
    panInfoLine = new Panel(client);
    PlaceTwips(panInfoLine, 0, 3960, 4656, 264);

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
        ResizeFryPlotArea();
        PropagateLinkedZoom(this);
    });
    connect(picFryPlot, &PlotSurface::MouseDown, this, &frmFryPlot::picFryPlot_MouseDown);
    picFryPlot->installEventFilter(this);
}

void frmFryPlot::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuLoadData = file->addAction(QStringLiteral("&Load Data"), this, [] { LoadDataFile(); });
    mnuLoadData->setShortcut(QKeySequence::Open);
    mnuSaveData = file->addAction(QStringLiteral("&Save Data"), this, [] { (void)SaveDataFile(); });
    mnuSaveData->setShortcut(QKeySequence::Save);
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
    if (isMinimized())
        return false;
    const double W = OuterWidthTwips(this);
    const double H = OuterHeightTwips(this);
    PlaceTwips(panInfoLine, 0, H - 1000, W, 264);
    picFryPlot->SetScaleModeTwips();
    // Square, from the window's height; a window too small for it leaves the plot empty.
    const double side = std::max(0.0, H - 1650);
    PlaceTwips(picFryPlot, 50, 600, side, side);
    // The plot is square, so the horizontal and vertical half-ranges are one value.
    const double r = RoundHalfEven(side / (gFryZoom * 2));
    if (std::isfinite(r) && r > 0)
        picFryPlot->Scale(-r, r, r, -r);
    picFryPlot->Cls();
    gEllipseDrawn = kFalse;
    ++m_rebuildCount;
    if (gNumPoints >= 2 && std::isfinite(r) && r > 0) {
        const int64_t dots = int64_t(gNumPoints) * (gNumPoints - 1);
        const bool busy = dots > kBusyDots;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        PlotAllFryPairs();
        if (busy)
            QApplication::restoreOverrideCursor();
    }
    return true;
}

void frmFryPlot::PlotPairs(int nFrom, int nTo, int threads)
{
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    if (nTo < 2)
        return;
    std::vector<int32_t> xs(static_cast<size_t>(nTo));
    std::vector<int32_t> ys(static_cast<size_t>(nTo));
    for (int k = 1; k <= nTo; ++k) {
        xs[size_t(k - 1)] = gPoints[size_t(k)].x;
        ys[size_t(k - 1)] = gPoints[size_t(k)].y;
    }
    const DotMask centres = FryPairCentres(xs.data(), ys.data(), nFrom, nTo, picFryPlot->Mapping(),
                                           picFryPlot->DrawWidth(), threads);
    picFryPlot->DrawDotMask(centres);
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
        if (mnuOptionsEllipse->text() == QLatin1String("Show ellipse"))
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
        mnuOptionsEllipse->setVisible(true);
        ::fry::ShowEllipseResult();
    }
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::ShowHideEllipse()
{
    if (!(gEllipse[0] > 0))
        return;
    picFryPlot->SetForeColor(gPlotColour[kStyleEllipse]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
    picFryPlot->SetDrawMode(PenMode::XorPen);
    DrawCurrentEllipse();
    // The colour it is drawn in is the colour that erases it.
    mLastEllipseColour = gPlotColour[kStyleEllipse];
    mnuOptionsEllipse->setText(gEllipseDrawn ? QStringLiteral("Show ellipse")
                                             : QStringLiteral("Hide ellipse"));
    gEllipseDrawn = gEllipseDrawn ? kFalse : kTrue;
    picFryPlot->SetForeColor(gPlotColour[kStyleFryPoints]);
    picFryPlot->SetDrawWidth(gPlotSize[kStyleFryPoints]);
    picFryPlot->SetDrawMode(PenMode::CopyPen);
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
    platform::PutBitmapOnClipboard(picFryPlot->Image());
}

void frmFryPlot::mnuFilePrint_Click()
{
    const QString failure = platform::PrintImage(grab().toImage(), windowTitle());
    if (!failure.isEmpty())
        ShowInfo(failure);
}

namespace {

// The objective ellipse is drawn dashed in this colour, never like the hand fit.
constexpr int32_t kObjectiveColour = 0x008000;
constexpr int kDashed = 2;

// The fit (seconds for the largest datasets) runs on a worker thread while both windows keep
// painting but take no input, under the busy pointer.
ObjectiveFit RunObjectiveFit(const std::vector<DataPoint> &points)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::array<QWidget *, 2> windows = {DataWindow()->Widget(), FryWindow()->Widget()};
    for (QWidget *w : windows)
        w->setEnabled(false);
    ObjectiveFit fit;
    QEventLoop loop;
    std::thread worker([&] {
        fit = FitObjectiveEllipseWithConfidence(points);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    for (QWidget *w : windows)
        w->setEnabled(true);
    QApplication::restoreOverrideCursor();
    return fit;
}

} // namespace

void frmFryPlot::mnuOptionsObjectiveFit_Click()
{
    if (gNumPoints < kMinPointsForObjectiveFit) {
        ShowInfo(ObjectiveFitTooFewText(gNumPoints));
        return;
    }
    std::vector<DataPoint> points(gPoints.begin() + 1, gPoints.begin() + 1 + gNumPoints);
    const ObjectiveFit fit = RunObjectiveFit(points);
    if (!fit.estimate.ok) {
        ClearObjectiveFit();
        ShowInfo(QStringLiteral("No ellipse fits these points (do they lie on one line?)."));
        return;
    }
    mObjectiveFit = fit;
    const EllipseEstimate &e = fit.estimate;
    picFryPlot->SetOverlayPath(EllipseOutline(0, 0, e.major, e.minor, e.angle), kObjectiveColour, kDashed);
    mnuOptionsUseObjectiveFit->setEnabled(true);
    ShowInfo(ObjectiveFitSummary(fit, gRefAngle));
}

void frmFryPlot::mnuOptionsUseObjectiveFit_Click()
{
    if (!mObjectiveFit.estimate.ok)
        return;
    const EditSnapshot before = TakeSnapshot();
    if (gEllipseDrawn) {
        picFryPlot->SetForeColor(mLastEllipseColour);
        picFryPlot->SetDrawWidth(gPlotSize[kStyleEllipse]);
        picFryPlot->SetDrawMode(PenMode::XorPen);
        DrawCurrentEllipse();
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
    mObjectiveFit = ObjectiveFit();
    picFryPlot->SetOverlayPath({}, 0, 0);
    mnuOptionsUseObjectiveFit->setEnabled(false);
}

void frmFryPlot::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ResizeFryPlotArea();
}

void frmFryPlot::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ResizeFryPlotArea();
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

void frmFryPlot::ShowInfo(const QString &text)
{
    panInfoLine->setText(text);
}

void frmFryPlot::ApplyStyles(const PlotStyles &styles)
{
    picFryPlot->SetForeColor(styles.colour[kStyleFryPoints]);
    picFryPlot->SetBackColor(styles.colour[kStyleFryBackground]);
    picFryPlot->SetDrawWidth(styles.size[kStyleFryPoints]);
    RefLine->SetBorderColor(styles.colour[kStyleFryRefLine]);
    RefLine->SetBorderWidth(styles.size[kStyleFryRefLine]);
}

void frmFryPlot::ResetPens()
{
    picFryPlot->SetDrawMode(PenMode::CopyPen);
}

void frmFryPlot::SetZoomText(const QString &text)
{
    m_zoom->SetText(text);
}

void frmFryPlot::SetZoomSpinner(int value)
{
    m_zoom->SetSpinner(value);
}

QString frmFryPlot::ZoomText() const
{
    return m_zoom->Text();
}

int frmFryPlot::ZoomSpinner() const
{
    return m_zoom->SpinnerValue();
}

void frmFryPlot::AdoptZoom(const QString &text, int spinner)
{
    m_zoom->SetText(text);
    m_zoom->SetSpinner(spinner);
    gFryZoom = LeadingNumber(m_zoom->Text());
    ResizeFryPlotArea();
}

void frmFryPlot::FollowZoom(const QString &text, int spinner)
{
    m_zoom->SetText(text);
    m_zoom->SetSpinner(spinner);
    ResizeFryPlotArea();
}

void frmFryPlot::SetZoomLinkMark(bool linked)
{
    mnuOptionsZoom->setChecked(linked);
}

void frmFryPlot::ResetControls()
{
    cmdEllipse->setChecked(false);
    txtAxialRatio[0]->setText(QString());
    txtAxialRatio[1]->setText(QString());
    RefLine->SetVisible(false);
    mnuOptionsEllipse->setVisible(false);
    ClearObjectiveFit();
}

void frmFryPlot::EndWithoutClosing()
{
    mClosing = true;
    hide();
}

void frmFryPlot::ClearPlot()
{
    picFryPlot->Cls();
}

void frmFryPlot::RepaintNow()
{
    repaint();
}

void frmFryPlot::ShowEllipseResult(const QString &ratio, const QString &angle)
{
    txtAxialRatio[0]->setText(ratio);
    txtAxialRatio[1]->setText(angle);
}

void frmFryPlot::OfferEllipseCommand()
{
    mnuOptionsEllipse->setVisible(true);
}

} // namespace fry
