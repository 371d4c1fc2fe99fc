#pragma once

#include "core/strain/neighbours.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fry {

// The strain ellipsoid from oriented sections.
//
// Frame: x east, y north, z up. A plane is given by its dip direction (degrees clockwise from
// north) and dip; its strike is dip direction - 90 (right-hand rule). A line in the plane is
// given by its rake: degrees in the plane from the strike direction towards the down-dip
// direction, 0 to 180. Lines out of a plane are trend (clockwise from north) and plunge
// (downwards positive; the lower hemisphere).

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;
};
[[nodiscard]] double Dot(const Vector3 &a, const Vector3 &b);
[[nodiscard]] Vector3 Cross(const Vector3 &a, const Vector3 &b);

struct SectionPlane {
    double dipDirection = 0; // degrees
    double dip = 0;          // degrees, 0 to 90
};

[[nodiscard]] Vector3 StrikeVector(const SectionPlane &plane);
[[nodiscard]] Vector3 DownDipVector(const SectionPlane &plane);
// strike x down-dip: the direction a viewer on the plane's upper side looks along.
[[nodiscard]] Vector3 ViewNormal(const SectionPlane &plane);

[[nodiscard]] Vector3 LineFromRake(const SectionPlane &plane, double rakeDegrees);
// The rake of a line (projected into the plane), in [0, 180).
[[nodiscard]] double RakeOfLine(const SectionPlane &plane, const Vector3 &line);

struct TrendPlunge {
    double trend = 0;  // degrees in [0, 360)
    double plunge = 0; // degrees in [0, 90]
};
// An axis as trend and plunge, on the lower hemisphere (a horizontal axis trends in [0, 180)).
[[nodiscard]] TrendPlunge TrendPlungeOf(const Vector3 &axis);
[[nodiscard]] Vector3 LineFromTrendPlunge(const TrendPlunge &line);
// The angle between two axes in degrees, 0 to 90 (an axis has no sense).
[[nodiscard]] double AxisAngleDegrees(const Vector3 &a, const Vector3 &b);

// Which side of its plane a section's photograph shows: "upper" looking along strike x
// down-dip (for a vertical plane, from the side its dip direction points to), "lower" from the
// other side.
enum class ViewingSide { Upper, Lower };
// "upper", "lower" (inline: the sample file's reader uses them without the strain library).
[[nodiscard]] inline QString ViewingSideWord(ViewingSide side)
{
    return side == ViewingSide::Upper ? QStringLiteral("upper") : QStringLiteral("lower");
}
[[nodiscard]] inline std::optional<ViewingSide> ViewingSideFromWord(const QString &word)
{
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("upper"))
        return ViewingSide::Upper;
    if (w == QLatin1String("lower"))
        return ViewingSide::Lower;
    return std::nullopt;
}

// A line at `photoDegrees` counter-clockwise from the photograph's reference line, whose rake
// is `refRake`: its rake, refRake - angle seen from the upper side and refRake + angle from
// the lower, in [0, 180).
[[nodiscard]] double RakeFromPhotoAngle(double refRake, double photoDegrees, ViewingSide side);
// The inverse: the angle on the photograph from the reference line, in (-90, 90].
[[nodiscard]] double PhotoAngleFromRake(double refRake, double rakeDegrees, ViewingSide side);

// A folded rake in [0, 180).
[[nodiscard]] inline double FoldRake(double degrees)
{
    double r = std::fmod(degrees, 180.0);
    if (r < 0)
        r += 180;
    // fmod of a value just below a multiple of 180 may round up to 180 itself.
    return r >= 180 ? 0.0 : r;
}

// A strain ellipsoid: the principal stretches X >= Y >= Z (X Y Z = 1 once normalized) and the
// unit vectors of their axes.
struct StrainEllipsoid {
    std::array<double, 3> stretches{1, 1, 1};
    std::array<Vector3, 3> axes{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}};
};

// The ellipsoid with the given stretches along the axes of trend/plunge X and of Z (made
// perpendicular to X), normalized to X Y Z = 1.
[[nodiscard]] StrainEllipsoid EllipsoidFromAxes(double xy, double yz, const TrendPlunge &xAxis,
                                                const TrendPlunge &zNear);

