#include "ui/frmfrydata.h"
#include "ui/detectgrainsdialog.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/geometry/firststart.h"
#include "core/document/picturestate.h"
#include "core/document/recentfiles.h"
#include "core/geometry/referenceline.h"
#include "workflow/workspace.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/export_routines.h"
#include "workflow/document_routines.h"
#include "workflow/session_routines.h"
#include "workflow/commands.h"
#include "workflow/picture_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/preferences_routines.h"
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

frmFryData::frmFryData(Dataset &dataset, QWidget *parent) : DataWindowForm(dataset, parent)
{
    setWindowTitle(QStringLiteral("untitled[*] - Data Window"));
    // 7.5 pt is 10 pixels at 96 dpi, the size the design's 7.8 pt comes to on screen.
    setFont(ClassicFont(7.5, true));
    SetBackColour(this, 0xC0C0C0);
    BuildControls();
    ConnectControls();
    BuildMenus();
    const Document &document = m_dataset.document;
    connect(&document, &Document::PointAdded, this, [this](int index) {
        // The new point on top of what the plot shows.
        DrawDataPoints(index);
        ShowPointCount();
    });
    connect(&document, &Document::PointRemoved, this, &frmFryData::ShowPoints);
    connect(&document, &Document::PointsReplaced, this, &frmFryData::ShowPoints);
    connect(&document, &Document::RefLineChanged, this, &frmFryData::ShowRefLine);
    connect(&document, &Document::NameChanged, this, &frmFryData::ShowName);
    connect(&document, &Document::PhotographChanged, this, [this] { FollowPhotograph(m_dataset); });
    // A new edit, an undo or a redo is a new action: the message of the one before goes.
    connect(&m_dataset.history, &QUndoStack::indexChanged, this, &frmFryData::ShowStandingInfo);
    move(TwipsToPixels(kDataWindowDesign.left()), TwipsToPixels(kDataWindowDesign.top()));
    SetOuterSize(this, kDataWindowDesign.width(), kDataWindowDesign.height());
}

frmFryData::~frmFryData() = default;

void frmFryData::ConnectControls()
{
    connect(cmdAddData, &QPushButton::toggled, this, &frmFryData::cmdAddData_Click);
    connect(cmdImage[0], &QPushButton::clicked, this, [this] { RunImageCommand(0); });
    connect(cmdImage[1], &QPushButton::clicked, this, [this] { RunImageCommand(1); });
    connect(m_zoom, &ZoomBox::ZoomChanged, this, [this](double zoom) { m_dataset.session.gDataZoom = zoom; });
    connect(m_zoom, &ZoomBox::ZoomAccepted, this, [this] { mZoomTyped = true; });
    connect(m_zoom, &ZoomBox::SpinnerMoved, this, [this] {
        ResizeDataArea();
        PropagateLinkedZoom(m_dataset, this);
    });
    connect(scrlHorz, &QScrollBar::valueChanged, this, [this] { ScrollChanged(scrlHorz); });
    connect(scrlVert, &QScrollBar::valueChanged, this, [this] { ScrollChanged(scrlVert); });
    connect(cmdPreferences, &QPushButton::clicked, this, [this] { EditPreferences(m_dataset); });
    connect(txtName, &QLineEdit::textChanged, this, &frmFryData::NameEdited);
    connect(picDataPlots, &PlotSurface::MouseDown, this, &frmFryData::picDataPlots_MouseDown);
    connect(picDataPlots, &PlotSurface::MouseMove, this, &frmFryData::picDataPlots_MouseMove);
    picDataPlots->installEventFilter(this);
}

