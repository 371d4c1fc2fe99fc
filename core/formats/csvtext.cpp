/*
 * Builds CSV rows as UTF-8: CsvRow sends each field through CsvField before joining, so callers
 * pass raw text; the other functions convert numbers and angles.
 */
#include "core/formats/csvtext.h"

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
    // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled too.
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray CsvRow(const QStringList &fields, const char *lineEnd)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted.append(CsvField(f));
    return quoted.join(QLatin1Char(',')).toUtf8() + lineEnd;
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
    // At most one half turn is applied, so the input must lie in (-270, 270]: 135 gives -45, and
    // -90 gives 90.
    double d = Degrees(radians);
    if (d > 90)
        d -= 180;
    else if (d <= -90)
        d += 180;
    return d;
}

} // namespace fry
