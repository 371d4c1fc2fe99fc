/*
 * Draws point pairs on the Fry plot, places the reference lines and sets the zooms of a dataset's
 * two plot windows. Points, their box and the slope come from the document's state, sizes and
 * scales from the views, and the zoom link from the session. Steps that need the Fry window are
 * skipped while there is none, but PlaceRefLines and ZoomToData need a data window. While the
 * zooms are linked, CopyZoom carries one window's zoom to the other.
 */
#include "workflow/plot_routines.h"
#include "workflow/workspace.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "workflow/views.h"
#include "core/geometry/zoom.h"
#include "core/strain/neighbours.h"
#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "util/cpucount.h"
#include "util/ellipse.h"

namespace fry {

void PlotFryPairs(Dataset &dataset, int index)
{
    // The range is half open: index 4 gives 4 to 5, so only point 4 is paired.
    if (FryView *fry = dataset.FryWindow())
        fry->PlotPairs(index, index + 1, 1);
}

void PlotAllFryPairs(Dataset &dataset)
{
    if (FryView *fry = dataset.FryWindow())
        fry->PlotPairs(0, int(dataset.document.State().gPoints.size()), UsableCores());
}

void DrawEllipse(PlotSurface *surface, double cx, double cy, double a, double b, double angle)
{
    surface->Polyline(EllipseOutline(cx, cy, a, b, angle));
}

void PlaceRefLines(Dataset &dataset)
{
    if (!dataset.document.State().gRefSlope)
        return;
    // The ends are worked out from the view as it is now and hold for that view only.
    const PlotScale s = dataset.DataWindow()->DataPlotScale();
    dataset.document.SetRefLineEnds(
        RefLineAcross(*dataset.document.State().gRefSlope, s.left, s.top, s.width, s.height));
}

bool ZoomToData(Dataset &dataset)
{
    DataView *data = dataset.DataWindow();
    // No points since the reset: nothing to fit, the zoom goes back to 1.
    const std::optional<DataBox> &box = dataset.document.State().box;
    // Widened before subtracting: bounds of -2000000000 and 2000000000 give 4000000000, more than
    // a 32-bit difference holds.
    const double dX = box ? double(int64_t(box->maxX) - int64_t(box->minX)) : 0.0;
    const double dY = box ? double(int64_t(box->maxY) - int64_t(box->minY)) : 0.0;
    if (const auto z = ZoomToFit(dX, dY, data->PlotWidthTwips(), data->PlotHeightTwips()))
        data->Zoom().SetText(ZoomTextSingle(static_cast<float>(*z)));
    FryView *fry = dataset.FryWindow();
    return fry && fry->ResizeFryPlotArea();
}

void ZoomFryToVacancy(Dataset &dataset)
{
    FryView *fry = dataset.FryWindow();
    if (!fry || dataset.document.State().gPoints.size() < 2)
        return;
    std::vector<PlanePoint> centres;
    centres.reserve(dataset.document.State().gPoints.size());
    for (const DataPoint &p : dataset.document.State().gPoints)
        centres.push_back({double(p.x), double(p.y)});
    const FigureView view = fry->PlotView();
    const double side = PixelsToTwips(std::min(view.pixelWidth, view.pixelHeight));
    // Coincident points pass the count test above; without a spinner value the zoom stays as it
    // was.
    if (const auto spinner = VacancyZoomSpinner(MeanNearestNeighbourDistance(centres), side))
        fry->Zoom().SetSpinner(*spinner);
}

void ZoomFryToVacancyUnlessLinked(Dataset &dataset)
{
    if (!dataset.session.gZoomLinked)
        ZoomFryToVacancy(dataset);
}

namespace {

// The zoom variable of a window's plot.
double &ZoomOf(Dataset &dataset, WindowView *window)
{
    return window == dataset.DataWindow() ? dataset.session.gDataZoom : dataset.session.gFryZoom;
}

WindowView *OtherWindow(const Dataset &dataset, WindowView *from)
{
    WindowView *data = dataset.DataWindow();
    // The cast gives both branches one pointer type. The result is null when the Fry window is
    // asked for and absent.
    return from == data ? static_cast<WindowView *>(dataset.FryWindow()) : data;
}

// `to` takes the zoom of `from`: the value itself, and the box and spinner that show it.
void CopyZoom(Dataset &dataset, WindowView *to, WindowView *from)
{
    to->Zoom().SetText(from->Zoom().Text());
    to->Zoom().SetSpinner(from->Zoom().SpinnerValue());
    // Copied last, so the two values end equal whatever setting the box and spinner did.
    ZoomOf(dataset, to) = ZoomOf(dataset, from);
}

} // namespace

void PropagateLinkedZoom(Dataset &dataset, WindowView *from)
{
    WindowView *other = OtherWindow(dataset, from);
    if (dataset.session.gZoomLinked && other) {
        CopyZoom(dataset, other, from);
        other->Relayout();
    }
}

void ToggleZoomLink(Dataset &dataset, WindowView *from)
{
    WindowView *other = OtherWindow(dataset, from);
    if (!other)
        return;
    // Linking copies from the other window into this one, the reverse of PropagateLinkedZoom;
    // unlinking leaves both zooms as they are.
    dataset.session.gZoomLinked = !dataset.session.gZoomLinked;
    from->SetZoomLinkMark(dataset.session.gZoomLinked);
    other->SetZoomLinkMark(dataset.session.gZoomLinked);
    if (!dataset.session.gZoomLinked)
        return;
    // This window takes the other window's zoom as its own.
    CopyZoom(dataset, from, other);
    from->Relayout();
}

} // namespace fry
