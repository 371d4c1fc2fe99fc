/*
 * Keeps the program's one set of measured points with its bounding box, reference line, ellipse,
 * name and styles, and signals changes to listeners. Points are numbered from 1: slot 0 of the
 * vector is a filler, and numPoints, not the vector's size, says how many count. Setters finish
 * writing before they emit, so a directly connected slot sees the whole change. The global
 * references at the end reach the same state, but a write through them emits nothing.
 */
#include "core/document/dataset.h"

#include <cmath>

namespace fry {

int FirstPointWithin(const std::vector<DataPoint> &points, int count, double x, double y, double tolerance)
{
    // Each axis is compared separately, so the zone is a square: with tolerance 3, a point 2.5
    // away in both x and y is found though it lies 3.5 away. The lowest number wins, and 0 can
    // mean none because no point has it.
    for (int i = 1; i <= count && size_t(i) < points.size(); ++i) {
        const DataPoint &p = points[size_t(i)];
        if (std::fabs(double(p.x) - x) < tolerance && std::fabs(double(p.y) - y) < tolerance)
            return i;
    }
    return 0;
}

Dataset::Dataset() = default;

bool Dataset::AppendPoint(int32_t x, int32_t y)
{
    DatasetState &s = m_state;
    if (s.numPoints >= kMaxPoints)
        return false;
    if (s.points.empty())
        s.points.push_back({0, 0});
    ++s.numPoints;
    // Also cuts off old entries beyond the count, such as those ResetVariables leaves behind.
    s.points.resize(size_t(s.numPoints) + 1);
    s.points[size_t(s.numPoints)] = {x, y};
    // The first point replaces whatever the box held, so the reset sentinels never mix with real
    // coordinates.
    if (!s.boxStarted) {
        s.minX = s.maxX = x;
        s.minY = s.maxY = y;
        s.boxStarted = true;
    }
    s.minX = std::min(s.minX, x);
    s.minY = std::min(s.minY, y);
    s.maxX = std::max(s.maxX, x);
    s.maxY = std::max(s.maxY, y);
    Q_EMIT PointsChanged();
    return true;
}

void Dataset::DeletePoint(int k)
{
    DatasetState &s = m_state;
    if (k < 1 || k > s.numPoints)
        return;
    // Later points move down by one, so point numbers held elsewhere shift. The box keeps its
    // extent.
    s.points.erase(s.points.begin() + k);
    --s.numPoints;
    Q_EMIT PointsChanged();
}

void Dataset::ClearPoints()
{
    m_state.numPoints = 0;
    m_state.points.assign(1, DataPoint{0, 0});
    Q_EMIT PointsChanged();
}

void Dataset::ResetVariables()
{
    DatasetState &s = m_state;
    // The vector keeps its entries; only the count drops. Name, styles and zoomLinked are left
    // alone.
    s.numPoints = 0;
    s.refSlope = kNoRefLine;
    s.ellipseAngle = 0;
    s.refAngle = 0;
    s.ellipse = {0, 0, 0};
    s.ellipseDrawn = kFalse;
    s.refLinePending = kFalse;
    s.maxX = kBoxMaxSentinel;
    s.maxY = kBoxMaxSentinel;
    s.minX = kBoxMinSentinel;
    s.minY = kBoxMinSentinel;
    s.boxStarted = false;
    s.fryZoom = 1;
    s.dataZoom = 1;
    s.scrollStepY = kDefaultScrollStep;
    s.scrollStepX = kDefaultScrollStep;
    Q_EMIT PointsChanged();
    Q_EMIT RefLineChanged();
    Q_EMIT EllipseChanged();
}

void Dataset::SetRefLine(double slope, double angle)
{
    m_state.refSlope = slope;
    m_state.refAngle = angle;
    Q_EMIT RefLineChanged();
}

void Dataset::SetRefLinePending(bool pending)
{
    m_state.refLinePending = pending ? kTrue : kFalse;
}

void Dataset::SetEllipse(double major, double minor, double direction)
{
    // The third element is left to SetEllipseToReference.
    m_state.ellipse[0] = major;
    m_state.ellipse[1] = minor;
    m_state.ellipseAngle = direction;
    Q_EMIT EllipseChanged();
}

void Dataset::SetEllipseToReference(double angleToReference)
{
    m_state.ellipse[2] = angleToReference;
    Q_EMIT EllipseChanged();
}

void Dataset::SetName(const QString &name)
{
    if (m_state.name == name)
        return;
    m_state.name = name;
    Q_EMIT NameChanged();
}

void Dataset::SetStyles(const PlotStyles &styles)
{
    m_state.styles = styles;
    Q_EMIT StylesChanged();
}

void Dataset::RestoreEdited(const DatasetState &from)
{
    DatasetState &s = m_state;
    s.numPoints = from.numPoints;
    s.points = from.points;
    s.minX = from.minX;
    s.minY = from.minY;
    s.maxX = from.maxX;
    s.maxY = from.maxY;
    s.boxStarted = from.boxStarted;
    s.refSlope = from.refSlope;
    s.refAngle = from.refAngle;
    s.refLinePending = from.refLinePending;
    s.ellipse = from.ellipse;
    s.ellipseAngle = from.ellipseAngle;
    // Compared before the name is overwritten, or the change could not be seen. Zooms, scroll
    // steps and styles are not restored.
    const bool renamed = s.name != from.name;
    s.name = from.name;
    Q_EMIT PointsChanged();
    Q_EMIT RefLineChanged();
    Q_EMIT EllipseChanged();
    if (renamed)
        Q_EMIT NameChanged();
}

Dataset &TheDataset()
{
    // Built on first call, so it exists when the references below are bound during static
    // initialisation.
    static Dataset dataset;
    return dataset;
}

namespace {
DatasetState &S()
{
    return TheDataset().State();
}
} // namespace

// These references bind once to members of the single dataset, so its state may be assigned to but
// must not move. Another source file's static initialiser may run before they are bound;
// TheDataset() works there.
int16_t &gNumPoints = S().numPoints;
std::vector<DataPoint> &gPoints = S().points;
int32_t &gDataMinX = S().minX;
int32_t &gDataMinY = S().minY;
int32_t &gDataMaxX = S().maxX;
int32_t &gDataMaxY = S().maxY;
double &gRefSlope = S().refSlope;
double &gRefAngle = S().refAngle;
int16_t &gRefLinePending = S().refLinePending;
std::array<double, 3> &gEllipse = S().ellipse;
double &gEllipseAngle = S().ellipseAngle;
int16_t &gEllipseDrawn = S().ellipseDrawn;
double &gFryZoom = S().fryZoom;
double &gDataZoom = S().dataZoom;
bool &gZoomLinked = S().zoomLinked;
int16_t &gFryActive = S().fryActive;
int16_t &gStarting = S().starting;
double &gScrollStepX = S().scrollStepX;
double &gScrollStepY = S().scrollStepY;
std::array<int32_t, 7> &gPlotColour = S().styles.colour;
std::array<int16_t, 5> &gPlotSize = S().styles.size;
std::array<int16_t, 2> &gRefLineStyle = S().styles.refLineStyle;
std::array<QString, 5> &gFileMenuArray = S().fileMenu;

} // namespace fry
