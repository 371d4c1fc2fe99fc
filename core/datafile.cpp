/*
 * Turns a dataset into the text of a data file and back. Writing builds one byte array: title,
 * name, optional ellipse and reference line, then one line per point. Reading cuts the bytes into
 * lines and hands each to ReadLine, which fills a shared DataFileContent; lines may come in any
 * order, and a repeated key overwrites the earlier value. Angles are degrees in the file and
 * radians in memory.
 */
#include "core/datafile.h"

#include "util/angles.h"
#include "util/numbers.h"
#include "util/textfields.h"

#include <cmath>

namespace fry {

namespace {

const QByteArray kCrLf("\r\n");

// The value of a field that passed IsNumber: sign, digits, point, digits; no digits reads 0.
double FieldValue(const QString &field)
{
    return LeadingNumber(field, false);
}

// The first GetField call only steps past the label; the second overwrites its text with the
// value. On false, `value` may already hold a non-finite number, so callers must test the result
// before using it.
bool SecondFieldNumber(const QString &line, double &value)
{
    int pos = 1;
    QString field;
    GetField(line, pos, field);
    GetField(line, pos, field);
    if (!IsNumber(field))
        return false;
    value = FieldValue(field);
    return std::isfinite(value);
}

void ReadLine(const QString &raw, DataFileContent &content)
{
    qsizetype start = 0;
    while (start < raw.size() && raw.at(start) == QLatin1Char(' '))
        ++start;
    const QString line = raw.mid(start);
    const ushort first = line.isEmpty() ? 0 : line.at(0).unicode();
    // Point lines start with a digit, '-' or '.'; '/' lies between '.' and '0' in character order,
    // so it needs its own test. An empty line counts as keyed and matches no key.
    const bool keyed = line.isEmpty() || first < '-' || first > '9' || first == '/';

    if (keyed) {
        const QString key = (first == '/' ? line.mid(1, 3) : line.left(3)).toUpper();
        double value = 0;
        if (key == QLatin1String("NAM")) {
            content.name = line.mid(6);
        } else if (key == QLatin1String("ELL")) {
            // Offset 7 skips "Ellipse", so "EllipseMajor:" gives "MAJ".
            const QString sub = line.mid(7, 3).toUpper();
            if (sub != QLatin1String("MAJ") && sub != QLatin1String("MIN") && sub != QLatin1String("ANG"))
                return;
            if (!SecondFieldNumber(line, value))
                return;
            if (sub == QLatin1String("MAJ"))
                content.ellipseMajor = value;
            else if (sub == QLatin1String("MIN"))
                content.ellipseMinor = value;
            else
                content.ellipseAngle = DegToRad(value);
        } else if (key == QLatin1String("REF")) {
            if (!SecondFieldNumber(line, value))
                return;
            content.hasRefLine = true;
            content.refAngle = DegToRad(value);
            content.refSlope = std::tan(content.refAngle);
        }
        return;
    }

    int pos = 1;
    QString xField;
    QString yField;
    GetField(line, pos, xField);
    GetField(line, pos, yField);
    if (!IsNumber(xField) || !IsNumber(yField))
        return;
    const auto x = ToInt32HalfEven(FieldValue(xField));
    const auto y = ToInt32HalfEven(FieldValue(yField));
    if (!x || !y)
        return;
    // Tested after parsing, so pointsNotRead counts only valid points, not malformed lines.
    if (content.points.size() >= size_t(kMaxPoints)) {
        ++content.pointsNotRead;
        return;
    }
    content.points.push_back({*x, *y});
}

} // namespace

QByteArray WrittenInteger(int64_t value)
{
    QByteArray out(value < 0 ? "-" : " ");
    out += QByteArray::number(value < 0 ? -value : value);
    out += ' ';
    return out;
}

QByteArray WrittenNumber(double value, int significant)
{
    QString digits = PlainDecimal(std::fabs(value), significant);
    // A negative value whose digits come out as "0" gets a blank, so "-0" is never written.
    QByteArray out(value < 0 && digits != QLatin1String("0") ? "-" : " ");
    out += digits.toLatin1();
    out += ' ';
    return out;
}

QByteArray WriteDataFile(const QString &name, double ellipseMajor, double ellipseMinor, double ellipseAngle,
                         double refSlope, const std::vector<DataPoint> &points)
{
    QByteArray out;
    out.reserve(64 + qsizetype(points.size()) * 16);
    out += "Tarnwick data: " + kCrLf;
    out += "Name: " + name.toLatin1() + kCrLf;
    if (ellipseMajor != 0) {
        out += "EllipseMajor: " + WrittenNumber(ellipseMajor, 15) + kCrLf;
        out += "EllipseMinor: " + WrittenNumber(ellipseMinor, 15) + kCrLf;
        out += "EllipseAngle: " + WrittenNumber(RadToDeg(ellipseAngle), 7) + kCrLf;
    }
    // The slope itself decides here, by exact comparison with the sentinel. The vertical slope
    // 999999 is written as about 89.99994 degrees.
    if (refSlope != kNoRefLine)
        out += "RefLineAngle= " + WrittenNumber(RadToDeg(std::atan(refSlope)), 7) + kCrLf;
    for (const DataPoint &p : points)
        out += WrittenInteger(p.x) + WrittenInteger(p.y) + kCrLf;
    return out;
}

DataFileContent ReadDataFile(const QByteArray &bytes)
{
    DataFileContent content;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        ReadLine(QString::fromLatin1(bytes.constData() + start, end - start), content);
        // Steps onto the LF of a CR LF pair, so the pair ends one line, not two.
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return content;
}

} // namespace fry
