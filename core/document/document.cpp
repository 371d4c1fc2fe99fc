/*
 * Keeps the state of a strain analysis (points with optional grains, reference line, ellipse,
 * photograph, strokes, scale and computed fits) and signals its changes. Edits of the points or
 * the centre error take a fresh number from m_lastRevision, a counter outside the state; fits
 * computed elsewhere come back with the number they started from and are accepted only while it is
 * current. Loading and resetting build a whole new state and pass it through Restore, which
 * compares old with new to choose its signals. Bulk changes run with signals blocked and announce
 * themselves once at the end.
 */
#include "core/document/document.h"

#include "core/geometry/ellipsemath.h"

#include <algorithm>
#include <cmath>

namespace fry {

// Tests a square, not a circle, and its limits are exclusive: with tolerance 3 around (10, 10), a
// point at (12, 8) matches and one at (13, 10) does not. The lowest index wins where several
// points match, and a tolerance of 0 matches nothing.
std::optional<int> FirstPointWithin(const std::vector<DataPoint> &points, double x, double y, double tolerance)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const DataPoint &p = points[i];
        if (std::fabs(double(p.x) - x) < tolerance && std::fabs(double(p.y) - y) < tolerance)
            return int(i);
    }
    return std::nullopt;
}

Document::Document() = default;

// Points without a grain are skipped, so an index into the returned list is not a point index.
std::vector<Grain> Document::Grains() const
{
    std::vector<Grain> out;
    for (const std::optional<Grain> &g : m_state.grains)
        if (g)
            out.push_back(*g);
    return out;
}

// Call this after the points have changed and before announcing it, so that listeners already see
// the new revision. Fits started under the old number are then refused by TakeObjectiveFit and
// TakeMethodFits.
void Document::PointsEdited()
{
    m_state.revision = ++m_lastRevision;
    m_state.pointsRevision = m_state.revision;
    // The results stay, stale now.
    if (m_state.objectiveFit.ok)
        Q_EMIT ResultsChanged();
}

bool Document::AppendPoint(int32_t x, int32_t y)
{
    DocumentState &s = m_state;
    if (s.PointCount() >= kMaxPoints)
        return false;
    s.gPoints.push_back({x, y});
    // The grains are either absent altogether or parallel to the points, one slot each. Once there
    // are some, a plain point gets an empty slot to keep the indices in step.
    if (!s.grains.empty())
        s.grains.resize(s.gPoints.size());
    // The first point makes the box by itself, so no starting values can distort it: (5, 7) gives
    // 5, 7, 5, 7, and (2, 9) then widens it to 2, 7, 5, 9.
    if (!s.box) {
        s.box = DataBox{x, y, x, y};
    } else {
        s.box->minX = std::min(s.box->minX, x);
        s.box->minY = std::min(s.box->minY, y);
        s.box->maxX = std::max(s.box->maxX, x);
        s.box->maxY = std::max(s.box->maxY, y);
    }
    s.pointsFromFile = false;
    // From the first point on, the photograph stays where the points were digitized on it.
    if (s.photograph.linked() && !s.photographFixed) {
        s.photographFixed = true;
        Q_EMIT PhotographChanged();
    }
    PointsEdited();
    Q_EMIT PointAdded(s.PointCount() - 1);
    return true;
}

// An index out of range is ignored. The box is not shrunk, so it may reach beyond the points that
// remain.
void Document::DeletePoint(int index)
{
    DocumentState &s = m_state;
    if (index < 0 || index >= s.PointCount())
        return;
    s.gPoints.erase(s.gPoints.begin() + index);
    if (size_t(index) < s.grains.size())
        s.grains.erase(s.grains.begin() + index);
    // When the last grain goes, the empty slots go too, which brings back the form that stands for
    // no grains.
    if (std::none_of(s.grains.begin(), s.grains.end(), [](const auto &g) { return g.has_value(); }))
        s.grains.clear();
    s.pointsFromFile = false;
    PointsEdited();
    Q_EMIT PointRemoved(index);
}