void frmFryData::Load()
{
    m_dataset.session.gStarting = true;
    LoadSettings(m_dataset);
    ShowRecentFiles(RecentDataFiles(m_dataset));
    m_dataset.session.gFryActive = true;
    mnuOptionsFryplot->setChecked(true);
    CentreScrollBars();
    ShowGrainMenus();
    m_dataset.session.gStarting = false;
    ResetData(m_dataset);
    m_dataset.session.gZoomLinked = false;
    mZoomTyped = false;
    StartDocument(m_dataset, QString());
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
    if (isMinimized() || m_dataset.session.gStarting)
        return;
    // While grains are reviewed before any point exists, zooming keeps the middle of the view
    // where it is, so that the photograph can be looked at closely anywhere.
    std::optional<QPointF> reviewCentre;
    if (mDetectDialog && mDetectDialog->isVisible() && !m_dataset.document.State().box &&
        m_dataset.document.State().photographFixed)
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

    const double Wd = picDataPlots->ScaleWidth() / m_dataset.session.gDataZoom;
    const double Hd = picDataPlots->ScaleHeight() / m_dataset.session.gDataZoom;
    // Points added since the reset are framed, wherever they lie.
    const std::optional<DataBox> &box = m_dataset.document.State().box;
    const PictureState &picture = m_dataset.picture;
    if (box) {
        mNoScroll = false;
        // Sums of the bounds in 64 bits: coordinates may reach the ends of the 32-bit range.
        const double sumX = double(int64_t(box->minX) + int64_t(box->maxX));
        const double sumY = double(int64_t(box->minY) + int64_t(box->maxY));
        picDataPlots->Scale((sumX - Wd) / 2, (sumY + Hd) / 2, (sumX + Wd) / 2, (sumY - Hd) / 2);
        picDataPlots->Cls();
        if (picture.loaded && picture.shown)
            PaintImage(m_dataset);
    } else if (reviewCentre) {
        const double cx = reviewCentre->x(), cy = reviewCentre->y();
        picDataPlots->Scale(cx - Wd / 2, cy + Hd / 2, cx + Wd / 2, cy - Hd / 2);
        picDataPlots->Cls();
        if (picture.loaded && picture.shown)
            PaintImage(m_dataset);
    } else {
        picDataPlots->Scale(0, Hd, Wd, 0);
        // A photograph placed by a saved dataset stays where its points were measured.
        if (picture.loaded && !m_dataset.document.State().photographFixed) {
            PlaceImage(m_dataset);
            // The picture moves with the layout: its copy at the old place goes first.
            if (picture.shown) {
                picDataPlots->Cls();
                PaintImage(m_dataset);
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
    const auto &points = m_dataset.document.State().gPoints;
    if (first < 0 || size_t(first) >= points.size())
        return;
    picDataPlots->SetDrawMode(PenMode::CopyPen);
    picDataPlots->SetForeColor(m_dataset.session.styles.colour[kStyleDataPoints]);
    picDataPlots->SetDrawWidth(m_dataset.session.styles.size[kStyleDataPoints]);
    for (size_t i = size_t(first); i < points.size(); ++i)
        picDataPlots->PSet(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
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
    const float dx = static_cast<float>(stepsX * m_dataset.session.gScrollStepX);
    const float dy = static_cast<float>(-stepsY * m_dataset.session.gScrollStepY);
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
    const DocumentState &d = m_dataset.document.State();
    if (button == int(MouseButton::Left) && shifted) {
        DeleteDataPoint(x, y);
    } else if (button == int(MouseButton::Left)) {
        AddDataPoint(x, y);
    } else if (button == int(MouseButton::Right) && shifted) {
        if (d.refLineShown || d.gRefLinePending)
            RunEdit(m_dataset, EditKind::HideRefLine, [this](Document &document) { document.HideRefLine(); });
    } else if (button == int(MouseButton::Right)) {
        // The first click opens the edit and the second joins it.
        RunEdit(
            m_dataset, EditKind::SetRefLine, [x, y](Document &document) { document.ClickRefLine(x, y); },
            !d.gRefLinePending);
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
        m_dataset.Dialogs().Beep();
        ShowInfo(QStringLiteral("That position lies outside the range of data coordinates: no point added."));
        return;
    }
    if (m_dataset.document.State().gPoints.size() >= size_t(kMaxPoints)) {
        m_dataset.Dialogs().Beep();
        ShowInfo(
            QStringLiteral("The dataset is full: it holds %1 points, the most it can hold.").arg(kMaxPoints));
        return;
    }
    RunEdit(m_dataset, EditKind::AddPoint, [&](Document &document) { document.AppendPoint(*ix, *iy); });
    if (m_dataset.document.State().gPoints.size() == 1) {
        m_dataset.session.gScrollStepX = std::fabs(picDataPlots->ScaleWidth()) / 50;
        m_dataset.session.gScrollStepY = std::fabs(picDataPlots->ScaleHeight()) / 50;
    }
}

void frmFryData::DeleteDataPoint(float x, float y)
{
    if (const std::optional<int> found =
            FirstPointWithin(m_dataset.document.State().gPoints, x, y, kDeleteTolerance))
        RunEdit(m_dataset, EditKind::DeletePoint,
                [index = *found](Document &document) { document.DeletePoint(index); });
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
    const QString count = QString::number(m_dataset.document.State().gPoints.size());
    panNumData->setText(m_dataset.document.State().pointsFromFile ? QLatin1Char(' ') + count : count);
}

void frmFryData::ShowRefLine()
{
    const DocumentState &d = m_dataset.document.State();
    const LineEnds &e = d.refLineEnds;
    RefLine->SetEnds(e.x1, e.y1, e.x2, e.y2);
    RefLine->SetVisible(d.refLineShown);
    if (d.refFromFile)
        txtRefLine->setText(RefLineFileReadout(d.gRefAngle));
    else if (d.gRefSlope)
        txtRefLine->setText(RefAngleReadout(d.gRefAngle));
    // Without a line the box keeps what it read last.
}

void frmFryData::ShowName()
{
    // Written only when it differs: writing the box would clear its own undo of the typing.
    const QString &name = m_dataset.document.State().name;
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
    if (mNameFromCode || name == m_dataset.document.State().name)
        return;
    RunEdit(m_dataset, EditKind::Rename, [name](Document &document) { document.SetName(name); });
}

void frmFryData::mnuFileNew_Click()
{
    if (ConfirmDiscardChanges(m_dataset))
        NewData(m_dataset, mZoomTyped);
}

void frmFryData::mnuOptionsFryplot_Click()
{
    // The action has already toggled its own check mark: read the new state from it.
    m_dataset.session.gFryActive = mnuOptionsFryplot->isChecked();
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
    if (m_dataset.picture.loaded && m_dataset.picture.shown)
        PaintImage(m_dataset);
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
    if (!ConfirmDiscardChanges(m_dataset)) {
        event->ignore();
        return;
    }
    event->accept();
    mClosing = true;
    SaveSettings(m_dataset);
    if (FryView *fry = m_dataset.FryWindow())
        fry->Widget()->close();
}

} // namespace fry
