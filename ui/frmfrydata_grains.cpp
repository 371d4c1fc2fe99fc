// The data window's grains: the Detect Grains dialog, its candidates edited on the plot, and
// the outlines of the grains found, drawn over the photograph.

#include "workflow/workspace.h"
#include "ui/frmfrydata.h"

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "core/document/session.h"
#include "platform/plotsurface.h"
#include "core/detect/teachingstrokes.h"
#include "ui/detectgrainsdialog.h"
#include "util/ellipse.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// Colours (0x00BBGGRR): candidates the dialog would accept, candidates left out (removed, or
// cut by the border), and the accepted grains' ellipses.
constexpr int32_t kCandidateColour = 0xFF00FF;
constexpr int32_t kLeftOutColour = 0x605080;
constexpr int32_t kGrainOutlineColour = 0x00C0FF;
// A press moved further than this (pixels) is a drag (a box, a line, a lasso), not a click.
constexpr int kDragPixels = 3;
// A click this close (pixels) to a polygon's first corner closes it.
constexpr int kCloseCornerPixels = 6;
// The colour of exclusion regions and of what is being drawn with the Exclude tool.
constexpr int32_t kExclusionColour = 0x0000FF;
// Half the arms of the cross that marks a candidate's centre, pixels.
constexpr int kCrossPixels = 3;
// The painted strokes over the photograph (ARGB): "grain" green, "not grain" blue, both
// half-transparent so that the rock shows through; and the brush's path as it is dragged
// (0x00BBGGRR).
constexpr QRgb kGrainStroke = qRgba(0, 220, 0, 110);
constexpr QRgb kNotGrainStroke = qRgba(0, 110, 255, 110);
constexpr int32_t kGrainBrushColour = 0x00DC00;
constexpr int32_t kNotGrainBrushColour = 0xFF6E00;
constexpr int32_t kEraserColour = 0xFFFFFF;

// A path in data units as the plot's overlay takes it.
std::vector<OutlinePoint> OverlayPath(const QPolygonF &polygon)
{
    std::vector<OutlinePoint> path;
    path.reserve(size_t(polygon.size()) + 1);
    for (const QPointF &p : polygon)
        path.push_back({float(p.x()), float(p.y())});
    return path;
}

} // namespace

void frmFryData::BuildGrainMenus(QMenu *options)
{
    auto *data = new QMenu(QStringLiteral("&Data"), this);
    menuBar()->insertMenu(options->menuAction(), data);
    mnuDataDetectGrains =
        data->addAction(QStringLiteral("&Detect Grains..."), this, &frmFryData::ShowDetectDialog);
    mnuOptionsGrainOutlines = options->addAction(QStringLiteral("Show &Grain Outlines"), this, [this] {
        m_dataset.session.grainOutlinesShown = mnuOptionsGrainOutlines->isChecked();
        RedrawPlot();
    });
    mnuOptionsGrainOutlines->setCheckable(true);
    ShowGrainMenus();
}

void frmFryData::ShowGrainMenus()
{
    const bool loaded = m_dataset.picture.loaded;
    mnuDataDetectGrains->setEnabled(loaded);
    mnuOptionsGrainOutlines->setChecked(m_dataset.session.grainOutlinesShown);
    // The candidates lie on the photograph: without it they go.
    if (!loaded && mDetectDialog && mDetectDialog->isVisible())
        mDetectDialog->reject();
}

void frmFryData::ShowDetectDialog()
{
    if (!m_dataset.picture.loaded)
        return;
    if (!mDetectDialog) {
        mDetectDialog = new DetectGrainsDialog(m_dataset, this, [this] { return VisibleDataArea(); });
        connect(&mDetectDialog->Review(), &GrainReview::Changed, this, &frmFryData::RedrawPlot);
        connect(&m_dataset.document, &Document::StrokesChanged, this, &frmFryData::RedrawPlot);
        connect(mDetectDialog, &QDialog::finished, this, [this] {
            AbandonDrawing();
            RedrawPlot();
        });
        connect(mDetectDialog, &DetectGrainsDialog::ToolChosen, this, [this](ReviewTool tool) {
            AbandonDrawing();
            ShowInfo(ReviewToolOf(tool).hint);
        });
        connect(mDetectDialog, &DetectGrainsDialog::CloseDrawing, this, [this] { FinishPolygon(); });
        connect(mDetectDialog, &DetectGrainsDialog::TakeBackCorner, this, [this] {
            if (!mCorners.isEmpty()) {
                mCorners.removeLast();
                ShowDrawing();
            }
        });
        mDetectDialog->SetAbandonDrawing([this] { return AbandonDrawing(); });
        // The review's keys work on the plot as in the dialog.
        addActions(mDetectDialog->KeyActions());
    }
    // Reviewing fixes the photograph where it lies, as the first point does, so that it can be
    // zoomed and scrolled before any point exists.
    m_dataset.document.FixPhotograph();
    mDetectDialog->Open();
    ShowInfo(ReviewToolOf(mDetectDialog->Tool()).hint);
}