void Document::AppendPoints(const std::vector<DataPoint> &points, bool fromFile)
{
    m_state.gPoints.reserve(m_state.gPoints.size() + points.size());
    {
        const QSignalBlocker quiet(this);
        for (const DataPoint &p : points)
            AppendPoint(p.x, p.y);
    }
    // Must follow the loop, because each AppendPoint clears the flag.
    m_state.pointsFromFile = fromFile;
    Q_EMIT PointsReplaced();
    Q_EMIT ResultsChanged();
}

void Document::AppendPoints(const std::vector<DataPoint> &points, const std::vector<std::optional<Grain>> &grains,
                            bool fromFile)
{
    const size_t before = m_state.gPoints.size();
    {
        // The points are announced once their grains are with them.
        const QSignalBlocker quiet(this);
        AppendPoints(points, fromFile);
    }
    // Counts what really went in, as AppendPoint refuses points at the limit. The refused ones are
    // the tail of the list, so grains[i] still belongs to point before + i: with 10 points before,
    // grains[2] goes to point 12.
    const size_t added = m_state.gPoints.size() - before;
    bool any = false;
    for (size_t i = 0; i < added && i < grains.size(); ++i)
        any = any || grains[i].has_value();
    if (any) {
        // Where no grain existed so far, this gives the earlier points their empty slots.
        m_state.grains.resize(m_state.gPoints.size());
        for (size_t i = 0; i < added && i < grains.size(); ++i) {
            std::optional<Grain> g = grains[i];
            if (g)
                g->angle = FileGrainAngle(g->angle);
            m_state.grains[before + i] = g;
        }
    }
    Q_EMIT PointsReplaced();
    Q_EMIT ResultsChanged();
}

// Negative, infinite and NaN errors are stored as 0. The revision moves but pointsRevision does
// not, so a change of error can be told from a change of points.
void Document::SetCentreError(double error)
{
    const double e = std::isfinite(error) && error > 0 ? error : 0.0;
    if (e == m_state.centreError)
        return;
    m_state.centreError = e;
    // Results, and fits still running, were made for the error as it was.
    m_state.revision = ++m_lastRevision;
    if (m_state.objectiveFit.ok)
        Q_EMIT ResultsChanged();
    Q_EMIT CentreErrorChanged();
}

void Document::LoadFromFile(const DataFileContent &content)
{
    DocumentState s;
    s.name = content.name;
    s.revision = ++m_lastRevision;
    s.pointsRevision = s.revision;
    // A file without an ellipse gives a major axis of 0.
    if (content.ellipseMajor != 0)
        s.gEllipse = HandFit{content.ellipseMajor, content.ellipseMinor, content.ellipseAngle};
    s.refFromFile = true;
    s.photograph = content.photograph;
    // A photograph without a place in the file is placed as a newly loaded one.
    s.photographFixed = content.photograph.linked() && content.photographPlaced;
    s.scale = content.scale;
    s.centreError = content.centreError;
    if (!content.strokes.empty())
        s.strokes = std::make_shared<const TeachingStrokes>(content.strokes);
    s.teaching = content.teaching;
    if (content.refSlope) {
        s.gRefSlope = content.refSlope;
        s.gRefAngle = content.refAngle;
        s.refLineComplete = true;
    }
    {
        // The order matters: Restore replaces the whole state, SetShownFit then reads the ellipse
        // and reference angle from it, and the points are added to the restored, still empty list,
        // which also builds their box.
        const QSignalBlocker quiet(this);
        Restore(s);
        if (s.gEllipse)
            SetShownFit();
        AppendPoints(content.points, content.grains, true);
    }
    Q_EMIT PointsReplaced();
    Q_EMIT RefLineChanged();
    Q_EMIT EllipseChanged();
    Q_EMIT ResultsChanged();
    Q_EMIT NameChanged();
    Q_EMIT PhotographChanged();
    Q_EMIT ScaleChanged();
    Q_EMIT CentreErrorChanged();
}

