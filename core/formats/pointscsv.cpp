#include "core/formats/pointscsv.h"

#include "core/formats/datafile.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace fry {

namespace {

const QChar kWhitespace = QLatin1Char(' ');

// Text in the encoding its byte-order mark names, else UTF-8, else (not valid UTF-8) Latin-1:
// spreadsheets write all three, and UTF-16 for "Unicode text".
QString Decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (const auto encoding = QStringConverter::encodingForData(bytes)) {
            QStringDecoder decoder(*encoding);
            return decoder.decode(bytes);
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The separator: tab, semicolon or comma, the first of them (in that order) that appears outside
// quotes in most of the first records; a semicolon file may hold decimal commas and a tab file
// either, so they are tried first. With none of them, runs of blanks separate.
QChar DetectSeparator(const QString &text)
{
    const QString candidates = QStringLiteral("\t;,");
    std::vector<std::array<bool, 3>> sample; // per record: which candidates it holds
    std::array<bool, 3> seen = {false, false, false};
    bool quoted = false;
    bool blank = true;
    for (qsizetype i = 0; i <= text.size() && sample.size() < 10; ++i) {
        const QChar c = i < text.size() ? text.at(i) : QLatin1Char('\n');
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            blank = false;
        } else if (!quoted && IsLineBreak(c)) {
            if (!blank)
                sample.push_back(seen);
            seen = {false, false, false};
            blank = true;
        } else if (!quoted) {
            const qsizetype k = candidates.indexOf(c);
            if (k >= 0)
                seen[size_t(k)] = true;
            if (!c.isSpace())
                blank = false;
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        const auto holding =
            std::count_if(sample.cbegin(), sample.cend(), [k](const auto &s) { return s[k]; });
        if (holding * 2 > qsizetype(sample.size()))
            return candidates.at(qsizetype(k));
    }
    return kWhitespace;
}

struct Record {
    int line = 0; // where the record starts, 1-based
    QStringList fields;
    bool quoted = false; // a field of it was quoted
    QString text;        // the record as written, kept for tab-separated text only
};

// Splits into records of fields. Quoted fields may hold separators, doubled quotes and line
// breaks; unquoted fields lose surrounding blanks. Blank lines give no record.
std::vector<Record> SplitRecords(const QString &text, QChar separator)
{
    std::vector<Record> records;
    const bool whitespace = separator == kWhitespace;
    const bool keepText = separator == QLatin1Char('\t');
    Record record;
    QString field;
    bool inQuotes = false;
    bool fieldQuoted = false;
    bool fieldStarted = false; // a separator-mode record has a field even when it is empty
    int line = 1;
    record.line = 1;
    qsizetype recordStart = 0;

    auto endField = [&] {
        record.fields.append(fieldQuoted ? field : field.trimmed());
        record.quoted = record.quoted || fieldQuoted;
        field.clear();
        fieldQuoted = false;
        fieldStarted = false;
    };
    // `end` is where the record's line break starts; `next` where the next record starts.
    auto endRecord = [&](qsizetype end, qsizetype next) {
        if (fieldStarted || !field.trimmed().isEmpty() || fieldQuoted ||
            (!whitespace && !record.fields.isEmpty()))
            endField();
        const bool blank = std::all_of(record.fields.cbegin(), record.fields.cend(),
                                       [](const QString &f) { return f.isEmpty(); });
        if (keepText)
            record.text = text.sliced(recordStart, end - recordStart);
        if (!record.fields.isEmpty() && !blank)
            records.push_back(std::move(record));
        record = Record();
        record.line = line;
        recordStart = next;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool crlf = c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n');
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
                if (IsLineBreak(c) && !crlf)
                    ++line;
            }
            continue;
        }
        if (IsLineBreak(c)) {
            const qsizetype end = i;
            if (crlf)
                ++i;
            ++line;
            endRecord(end, i + 1);
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !fieldQuoted) {
            field.clear();
            inQuotes = true;
            fieldQuoted = true;
            fieldStarted = true;
        } else if (whitespace && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (fieldQuoted || !field.isEmpty())
                endField();
        } else if (!whitespace && c == separator) {
            endField();
            fieldStarted = true;
        } else if (!fieldQuoted) {
            field += c;
            fieldStarted = true;
        }
    }
    endRecord(n, n);
    return records;
}