bool frmFryData::AbandonDrawing()
{
    const bool drawing = mBoxStart.has_value() || !mCorners.isEmpty();
    mBoxStart.reset();
    mStroke.clear();
    mCorners.clear();
    picDataPlots->SetOverlayPath({}, 0, 0);
    return drawing;
}

void frmFryData::ShowDrawing()
{
    const bool excluding = mDetectDialog && mDetectDialog->Tool() == ReviewTool::Exclude;
    const int32_t colour = excluding ? kExclusionColour : kCandidateColour;
    std::vector<OutlinePoint> path = OverlayPath(mCorners);
    if (!mCorners.isEmpty() && mHover)
        path.push_back({float(mHover->x()), float(mHover->y())});
    picDataPlots->SetOverlayPath(path, colour, 2);
}

void frmFryData::FinishPolygon()
{
    if (!mDetectDialog || mCorners.size() < 3) {
        if (!mCorners.isEmpty())
            ShowInfo(QStringLiteral("A polygon needs three corners or more."));
        return;
    }
    const QPolygonF polygon = std::exchange(mCorners, {});
    mHover.reset();
    picDataPlots->SetOverlayPath({}, 0, 0);
    FinishShape(polygon);
}

void frmFryData::FinishShape(const QPolygonF &shape)
{
    GrainReview &review = mDetectDialog->Review();
    if (mDetectDialog->Tool() == ReviewTool::Exclude) {
        if (!review.Exclude(shape))
            ShowInfo(QStringLiteral("That region is too small to exclude."));
        else
            ShowInfo(QStringLiteral("Region excluded: no grain is taken there, now or in later detections."));
    } else if (!review.AddOutline(shape)) {
        ShowInfo(QStringLiteral("The outline holds no pixel of the photograph."));
    }
}

QRectF frmFryData::VisibleDataArea() const
{
    const double left = picDataPlots->ScaleLeft();
    const double top = picDataPlots->ScaleTop();
    return QRectF(QPointF(left, top),
                  QPointF(left + picDataPlots->ScaleWidth(), top + picDataPlots->ScaleHeight()))
        .normalized();
}

bool frmFryData::EditCandidates(int button, float x, float y, bool press)
{
    if (!mDetectDialog || !mDetectDialog->isVisible())
        return false;
    const ReviewTool paintTool = mDetectDialog->Tool();
    if (paintTool == ReviewTool::Brush || paintTool == ReviewTool::Eraser)
        return PaintAlong(button, x, y, press);
    if (button != int(MouseButton::Left)) {
        // The other buttons do nothing while the candidates are edited; a move without a button
        // draws the next edge of a polygon.
        if (!press && button == 0 && !mCorners.isEmpty()) {
            mHover = QPointF(x, y);
            ShowDrawing();
        }
        return press || !mCorners.isEmpty();
    }
    if (press) {
        mBoxStart = QPointF(x, y);
        mBoxEnd = *mBoxStart;
        mStroke = QPolygonF({*mBoxStart});
        return true;
    }
    if (!mBoxStart)
        return false;
    mBoxEnd = QPointF(x, y);
    mStroke << mBoxEnd;
    if (!std::any_of(mStroke.begin(), mStroke.end(), [&](const QPointF &p) { return Dragged(*mBoxStart, p); }))
        return true;
    const auto x0 = float(mBoxStart->x()), y0 = float(mBoxStart->y());
    const ReviewTool tool = mDetectDialog->Tool();
    if (tool == ReviewTool::Pick || (tool == ReviewTool::Exclude && mCorners.isEmpty())) {
        picDataPlots->SetOverlayPath({{x0, y0}, {x, y0}, {x, y}, {x0, y}, {x0, y0}},
                                     tool == ReviewTool::Exclude ? kExclusionColour : kCandidateColour, 2);
    } else if (tool == ReviewTool::Split) {
        picDataPlots->SetOverlayPath({{x0, y0}, {x, y}}, kCandidateColour, 2);
    } else if (mCorners.isEmpty()) {
        picDataPlots->SetOverlayPath(OverlayPath(mStroke), kCandidateColour, 2);
    }
    return true;
}

