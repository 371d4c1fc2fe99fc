#include "ui/frmfryplot.h"

#include "core/ellipsemath.h"
#include "core/frycore.h"
#include "core/zoom.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "platform/printing.h"
#include "ui/frmfrydata.h"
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
    setWindowTitle(QStringLiteral("Tarnwick  FryPlot  Window"));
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
    txtZoom = new FocusLineEdit(panTool);
    txtZoom->setText(QStringLiteral("1"));
    SetBackColour(txtZoom, 0xC0C0C0);
    SetTextColour(txtZoom, 0x800000);
    PlaceTwips(txtZoom, 1620, 396, 408, 252);
    spnZoom = new QScrollBar(Qt::Horizontal, panTool);
    spnZoom->setRange(1, 1000);
    spnZoom->setValue(50);
    spnZoom->setPageStep(10);
    spnZoom->setSingleStep(1);
    PlaceTwips(spnZoom, 2052, 396, 732, 240);

    picFryPlot = new PlotSurface(client);
    PlaceTwips(picFryPlot, 72, 672, 3516, 3288);
    picFryPlot->SetBackColor(RgbToBgr(QApplication::palette().color(QPalette::Base).rgb()));
    picFryPlot->SetForeColor(0x800000);
    for (auto &line : AxisLine) {
        line = picFryPlot->AddOverlayLine();
        line->SetBorderColor(0xFFFF00);
        line->SetDrawMode(kDrawXorPen);
    }
    RefLine = picFryPlot->AddOverlayLine();
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);
    panInfoLine = new Panel(client);
    panInfoLine->setObjectName(QStringLiteral("panInfoLine"));
    PlaceTwips(panInfoLine, 0, 3960, 4656, 264);

    connect(cmdEllipse, &QPushButton::toggled, this, &frmFryPlot::cmdEllipse_Click);
    connect(txtZoom, &FocusLineEdit::gotFocus, this, [this] { mOldZoomText = txtZoom->text(); });
    connect(txtZoom, &QLineEdit::textChanged, this, &frmFryPlot::txtZoom_Change);
    connect(spnZoom, &QScrollBar::valueChanged, this, &frmFryPlot::spnZoom_Change);
    connect(picFryPlot, &PlotSurface::MouseDown, this, &frmFryPlot::picFryPlot_MouseDown);
}

void frmFryPlot::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuLoadData = file->addAction(QStringLiteral("&Load Data"), this, [] { LoadDataFile(); });
    mnuSaveData = file->addAction(QStringLiteral("&Save Data"), this, [] { SaveDataFile(); });
    mnuFileCopyFryPlot =
        file->addAction(QStringLiteral("&Copy FryPlot"), this, &frmFryPlot::mnuFileCopyFryPlot_Click);
    mnuFilePrint = file->addAction(QStringLiteral("&Print Fry Plot"), this, &frmFryPlot::mnuFilePrint_Click);
    file->addSeparator();
    mnuFileQuit = file->addAction(QStringLiteral("&Quit"), this, [] { EndProgram(); });

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptionsEllipse =
        options->addAction(QStringLiteral("&Hide Ellipse"), this, &frmFryPlot::mnuOptionsEllipse_Click);
    mnuOptionsEllipse->setVisible(false);
    mnuOptionsReference = options->addAction(QStringLiteral("Show &Reference Line"), this,
                                             &frmFryPlot::mnuOptionsReference_Click);
    mnuOptionsReference->setCheckable(true);
    mnuOptionsData =
        options->addAction(QStringLiteral("Show &Data Plot"), this, &frmFryPlot::mnuOptionsData_Click);
    mnuOptionsZoom = options->addAction(QStringLiteral("&Zoom same as Data Plot"), this,
                                        &frmFryPlot::mnuOptionsZoom_Click);
    mnuOptionsZoom->setCheckable(true);
    mnuOptionsPreferences = options->addAction(QStringLiteral("&Preferences..."), this, [] {
        if (frmData)
            frmData->cmdPreferences->click();
    });
    options->addSeparator();
    mnuOptionsObjectiveFit =
        options->addAction(QStringLiteral("&Objective Fit"), this, &frmFryPlot::mnuOptionsObjectiveFit_Click);
    mnuOptionsUseObjectiveFit = options->addAction(QStringLiteral("Use Objective Fit"), this,
                                                   &frmFryPlot::mnuOptionsUseObjectiveFit_Click);
    mnuOptionsUseObjectiveFit->setEnabled(false);

    AddHelpMenu(this, mnuHelpContents, mnuHelpAbout);
}

void frmFryPlot::Load()
{
    gFryZoom = 1;
    mOldZoomText = txtZoom->text();
}

