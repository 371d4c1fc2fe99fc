#pragma once

#include "core/formats/datafile.h"
#include "core/geometry/ellipsemath.h"
#include "core/geometry/referenceline.h"
#include "core/strain/objectivefit.h"
#include "core/strain/strainmethods.h"
#include "core/strain/strainregion.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <vector>

namespace fry {

// The smallest box, in data units, holding every point added or read since the last reset.
struct DataBox {
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    bool operator==(const DataBox &) const = default;
};

inline const QString kUnnamedDataset = QStringLiteral("unnamed");

// The hand fit as its result boxes show it: set when a fit is completed or read, kept while
// the next fit is being clicked.
struct ShownFit {
    bool shown = false;
    double major = 0, minor = 0, angleToReference = 0;
};

// What a user saves and undoes: the points, the reference line, the hand fit, the name, and
// the results of the analyses made from them. A plain value, so that an edit can be taken
// back by restoring the value it started from.
struct DocumentState {
    // The points in the order they were added or read (at most kMaxPoints): the Fry plot pairs
    // each with the ones before it, and the file lists them so.
    std::vector<DataPoint> gPoints;
    // Empty while no point has a grain; otherwise one entry per point: grains[i] is gPoints[i]'s
    // grain or none.
    std::vector<std::optional<Grain>> grains;
    // The centres' digitizing error as the user states it (standard deviation per coordinate,
    // data units); 0: the rounding to whole units only.
    double centreError = 0;
    // The points' box: none until a point is added after a reset, which starts it; it grows
    // with each point and deleting points never shrinks it. The data plot frames it.
    std::optional<DataBox> box;
    // The points as a file gave them (the counter then reads " 12"), until the next edit.
    bool pointsFromFile = false;

    // The reference line's slope dy/dx (kVerticalRefLine for a vertical one); none while there
    // is no reference line. Its direction in radians, 0 without a line.
    std::optional<double> gRefSlope;
    double gRefAngle = 0;
    // The first end of a new reference line is set and the second is awaited.
    bool gRefLinePending = false;
    // The reference line as drawn across the data plot, in data units, and whether it shows.
    LineEnds refLineEnds{0, 0, 396, 2052};
    bool refLineShown = false;
    // A line has been completed (or read): the Fry plot may show it.
    bool refLineComplete = false;
    bool refFromFile = false; // the read-out then takes the file's form

    // The Fry plot's ellipse (semi-axes in data units, the major axis's direction): none before
    // a fit. While a hand fit is open only its major axis and direction are new; the minor axis
    // is the earlier fit's, or 0, until the second click gives it.
    std::optional<HandFit> gEllipse;
    // The major axis of a hand fit has been clicked and its minor axis is awaited; the press
    // that gave the major axis.
    bool handFitOpen = false;
    float majorPressX = 0, majorPressY = 0;
    ShownFit shownFit;

    QString name = kUnnamedDataset;

    // The photograph the points were digitized on and where it lies. While it is linked and
    // `photographFixed` is false (no point yet) the picture follows the window's layout.
    PhotographLink photograph;
    bool photographFixed = false;
    LengthScale scale;
    // What was painted on the photograph to teach the detector, shared rather than copied with
    // each state an edit keeps (a photograph's strokes are a byte per pixel), and the
    // classifier's settings. Kept with the dataset.
    std::shared_ptr<const TeachingStrokes> strokes;
    PixelClassifierSettings teaching;

    // Analysis results, under one rule: each is kept with the revision it was made for; when the
    // points or the centre error change it stays, stale (shown greyed, offered for nothing),
    // until it is computed again. A result that arrives for a revision already gone is dropped.
    // The objective fit, stale while objectiveRevision is not `revision`.
    ObjectiveFit objectiveFit;
    quint64 objectiveRevision = 0;
    // The strain methods side by side (Fry, Delaunay, Rf/phi, normalized Fry), stale while
    // methodsRevision is not `revision`.
    std::array<std::optional<StrainMethodFit>, kStrainMethods.size()> methodFits;
    quint64 methodsRevision = 0;
    // Names the points as they are: a result computed for another revision is stale.
    quint64 revision = 0;
    // The revision of the last change of the points themselves (a change of the centre error
    // takes a new revision but keeps this), and the one the methods' results were made for:
    // equal while results are stale only because the centre error changed.
    quint64 pointsRevision = 0;
    quint64 methodsPointsRevision = 0;