bool frmFryData::PaintAlong(int button, float x, float y, bool press)
{
    const bool erasing = mDetectDialog->Tool() == ReviewTool::Eraser;
    if (press) {
        // The left button paints grain, the right not grain; the eraser rubs out with either.
        if (button != int(MouseButton::Left) && button != int(MouseButton::Right))
            return true;
        mPaintClass = erasing ? kStrokeNone : button == int(MouseButton::Left) ? kStrokeGrain : kStrokeNotGrain;
        mBoxStart = QPointF(x, y);
        mBoxEnd = *mBoxStart;
        mStroke = QPolygonF({*mBoxStart});
        return true;
    }
    if (!mBoxStart)
        return button != 0;
    mBoxEnd = QPointF(x, y);
    mStroke << mBoxEnd;
    picDataPlots->SetOverlayPath(OverlayPath(mStroke),
                                 erasing                          ? kEraserColour
                                 : mPaintClass == kStrokeGrain    ? kGrainBrushColour
                                                                  : kNotGrainBrushColour,
                                 0);
    return true;
}

bool frmFryData::Dragged(const QPointF &from, const QPointF &to) const
{
    const QPoint a = picDataPlots->UserToPixel(from.x(), from.y());
    const QPoint b = picDataPlots->UserToPixel(to.x(), to.y());
    return (b - a).manhattanLength() > kDragPixels;
}

bool frmFryData::FinishCandidateDrag()
{
    if (!mBoxStart)
        return false;
    const QPointF start = *std::exchange(mBoxStart, std::nullopt);
    const QPolygonF stroke = std::exchange(mStroke, {});
    if (mCorners.isEmpty())
        picDataPlots->SetOverlayPath({}, 0, 0);
    if (!mDetectDialog || !mDetectDialog->isVisible())
        return true;
    GrainReview &review = mDetectDialog->Review();
    // A lasso ends where it began: a drag is a press that moved away at any time.
    const bool dragged =
        std::any_of(stroke.begin(), stroke.end(), [&](const QPointF &p) { return Dragged(start, p); });
    switch (mDetectDialog->Tool()) {
    case ReviewTool::Brush:
    case ReviewTool::Eraser:
        // A click paints a dot the brush's width across; a stroke ends where the mouse let go.
        if (!review.PaintStroke(stroke, mDetectDialog->BrushWidth(), mPaintClass) &&
            mPaintClass == kStrokeNone)
            ShowInfo(QStringLiteral("Nothing painted there to rub out."));
        break;
    case ReviewTool::Pick:
        if (dragged) {
            const int removed = review.RemoveInside(QRectF(start, mBoxEnd));
            ShowInfo(QStringLiteral("%1 removed.")
                         .arg(removed == 1 ? QStringLiteral("1 grain") : QStringLiteral("%1 grains").arg(removed)));
        } else if (!review.ClickAt(start.x(), start.y())) {
            ShowInfo(QStringLiteral("No grain found there."));
        }
        break;
    case ReviewTool::Split:
        if (!dragged)
            ShowInfo(ReviewToolOf(ReviewTool::Split).hint);
        else if (review.SplitAlong(start, mBoxEnd) == 0)
            ShowInfo(QStringLiteral("The line does not cut a grain in two: draw it right across."));
        break;
    case ReviewTool::Merge:
        if (!dragged)
            ShowInfo(ReviewToolOf(ReviewTool::Merge).hint);
        else if (review.MergeAlong(stroke) == 0)
            ShowInfo(QStringLiteral("Nothing merged: drag across two or more pieces that touch."));
        break;
    case ReviewTool::Outline:
    case ReviewTool::Exclude:
        if (dragged && mCorners.isEmpty()) {
            // A lasso, or for Exclude a rectangle.
            if (mDetectDialog->Tool() == ReviewTool::Exclude)
                FinishShape(QPolygonF(
                    {start, QPointF(mBoxEnd.x(), start.y()), mBoxEnd, QPointF(start.x(), mBoxEnd.y())}));
            else
                FinishShape(stroke);
        } else if (!dragged) {
            // A corner of a polygon; a click on its first corner closes it.
            if (mCorners.size() >= 3 && !Dragged(mCorners.front(), start)) {
                FinishPolygon();
                break;
            }
            mCorners << start;
            mHover.reset();
            ShowDrawing();
            if (mCorners.size() == 1)
                ShowInfo(QStringLiteral("Click the next corners; Enter or a click on the first corner closes "
                                        "the polygon, Esc abandons it."));
        }
        break;
    }
    return true;
}

