#include "workflow/plot_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "core/geometry/zoom.h"
#include "core/strain/neighbours.h"
#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "util/cpucount.h"
#include "util/ellipse.h"

namespace fry {

void PlotFryPairs(int index)
{
    if (FryView *fry = FryWindow())
        fry->PlotPairs(index, index + 1, 1);
}

void PlotAllFryPairs()
{
    if (FryView *fry = FryWindow())
        fry->PlotPairs(0, int(gPoints.size()), UsableCores());
}

void DrawEllipse(PlotSurface *surface, double cx, double cy, double a, double b, double angle)
{
    surface->Polyline(EllipseOutline(cx, cy, a, b, angle));
}

void PlaceRefLines()
{
    if (!gRefSlope)
        return;
    const PlotScale s = DataWindow()->DataPlotScale();
    TheDocument().SetRefLineEnds(RefLineAcross(*gRefSlope, s.left, s.top, s.width, s.height));
}

bool ZoomToData()
{
    DataView *data = DataWindow();
    // No points since the reset: nothing to fit, the zoom goes back to 1.
    const std::optional<DataBox> &box = TheDocument().State().box;
    const double dX = box ? double(int64_t(box->maxX) - int64_t(box->minX)) : 0.0;
    const double dY = box ? double(int64_t(box->maxY) - int64_t(box->minY)) : 0.0;
    if (const auto z = ZoomToFit(dX, dY, data->PlotWidthTwips(), data->PlotHeightTwips()))
        data->Zoom().SetText(ZoomTextSingle(static_cast<float>(*z)));
    FryView *fry = FryWindow();
    return fry && fry->ResizeFryPlotArea();
}

void ZoomFryToVacancy()
{
    FryView *fry = FryWindow();
    if (!fry || gPoints.size() < 2)
        return;
    std::vector<PlanePoint> centres;
    centres.reserve(gPoints.size());
    for (const DataPoint &p : gPoints)
        centres.push_back({double(p.x), double(p.y)});
    const FigureView view = fry->PlotView();
    const double side = PixelsToTwips(std::min(view.pixelWidth, view.pixelHeight));
    if (const auto spinner = VacancyZoomSpinner(MeanNearestNeighbourDistance(centres), side))
        fry->Zoom().SetSpinner(*spinner);
}

void ZoomFryToVacancyUnlessLinked()
{
    if (!gZoomLinked)
        ZoomFryToVacancy();
}

namespace {

// The zoom variable of a window's plot.
double &ZoomOf(WindowView *window)
{
    return window == DataWindow() ? gDataZoom : gFryZoom;
}

WindowView *OtherWindow(WindowView *from)
{
    WindowView *data = DataWindow();
    return from == data ? static_cast<WindowView *>(FryWindow()) : data;
}

// `to` takes the zoom of `from`: the value itself, and the box and spinner that show it.
void CopyZoom(WindowView *to, WindowView *from)
{
    to->Zoom().SetText(from->Zoom().Text());
    to->Zoom().SetSpinner(from->Zoom().SpinnerValue());
    ZoomOf(to) = ZoomOf(from);
}

} // namespace

void PropagateLinkedZoom(WindowView *from)
{
    WindowView *other = OtherWindow(from);
    if (gZoomLinked && other) {
        CopyZoom(other, from);
        other->Relayout();
    }
}

void ToggleZoomLink(WindowView *from)
{
    WindowView *other = OtherWindow(from);
    if (!other)
        return;
    gZoomLinked = !gZoomLinked;
    from->SetZoomLinkMark(gZoomLinked);
    other->SetZoomLinkMark(gZoomLinked);
    if (!gZoomLinked)
        return;
    // This window takes the other window's zoom as its own.
    CopyZoom(from, other);
    from->Relayout();
}

} // namespace fry
