/*
 * Writes and reads CSV text and prepares numbers and angles for it. A row is written by quoting
 * each field where needed and joining them; reading undoes this in one pass over the characters,
 * with a flag for being inside quotes deciding whether a comma or line break separates or belongs
 * to the field.
 */
#include "core/formats/csvtext.h"

#include "util/pathbytes.h"

#include "util/angles.h"
#include "util/numbers.h"

#include <cmath>

namespace fry {

QString CsvField(const QString &text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray CsvRow(const QStringList &fields, const char *lineEnd)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted.append(CsvField(f));
    // UTF-8, with a file name's bytes that are not UTF-8 written as they are.
    return PathBytes(quoted.join(QLatin1Char(','))) + lineEnd;
}

std::vector<QStringList> CsvRecords(const QString &text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    // fieldStarted tells a line holding just "" (one empty field) from an empty line (a record
    // without fields).
    bool quoted = false, fieldStarted = false;
    const qsizetype n = text.size();
    auto endRow = [&] {
        if (fieldStarted || !row.isEmpty() || !field.isEmpty()) {
            row << field;
            rows.push_back(row);
        } else {
            rows.push_back({}); // an empty line keeps its place for the line numbers
        }
        row.clear();
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // The field stays open until a comma or line break, so "a"b reads as ab.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF must count as one break, or an empty record would follow each line and shift
            // the line numbers.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    // Takes a last line that has no line break, even with a quote left open; text ending in a
    // break gains no extra record.
    if (fieldStarted || !row.isEmpty() || !field.isEmpty())
        endRow();
    return rows;
}

QString FullPrecision(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return {};
    // "-0" would read back as a negative zero in some tools and only confuses a reader.
    return ShortestDecimal(*value == 0 ? 0.0 : *value);
}

double Degrees(double radians)
{
    return 180.0 * radians / kProgramPi;
}

double AxisDegrees(double radians)
{
    // One half turn is added or taken at most, so the result lies in (-90, 90] only for angles
    // above -270 and up to 270 degrees: 100 gives -80, and -90 gives 90.
    double d = Degrees(radians);
    if (d > 90)
        d -= 180;
    else if (d <= -90)
        d += 180;
    return d;
}

} // namespace fry