// A plain or scientific decimal number: optional sign, digits with one decimal point, an
// optional exponent. The point is "." or, where the separator leaves it free, ",".
std::optional<double> ParseNumber(const QString &field, bool decimalComma)
{
    static const QRegularExpression pointOnly(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression pointOrComma(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    if (!(decimalComma ? pointOrComma : pointOnly).match(field).hasMatch())
        return std::nullopt;
    QString plain = field;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A header name for x or y: the letter alone, or followed by a unit in brackets ("x [mm]").
bool IsAxisName(const QString &name, QChar axis)
{
    static const QRegularExpression unit(QStringLiteral("^\\s*[\\(\\[].*[\\)\\]]\\s*$"));
    const QString t = name.trimmed();
    if (t.isEmpty() || t.at(0).toLower() != axis)
        return false;
    return t.size() == 1 || unit.match(t.mid(1)).hasMatch();
}

PointsImport Failure(PointsImport result, int line, const QString &message)
{
    result.ok = false;
    result.points.clear();
    result.errorLine = line;
    result.error = line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(message) : message;
    return result;
}

// A field as a message quotes it: at most kQuotedLength characters, so that a cell of megabytes
// makes a short message, with line breaks, tabs and other unprintable characters as blanks.
QString Quoted(const QString &field)
{
    constexpr qsizetype kQuotedLength = 40;
    QString shown = field.size() > kQuotedLength ? field.left(kQuotedLength - 3) : field;
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1); // never half a character
    for (QChar &c : shown)
        if (!c.isPrint() && !c.isSurrogate())
            c = QLatin1Char(' ');
    if (shown.size() < field.size())
        shown += QLatin1String("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool HasCoordinates(const QStringList &fields, int xColumn, int yColumn, bool decimalComma)
{
    return std::max(xColumn, yColumn) < fields.size() && ParseNumber(fields.at(xColumn), decimalComma) &&
           ParseNumber(fields.at(yColumn), decimalComma);
}

// A tab-separated row set out with blanks and tabs together ("1 \t\t 2", a leading tab): its
// numbers, split at every run of blanks and tabs, when all its words are numbers and there are
// at least `needed` of them; else nothing.
std::optional<QStringList> NumbersSetOut(const Record &record, int needed, bool decimalComma)
{
    if (record.quoted || record.text.isEmpty())
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const QStringList words = record.text.split(blanks, Qt::SkipEmptyParts);
    if (words.size() < needed || !std::all_of(words.cbegin(), words.cend(), [decimalComma](const QString &w) {
            return ParseNumber(w, decimalComma).has_value();
        }))
        return std::nullopt;
    return words;
}

} // namespace

QByteArray PointsCsv(const std::vector<DataPoint> &points)
{
    QByteArray out("x,y\r\n");
    out.reserve(out.size() + qsizetype(points.size()) * 14);
    for (const DataPoint &p : points)
        out += QByteArray::number(p.x) + ',' + QByteArray::number(p.y) + "\r\n";
    return out;
}

QByteArray PointsCsv(const std::vector<DataPoint> &points, const LengthScale &scale)
{
    if (!scale.valid())
        return PointsCsv(points);
    const QByteArray unit = scale.UnitLabel().toUtf8();
    QByteArray out("x [" + unit + "],y [" + unit + "]\r\n");
    for (const DataPoint &p : points)
        out += QByteArray::number(scale.FromDataUnits(p.x), 'g', 10) + ',' +
               QByteArray::number(scale.FromDataUnits(p.y), 'g', 10) + "\r\n";
    return out;
}

QByteArray GrainEllipsesCsv(const std::vector<DataPoint> &points, const std::vector<std::optional<Grain>> &grains)
{
    QByteArray out("x,y,Major,Minor,Angle,Area\r\n");
    for (size_t k = 0; k < points.size(); ++k) {
        const std::optional<Grain> &g = k < grains.size() ? grains[k] : std::nullopt;
        if (!g) {
            out += QByteArray::number(points[k].x) + ',' + QByteArray::number(points[k].y) + ",,,,\r\n";
            continue;
        }
        out += ShortestExactNumber(g->x) + ',' + ShortestExactNumber(g->y) + ',' + ShortestExactNumber(2 * g->a) +
               ',' + ShortestExactNumber(2 * g->b) + ',' + ShortestExactNumber(FileGrainDegrees(g->angle)) + ',' +
               ShortestExactNumber(g->area) + "\r\n";
    }
    return out;
}

PointsImport ImportPoints(const QByteArray &bytes, const PointsImportOptions &options)
{
    PointsImport result;
    const QString text = Decode(bytes);
    result.separator = DetectSeparator(text);
    const bool decimalComma = result.separator == QLatin1Char(';');
    const std::vector<Record> records = SplitRecords(text, result.separator);
    for (const Record &r : records)
        result.columnCount = std::max(result.columnCount, int(r.fields.size()));

    const bool chosen = options.xColumn >= 0 || options.yColumn >= 0;
    if (chosen && (options.xColumn < 0 || options.yColumn < 0 || options.xColumn == options.yColumn))
        return Failure(result, 0, QStringLiteral("Choose two different columns for x and y."));
    result.xColumn = chosen ? options.xColumn : 0;
    result.yColumn = chosen ? options.yColumn : 1;
    if (records.empty())
        return Failure(result, 0, QStringLiteral("The file holds no points."));

    // The first row is a header when a field where a coordinate would be is not a number, and
    // it is not a row of numbers set out with blanks and tabs.
    size_t first = 0;
    const QStringList &top = records.front().fields;
    for (const int column : {result.xColumn, result.yColumn}) {
        if (column < top.size() && !ParseNumber(top.at(column), decimalComma) &&
            !NumbersSetOut(records.front(), 0, decimalComma)) {
            result.header = top;
            first = 1;
            break;
        }
    }
    if (!chosen && !result.header.isEmpty()) {
        const auto x = std::find_if(result.header.cbegin(), result.header.cend(),
                                    [](const QString &h) { return IsAxisName(h, QLatin1Char('x')); });
        const auto y = std::find_if(result.header.cbegin(), result.header.cend(),
                                    [](const QString &h) { return IsAxisName(h, QLatin1Char('y')); });
        if (x != result.header.cend() && y != result.header.cend()) {
            result.xColumn = int(x - result.header.cbegin());
            result.yColumn = int(y - result.header.cbegin());
        }
    }

    // Ellipse columns, when the header names all three.
    const auto column = [&](const char *name) {
        for (qsizetype i = 0; i < result.header.size(); ++i)
            if (result.header.at(i).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    const int majorColumn = column("Major"), minorColumn = column("Minor"), angleColumn = column("Angle");
    const int areaColumn = column("Area");
    const bool ellipses = majorColumn >= 0 && minorColumn >= 0 && angleColumn >= 0;
    // The angle is counter-clockwise as the table's y axis points: read with y mirrored (a
    // negative factor) it is counter-clockwise as seen on the picture.
    const double turn = options.yFactor < 0 ? -1.0 : 1.0;

    int needed = std::max(result.xColumn, result.yColumn) + 1;
    if (ellipses)
        needed = std::max({needed, majorColumn + 1, minorColumn + 1, angleColumn + 1});
    for (size_t k = first; k < records.size(); ++k) {
        const Record &r = records[k];
        // Tabs separate, but a row whose tab-separated fields miss its coordinates may be numbers
        // set out with blanks and tabs together: then every run of them separates.
        std::optional<QStringList> setOut;
        if (!HasCoordinates(r.fields, result.xColumn, result.yColumn, decimalComma))
            setOut = NumbersSetOut(r, needed, decimalComma);
        const QStringList &fields = setOut ? *setOut : r.fields;
        if (fields.size() < needed)
            return Failure(result, r.line,
                           QStringLiteral("the row has %1 column(s); column %2 is needed.")
                               .arg(fields.size())
                               .arg(needed));
        int32_t xy[2];
        double read[2]; // as the table gives them, for a grain's exact centroid
        for (int axis = 0; axis < 2; ++axis) {
            const QString &field = fields.at(axis == 0 ? result.xColumn : result.yColumn);
            const auto value = ParseNumber(field, decimalComma);
            if (!value)
                return Failure(result, r.line, QStringLiteral("%1 is not a number.").arg(Quoted(field)));
            const double placed = axis == 0 ? options.xOffset + options.xFactor * *value
                                            : options.yOffset + options.yFactor * *value;
            const auto rounded = ToInt32HalfEven(placed);
            if (!rounded)
                return Failure(result, r.line,
                               QStringLiteral("%1 is outside the range of a coordinate.").arg(Quoted(field)));
            xy[axis] = *rounded;
            read[axis] = *value;
        }
        if (result.points.size() >= size_t(kMaxPoints)) {
            ++result.pointsNotRead;
            continue;
        }
        result.points.push_back({xy[0], xy[1]});
        if (!ellipses)
            continue;
        const auto major = ParseNumber(fields.at(majorColumn), decimalComma);
        const auto minor = ParseNumber(fields.at(minorColumn), decimalComma);
        const auto angle = ParseNumber(fields.at(angleColumn), decimalComma);
        const double area = areaColumn >= 0 && areaColumn < fields.size()
                                ? ParseNumber(fields.at(areaColumn), decimalComma).value_or(0)
                                : 0;
        std::optional<Grain> grain;
        if (major && minor && angle && *minor > 0 && *major >= *minor && std::isfinite(*major) &&
            std::fabs(*angle) <= kMaxFileAngle) {
            const double a = *major / 2, b = *minor / 2;
            Grain g{read[0], read[1], a, b, turn * *angle * kTruePi / 180,
                    area > 0 && std::isfinite(area) ? area : kTruePi * a * b};
            grain = MappedGrain(g, options.xFactor, 0, 0, options.yFactor, options.xOffset, options.yOffset);
            grain->angle = FileGrainAngle(grain->angle);
        }
        // Only a grain the data file can hold and read back is kept; the point stays without it.
        if (grain && !IsFileGrain(*grain))
            grain.reset();
        if (!grain)
            ++result.grainsNotKept;
        result.grains.resize(result.points.size());
        result.grains.back() = grain;
    }
    if (result.points.empty())
        return Failure(result, 0, QStringLiteral("The file holds no points."));
    result.ok = true;
    return result;
}

bool LooksLikePixelTable(const QStringList &header)
{
    // The program's own table of grain ellipses is in data units.
    if (header == QStringList{"x", "y", "Major", "Minor", "Angle", "Area"})
        return false;
    const auto has = [&header](auto test) { return std::any_of(header.cbegin(), header.cend(), test); };
    const bool axes = has([](const QString &h) { return IsAxisName(h, QLatin1Char('x')); }) &&
                      has([](const QString &h) { return IsAxisName(h, QLatin1Char('y')); });
    const bool measured =
        has([](const QString &h) { return h.trimmed().compare(QLatin1String("Area"), Qt::CaseInsensitive) == 0; }) ||
        (!header.isEmpty() && header.front().trimmed().isEmpty());
    return axes && measured;
}

} // namespace fry
