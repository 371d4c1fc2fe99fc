#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fry {

// A field as a spreadsheet reads it back: quoted, with inner quotes doubled, when it holds a
// comma, a quote or a line break; otherwise unchanged.
[[nodiscard]] QString CsvField(const QString &text);

// One row of fields joined by commas, in UTF-8, ending in `lineEnd`.
[[nodiscard]] QByteArray CsvRow(const QStringList &fields, const char *lineEnd = "\r\n");

// The records of CSV text: fields split at commas outside quotes, records at line breaks outside
// quotes (CR LF, LF or CR), a quote inside a quoted field doubled. An empty line is an empty
// record, so that records keep their line numbers while no field spans lines.
[[nodiscard]] std::vector<QStringList> CsvRecords(const QString &text);

// A number with every digit that tells it apart from its neighbours, "." as the decimal point
// and no exponent; empty when there is no value or it is not finite.
[[nodiscard]] QString FullPrecision(std::optional<double> value);

// Radians to degrees with the program's pi, in double precision (no single-precision rounding).
[[nodiscard]] double Degrees(double radians);

// An axis direction in degrees, folded into (-90, 90].
[[nodiscard]] double AxisDegrees(double radians);

} // namespace fry
