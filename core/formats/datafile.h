#pragma once

#include "core/detect/teachingstrokes.h"
#include "core/model/datapoint.h"
#include "core/model/grain.h"
#include "core/model/lengthscale.h"
#include "core/model/photograph.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace fry {

// Largest semi-axis the reader takes, in data units: above the longest vector between two
// 32-bit points (about 6.1e9), and small enough that its 15-digit written form always reads
// back. Larger, negative or non-finite axes are refused as no ellipse.
inline constexpr double kMaxSemiAxis = 1e10;

// Largest angle in degrees the reader takes from a file. The program writes angles within
// one turn; beyond this bound the single-precision written form could not read back.
inline constexpr double kMaxFileAngle = 1e9;

// A grain's angle as a data file gives it back: the file holds degrees, and not every angle in
// radians has degrees that read back to it exactly. Grains kept in a dataset take their angle
// through this (a change of at most a unit in the last place), so that saving and loading
// never changes them.
[[nodiscard]] double FileGrainAngle(double radians);
// The degrees a data file writes for a grain's angle (the shortest that read back to it), and
// a number in the shortest form that reads back to the same double, as grain lines hold them.
[[nodiscard]] double FileGrainDegrees(double radians);
[[nodiscard]] QByteArray ShortestExactNumber(double value);

// Largest centroid coordinate a grain line may give, in data units: as far as the longest
// semi-axis, beyond every point a dataset can hold.
inline constexpr double kMaxGrainCoordinate = 1e10;

// A grain the data file can hold and read back: finite numbers, 0 < b <= a within the axis
// bound, the centroid within its bound, a positive area. The reader refuses other grain lines,
// so nothing else is kept in a dataset or written.
[[nodiscard]] bool IsFileGrain(const Grain &grain);

// What a data file holds. The writer stores the reference line only when there is one, and
// the ellipse only when ellipseMajor != 0.
struct DataFileContent {
    QString name = QStringLiteral("unnamed");
    double ellipseMajor = 0;
    double ellipseMinor = 0;
    double ellipseAngle = 0; // radians
    double refAngle = 0;            // radians; 0 without a reference line
    std::optional<double> refSlope; // the tangent of refAngle; none: the file gives no line
    PhotographLink photograph; // no path: the file names no photograph
    // The file gave the photograph's place. Without it (no place line, or one that could not be
    // read) the photograph is placed as a newly loaded one would be.
    bool photographPlaced = false;
    LengthScale scale;         // not valid: the file gives no scale
    double centreError = 0;    // the centres' stated digitizing error, data units; 0: rounding only
    std::vector<DataPoint> points;
    // Empty when no point has a grain; otherwise grains[i] is point i's (points[i]) or none.
    std::vector<std::optional<Grain>> grains;
    // What was painted to teach the detector on the photograph, and the classifier's settings.
    TeachingStrokes strokes; // empty: nothing painted
    PixelClassifierSettings teaching;
    int pointsNotRead = 0; // point lines beyond the 32767 the list can hold
    // Point, ellipse and reference lines whose values could not be taken: a field that is
    // not a number, a coordinate outside the 32-bit range, an axis or angle out of bounds.
    int linesNotRead = 0;
    // The bytes held something of the format: the header, a name, ellipse or reference
    // line, or a point line with two numbers. False for pictures, UTF-16 text, random bytes.
    bool recognised = false;
};

// A written number: blank or "-", plain decimal digits, one trailing blank. Whole values have
// no point; others keep at most `significant` significant digits and never an exponent.
[[nodiscard]] QByteArray WrittenNumber(double value, int significant);
[[nodiscard]] QByteArray WrittenInteger(int64_t value);

// What a data file may hold beyond the keys and points: lines that start with words no reader
// of the format takes as a key, so that older readers skip them. A file without them is
// written byte for byte as before.
struct DataFileExtras {
    PhotographLink photograph; // written when linked; its path as the file should hold it
    LengthScale scale;         // written when valid
    double centreError = 0;    // written when above 0
    // Empty, or one entry per point: a point with a grain gets its grain line after its own.
    std::vector<std::optional<Grain>> grains;
    // Written when something is painted: the grid's size, then each painted row's runs. The
    // settings are written with strokes, or alone when they are not the defaults.
    TeachingStrokes strokes = {};
    PixelClassifierSettings teaching = {};
};

// The file's lines, each ending in CR LF. `refSlope` is what arctan turns into the stored
// reference angle; without one no reference line is written. The extras follow the keys and come before the points; each exclusion
// region of the photograph is one line "ExcludeRegion: x0 y0 x1 y1 x2 y2 ..." of its corners; a grain's line comes
// directly after its point's line: "Grain: x y a b angle area", the angle in degrees, every
// number in the shortest form that reads back to the same value. Strokes are
// "Teaching: radius trees depth", "Strokes: width height" in photograph pixels, and for each
// row with paint "StrokeRow: y x length class ...": runs left to right of 1 ("grain") or 2
// ("not grain").
[[nodiscard]] QByteArray WriteDataFile(const QString &name, double ellipseMajor, double ellipseMinor,
                                       double ellipseAngle, std::optional<double> refSlope,
                                       const std::vector<DataPoint> &points,
                                       const DataFileExtras &extras = {});

// A photograph's path as a data file at `dataFile` stores it: relative to the data file's folder
// when the photograph lies in it or below it, absolute otherwise.
[[nodiscard]] QString PhotographPathForFile(const QString &photograph, const QString &dataFile);
// The photograph a stored path names, for a data file read from `dataFile`.
[[nodiscard]] QString ResolvePhotographPath(const QString &stored, const QString &dataFile);

// Reads a file's bytes (8-bit text; lines end in CR LF, LF or CR). Never fails: what it does
// not recognise it skips, and it counts the lines of a known kind that it could not read.
[[nodiscard]] DataFileContent ReadDataFile(const QByteArray &bytes);

// The message for a file that held nothing of the format ("no Tarnwick data found in <file>");
// the caller keeps the dataset in memory.
[[nodiscard]] QString NoDataMessage(const QString &fileName);

// The info line after a load: lines not read and points beyond the limit, or "" when all
// was read. "3 lines were not read."
[[nodiscard]] QString NotReadMessage(const DataFileContent &content);

// The name box's text made fit for the file's one name line.
struct NameCheck {
    QString name;            // line breaks (CR LF, CR or LF) each turned into one blank
    bool tooLong = false;    // longer than the box holds: refuse it rather than cut it
    int unwritableChars = 0; // characters outside the 8-bit set, written as "?"
    int maxLength = 0;
    [[nodiscard]] QString message() const; // "" when there is nothing to say
};
[[nodiscard]] NameCheck CheckName(const QString &name, int maxLength);

} // namespace fry