void frmFryPlot::ResizeFryPlotArea()
{
    if (isMinimized())
        return;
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
    ++mRebuildCount;
    if (gNumPoints >= 2 && std::isfinite(r) && r > 0) {
        const int64_t dots = int64_t(gNumPoints) * (gNumPoints - 1);
        const bool busy = dots > kBusyDots;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        PlotAllFryPairs();
        if (busy)
            QApplication::restoreOverrideCursor();
    }
}

void frmFryPlot::PlaceRefLineThroughOrigin()
{
    const double sw = picFryPlot->ScaleWidth();
    const double sh = picFryPlot->ScaleHeight();
    if (std::fabs(gRefSlope) > 1) {
        const double y1 = sh / 2;
        const double x1 = y1 / gRefSlope;
        RefLine->SetEnds(x1, y1, -x1, -y1);
    } else {
        const double x1 = sw / 2;
        const double y1 = gRefSlope * x1;
        RefLine->SetEnds(x1, y1, -x1, -y1);
    }
}

void frmFryPlot::spnZoom_Change()
{
    const int v = spnZoom->value();
    gFryZoom = SpinnerToZoom(v);
    txtZoom->setText(ZoomText(gFryZoom));
    const SpinnerSteps steps = StepsForSpinner(v);
    spnZoom->setSingleStep(steps.small);
    spnZoom->setPageStep(steps.large);
    ResizeFryPlotArea();
    if (gZoomLinked && frmData) {
        frmData->txtZoom->setText(txtZoom->text());
        frmData->spnZoom->setValue(spnZoom->value());
        frmData->ResizeDataArea();
    }
}

void frmFryPlot::txtZoom_Change()
{
    const double z = LeadingNumber(txtZoom->text());
    const double v = ZoomToSpinnerExact(z);
    if (!(v >= spnZoom->minimum() && v <= spnZoom->maximum())) {
        platform::Beep();
        txtZoom->setText(mOldZoomText);
        return;
    }
    gFryZoom = LeadingNumber(txtZoom->text());
    spnZoom->setValue(int(RoundHalfEven(v)));
}

void frmFryPlot::mnuOptionsZoom_Click()
{
    if (gZoomLinked) {
        gZoomLinked = false;
        mnuOptionsZoom->setChecked(false);
        frmData->mnuOptionsZoom->setChecked(false);
        return;
    }
    gZoomLinked = true;
    mnuOptionsZoom->setChecked(true);
    frmData->mnuOptionsZoom->setChecked(true);
    txtZoom->setText(frmData->txtZoom->text());
    spnZoom->setValue(frmData->spnZoom->value());
    gFryZoom = LeadingNumber(txtZoom->text());
    ResizeFryPlotArea();
}

void frmFryPlot::cmdEllipse_Click(bool down)
{
    if (down) {
        cmdEllipse->SetBackColour(0x0080FF);
        ShowInfoLine(this, QStringLiteral("Left: major axis  Right: minor axis"));
        picFryPlot->SetMousePointer(2);
        if (mnuOptionsEllipse->text() == QLatin1String("Show ellipse"))
            ShowHideEllipse();
    } else {
        cmdEllipse->SetBackColour(0x008000);
        ShowInfoLine(this, QString());
        picFryPlot->SetMousePointer(0);
        if (AxisLine[0]->Visible()) {
            AxisLine[0]->SetVisible(false);
            AxisLine[1]->SetVisible(false);
        }
    }
}

void frmFryPlot::picFryPlot_MouseDown(int button, int, float x, float y)
{
    if (cmdEllipse->isChecked())
        SetEllipseAxis(button, x, y);
}

void frmFryPlot::DrawCurrentEllipse()
{
    DrawEllipse(picFryPlot, 0, 0, gEllipse[0], gEllipse[1], gEllipseAngle);
}

void frmFryPlot::SetEllipseAxis(int button, float x, float y)
{
    picFryPlot->SetForeColor(mLastEllipseColour);
    picFryPlot->SetDrawMode(kDrawXorPen);
    picFryPlot->SetDrawWidth(gPlotSize[4]);
    if (button == 1) {
        if (gEllipseDrawn) {
            DrawCurrentEllipse();
            gEllipseDrawn = kFalse;
        }
        const MajorAxis axis = MajorAxisFromPress(x, y);
        gEllipseAngle = axis.angle;
        gEllipse[0] = axis.length;
        AxisLine[0]->SetEnds(x, y, -x, -y);
        AxisLine[1]->SetEnds(axis.perpX, axis.perpY, -axis.perpX, -axis.perpY);
        AxisLine[0]->SetVisible(true);
        AxisLine[1]->SetVisible(true);
    } else if (gEllipse[0] != 0) {
        if (gEllipseDrawn)
            DrawCurrentEllipse();
        gEllipse[1] = MinorSemiAxis(x, y, gEllipseAngle);
        if (gEllipse[1] > gEllipse[0]) {
            SwapValues(gEllipse[0], gEllipse[1]);
            gEllipseAngle = gEllipseAngle - kHalfPi;
            if (gEllipseAngle < -kHalfPi)
                gEllipseAngle += kPi;
        }
        AxisLine[0]->SetVisible(false);
        AxisLine[1]->SetVisible(false);
        picFryPlot->SetForeColor(gPlotColour[4]);
        mLastEllipseColour = gPlotColour[4];
        DrawCurrentEllipse();
        gEllipseDrawn = kTrue;
        mnuOptionsEllipse->setVisible(true);
        ShowEllipseResult();
    }
    picFryPlot->SetForeColor(gPlotColour[1]);
    picFryPlot->SetDrawWidth(gPlotSize[1]);
    picFryPlot->SetDrawMode(kDrawCopyPen);
}

