#pragma once

#include "core/model/datapoint.h"
#include "core/model/grain.h"
#include "core/model/lengthscale.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace fry {

// The points as CSV: a header "x,y", then one row per point in data units, CR LF line ends.
[[nodiscard]] QByteArray PointsCsv(const std::vector<DataPoint> &points);
// The points in the scale's unit: a header "x [mm],y [mm]", numbers to ten significant digits.
[[nodiscard]] QByteArray PointsCsv(const std::vector<DataPoint> &points, const LengthScale &scale);

// The points with their grains' ellipses, in data units, as ImportPoints reads a table of
// ellipses back: "x,y,Major,Minor,Angle,Area", a grain's row giving its exact centroid, its
// full axis lengths, its long axis in degrees counter-clockwise from +x (y up) and its area,
// each in the shortest form that reads back to the same value; a point without a grain gives
// its coordinates and empty cells. `grains` is empty or holds one entry per point.
[[nodiscard]] QByteArray GrainEllipsesCsv(const std::vector<DataPoint> &points,
                                          const std::vector<std::optional<Grain>> &grains);

// Which columns hold x and y (0-based); -1 lets the reader choose: the columns headed "x" and
// "y" when the file has such a header, else the first two.
// Each coordinate is taken as offset + factor * value before it is rounded to whole data
// units: a table of picture pixels with y pointing down reads with yFactor -1, or through a
// photograph's placement.
struct PointsImportOptions {
    int xColumn = -1;
    int yColumn = -1;
    double xFactor = 1, yFactor = 1;
    double xOffset = 0, yOffset = 0;
};

// What an import found. When `ok` is false nothing should be replaced: `error` says why, with
// the line number in `errorLine` when one line is at fault.
struct PointsImport {
    bool ok = false;
    std::vector<DataPoint> points;
    // A table of ellipses (columns headed "Major", "Minor" and "Angle" beside x and y, as
    // picture-measurement programs write them: full axis lengths, the angle in degrees
    // counter-clockwise as seen on the picture) gives each point its grain, in data units
    // through the same factors and offsets; otherwise empty.
    std::vector<std::optional<Grain>> grains;
    QChar separator;     // ',', ';', '\t', or ' ' for runs of blanks and tabs
    QStringList header;  // the header row's fields; empty when the file has none
    int columnCount = 0; // fields in the widest row: more than 2 lets a caller offer a choice
    int xColumn = 0;     // the columns read
    int yColumn = 1;
    int pointsNotRead = 0; // rows beyond the 32767 points a dataset can hold
    // Rows of an ellipse table whose ellipse is no grain a data file can hold (not numbers, the
    // minor axis longer than the major or of no length, an axis or the centre beyond the file's
    // bounds); their points are imported without a grain.
    int grainsNotKept = 0;
    QString error;
    int errorLine = 0;
};

// Reads CSV, or columns separated by semicolons, tabs or blanks, as spreadsheets and other
// programs write them: a header row is recognised and skipped, quoted fields are unquoted,
// a decimal comma is read when the separator is ';'. Coordinates are rounded to whole data
// units, halves to even, as the data file reader rounds. Never throws; a bad row fails the
// whole import.
[[nodiscard]] PointsImport ImportPoints(const QByteArray &bytes, const PointsImportOptions &options = {});

// The header names picture-measurement columns (x and y beside "Area", or beside an unnamed
// first column of row numbers): the table most likely holds picture pixels, y pointing down.
// The program's own table of grain ellipses (GrainEllipsesCsv) does not.
[[nodiscard]] bool LooksLikePixelTable(const QStringList &header);

} // namespace fry