    [[nodiscard]] int PointCount() const { return int(gPoints.size()); }
};

// Index of the first point within `tolerance` of (x, y) on both axes, or none.
[[nodiscard]] std::optional<int> FirstPointWithin(const std::vector<DataPoint> &points, double x, double y,
                                                  double tolerance);

// A dataset's document. Its operations keep the invariants (the points' order, the
// bounding box, the 32767 limit, results kept and marked stale when their points change) and announce
// each kind of change. Edits the user can undo run these through the commands.
class Document : public QObject
{
    Q_OBJECT
public:
    Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    [[nodiscard]] const DocumentState &State() const { return m_state; }
    // A copy of the points in order.
    [[nodiscard]] std::vector<DataPoint> Points() const { return m_state.gPoints; }
    // The points' grains in order (none for a point clicked by hand), or an empty list when no
    // point has one.
    [[nodiscard]] std::vector<std::optional<Grain>> PointGrains() const { return m_state.grains; }
    // The grains alone, in the order of their points.
    [[nodiscard]] std::vector<Grain> Grains() const;
    [[nodiscard]] bool HasGrains() const { return !m_state.grains.empty(); }
    // An objective fit made for the points as they are.
    [[nodiscard]] bool HasObjectiveFit() const
    {
        return m_state.objectiveFit.ok && m_state.objectiveRevision == m_state.revision;
    }
    // An objective fit made before the points or the centre error last changed.
    [[nodiscard]] bool HasStaleObjectiveFit() const
    {
        return m_state.objectiveFit.ok && m_state.objectiveRevision != m_state.revision;
    }

    // Adds a point (bounding box grown). False when the list is full.
    bool AppendPoint(int32_t x, int32_t y);
    // Removes the point at `index`, closing the gap; the bounding box stays.
    void DeletePoint(int index);
    // A new, empty document under the given name: no points, no reference line, no fit.
    void Reset(const QString &name = kUnnamedDataset);
    // Adds many points at once (as far as the list holds them), announced as one change;
    // points read from a file are marked so.
    void AppendPoints(const std::vector<DataPoint> &points, bool fromFile = false);
    // The same with each point's grain (`grains` empty, or one entry per point). A grain's
    // angle is kept as a data file gives it back (FileGrainAngle).
    void AppendPoints(const std::vector<DataPoint> &points, const std::vector<std::optional<Grain>> &grains,
                      bool fromFile = false);
    // A new document holding what a data file holds (a table of points holds only points).
    void LoadFromFile(const DataFileContent &content);

    // One click on the reference line: the first click fixes one end and leaves the line
    // pending, the second the other end and completes it.
    void ClickRefLine(double x, double y);
    void SetRefLineEnds(const LineEnds &ends);
    void HideRefLine();

    // The major axis of a hand fit from the press that gave it (the fit stays open).
    void SetMajorAxis(double length, double direction, float pressX, float pressY);
    // The axes and direction of the ellipse; completes an open hand fit.
    void SetEllipse(double major, double minor, double direction);
    // The result boxes show the ellipse, its angle taken to the reference line.
    void ShowEllipseResult();

    void SetName(const QString &name);
    // A result of the objective fit, taken only when it was made from the points as they are.
    bool TakeObjectiveFit(const ObjectiveFit &fit, quint64 madeFromRevision);
    // The strain methods' results, taken only when made from the points as they are.
    bool TakeMethodFits(const std::array<std::optional<StrainMethodFit>, kStrainMethods.size()> &fits,
                        quint64 madeFromRevision);

    // Links the photograph and places it; a fixed placement no longer follows the layout.
    void LinkPhotograph(const PhotographLink &photograph, bool fixed);
    // The photograph moves with the layout while its placement is not fixed.
    void PlacePhotograph(const PicturePlacement &place);
    void SetPhotographHidden(bool hidden);
    // The photograph's exclusion regions (picture pixels), where detection takes no grain.
    void SetExclusions(const std::vector<PictureRegion> &regions);
    // The strokes painted on the photograph to teach the detector; null: none.
    void SetStrokes(std::shared_ptr<const TeachingStrokes> strokes);
    // Fixes the photograph where it lies now, as the first point does: it no longer follows
    // the layout (Detect Grains reviews on it before any point exists).
    void FixPhotograph();
    void SetScale(const LengthScale &scale);
    // The centres' stated error (data units, 0 or more; anything else reads as 0).
    void SetCentreError(double error);

    // Replaces the whole value (undo and redo); announces every kind of change.
    void Restore(const DocumentState &state);

Q_SIGNALS:
    // The point at `index` (the last) was added.
    void PointAdded(int index);
    // The point at `index` was removed.
    void PointRemoved(int index);
    // The points changed in any other way (a reset, a file, undo): draw them anew.
    void PointsReplaced();
    void RefLineChanged();
    void EllipseChanged();
    void NameChanged();
    void ResultsChanged();
    void PhotographChanged();
    void ScaleChanged();
    void CentreErrorChanged();
    void StrokesChanged();

private:
    void PointsEdited();
    void FollowRefLine();
    void SetShownFit();
    DocumentState m_state;
    // Revisions are never given twice, so that one names one set of points even across undo.
    quint64 m_lastRevision = 0;
};

} // namespace fry