void Document::Reset(const QString &name)
{
    DocumentState fresh;
    fresh.name = name;
    fresh.revision = ++m_lastRevision;
    fresh.pointsRevision = fresh.revision;
    Restore(fresh);
}

// Clicks alternate between the two ends, gRefLinePending telling that the next one sets the second
// end. HideRefLine clears it, so a half-drawn line is dropped and the next click starts afresh.
void Document::ClickRefLine(double x, double y)
{
    DocumentState &s = m_state;
    if (s.gRefLinePending) {
        s.refLineEnds.x2 = x;
        s.refLineEnds.y2 = y;
        s.refLineShown = true;
        s.refLineComplete = true;
        s.gRefLinePending = false;
    } else {
        s.refLineEnds.x1 = x;
        s.refLineEnds.y1 = y;
        s.gRefLinePending = true;
    }
    const LineEnds &e = s.refLineEnds;
    const RefDirection direction = RefDirectionFromEnds(e.x1, e.y1, e.x2, e.y2);
    s.gRefSlope = direction.slope;
    s.gRefAngle = direction.angle;
    s.refFromFile = false;
    FollowRefLine();
    Q_EMIT RefLineChanged();
}

void Document::FollowRefLine()
{
    // The fit's angle is taken to the reference line: a new line changes it.
    if (m_state.shownFit.shown && m_state.gEllipse)
        ShowEllipseResult();
}

void Document::SetRefLineEnds(const LineEnds &ends)
{
    m_state.refLineEnds = ends;
    m_state.refLineShown = true;
    Q_EMIT RefLineChanged();
}

void Document::HideRefLine()
{
    m_state.refLineShown = false;
    m_state.gRefLinePending = false;
    Q_EMIT RefLineChanged();
}

// Redrawing the major axis keeps the minor axis already set; a new ellipse starts with a minor
// axis of 0 until one is given.
void Document::SetMajorAxis(double length, double direction, float pressX, float pressY)
{
    // A press on the centre gives no axis, and so no ellipse.
    if (length > 0)
        m_state.gEllipse = HandFit{length, m_state.gEllipse ? m_state.gEllipse->minor : 0, direction};
    else
        m_state.gEllipse.reset();
    m_state.handFitOpen = true;
    m_state.majorPressX = pressX;
    m_state.majorPressY = pressY;
    Q_EMIT EllipseChanged();
}

void Document::SetEllipse(double major, double minor, double direction)
{
    if (major > 0)
        m_state.gEllipse = HandFit{major, minor, direction};
    else
        m_state.gEllipse.reset();
    m_state.handFitOpen = false;
    Q_EMIT EllipseChanged();
}

// Takes a snapshot of the ellipse with its angle relative to the reference line. Later changes of
// the axes leave the shown values alone until this runs again.
void Document::SetShownFit()
{
    DocumentState &s = m_state;
    if (!s.gEllipse)
        return;
    s.shownFit = {true, s.gEllipse->major, s.gEllipse->minor, AngleToReference(s.gEllipse->angle, s.gRefAngle)};
}

void Document::ShowEllipseResult()
{
    SetShownFit();
    Q_EMIT EllipseChanged();
}

void Document::SetName(const QString &name)
{
    if (m_state.name == name)
        return;
    m_state.name = name;
    Q_EMIT NameChanged();
}

// A fit started at revision 7 is refused if a point was added meanwhile, making it 8. Storing a
// fit does not advance the revision, so the objective fit and the method fits can both arrive for
// the same one.
bool Document::TakeObjectiveFit(const ObjectiveFit &fit, quint64 madeFromRevision)
{
    if (madeFromRevision != m_state.revision)
        return false;
    m_state.objectiveFit = fit;
    m_state.objectiveRevision = madeFromRevision;
    Q_EMIT ResultsChanged();
    return true;
}

