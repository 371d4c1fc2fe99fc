#include "ui/frmfrydata.h"

#include "core/frycore.h"
#include "core/imageplacement.h"
#include "core/zoom.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "platform/printing.h"
#include "ui/frmfryplot.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace fry {

namespace {

QLabel *MakeLabel(QWidget *parent, const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(align);
    return label;
}

} // namespace

frmFryData::frmFryData(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tarnwick Data Window"));
    setFont(ClassicFont(7.8, true));
    SetBackColour(this, 0xC0C0C0);
    BuildControls();
    BuildMenus();
    move(TwipsToPixels(660), TwipsToPixels(2376));
    SetOuterSize(this, 5712, 5172);
}

frmFryData::~frmFryData() = default;

void frmFryData::BuildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    panTool = new QFrame(client);
    panTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panTool, 36, 0, 5628, 768);

    cmdAddData = new RibbonToggle(panTool);
    PlaceTwips(cmdAddData, 432, 72, 372, 348);
    cmdAddData->SetBackColour(0x0000C0);
    lblDataAdd = MakeLabel(panTool, QStringLiteral("Add Data"));
    lblDataAdd->setWordWrap(true);
    PlaceTwips(lblDataAdd, 864, 72, 516, 444);
    panNumData = new Panel(panTool);
    PlaceTwips(panNumData, 36, 108, 360, 228);
    lblPts = MakeLabel(panTool, QStringLiteral("pts"));
    PlaceTwips(lblPts, 72, 324, 336, 192);
    lblXY = MakeLabel(panTool, QStringLiteral("1234 5678"));
    lblXY->setEnabled(false);
    lblXY->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(lblXY, 0x404040);
    {
        // A disabled label keeps its dark text, as the read-out is meant to be read.
        QPalette p = lblXY->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, BgrColour(0x404040));
        lblXY->setPalette(p);
    }
    PlaceTwips(lblXY, 216, 540, 984, 228);
    Label1 = MakeLabel(panTool, QStringLiteral("Image"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(Label1, 1476, 36, 660, 192);
    cmdImage[0] = new QPushButton(QStringLiteral("Load"), panTool);
    PlaceTwips(cmdImage[0], 1512, 252, 660, 228);
    cmdImage[1] = new QPushButton(QStringLiteral("Hide"), panTool);
    PlaceTwips(cmdImage[1], 1512, 504, 660, 228);
    cmdImage[1]->hide();
    Label2 = MakeLabel(panTool, QStringLiteral("Zoom"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(Label2, 2424, 60, 588, 192);
    txtZoom = new FocusLineEdit(panTool);
    txtZoom->setText(QStringLiteral("1"));
    SetBackColour(txtZoom, 0xC0C0C0);
    SetTextColour(txtZoom, 0x800000);
    PlaceTwips(txtZoom, 2532, 240, 444, 252);
    spnZoom = new QScrollBar(Qt::Horizontal, panTool);
    spnZoom->setRange(1, 1000);
    spnZoom->setSingleStep(1);
    spnZoom->setPageStep(10);
    spnZoom->setValue(50);
    PlaceTwips(spnZoom, 2424, 492, 696, 240);
    cmdPreferences = new QPushButton(QStringLiteral("Preferences..."), panTool);
    PlaceTwips(cmdPreferences, 3240, 504, 1575, 240);

    picDataPlots = new PlotSurface(client);
    PlaceTwips(picDataPlots, 0, 792, 5376, 3288);
    picDataPlots->SetBackColor(0xFFFFFF);
    picDataPlots->SetForeColor(0);
    RefLine = picDataPlots->AddOverlayLine();
    RefLine->SetEnds(0, 0, 396, 2052);
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);

    scrlVert = new QScrollBar(Qt::Vertical, client);
    scrlVert->setRange(0, 100);
    scrlVert->setSingleStep(1);
    scrlVert->setPageStep(5);
    scrlVert->setValue(50);
    PlaceTwips(scrlVert, 5376, 792, 252, 3324);
    scrlHorz = new QScrollBar(Qt::Horizontal, client);
    scrlHorz->setRange(0, 100);
    scrlHorz->setSingleStep(1);
    scrlHorz->setPageStep(5);
    scrlHorz->setValue(50);
    PlaceTwips(scrlHorz, 36, 4104, 5340, 252);

    txtRefLine = new QLineEdit(QStringLiteral("RefLine = 0°"), client);
    txtRefLine->setEnabled(false);
    SetBackColour(txtRefLine, 0xC0C0C0);
    SetTextColour(txtRefLine, 0x800000);
    {
        QPalette p = txtRefLine->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, BgrColour(0x800000));
        p.setColor(QPalette::Disabled, QPalette::Base, BgrColour(0xC0C0C0));
        txtRefLine->setPalette(p);
    }
    PlaceTwips(txtRefLine, 36, 4356, 1344, 288);
    lblName = MakeLabel(client, QStringLiteral("Name:"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(lblName, 1404, 4392, 696, 228);
    txtName = new QLineEdit(client);
    SetBackColour(txtName, 0xC0C0C0);
    SetTextColour(txtName, 0x000080);
    PlaceTwips(txtName, 2124, 4356, 3576, 288);
    panInfoLine = new Panel(client);
    panInfoLine->setObjectName(QStringLiteral("panInfoLine"));
    PlaceTwips(panInfoLine, 0, 4644, 5700, 516);

    connect(cmdAddData, &QPushButton::toggled, this, &frmFryData::cmdAddData_Click);
    connect(cmdImage[0], &QPushButton::clicked, this, [this] { RunImageCommand(0); });
    connect(cmdImage[1], &QPushButton::clicked, this, [this] { RunImageCommand(1); });
    connect(txtZoom, &FocusLineEdit::gotFocus, this, [this] { mOldZoomText = txtZoom->text(); });
    connect(txtZoom, &QLineEdit::textChanged, this, &frmFryData::txtZoom_Change);
    connect(spnZoom, &QScrollBar::valueChanged, this, &frmFryData::spnZoom_Change);
    connect(scrlHorz, &QScrollBar::valueChanged, this, &frmFryData::scrlHorz_Change);
    connect(scrlVert, &QScrollBar::valueChanged, this, &frmFryData::scrlVert_Change);
    connect(cmdPreferences, &QPushButton::clicked, this, [] { EditPreferences(); });
    connect(picDataPlots, &PlotSurface::MouseDown, this, &frmFryData::picDataPlots_MouseDown);
    connect(picDataPlots, &PlotSurface::MouseMove, this, &frmFryData::picDataPlots_MouseMove);
}

void frmFryData::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileNew = file->addAction(QStringLiteral("&New Data"), this, &frmFryData::mnuFileNew_Click);
    mnuFileOpen = file->addAction(QStringLiteral("&Load data"), this, [] { LoadDataFile(); });
    mnuFileImage = file->addAction(QStringLiteral("Load &Image"), this, [this] { RunImageCommand(0); });
    mnuFileSave = file->addAction(QStringLiteral("&Save data"), this, [] { SaveDataFile(); });
    mnuFileCopyPlot =
        file->addAction(QStringLiteral("&Copy plot window"), this, &frmFryData::mnuFileCopyPlot_Click);
    mnuFilePrint = file->addAction(QStringLiteral("&Print Data Plot"), this, &frmFryData::mnuFilePrint_Click);
    file->addSeparator();
    mnuFileQuit = file->addAction(QStringLiteral("&Quit"), this, [] { EndProgram(); });

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptionsFryplot =
        options->addAction(QStringLiteral("&Fryplot active"), this, &frmFryData::mnuOptionsFryplot_Click);
    mnuOptionsFryplot->setCheckable(true);
    mnuOptionsFryplot->setChecked(true);
    mnuOptionsHideImage =
        options->addAction(QStringLiteral("&Hide image"), this, [this] { RunImageCommand(1); });
    mnuOptionsHideImage->setVisible(false);
    mnuOptionsZoom =
        options->addAction(QStringLiteral("&Zoom same as Tarnwick"), this, &frmFryData::mnuOptionsZoom_Click);
    mnuOptionsZoom->setCheckable(true);
    mnuOptionsPreferences =
        options->addAction(QStringLiteral("&Preferences..."), this, [this] { cmdPreferences->click(); });

    AddHelpMenu(this, mnuHelpContents, mnuHelpAbout);
}

void frmFryData::Load()
{
    gStarting = kTrue;
    LoadSettings();
    gFryActive = kTrue;
    mnuOptionsFryplot->setChecked(true);
    mNoScroll = true;
    scrlHorz->setValue(50);
    scrlVert->setValue(50);
    mNoScroll = false;
    mLastHorzValue = int16_t(scrlHorz->value());
    mLastVertValue = int16_t(scrlVert->value());
    gStarting = kFalse;
    ResetData();
    gZoomLinked = false;
    mZoomTyped = false;
    // A zoom refused before the box ever had the focus goes back to the zoom shown now.
    mOldZoomText = txtZoom->text();
}

void frmFryData::ResizeDataArea()
{
    if (isMinimized() || gStarting)
        return;
    const double W = OuterWidthTwips(this);
    const double H = OuterHeightTwips(this);
    auto nonNegative = [](double v) { return v < 0 ? 0.0 : v; };

    // Laid out from the outer size; a window smaller than its panels gives empty controls.
    PlaceTwips(panTool, 36, 0, nonNegative(W - 250), 768);
    const double infoHeight = 516;
    const double infoTop = H - infoHeight - 700;
    const double infoWidth = nonNegative(W - 200);
    PlaceTwips(panInfoLine, 50, infoTop, infoWidth, infoHeight);
    const double refTop = infoTop - 288;
    PlaceTwips(txtRefLine, 36, refTop, 1344, 288);
    PlaceTwips(txtName, 2124, refTop, nonNegative(infoWidth - 2124 + 50), 288);
    PlaceTwips(lblName, 1404, refTop + 20, 696, 228);
    const double scrollTop = refTop - 252;
    picDataPlots->SetScaleModeTwips();
    const double plotHeight = nonNegative(H - 768 - 252 - 288 - infoHeight - 760);
    const double plotWidth = nonNegative(W - 252 - 240);
    PlaceTwips(picDataPlots, 50, 768 + 50, plotWidth, plotHeight);
    PlaceTwips(scrlHorz, 36, scrollTop, plotWidth, 252);
    PlaceTwips(scrlVert, nonNegative(W - 252 - 170), 792, 252, plotHeight);

    ++mLayoutCount;
    const double Wd = picDataPlots->ScaleWidth() / gDataZoom;
    const double Hd = picDataPlots->ScaleHeight() / gDataZoom;
    const bool hasPoints = gDataMinX != kBoxMinSentinel && gDataMaxX != 0;
    const bool imageLoaded = cmdImage[0]->text() == QLatin1String("New");
    const bool imageShown = cmdImage[1]->text() == QLatin1String("Hide");
    if (hasPoints) {
        mNoScroll = false;
        // Sums of the bounds in 64 bits: coordinates may reach the ends of the 32-bit range.
        const double sumX = double(int64_t(gDataMinX) + int64_t(gDataMaxX));
        const double sumY = double(int64_t(gDataMinY) + int64_t(gDataMaxY));
        picDataPlots->Scale((sumX - Wd) / 2, (sumY + Hd) / 2, (sumX + Wd) / 2, (sumY - Hd) / 2);
        picDataPlots->Cls();
        if (imageLoaded && imageShown)
            PaintImage();
    } else {
        picDataPlots->Scale(0, Hd, Wd, 0);
        if (imageLoaded) {
            PlaceImage();
            if (imageShown)
                PaintImage();
            mNoScroll = true;
            scrlHorz->setValue(50);
            scrlVert->setValue(50);
            mNoScroll = false;
            mLastHorzValue = 50;
        }
    }
    RedrawDataPoints();
}

void frmFryData::RedrawDataPoints()
{
    if (gNumPoints <= 0)
        return;
    picDataPlots->SetDrawMode(kDrawCopyPen);
    picDataPlots->SetDrawWidth(gPlotSize[0]);
    for (int i = 1; i <= gNumPoints; ++i)
        picDataPlots->PSet(static_cast<float>(gPoints[size_t(i)].x),
                           static_cast<float>(gPoints[size_t(i)].y));
}

void frmFryData::spnZoom_Change()
{
    const int v = spnZoom->value();
    gDataZoom = SpinnerToZoom(v);
    txtZoom->setText(ZoomText(gDataZoom));
    const SpinnerSteps steps = StepsForSpinner(v);
    spnZoom->setSingleStep(steps.small);
    spnZoom->setPageStep(steps.large);
    ResizeDataArea();
    if (gZoomLinked && frmPlot) {
        frmPlot->txtZoom->setText(txtZoom->text());
        frmPlot->spnZoom->setValue(spnZoom->value());
        frmPlot->ResizeFryPlotArea();
    }
}

void frmFryData::txtZoom_Change()
{
    const double z = LeadingNumber(txtZoom->text());
    const double s = ZoomToSpinnerExact(z);
    if (!(s >= spnZoom->minimum() && s <= spnZoom->maximum())) {
        platform::Beep();
        txtZoom->setText(mOldZoomText);
        return;
    }
    gDataZoom = z;
    mZoomTyped = true;
    spnZoom->setValue(int(RoundHalfEven(s)));
}

void frmFryData::scrlHorz_Change()
{
    mScrollDX = scrlHorz->value() - mLastHorzValue;
    mScrollDY = 0;
    mLastHorzValue = int16_t(scrlHorz->value());
    if (!mNoScroll)
        ScrollDataPlot();
}

void frmFryData::scrlVert_Change()
{
    mScrollDY = scrlVert->value() - mLastVertValue;
    mScrollDX = 0;
    mLastVertValue = int16_t(scrlVert->value());
    if (!mNoScroll)
        ScrollDataPlot();
}

void frmFryData::ScrollDataPlot()
{
    const float dx = static_cast<float>(mScrollDX * gScrollStepX);
    const float dy = static_cast<float>(-mScrollDY * gScrollStepY);
    if (RoundHalfEven(dx) == 0 && RoundHalfEven(dy) == 0)
        return;
    const double left = picDataPlots->ScaleLeft();
    const double top = picDataPlots->ScaleTop();
    const double width = picDataPlots->ScaleWidth();
    const double height = std::fabs(picDataPlots->ScaleHeight());
    picDataPlots->Scale(left + dx, top + dy, left + width + dx, top - height + dy);
    picDataPlots->Cls();
    if (cmdImage[0]->text() == QLatin1String("New") && cmdImage[1]->text() == QLatin1String("Hide"))
        PaintImage();
    if (gNumPoints > 0)
        RedrawDataPoints();
}

void frmFryData::mnuOptionsZoom_Click()
{
    if (gZoomLinked) {
        gZoomLinked = false;
        mnuOptionsZoom->setChecked(false);
        frmPlot->mnuOptionsZoom->setChecked(false);
        return;
    }
    gZoomLinked = true;
    mnuOptionsZoom->setChecked(true);
    frmPlot->mnuOptionsZoom->setChecked(true);
    txtZoom->setText(frmPlot->txtZoom->text());
    gDataZoom = LeadingNumber(txtZoom->text());
    spnZoom->setValue(frmPlot->spnZoom->value());
    ResizeDataArea();
}

void frmFryData::cmdAddData_Click(bool down)
{
    if (down) {
        cmdAddData->SetBackColour(0x00C000);
        lblDataAdd->setText(QStringLiteral("Stop Data"));
        ShowInfoLine(this, QStringLiteral(" Left: add point  Right: set Ref.Line  Shift/Left: delete point  "
                                          "Shift/Right: delete Ref. Line"));
    } else {
        cmdAddData->SetBackColour(0x0000C0);
        lblDataAdd->setText(QStringLiteral("Add Data"));
        ShowInfoLine(this, QString());
    }
}

void frmFryData::picDataPlots_MouseDown(int button, int shift, float x, float y)
{
    if (!cmdAddData->isChecked())
        return;
    if (button == 1 && shift == 1) {
        DeleteDataPoint(x, y);
    } else if (button == 1) {
        AddDataPoint(x, y);
        if (gNumPoints == 1) {
            gScrollStepX = std::fabs(picDataPlots->ScaleWidth()) / 50;
            gScrollStepY = std::fabs(picDataPlots->ScaleHeight()) / 50;
        }
    } else if (button == 2 && shift == 1) {
        RefLine->SetVisible(false);
        gRefLinePending = kFalse;
    } else if (button == 2) {
        SetRefLinePoint(x, y);
    }
    panNumData->setText(QString::number(gNumPoints));
    lblXY->setText(GeneralSingle(x) + QStringLiteral(", ") + GeneralSingle(y));
}

void frmFryData::picDataPlots_MouseMove(int, int, float x, float y)
{
    lblXY->setText(GeneralSingle(x) + QStringLiteral(", ") + GeneralSingle(y));
}

void frmFryData::AddDataPoint(float x, float y)
{
    const auto ix = ToInt32HalfEven(double(x));
    const auto iy = ToInt32HalfEven(double(y));
    if (!ix || !iy) {
        platform::Beep();
        ShowInfoLine(this, QStringLiteral(
                               "That position lies outside the range of data coordinates: no point added."));
        return;
    }
    if (gNumPoints >= kMaxPoints) {
        platform::Beep();
        ShowInfoLine(
            this,
            QStringLiteral("The dataset is full: it holds %1 points, the most it can hold.").arg(kMaxPoints));
        return;
    }
    picDataPlots->SetDrawMode(kDrawCopyPen);
    picDataPlots->SetForeColor(gPlotColour[0]);
    picDataPlots->SetDrawWidth(gPlotSize[0]);
    picDataPlots->PSet(x, y);
    AppendPoint(*ix, *iy);
    if (gNumPoints > 1 && gFryActive)
        PlotFryPairs(gNumPoints);
}

void frmFryData::DeleteDataPoint(float x, float y)
{
    int found = 0;
    for (int i = 1; i <= gNumPoints; ++i) {
        const DataPoint &p = gPoints[size_t(i)];
        if (std::fabs(double(p.x) - x) < 20 && std::fabs(double(p.y) - y) < 20) {
            found = i;
            break;
        }
    }
    if (found == 0)
        return;
    picDataPlots->SetDrawMode(kDrawNotCopyPen);
    picDataPlots->SetForeColor(gPlotColour[0]);
    picDataPlots->SetDrawWidth(gPlotSize[0]);
    picDataPlots->PSet(static_cast<float>(gPoints[size_t(found)].x),
                       static_cast<float>(gPoints[size_t(found)].y));
    picDataPlots->SetDrawMode(kDrawCopyPen);
    gPoints.erase(gPoints.begin() + found);
    --gNumPoints;
}

void frmFryData::SetRefLinePoint(float x, float y)
{
    if (gRefLinePending) {
        RefLine->SetEnd2(x, y);
        RefLine->SetVisible(true);
        gRefLinePending = kFalse;
    } else {
        RefLine->SetEnd1(x, y);
        gRefLinePending = kTrue;
    }
    const double x1 = RefLine->X1(), y1 = RefLine->Y1(), x2 = RefLine->X2(), y2 = RefLine->Y2();
    if (x2 != x1) {
        gRefSlope = static_cast<float>((y2 - y1) / (x2 - x1));
        gRefAngle = std::atan(gRefSlope);
    } else {
        gRefSlope = kVerticalRefLine;
        gRefAngle = kPi / 2;
    }
    txtRefLine->setText(GeneralSingle(RadToDeg(gRefAngle)));
    frmPlot->PlaceRefLineThroughOrigin();
    if (frmPlot->mnuOptionsReference->isChecked() && !gRefLinePending) {
        frmPlot->RefLine->SetVisible(true);
        frmPlot->picFryPlot->Refresh();
    }
}

void frmFryData::RunImageCommand(int index)
{
    if (index != 1) {
        LoadImageFile();
        activateWindow();
        return;
    }
    QString imageCaption;
    QString menuCaption;
    if (cmdImage[1]->text() != QLatin1String("Hide")) {
        PaintImage();
        imageCaption = QStringLiteral("Hide");
        menuCaption = QStringLiteral("Hide Image");
    } else {
        picDataPlots->Cls();
        imageCaption = QStringLiteral("Show");
        menuCaption = QStringLiteral("Show Image");
    }
    cmdImage[1]->setText(imageCaption);
    mnuOptionsHideImage->setText(menuCaption);
    RedrawDataPoints();
}

void frmFryData::mnuFileNew_Click()
{
    frmPlot->picFryPlot->Cls();
    ResetData();
    if (mZoomTyped) {
        txtZoom->setText(QStringLiteral("0.4"));
        spnZoom->setValue(20);
        gDataZoom = 0.4;
    }
    gPoints.assign(1, DataPoint{0, 0});
    repaint();
    frmPlot->repaint();
    // The discarded points must not stay on the data plot: with no points the layout below
    // does not erase it.
    picDataPlots->Cls();
    ResizeDataArea();
}

void frmFryData::mnuOptionsFryplot_Click()
{
    // The action has already toggled its own check mark: read the new state from it.
    gFryActive = mnuOptionsFryplot->isChecked() ? kTrue : kFalse;
}

void frmFryData::mnuFileCopyPlot_Click()
{
    platform::PutBitmapOnClipboard(picDataPlots->Image());
}

void frmFryData::mnuFilePrint_Click()
{
    const QString failure = platform::PrintImage(grab().toImage(), windowTitle());
    if (!failure.isEmpty())
        ShowInfoLine(this, failure);
}

void frmFryData::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ResizeDataArea();
}

void frmFryData::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ResizeDataArea();
}

void frmFryData::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (mClosing)
        return;
    mClosing = true;
    SaveSettings();
    if (frmPlot)
        frmPlot->close();
}

} // namespace fry