// The central section of an ellipsoid by a plane: its axial ratio and the rake of its long
// axis.
struct SectionEllipse {
    double ratio = 1;
    double rake = 0; // degrees in [0, 180)
};
[[nodiscard]] SectionEllipse SectionOf(const StrainEllipsoid &ellipsoid, const SectionPlane &plane);

// Shape and intensity of an ellipsoid: Flinn's k = (X/Y - 1) / (Y/Z - 1) (infinite when Y = Z),
// Lode's nu = (2 ln Y - ln X - ln Z) / (ln X - ln Z) (0 for a sphere), and the octahedral shear
// strain es = sqrt((e1 - e2)^2 + (e2 - e3)^2 + (e3 - e1)^2) / sqrt(3) of the natural strains.
struct EllipsoidShape {
    double xy = 1;
    double yz = 1;
    double k = 0;
    double lode = 0;
    double es = 0;
};
[[nodiscard]] EllipsoidShape ShapeOf(const StrainEllipsoid &ellipsoid);

// One section's reading: its plane, its strain ellipse (ratio, long axis's rake) and what is
// known of its error: its own resampled readings when its dataset was measured here, or its
// stated 95 % intervals.
struct SectionReading {
    QString name;
    SectionPlane plane;
    double ratio = 1;
    double rake = 0; // degrees
    // Resampled readings as (ln R cos 2 rake, ln R sin 2 rake), rake in radians.
    std::vector<PlanePoint> resampled;
    // The stated 95 % intervals; a rake interval with low > high runs through 180.
    std::optional<double> ratioLow, ratioHigh, rakeLow, rakeHigh;
};

// A reading as a point (ln R cos 2 rake, ln R sin 2 rake).
[[nodiscard]] PlanePoint ReadingPoint(double ratio, double rakeDegrees);

struct EllipsoidFitOptions {
    int resamples = 1000;
    uint64_t seed = 20270104;
    // Two planes whose normals are closer than this count as one.
    double parallelDegrees = 5;
    std::function<void(int, int)> progress; // (done, total), from the fitting thread
    const std::atomic<bool> *cancel = nullptr;
};

struct Interval {
    double low = 0;
    double high = 0;
};

struct EllipsoidFit {
    bool ok = false;
    bool cancelled = false;
    QString error; // why there is no ellipsoid ("" when ok or cancelled)
    QStringList notes;
    StrainEllipsoid ellipsoid;
    EllipsoidShape shape;
    // Each section's misfit: the distance between its reading and the ellipsoid's section in
    // (ln R cos 2 rake, ln R sin 2 rake); the whole fit's is their root mean square.
    std::vector<double> sectionMisfits;
    double misfit = 0;
    // The weighted misfit (each section's by its own spread) and its degrees of freedom; the
    // chance of a larger one from sections that do fit one ellipsoid (none without spreads).
    std::optional<double> fitProbability;
    // 95 % intervals from the resamples (none when there were too few).
    std::optional<Interval> xy, yz, k, lode, es;
    // 95 % confidence cones of the X, Y and Z axes, degrees.
    std::optional<std::array<double, 3>> cones;
    int resamplesUsed = 0;
    // The resampled shapes and axes, for the plots.
    std::vector<EllipsoidShape> resampledShapes;
    std::vector<std::array<Vector3, 3>> resampledAxes;
};

// The best-fit ellipsoid of the sections, normalized to constant volume, with its intervals.
// Fewer than three sections, fewer than three planes that are not parallel, sections that do
// not fix the ellipsoid, and sections no ellipsoid fits give an error, never a result.
[[nodiscard]] EllipsoidFit FitStrainEllipsoid(const std::vector<SectionReading> &sections,
                                              const EllipsoidFitOptions &options = {});

// The fit of the readings alone (no intervals): the ellipsoid and each section's misfit.
[[nodiscard]] EllipsoidFit FitEllipsoidOnly(const std::vector<SectionReading> &sections,
                                            double parallelDegrees = 5);

} // namespace fry