bool Document::TakeMethodFits(const std::array<std::optional<StrainMethodFit>, kStrainMethods.size()> &fits,
                              quint64 madeFromRevision)
{
    if (madeFromRevision != m_state.revision)
        return false;
    m_state.methodFits = fits;
    m_state.methodsRevision = madeFromRevision;
    // Kept beside the full revision, since the points may still be the same after the centre error
    // has moved the revision on.
    m_state.methodsPointsRevision = m_state.pointsRevision;
    Q_EMIT ResultsChanged();
    return true;
}

void Document::LinkPhotograph(const PhotographLink &photograph, bool fixed)
{
    m_state.photograph = photograph;
    m_state.photographFixed = photograph.linked() && fixed;
    Q_EMIT PhotographChanged();
}

void Document::PlacePhotograph(const PicturePlacement &place)
{
    PicturePlacement &p = m_state.photograph.place;
    if (p.SamePlace(place))
        return;
    // The link keeps the place alone: the pixels are the picture's, whichever is read.
    p.left = place.left;
    p.top = place.top;
    p.width = place.width;
    p.height = place.height;
    Q_EMIT PhotographChanged();
}

void Document::SetPhotographHidden(bool hidden)
{
    if (m_state.photograph.hidden == hidden)
        return;
    m_state.photograph.hidden = hidden;
    Q_EMIT PhotographChanged();
}

void Document::SetExclusions(const std::vector<PictureRegion> &regions)
{
    if (m_state.photograph.exclusions == regions)
        return;
    m_state.photograph.exclusions = regions;
    Q_EMIT PhotographChanged();
}

// Empty strokes are stored as a null pointer, giving one form for nothing painted. Pointers are
// compared, not pixels, so an equal copy in a new object counts as a change.
void Document::SetStrokes(std::shared_ptr<const TeachingStrokes> strokes)
{
    if (strokes && strokes->empty())
        strokes.reset();
    if (m_state.strokes == strokes)
        return;
    m_state.strokes = std::move(strokes);
    Q_EMIT StrokesChanged();
}

void Document::FixPhotograph()
{
    if (!m_state.photograph.linked() || m_state.photographFixed)
        return;
    m_state.photographFixed = true;
    Q_EMIT PhotographChanged();
}

void Document::SetScale(const LengthScale &scale)
{
    if (m_state.scale == scale)
        return;
    m_state.scale = scale;
    Q_EMIT ScaleChanged();
}

// The comparisons must come before the assignment, which overwrites the old values. m_lastRevision
// is left alone: going back from revision 9 to 7, the next edit becomes 10, so a number is not
// reused for different content. Results are announced regardless, because they can differ under
// the same revision.
void Document::Restore(const DocumentState &state)
{
    const bool renamed = m_state.name != state.name;
    const bool photographSame =
        m_state.photograph == state.photograph && m_state.photographFixed == state.photographFixed;
    const bool scaleSame = m_state.scale == state.scale;
    const bool errorSame = m_state.centreError == state.centreError;
    const bool pointsSame = m_state.revision == state.revision;
    const bool strokesSame = m_state.strokes == state.strokes;
    m_state = state;
    if (!pointsSame)
        Q_EMIT PointsReplaced();
    Q_EMIT RefLineChanged();
    Q_EMIT EllipseChanged();
    Q_EMIT ResultsChanged();
    if (renamed)
        Q_EMIT NameChanged();
    if (!photographSame)
        Q_EMIT PhotographChanged();
    if (!scaleSame)
        Q_EMIT ScaleChanged();
    if (!errorSame)
        Q_EMIT CentreErrorChanged();
    if (!strokesSame)
        Q_EMIT StrokesChanged();
}

} // namespace fry