void frmFryData::DrawStrokes()
{
    const std::shared_ptr<const TeachingStrokes> &strokes = m_dataset.document.State().strokes;
    const PicturePlacement placement = mDetectDialog->Review().Placement();
    if (!strokes || strokes->empty() || !placement.valid() ||
        QSize(strokes->width, strokes->height) != QSize(placement.pixelsWide, placement.pixelsHigh))
        return;
    // Each pixel of the plot takes the stroke of the photograph's pixel under its centre: the
    // strokes show on the photograph's own grid, sharp however far it is zoomed, and the work
    // is the plot's size, not the photograph's.
    const int w = picDataPlots->width(), h = picDataPlots->height();
    if (w <= 0 || h <= 0)
        return;
    const double left = picDataPlots->ScaleLeft(), top = picDataPlots->ScaleTop();
    const double dx = picDataPlots->ScaleWidth() / w, dy = picDataPlots->ScaleHeight() / h;
    std::vector<int> columns(size_t(w), -1);
    for (int sx = 0; sx < w; ++sx) {
        const double px = placement.ToPicture(left + (sx + 0.5) * dx, 0).x();
        if (px >= 0 && px < placement.pixelsWide)
            columns[size_t(sx)] = int(px);
    }
    QImage over(w, h, QImage::Format_ARGB32_Premultiplied);
    over.fill(Qt::transparent);
    const QRgb colours[] = {0, qPremultiply(kGrainStroke), qPremultiply(kNotGrainStroke)};
    bool any = false;
    for (int sy = 0; sy < h; ++sy) {
        const double py = placement.ToPicture(left, top + (sy + 0.5) * dy).y();
        if (py < 0 || py >= placement.pixelsHigh)
            continue;
        const uint8_t *row = strokes->classes.data() + size_t(py) * size_t(strokes->width);
        auto *line = reinterpret_cast<QRgb *>(over.scanLine(sy));
        for (int sx = 0; sx < w; ++sx) {
            const int px = columns[size_t(sx)];
            if (px < 0)
                continue;
            const uint8_t c = row[px];
            if (c == kStrokeGrain || c == kStrokeNotGrain) {
                line[sx] = colours[c];
                any = true;
            }
        }
    }
    if (any)
        picDataPlots->PaintOverImage(over);
}

void frmFryData::DrawGrainOverlays()
{
    picDataPlots->SetDrawMode(PenMode::CopyPen);
    picDataPlots->SetDrawWidth(1);
    if (m_dataset.session.grainOutlinesShown && m_dataset.document.HasGrains()) {
        picDataPlots->SetForeColor(kGrainOutlineColour);
        for (const Grain &g : m_dataset.document.Grains())
            picDataPlots->Polyline(EllipseOutline(g.x, g.y, g.a, g.b, g.angle));
    }
    if (!mDetectDialog || !mDetectDialog->isVisible())
        return;
    const GrainReview &review = mDetectDialog->Review();
    const PicturePlacement placement = review.Placement();
    if (!placement.valid())
        return;
    DrawStrokes();
    // The photograph's exclusion regions, under the candidates.
    picDataPlots->SetForeColor(kExclusionColour);
    for (const PictureRegion &region : m_dataset.document.State().photograph.exclusions) {
        std::vector<OutlinePoint> outline;
        for (const QPointF &p : region) {
            const QPointF d = placement.ToData(p.x(), p.y());
            outline.push_back({float(d.x()), float(d.y())});
        }
        if (!outline.empty()) {
            outline.push_back(outline.front());
            picDataPlots->Polyline(outline);
        }
    }
    const double pixel = std::fabs(picDataPlots->ScaleWidth()) / std::max(1, picDataPlots->width());
    const double arm = kCrossPixels * pixel;
    // Those left out first, so that a candidate taken is never hidden under one left out.
    for (const bool taken : {false, true}) {
        picDataPlots->SetForeColor(taken ? kCandidateColour : kLeftOutColour);
        for (const GrainReview::Candidate &c : review.Candidates()) {
            if (review.Takes(c) != taken)
                continue;
            std::vector<OutlinePoint> outline;
            outline.reserve(size_t(c.found.outline.size()) + 1);
            for (const QPointF &p : c.found.outline) {
                const QPointF d = placement.ToData(p.x(), p.y());
                outline.push_back({float(d.x()), float(d.y())});
            }
            if (!outline.empty()) {
                outline.push_back(outline.front());
                picDataPlots->Polyline(outline);
            }
            const QPointF centre = placement.ToData(c.found.x, c.found.y);
            picDataPlots->Polyline(
                {{float(centre.x() - arm), float(centre.y())}, {float(centre.x() + arm), float(centre.y())}});
            picDataPlots->Polyline(
                {{float(centre.x()), float(centre.y() - arm)}, {float(centre.x()), float(centre.y() + arm)}});
        }
    }
}

} // namespace fry
