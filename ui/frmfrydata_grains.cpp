// The data window's grains: the Detect Grains dialog, its candidates edited on the plot, and
// the outlines of the grains found, drawn over the photograph.

#include "ui/frmfrydata.h"

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "core/document/session.h"
#include "platform/plotsurface.h"
#include "ui/detectgrainsdialog.h"
#include "util/ellipse.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cmath>

namespace fry {

namespace {

// Colours (0x00BBGGRR): candidates the dialog would accept, candidates left out (removed, or
// cut by the border), and the accepted grains' ellipses.
constexpr int32_t kCandidateColour = 0xFF00FF;
constexpr int32_t kLeftOutColour = 0x605080;
constexpr int32_t kGrainOutlineColour = 0x00C0FF;
// A press moved further than this (pixels) is a drag that boxes candidates, not a click.
constexpr int kDragPixels = 3;
// Half the arms of the cross that marks a candidate's centre, pixels.
constexpr int kCrossPixels = 3;

} // namespace

void frmFryData::BuildGrainMenus(QMenu *options)
{
    auto *data = new QMenu(QStringLiteral("&Data"), this);
    menuBar()->insertMenu(options->menuAction(), data);
    mnuDataDetectGrains =
        data->addAction(QStringLiteral("&Detect Grains..."), this, &frmFryData::ShowDetectDialog);
    mnuOptionsGrainOutlines = options->addAction(QStringLiteral("Show &Grain Outlines"), this, [this] {
        TheSession().grainOutlinesShown = mnuOptionsGrainOutlines->isChecked();
        RedrawPlot();
    });
    mnuOptionsGrainOutlines->setCheckable(true);
    ShowGrainMenus();
}

void frmFryData::ShowGrainMenus()
{
    const bool loaded = ThePicture().loaded;
    mnuDataDetectGrains->setEnabled(loaded);
    mnuOptionsGrainOutlines->setChecked(TheSession().grainOutlinesShown);
    // The candidates lie on the photograph: without it they go.
    if (!loaded && mDetectDialog && mDetectDialog->isVisible())
        mDetectDialog->reject();
}

void frmFryData::ShowDetectDialog()
{
    if (!ThePicture().loaded)
        return;
    if (!mDetectDialog) {
        mDetectDialog = new DetectGrainsDialog(this, [this] { return VisibleDataArea(); });
        connect(&mDetectDialog->Review(), &GrainReview::Changed, this, &frmFryData::RedrawPlot);
        connect(mDetectDialog, &QDialog::finished, this, [this] {
            mBoxStart.reset();
            picDataPlots->SetOverlayPath({}, 0, 0);
            RedrawPlot();
        });
    }
    mDetectDialog->Open();
    ShowInfo(QStringLiteral("Click a grain to remove or restore it, drag to remove grains, click elsewhere "
                            "to find one there."));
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
    if (button != int(MouseButton::Left))
        return press; // other buttons do nothing while the candidates are edited
    if (press) {
        mBoxStart = QPointF(x, y);
        mBoxEnd = *mBoxStart;
        return true;
    }
    if (!mBoxStart)
        return false;
    mBoxEnd = QPointF(x, y);
    const QPoint from = picDataPlots->UserToPixel(mBoxStart->x(), mBoxStart->y());
    const QPoint to = picDataPlots->UserToPixel(x, y);
    if ((to - from).manhattanLength() > kDragPixels) {
        const auto x0 = float(mBoxStart->x()), y0 = float(mBoxStart->y());
        picDataPlots->SetOverlayPath({{x0, y0}, {x, y0}, {x, y}, {x0, y}, {x0, y0}}, kCandidateColour, 2);
    }
    return true;
}

bool frmFryData::FinishCandidateDrag()
{
    if (!mBoxStart)
        return false;
    const QPointF start = *std::exchange(mBoxStart, std::nullopt);
    picDataPlots->SetOverlayPath({}, 0, 0);
    if (!mDetectDialog || !mDetectDialog->isVisible())
        return true;
    GrainReview &review = mDetectDialog->Review();
    const QPoint from = picDataPlots->UserToPixel(start.x(), start.y());
    const QPoint to = picDataPlots->UserToPixel(mBoxEnd.x(), mBoxEnd.y());
    if ((to - from).manhattanLength() > kDragPixels) {
        const int removed = review.RemoveInside(QRectF(start, mBoxEnd));
        ShowInfo(
            QStringLiteral("%1 removed.")
                .arg(removed == 1 ? QStringLiteral("1 grain") : QStringLiteral("%1 grains").arg(removed)));
    } else if (!review.ClickAt(start.x(), start.y())) {
        ShowInfo(QStringLiteral("No grain found there."));
    }
    return true;
}

void frmFryData::DrawGrainOverlays()
{
    picDataPlots->SetDrawMode(PenMode::CopyPen);
    picDataPlots->SetDrawWidth(1);
    if (TheSession().grainOutlinesShown && TheDocument().HasGrains()) {
        picDataPlots->SetForeColor(kGrainOutlineColour);
        for (const Grain &g : TheDocument().Grains())
            picDataPlots->Polyline(EllipseOutline(g.x, g.y, g.a, g.b, g.angle));
    }
    if (!mDetectDialog || !mDetectDialog->isVisible())
        return;
    const GrainReview &review = mDetectDialog->Review();
    const PicturePlacement placement = review.Placement();
    if (!placement.valid())
        return;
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