void frmFryPlot::ShowHideEllipse()
{
    if (!(gEllipse[0] > 0))
        return;
    picFryPlot->SetForeColor(gPlotColour[4]);
    picFryPlot->SetDrawWidth(gPlotSize[4]);
    picFryPlot->SetDrawMode(kDrawXorPen);
    DrawCurrentEllipse();
    // The colour it is drawn in is the colour that erases it.
    mLastEllipseColour = gPlotColour[4];
    mnuOptionsEllipse->setText(gEllipseDrawn ? QStringLiteral("Show ellipse")
                                             : QStringLiteral("Hide ellipse"));
    gEllipseDrawn = gEllipseDrawn ? kFalse : kTrue;
    picFryPlot->SetForeColor(gPlotColour[1]);
    picFryPlot->SetDrawWidth(gPlotSize[1]);
    picFryPlot->SetDrawMode(kDrawCopyPen);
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
    if (!frmData)
        return;
    if (frmData->isMinimized())
        frmData->showNormal();
    frmData->show();
    frmData->raise();
    frmData->activateWindow();
}

void frmFryPlot::mnuFileCopyFryPlot_Click()
{
    platform::PutBitmapOnClipboard(picFryPlot->Image());
}

void frmFryPlot::mnuFilePrint_Click()
{
    const QString failure = platform::PrintImage(grab().toImage(), windowTitle());
    if (!failure.isEmpty())
        ShowInfoLine(this, failure);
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
    const std::array<QWidget *, 2> windows = {frmData, frmPlot};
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

QString Degrees(double radians)
{
    return AngleText(radians);
}

} // namespace

void frmFryPlot::mnuOptionsObjectiveFit_Click()
{
    if (gNumPoints < kMinPointsForObjectiveFit) {
        ShowInfoLine(this, QStringLiteral("The objective fit needs at least %1 points; the dataset has %2.")
                               .arg(kMinPointsForObjectiveFit)
                               .arg(gNumPoints));
        return;
    }
    std::vector<DataPoint> points(gPoints.begin() + 1, gPoints.begin() + 1 + gNumPoints);
    const ObjectiveFit fit = RunObjectiveFit(points);
    if (!fit.estimate.ok) {
        ClearObjectiveFit();
        ShowInfoLine(this, QStringLiteral("No ellipse fits these points (do they lie on one line?)."));
        return;
    }
    mObjectiveFit = fit;
    const EllipseEstimate &e = fit.estimate;
    picFryPlot->SetOverlayPath(EllipseOutline(0, 0, e.major, e.minor, e.angle), kObjectiveColour, kDashed);
    mnuOptionsUseObjectiveFit->setEnabled(true);
    const double toRef = AngleToReference(e.angle, gRefAngle);
    const double lowRef = AngleToReference(fit.angleLow, gRefAngle);
    const double highRef = AngleToReference(fit.angleHigh, gRefAngle);
    ShowInfoLine(
        this,
        QStringLiteral("Objective fit: R = %1 (%2 to %3), angle to ref. line %4 (%5 to %6), %7 resamples")
            .arg(QString::number(e.ratio, 'f', 2), QString::number(fit.ratioLow, 'f', 2),
                 QString::number(fit.ratioHigh, 'f', 2), Degrees(toRef), Degrees(lowRef), Degrees(highRef))
            .arg(fit.resamplesUsed));
}

void frmFryPlot::mnuOptionsUseObjectiveFit_Click()
{
    if (!mObjectiveFit.estimate.ok)
        return;
    if (gEllipseDrawn) {
        picFryPlot->SetForeColor(mLastEllipseColour);
        picFryPlot->SetDrawWidth(gPlotSize[4]);
        picFryPlot->SetDrawMode(kDrawXorPen);
        DrawCurrentEllipse();
        gEllipseDrawn = kFalse;
    }
    gEllipse[0] = mObjectiveFit.estimate.major;
    gEllipse[1] = mObjectiveFit.estimate.minor;
    gEllipseAngle = mObjectiveFit.estimate.angle;
    ShowHideEllipse();
    mnuOptionsEllipse->setVisible(true);
    ShowEllipseResult();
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
    event->accept();
    if (mClosing)
        return;
    mClosing = true;
    if (frmData)
        frmData->close();
}

} // namespace fry
