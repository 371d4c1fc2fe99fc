#pragma once

#include "core/formats/datafile.h"
#include "core/document/plotstyles.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace fry {

// Flags hold True = -1 and False = 0.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// The bounding box restarts from these; a box still holding them frames no points.
inline constexpr int32_t kBoxMinSentinel = 99999;
inline constexpr int32_t kBoxMaxSentinel = 0;
inline constexpr double kDefaultScrollStep = 300;
inline const QString kUnnamedDataset = QStringLiteral("unnamed");

// The dataset and the modes both windows consult, as one plain value.
struct DatasetState {
    int16_t numPoints = 0;
    // Point i (1..numPoints) is points[i]; points[0] is allocated but never holds a point.
    std::vector<DataPoint> points;
    int32_t minX = kBoxMinSentinel, minY = kBoxMinSentinel;
    int32_t maxX = kBoxMaxSentinel, maxY = kBoxMaxSentinel;
    // A point was added since the last reset: the box starts from it (the sentinels could
    // hide points that all lie beyond them) and the data plot frames it.
    bool boxStarted = false;
    double refSlope = kNoRefLine;
    double refAngle = 0;
    int16_t refLinePending = kFalse;
    std::array<double, 3> ellipse = {0, 0, 0}; // major, minor, angle to the reference line
    double ellipseAngle = 0;
    int16_t ellipseDrawn = kFalse;
    double fryZoom = 1;
    double dataZoom = 1;
    bool zoomLinked = false;
    int16_t fryActive = kTrue;
    int16_t starting = kFalse;
    double scrollStepX = kDefaultScrollStep;
    double scrollStepY = kDefaultScrollStep;
    QString name = kUnnamedDataset;
    PlotStyles styles;
    std::array<QString, 5> fileMenu;
};

// Index (1-based) of the first point of `points[1..count]` within `tolerance` of (x, y) on
// both axes, or 0 when none is.
[[nodiscard]] int FirstPointWithin(const std::vector<DataPoint> &points, int count, double x, double y,
                                   double tolerance);

// The one dataset of the program. Its operations keep the invariants (1-based order, the
// bounding box, the 32767 limit) and announce each kind of change.
class Dataset : public QObject
{
    Q_OBJECT
public:
    Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    [[nodiscard]] DatasetState &State() { return m_state; }
    [[nodiscard]] const DatasetState &State() const { return m_state; }
    // A copy of the points in order (points 1..numPoints).
    [[nodiscard]] std::vector<DataPoint> Points() const
    {
        const auto first = m_state.points.begin() + 1;
        return m_state.numPoints > 0 ? std::vector<DataPoint>(first, first + m_state.numPoints)
                                     : std::vector<DataPoint>();
    }

    // Adds a point (bounding box grown). False when the list is full.
    bool AppendPoint(int32_t x, int32_t y);
    // Removes point k (1-based), closing the gap; the bounding box stays.
    void DeletePoint(int k);
    // Empties the list and re-creates its storage as (0..0).
    void ClearPoints();
    // Returns the dataset variables to the empty state (zooms and scroll steps too); the
    // modes, the styles, the name and the point storage stay.
    void ResetVariables();

    void SetRefLine(double slope, double angle);
    void SetRefLinePending(bool pending);
    void SetEllipse(double major, double minor, double direction);
    void SetEllipseToReference(double angleToReference);
    void SetName(const QString &name);
    void SetStyles(const PlotStyles &styles);
    // Takes back what edits change and undo restores: the points with their bounding box,
    // the reference line, the ellipse's axes and direction, and the name. The zooms, modes,
    // styles and whether the ellipse is drawn stay.
    void RestoreEdited(const DatasetState &from);

Q_SIGNALS:
    void PointsChanged();
    void RefLineChanged();
    void EllipseChanged();
    void NameChanged();
    void StylesChanged();

private:
    DatasetState m_state;
};

[[nodiscard]] Dataset &TheDataset();

// The variables under the names both windows, the file routines and the tests use; each is
// the field of the one dataset.
extern int16_t &gNumPoints;
extern std::vector<DataPoint> &gPoints;
extern int32_t &gDataMinX, &gDataMinY, &gDataMaxX, &gDataMaxY;
extern double &gRefSlope;
extern double &gRefAngle;
extern int16_t &gRefLinePending;
extern std::array<double, 3> &gEllipse;
extern double &gEllipseAngle;
extern int16_t &gEllipseDrawn;
extern double &gFryZoom;
extern double &gDataZoom;
extern bool &gZoomLinked;
extern int16_t &gFryActive;
extern int16_t &gStarting;
extern double &gScrollStepX;
extern double &gScrollStepY;
// Plot style table: 0 data points, 1 Fry points, 2/3 reference lines, 4 ellipse, 5/6 backgrounds.
extern std::array<int32_t, 7> &gPlotColour;
extern std::array<int16_t, 5> &gPlotSize;
extern std::array<int16_t, 2> &gRefLineStyle;
extern std::array<QString, 5> &gFileMenuArray;

} // namespace fry
