#include "ui/frmfrydata.h"
#include "ui/detectgrainsdialog.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/geometry/firststart.h"
#include "core/document/picturestate.h"
#include "core/document/recentfiles.h"
#include "core/geometry/referenceline.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/export_routines.h"
#include "workflow/document_routines.h"
#include "workflow/session_routines.h"
#include "workflow/commands.h"
#include "workflow/picture_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/preferences_routines.h"
#include "workflow/program.h"
#include "workflow/settings_routines.h"
#include "core/geometry/zoom.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "ui/helpmenu.h"
#include "ui/zoombox.h"
#include "util/numbers.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>

namespace fry {

namespace {

// Layout of the window, in twips measured from its outer size.
constexpr double kInfoLineFromBottom = 700; // the frame's bottom and a margin
constexpr double kPlotMargin = 50;

// A Shift+left click deletes the first point within this many data units on both axes.
constexpr double kDeleteTolerance = 20;

const QString kDigitizingHelp = QStringLiteral(
    " Left: add point  Right: set Ref.Line  Shift/Left: delete point  Shift/Right: delete Ref. Line");

} // namespace

frmFryData::frmFryData(QWidget *parent) : DataWindowForm(parent)
{
    setWindowTitle(QStringLiteral("untitled[*] - Data Window"));
    // 7.5 pt is 10 pixels at 96 dpi, the size the design's 7.8 pt comes to on screen.
    setFont(ClassicFont(7.5, true));
    SetBackColour(this, 0xC0C0C0);
    BuildControls();
    ConnectControls();
    BuildMenus();
    const Document &document = TheDocument();
    connect(&document, &Document::PointAdded, this, [this](int index) {
        // The new point on top of what the plot shows.
        DrawDataPoints(index);
        ShowPointCount();
    });
    connect(&document, &Document::PointRemoved, this, &frmFryData::ShowPoints);
    connect(&document, &Document::PointsReplaced, this, &frmFryData::ShowPoints);
    connect(&document, &Document::RefLineChanged, this, &frmFryData::ShowRefLine);
    connect(&document, &Document::NameChanged, this, &frmFryData::ShowName);
    connect(&document, &Document::PhotographChanged, this, [] { FollowPhotograph(); });
    // A new edit, an undo or a redo is a new action: the message of the one before goes.
    connect(&UndoStack(), &QUndoStack::indexChanged, this, &frmFryData::ShowStandingInfo);
    move(TwipsToPixels(kDataWindowDesign.left()), TwipsToPixels(kDataWindowDesign.top()));
    SetOuterSize(this, kDataWindowDesign.width(), kDataWindowDesign.height());
}

frmFryData::~frmFryData() = default;

void frmFryData::ConnectControls()
{
    connect(cmdAddData, &QPushButton::toggled, this, &frmFryData::cmdAddData_Click);
    connect(cmdImage[0], &QPushButton::clicked, this, [this] { RunImageCommand(0); });
    connect(cmdImage[1], &QPushButton::clicked, this, [this] { RunImageCommand(1); });
    connect(m_zoom, &ZoomBox::ZoomChanged, this, [](double zoom) { gDataZoom = zoom; });
    connect(m_zoom, &ZoomBox::ZoomAccepted, this, [this] { mZoomTyped = true; });
    connect(m_zoom, &ZoomBox::SpinnerMoved, this, [this] {
        ResizeDataArea();
        PropagateLinkedZoom(this);
    });
    connect(scrlHorz, &QScrollBar::valueChanged, this, [this] { ScrollChanged(scrlHorz); });
    connect(scrlVert, &QScrollBar::valueChanged, this, [this] { ScrollChanged(scrlVert); });
    connect(cmdPreferences, &QPushButton::clicked, this, [] { EditPreferences(); });
    connect(txtName, &QLineEdit::textChanged, this, &frmFryData::NameEdited);
    connect(picDataPlots, &PlotSurface::MouseDown, this, &frmFryData::picDataPlots_MouseDown);
    connect(picDataPlots, &PlotSurface::MouseMove, this, &frmFryData::picDataPlots_MouseMove);
    picDataPlots->installEventFilter(this);
}

void frmFryData::Load()
{
    gStarting = true;
    LoadSettings();
    ShowRecentFiles(RecentDataFiles());
    gFryActive = true;
    mnuOptionsFryplot->setChecked(true);
    CentreScrollBars();
    ShowGrainMenus();
    gStarting = false;
    ResetData();
    gZoomLinked = false;
    mZoomTyped = false;
    StartDocument(QString());
    // A zoom refused before the box ever had the focus goes back to the zoom shown now.
    m_zoom->RememberText();
}

void frmFryData::CentreScrollBars()
{
    mNoScroll = true;
    scrlHorz->setValue(50);
    scrlVert->setValue(50);
    mNoScroll = false;
    mLastHorzValue = scrlHorz->value();
    mLastVertValue = scrlVert->value();
}

void frmFryData::ResizeDataArea()
{
    if (isMinimized() || gStarting)
        return;
    // While grains are reviewed before any point exists, zooming keeps the middle of the view
    // where it is, so that the photograph can be looked at closely anywhere.
    std::optional<QPointF> reviewCentre;
    if (mDetectDialog && mDetectDialog->isVisible() && !TheDocument().State().box &&
        TheDocument().State().photographFixed)
        reviewCentre = QPointF(picDataPlots->ScaleLeft() + picDataPlots->ScaleWidth() / 2,
                               picDataPlots->ScaleTop() + picDataPlots->ScaleHeight() / 2);
    const double W = OuterWidthTwips(this);
    const double H = OuterHeightTwips(this);
    auto nonNegative = [](double v) { return v < 0 ? 0.0 : v; };

    // Laid out from the outer size; a window smaller than its panels gives empty controls.
    PlaceTwips(panTool, 36, 0, nonNegative(W - 250), kToolStripHeight);
    const double infoTop = H - kInfoLineHeight - kInfoLineFromBottom;
    const double infoWidth = nonNegative(W - 200);
    PlaceTwips(panInfoLine, kPlotMargin, infoTop, infoWidth, kInfoLineHeight);
    const double refTop = infoTop - kTextRowHeight;
    PlaceTwips(txtRefLine, 36, refTop, 1344, kTextRowHeight);
    PlaceTwips(txtName, kNameBoxLeft, refTop, nonNegative(infoWidth - kNameBoxLeft + kPlotMargin),
               kTextRowHeight);
    PlaceTwips(lblName, 1404, refTop + 20, 696, 228);
    const double scrollTop = refTop - kScrollBarThickness;
    picDataPlots->SetScaleModeTwips();
    const double plotHeight =
        nonNegative(H - kToolStripHeight - kScrollBarThickness - kTextRowHeight - kInfoLineHeight - 760);
    const double plotWidth = nonNegative(W - kScrollBarThickness - 240);
    PlaceTwips(picDataPlots, kPlotMargin, kToolStripHeight + kPlotMargin, plotWidth, plotHeight);
    PlaceTwips(scrlHorz, 36, scrollTop, plotWidth, kScrollBarThickness);
    PlaceTwips(scrlVert, nonNegative(W - kScrollBarThickness - 170), 792, kScrollBarThickness, plotHeight);

    const double Wd = picDataPlots->ScaleWidth() / gDataZoom;
    const double Hd = picDataPlots->ScaleHeight() / gDataZoom;
    // Points added since the reset are framed, wherever they lie.
    const std::optional<DataBox> &box = TheDocument().State().box;
    const PictureState &picture = ThePicture();
    if (box) {
        mNoScroll = false;
        // Sums of the bounds in 64 bits: coordinates may reach the ends of the 32-bit range.
        const double sumX = double(int64_t(box->minX) + int64_t(box->maxX));
        const double sumY = double(int64_t(box->minY) + int64_t(box->maxY));
        picDataPlots->Scale((sumX - Wd) / 2, (sumY + Hd) / 2, (sumX + Wd) / 2, (sumY - Hd) / 2);
        picDataPlots->Cls();
        if (picture.loaded && picture.shown)
            PaintImage();
    } else if (reviewCentre) {
        const double cx = reviewCentre->x(), cy = reviewCentre->y();
        picDataPlots->Scale(cx - Wd / 2, cy + Hd / 2, cx + Wd / 2, cy - Hd / 2);
        picDataPlots->Cls();
        if (picture.loaded && picture.shown)
            PaintImage();
    } else {
        picDataPlots->Scale(0, Hd, Wd, 0);
        // A photograph placed by a saved dataset stays where its points were measured.
        if (picture.loaded && !TheDocument().State().photographFixed) {
            PlaceImage();
            // The picture moves with the layout: its copy at the old place goes first.
            if (picture.shown) {
                picDataPlots->Cls();
                PaintImage();
            }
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
    DrawGrainOverlays();
    DrawDataPoints(0);
}

void frmFryData::DrawDataPoints(int first)
{
    if (first < 0 || size_t(first) >= gPoints.size())
        return;
    picDataPlots->SetDrawMode(PenMode::CopyPen);
    picDataPlots->SetForeColor(gPlotColour[kStyleDataPoints]);
    picDataPlots->SetDrawWidth(gPlotSize[kStyleDataPoints]);
    for (size_t i = size_t(first); i < gPoints.size(); ++i)
        picDataPlots->PSet(static_cast<float>(gPoints[i].x), static_cast<float>(gPoints[i].y));
}

void frmFryData::ScrollChanged(QScrollBar *bar)
{
    // Each bar remembers its last value: a change scrolls by the difference, one axis at a time.
    int &last = bar == scrlHorz ? mLastHorzValue : mLastVertValue;
    const int steps = bar->value() - last;
    last = bar->value();
    if (!mNoScroll)
        ScrollDataPlot(bar == scrlHorz ? steps : 0, bar == scrlVert ? steps : 0);
}

void frmFryData::ScrollDataPlot(int stepsX, int stepsY)
{
    const float dx = static_cast<float>(stepsX * gScrollStepX);
    const float dy = static_cast<float>(-stepsY * gScrollStepY);
    if (RoundHalfEven(dx) == 0 && RoundHalfEven(dy) == 0)
        return;
    const double left = picDataPlots->ScaleLeft();
    const double top = picDataPlots->ScaleTop();
    const double width = picDataPlots->ScaleWidth();
    const double height = std::fabs(picDataPlots->ScaleHeight());
    picDataPlots->Scale(left + dx, top + dy, left + width + dx, top - height + dy);
    RedrawPlot();
}

void frmFryData::cmdAddData_Click(bool down)
{
    cmdAddData->SetBackColour(down ? 0x00C000 : 0x0000C0);
    lblDataAdd->setText(down ? QStringLiteral("Stop Data") : QStringLiteral("Add Data"));
    ShowStandingInfo();
}

void frmFryData::ShowStandingInfo()
{
    // While digitizing, the mouse's commands; otherwise nothing.
    ShowInfo(cmdAddData->isChecked() ? kDigitizingHelp : QString());
}

void frmFryData::picDataPlots_MouseDown(int button, int shift, float x, float y)
{
    if (EditCandidates(button, x, y, true) || MeasureScale(button, x, y, true) || !cmdAddData->isChecked())
        return;
    const bool shifted = shift == kShiftKey;
    const DocumentState &d = TheDocument().State();
    if (button == int(MouseButton::Left) && shifted) {
        DeleteDataPoint(x, y);
    } else if (button == int(MouseButton::Left)) {
        AddDataPoint(x, y);
    } else if (button == int(MouseButton::Right) && shifted) {
        if (d.refLineShown || d.refLinePending)
            RunEdit(EditKind::HideRefLine, [](Document &document) { document.HideRefLine(); });
    } else if (button == int(MouseButton::Right)) {
        // The first click opens the edit and the second joins it.
        RunEdit(
            EditKind::SetRefLine, [x, y](Document &document) { document.ClickRefLine(x, y); },
            !d.refLinePending);
    }
    lblXY->setText(PositionReadout(x, y));
}

void frmFryData::picDataPlots_MouseMove(int button, int, float x, float y)
{
    if (!EditCandidates(button, x, y, false))
        (void)MeasureScale(button, x, y, false);
    lblXY->setText(PositionReadout(x, y));
}

void frmFryData::AddDataPoint(float x, float y)
{
    const auto ix = ToInt32HalfEven(double(x));
    const auto iy = ToInt32HalfEven(double(y));
    if (!ix || !iy) {
        ProgramDialogs().Beep();
        ShowInfo(QStringLiteral("That position lies outside the range of data coordinates: no point added."));
        return;
    }
    if (gPoints.size() >= size_t(kMaxPoints)) {
        ProgramDialogs().Beep();
        ShowInfo(
            QStringLiteral("The dataset is full: it holds %1 points, the most it can hold.").arg(kMaxPoints));
        return;
    }
    RunEdit(EditKind::AddPoint, [&](Document &document) { document.AppendPoint(*ix, *iy); });
    if (gPoints.size() == 1) {
        gScrollStepX = std::fabs(picDataPlots->ScaleWidth()) / 50;
        gScrollStepY = std::fabs(picDataPlots->ScaleHeight()) / 50;
    }
}

void frmFryData::DeleteDataPoint(float x, float y)
{
    if (const std::optional<int> found = FirstPointWithin(gPoints, x, y, kDeleteTolerance))
        RunEdit(EditKind::DeletePoint, [index = *found](Document &document) { document.DeletePoint(index); });
}

void frmFryData::ShowPoints()
{
    // Drawn again rather than a deleted dot painted over, which would leave a mark on a picture
    // or a coloured background.
    RedrawPlot();
    ShowPointCount();
}

void frmFryData::ShowPointCount()
{
    // A count read from a file keeps the leading space of its classic form.
    const QString count = QString::number(gPoints.size());
    panNumData->setText(TheDocument().State().pointsFromFile ? QLatin1Char(' ') + count : count);
}

void frmFryData::ShowRefLine()
{
    const DocumentState &d = TheDocument().State();
    const LineEnds &e = d.refLineEnds;
    RefLine->SetEnds(e.x1, e.y1, e.x2, e.y2);
    RefLine->SetVisible(d.refLineShown);
    if (d.refFromFile)
        txtRefLine->setText(RefLineFileReadout(gRefAngle));
    else if (gRefSlope)
        txtRefLine->setText(RefAngleReadout(gRefAngle));
    // Without a line the box keeps what it read last.
}

void frmFryData::ShowName()
{
    // Written only when it differs: writing the box would clear its own undo of the typing.
    const QString &name = TheDocument().State().name;
    if (txtName->text() == name)
        return;
    mNameFromCode = true;
    txtName->setText(name);
    mNameFromCode = false;
}

void frmFryData::NameEdited(const QString &name)
{
    // A name pasted with line breaks would break the file's one name line.
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
        txtName->setText(CheckName(name, txtName->maxLength()).name);
        return;
    }
    if (mNameFromCode || name == TheDocument().State().name)
        return;
    RunEdit(EditKind::Rename, [name](Document &document) { document.SetName(name); });
}

void frmFryData::mnuFileNew_Click()
{
    if (ConfirmDiscardChanges())
        NewData(mZoomTyped);
}

void frmFryData::mnuOptionsFryplot_Click()
{
    // The action has already toggled its own check mark: read the new state from it.
    gFryActive = mnuOptionsFryplot->isChecked();
}

void frmFryData::ApplyStyles(const PlotStyles &styles)
{
    ApplyPlotStyle(picDataPlots, RefLine, styles, kStyleDataPoints, kStyleDataBackground, kStyleDataRefLine);
}

void frmFryData::ResetPens()
{
    picDataPlots->SetDrawMode(PenMode::CopyPen);
    picDataPlots->SetDrawStyle(0);
}

void frmFryData::Relayout()
{
    ResizeDataArea();
}

void frmFryData::ResetControls()
{
    lblXY->setText(QString());
    cmdAddData->setChecked(false);
    cmdImage[0]->setText(QStringLiteral("Load"));
    cmdImage[1]->setText(QStringLiteral("Hide"));
    cmdImage[1]->hide();
    ShowName();
    ShowPointCount();
    ShowRefLine();
}

FigureView frmFryData::PlotView() const
{
    return PlotViewOf(*picDataPlots);
}

void frmFryData::ClearPlot()
{
    picDataPlots->Cls();
}

int frmFryData::NameLimit() const
{
    return txtName->maxLength();
}

PlotScale frmFryData::DataPlotScale() const
{
    return {picDataPlots->ScaleLeft(), picDataPlots->ScaleTop(), picDataPlots->ScaleWidth(),
            picDataPlots->ScaleHeight()};
}

double frmFryData::PlotWidthTwips() const
{
    return picDataPlots->WidthTwips();
}

double frmFryData::PlotHeightTwips() const
{
    return picDataPlots->HeightTwips();
}

void frmFryData::ShowDocument(const QString &fileTitle, bool modified)
{
    setWindowTitle(fileTitle + QStringLiteral("[*] - Data Window"));
    setWindowModified(modified);
}

void frmFryData::RedrawPlot()
{
    picDataPlots->Cls();
    if (ThePicture().loaded && ThePicture().shown)
        PaintImage();
    RedrawDataPoints();
}

void frmFryData::ShowRecentFiles(const QStringList &files)
{
    for (size_t k = 0; k < mnuFileRecent.size(); ++k) {
        QAction *item = mnuFileRecent[k];
        const bool used = qsizetype(k) < files.size();
        item->setVisible(used);
        item->setText(used ? RecentFileCaption(int(k) + 1, files[qsizetype(k)]) : QString());
        item->setData(used ? files[qsizetype(k)] : QString());
        item->setStatusTip(used ? QDir::toNativeSeparators(files[qsizetype(k)]) : QString());
    }
    mnuFileRecentBar->setVisible(!files.isEmpty());
}

bool frmFryData::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel scrolls the data plot as its scroll bars do; with Ctrl it zooms by one
    // spinner step.
    if (watched == picDataPlots && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        if (!WheelZooms(wheel, m_zoom))
            QCoreApplication::sendEvent(std::abs(delta.x()) > std::abs(delta.y()) ? scrlHorz : scrlVert,
                                        wheel);
        return true;
    }
    if (watched == picDataPlots && event->type() == QEvent::MouseButtonRelease)
        (void)FinishCandidateDrag();
    return QMainWindow::eventFilter(watched, event);
}

void frmFryData::closeEvent(QCloseEvent *event)
{
    if (mClosing) {
        event->accept();
        return;
    }
    // Unsaved changes are asked about first; a cancelled question keeps both windows open.
    if (!ConfirmDiscardChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    mClosing = true;
    SaveSettings();
    if (FryView *fry = FryWindow())
        fry->Widget()->close();
}

} // namespace fry
