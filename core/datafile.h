#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace fry {

struct DataPoint {
    int32_t x;
    int32_t y;
};

inline constexpr int kMaxPoints = 32767;

// Reference slope sentinels: no reference line, and a vertical one.
inline constexpr double kNoRefLine = -99999;
inline constexpr double kVerticalRefLine = 999999;

// What a data file holds. The writer stores the reference line only when `hasRefLine`, and
// the ellipse only when ellipseMajor != 0.
struct DataFileContent {
    QString name = QStringLiteral("unnamed");
    double ellipseMajor = 0;
    double ellipseMinor = 0;
    double ellipseAngle = 0; // radians
    bool hasRefLine = false;
    double refAngle = 0;          // radians
    double refSlope = kNoRefLine; // as read: the tangent of refAngle
    std::vector<DataPoint> points;
    int pointsNotRead = 0; // point lines beyond the 32767 the list can hold
};

// A written number: blank or "-", plain decimal digits, one trailing blank. Whole values have
// no point; others keep at most `significant` significant digits and never an exponent.
[[nodiscard]] QByteArray WrittenNumber(double value, int significant);
[[nodiscard]] QByteArray WrittenInteger(int64_t value);

// The file's lines, each ending in CR LF. `refSlope` is what arctan turns into the stored
// reference angle.
[[nodiscard]] QByteArray WriteDataFile(const QString &name, double ellipseMajor, double ellipseMinor,
                                       double ellipseAngle, double refSlope,
                                       const std::vector<DataPoint> &points);

// Reads a file's bytes (8-bit text; lines end in CR LF, LF or CR). Never fails: what it does
// not recognise it skips.
[[nodiscard]] DataFileContent ReadDataFile(const QByteArray &bytes);

} // namespace fry
