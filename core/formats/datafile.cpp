#include "core/formats/datafile.h"

#include "util/angles.h"
#include "util/numbers.h"
#include "util/pathbytes.h"
#include "util/textfields.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <map>
#include <cctype>
#include <charconv>
#include <cmath>

namespace fry {

namespace {

const QByteArray kCrLf("\r\n");

// The value of a field that passed IsNumber: sign, digits, point, digits; no digits reads 0.
double FieldValue(const QString &field)
{
    return LeadingNumber(field, false);
}

enum class Value { Missing, Unreadable, Read };

// The line's second field as a number; Missing when it is not a number at all, Unreadable
// when it is one that the program cannot use (too large for a double).
Value SecondFieldNumber(const QString &line, double &value)
{
    int pos = 1;
    QString field;
    GetField(line, pos, field);
    GetField(line, pos, field);
    if (!IsNumber(field))
        return Value::Missing;
    value = FieldValue(field);
    return std::isfinite(value) ? Value::Read : Value::Unreadable;
}

bool IsFileAngle(double degrees)
{
    return std::fabs(degrees) <= kMaxFileAngle;
}

// Which ellipse lines were read, so that a refused ellipse counts each of its lines once.
struct EllipseLines {
    bool major = false;
    bool minor = false;
    bool angle = false;
    [[nodiscard]] int count() const { return int(major) + int(minor) + int(angle); }
};

// The photograph and scale lines are ours alone: numbers in their shortest exact form (with an
// exponent where it is shorter), the path's bytes percent-encoded to ASCII (UTF-8, or whatever
// bytes the name has), units as words.
const QLatin1String kPhotographKey("Photograph");
const QLatin1String kPlacementKey("PhotographPlace");
const QLatin1String kScaleKey("Scale");
const QLatin1String kCentreErrorKey("CentreError");
const QLatin1String kGrainKey("Grain");
const QLatin1String kExcludeKey("ExcludeRegion");
const QLatin1String kTeachingKey("Teaching");
const QLatin1String kStrokesKey("Strokes");
const QLatin1String kStrokeRowKey("StrokeRow");
const QLatin1String kHiddenWord("hidden");

QByteArray ExactNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

std::optional<double> ExactValue(const QString &word)
{
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The written form of a grain's angle (radians): degrees in the shortest form whose reading
// gives back the same radians, so that a grain survives any number of saves and loads unchanged.
double GrainRadians(double degrees)
{
    return degrees * kTruePi / 180;
}

// The degrees written for a grain's angle: of the values whose reading gives back the same
// radians (there is one for every angle read from a file), the one with the shortest text, so
// that "10" stays "10"; else the nearest.
double GrainDegrees(double radians)
{
    const double degrees = radians * 180 / kTruePi;
    double best = degrees;
    size_t bestLength = 0;
    for (const double towards : {HUGE_VAL, -HUGE_VAL}) {
        double candidate = degrees;
        for (int step = 0; step < 4; ++step) {
            if (GrainRadians(candidate) == radians) {
                const size_t length = size_t(ExactNumber(candidate).size());
                if (bestLength == 0 || length < bestLength) {
                    best = candidate;
                    bestLength = length;
                }
            }
            candidate = std::nextafter(candidate, towards);
        }
    }
    return best;
}

// The text after "key:" (any case, blanks after the colon or none), or nothing when the line
// is not of that key.
std::optional<QString> AfterKey(const QString &line, QLatin1String key)
{
    if (!line.startsWith(key, Qt::CaseInsensitive) || line.size() <= key.size() ||
        line.at(key.size()) != QLatin1Char(':'))
        return std::nullopt;
    return line.mid(key.size() + 1);
}

// The words of a line's value, separated by blanks or tabs.
QStringList Words(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// Every "%" starts two hexadecimal digits, as the writer escapes.
bool ValidEscapes(const QByteArray &encoded)
{
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded.at(i) != '%')
            continue;
        if (i + 2 >= encoded.size() || !std::isxdigit(uchar(encoded.at(i + 1))) ||
            !std::isxdigit(uchar(encoded.at(i + 2))))
            return false;
        i += 2;
    }
    return true;
}

bool IsFilePlace(const PicturePlacement &p)
{
    return std::isfinite(p.left) && std::isfinite(p.top) && std::isfinite(p.width) && std::isfinite(p.height) &&
           p.width > 0 && p.height > 0;
}

} // namespace

QByteArray ShortestExactNumber(double value)
{
    return ExactNumber(value);
}

double FileGrainDegrees(double radians)
{
    return GrainDegrees(radians);
}

double FileGrainAngle(double radians)
{
    return GrainRadians(GrainDegrees(radians));
}

bool IsFileGrain(const Grain &g)
{
    return std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.angle) && std::isfinite(g.area) &&
           std::fabs(g.x) <= kMaxGrainCoordinate && std::fabs(g.y) <= kMaxGrainCoordinate && g.b > 0 &&
           g.a >= g.b && g.a <= kMaxSemiAxis && g.area > 0;
}

namespace {

// What a grain line would belong to: the point stored from the line before it, a point on that
// line beyond the list's limit (whose grain goes with it), or nothing.
struct GrainOwner {
    enum class Kind { None, PointNotKept, Point } kind = Kind::None;
    size_t index = 0; // the stored point's, for Kind::Point
};

// A grain line for the point on the line before. A line that cannot be read, or that has no
// point of its own, counts as not read.
void ReadGrainLine(const QString &value, DataFileContent &content, GrainOwner owner)
{
    if (owner.kind == GrainOwner::Kind::PointNotKept)
        return;
    const QStringList words = Words(value);
    std::optional<double> v[6];
    for (int i = 0; i < 6 && i < words.size(); ++i)
        v[i] = ExactValue(words[i]);
    const bool numbers = words.size() == 6 && v[0] && v[1] && v[2] && v[3] && v[4] && v[5];
    if (!numbers || owner.kind == GrainOwner::Kind::None || std::fabs(*v[4]) > kMaxFileAngle) {
        ++content.linesNotRead;
        return;
    }
    // Kept as an angle whose written degrees read back to it: a turned angle may have none.
    const Grain grain{*v[0], *v[1], *v[2], *v[3], FileGrainAngle(GrainAxisAngle(GrainRadians(*v[4]))), *v[5]};
    if (!IsFileGrain(grain)) {
        ++content.linesNotRead;
        return;
    }
    content.grains.resize(content.points.size());
    content.grains[owner.index] = grain;
}

// "Photograph:", "PhotographPlace:", "Scale:" or "CentreError:" lines; false when the line is
// none of them. `placeLines` counts the place lines read, which need a photograph line.
bool ReadExtraLine(const QString &line, DataFileContent &content, int &placeLines)
{
    if (const auto value = AfterKey(line, kPlacementKey)) {
        const QStringList words = Words(*value);
        std::optional<double> v[4];
        for (int i = 0; i < 4 && i < words.size(); ++i)
            v[i] = ExactValue(words[i]);
        const bool hiddenWordOk = words.size() == 4 || (words.size() == 5 && words[4] == kHiddenWord);
        if (!v[0] || !v[1] || !v[2] || !v[3] || !(*v[2] > 0) || !(*v[3] > 0) || !hiddenWordOk) {
            ++content.linesNotRead;
            return true;
        }
        PhotographLink &link = content.photograph;
        link.place.left = *v[0];
        link.place.top = *v[1];
        link.place.width = *v[2];
        link.place.height = *v[3];
        link.hidden = words.size() == 5;
        content.photographPlaced = true;
        ++placeLines;
        return true;
    }
    if (const auto value = AfterKey(line, kPhotographKey)) {
        const QByteArray encoded = value->trimmed().toLatin1();
        if (!ValidEscapes(encoded)) {
            ++content.linesNotRead;
            return true;
        }
        const QString path = PathFromBytes(QByteArray::fromPercentEncoding(encoded));
        if (path.isEmpty()) {
            ++content.linesNotRead;
            return true;
        }
        content.photograph.path = path;
        return true;
    }
    if (const auto value = AfterKey(line, kExcludeKey)) {
        // Corners in picture pixels: at least three, every coordinate a finite number. A region
        // belongs to a photograph, as a place does.
        const QStringList words = Words(*value);
        PictureRegion region;
        bool ok = words.size() >= 6 && words.size() % 2 == 0;
        for (qsizetype i = 0; ok && i + 1 < words.size(); i += 2) {
            const std::optional<double> x = ExactValue(words[i]), y = ExactValue(words[i + 1]);
            ok = x && y && std::fabs(*x) <= kMaxSemiAxis && std::fabs(*y) <= kMaxSemiAxis;
            if (ok)
                region << QPointF(*x, *y);
        }
        if (!ok) {
            ++content.linesNotRead;
            return true;
        }
        content.photograph.exclusions.push_back(std::move(region));
        ++placeLines;
        return true;
    }
    if (const auto value = AfterKey(line, kScaleKey)) {
        const QStringList words = Words(*value);
        const std::optional<double> perUnit = words.size() == 2 ? ExactValue(words[0]) : std::nullopt;
        const std::optional<LengthUnit> unit = words.size() == 2 ? UnitFromWord(words[1]) : std::nullopt;
        if (!perUnit || !(*perUnit > 0) || !unit) {
            ++content.linesNotRead;
            return true;
        }
        content.scale = LengthScale{*perUnit, *unit};
        return true;
    }
    if (const auto value = AfterKey(line, kCentreErrorKey)) {
        const QStringList words = Words(*value);
        const std::optional<double> error = words.size() == 1 ? ExactValue(words[0]) : std::nullopt;
        if (!error || !(*error >= 0) || *error > kMaxSemiAxis) {
            ++content.linesNotRead;
            return true;
        }
        content.centreError = *error;
        return true;
    }
    return false;
}

// The strokes as their lines are read: the grid, then the runs of each row given, painted into
// the grid when the whole file is read (a grid is only allocated for a file that paints).
struct StrokeReading {
    int width = 0, height = 0; // 0: no grid declared yet
    struct Run {
        int x, length;
        uint8_t c;
    };
    std::map<int, std::vector<Run>> rows;
};

// A whole number from least to most; false (and `value` unchanged) for anything else.
bool WholeNumber(const QString &word, int least, int most, int &value)
{
    bool ok = false;
    const int read = word.toInt(&ok);
    if (!ok || read < least || read > most)
        return false;
    value = read;
    return true;
}

// "Teaching:", "Strokes:" or "StrokeRow:" lines; false when the line is none of them. A line
// that cannot be taken counts as not read and changes nothing; so does a second grid, a row
// before the grid, a row given twice, and runs outside the grid, overlapping or out of order.
bool ReadStrokeLine(const QString &line, DataFileContent &content, StrokeReading &strokes)
{
    if (const auto value = AfterKey(line, kTeachingKey)) {
        const QStringList words = Words(*value);
        const std::optional<double> radius = words.size() == 3 ? ExactValue(words[0]) : std::nullopt;
        int trees = 0, depth = 0;
        if (!radius || !(*radius >= 0 && *radius <= kMaxTeachingRadius) ||
            !WholeNumber(words[1], 1, kMaxClassifierTrees, trees) ||
            !WholeNumber(words[2], 1, kMaxClassifierDepth, depth)) {
            ++content.linesNotRead;
            return true;
        }
        content.teaching = PixelClassifierSettings{*radius, trees, depth};
        return true;
    }
    if (const auto value = AfterKey(line, kStrokesKey)) {
        const QStringList words = Words(*value);
        int width = 0, height = 0;
        if (strokes.width > 0 || words.size() != 2 || !WholeNumber(words[0], 1, INT_MAX, width) ||
            !WholeNumber(words[1], 1, INT_MAX, height) || int64_t(width) * height > kMaxStrokePixels) {
            ++content.linesNotRead;
            return true;
        }
        strokes.width = width;
        strokes.height = height;
        return true;
    }
    if (const auto value = AfterKey(line, kStrokeRowKey)) {
        const QStringList words = Words(*value);
        int y = 0;
        bool good = strokes.width > 0 && words.size() >= 4 && words.size() % 3 == 1 &&
                    WholeNumber(words[0], 0, strokes.height - 1, y) && !strokes.rows.count(y);
        std::vector<StrokeReading::Run> runs;
        int end = 0; // one past the last run's pixels
        for (qsizetype i = 1; good && i + 2 < words.size(); i += 3) {
            int x = 0, length = 0, c = 0;
            good = WholeNumber(words[i], end, strokes.width - 1, x) &&
                   WholeNumber(words[i + 1], 1, strokes.width - x, length) &&
                   WholeNumber(words[i + 2], kStrokeGrain, kStrokeNotGrain, c);
            if (good) {
                runs.push_back({x, length, uint8_t(c)});
                end = x + length;
            }
        }
        if (!good) {
            ++content.linesNotRead;
            return true;
        }
        strokes.rows.emplace(y, std::move(runs));
        return true;
    }
    return false;
}

// The strokes read, painted into their grid: none when no row was read.
TeachingStrokes PaintedStrokes(const StrokeReading &reading)
{
    TeachingStrokes strokes;
    if (reading.rows.empty())
        return strokes;
    strokes.width = reading.width;
    strokes.height = reading.height;
    strokes.classes.assign(size_t(reading.width) * size_t(reading.height), kStrokeNone);
    for (const auto &[y, runs] : reading.rows)
        for (const StrokeReading::Run &run : runs)
            std::fill_n(strokes.classes.begin() + std::ptrdiff_t(size_t(y) * size_t(reading.width) + size_t(run.x)),
                        run.length, run.c);
    return strokes;
}

// The stroke lines of the writer (see WriteDataFile).
QByteArray WrittenStrokes(const TeachingStrokes &strokes, const PixelClassifierSettings &teaching)
{
    QByteArray out;
    const bool painted = !strokes.empty() && strokes.width > 0 && strokes.height > 0 &&
                         strokes.classes.size() == size_t(strokes.width) * size_t(strokes.height) &&
                         std::any_of(strokes.classes.begin(), strokes.classes.end(),
                                     [](uint8_t c) { return c == kStrokeGrain || c == kStrokeNotGrain; });
    if (painted || teaching != PixelClassifierSettings{})
        out += QByteArray(kTeachingKey.data()) + ": " + ExactNumber(teaching.grainRadius) + ' ' +
               QByteArray::number(teaching.trees) + ' ' + QByteArray::number(teaching.depth) + kCrLf;
    if (!painted)
        return out;
    out += QByteArray(kStrokesKey.data()) + ": " + QByteArray::number(strokes.width) + ' ' +
           QByteArray::number(strokes.height) + kCrLf;
    for (int y = 0; y < strokes.height; ++y) {
        const uint8_t *row = strokes.classes.data() + size_t(y) * size_t(strokes.width);
        QByteArray runs;
        for (int x = 0; x < strokes.width;) {
            const uint8_t c = row[x];
            int end = x + 1;
            while (end < strokes.width && row[end] == c)
                ++end;
            if (c == kStrokeGrain || c == kStrokeNotGrain)
                runs += ' ' + QByteArray::number(x) + ' ' + QByteArray::number(end - x) + ' ' + QByteArray::number(c);
            x = end;
        }
        if (!runs.isEmpty())
            out += QByteArray(kStrokeRowKey.data()) + ": " + QByteArray::number(y) + runs + kCrLf;
    }
    return out;
}

// `grainOwner` is the point a grain line on the next line would belong to (see ReadGrainLine).
void ReadLine(const QString &raw, DataFileContent &content, EllipseLines &ellipse, GrainOwner &grainOwner,
              int &placeLines, StrokeReading &strokes)
{
    const GrainOwner owner = grainOwner;
    grainOwner = {};
    qsizetype start = 0;
    while (start < raw.size() && raw.at(start) == QLatin1Char(' '))
        ++start;
    const QString line = raw.mid(start);
    const ushort first = line.isEmpty() ? 0 : line.at(0).unicode();
    const bool keyed = line.isEmpty() || first < '-' || first > '9' || first == '/';

    if (keyed) {
        const QString key = (first == '/' ? line.mid(1, 3) : line.left(3)).toUpper();
        double value = 0;
        if (key == QLatin1String("NAM")) {
            content.name = line.mid(6);
            content.recognised = true;
        } else if (key == QLatin1String("ELL")) {
            const QString sub = line.mid(7, 3).toUpper();
            if (sub != QLatin1String("MAJ") && sub != QLatin1String("MIN") && sub != QLatin1String("ANG"))
                return;
            content.recognised = true;
            const bool isAngle = sub == QLatin1String("ANG");
            if (SecondFieldNumber(line, value) != Value::Read || (isAngle && !IsFileAngle(value))) {
                ++content.linesNotRead;
                return;
            }
            if (sub == QLatin1String("MAJ")) {
                content.ellipseMajor = value;
                ellipse.major = true;
            } else if (sub == QLatin1String("MIN")) {
                content.ellipseMinor = value;
                ellipse.minor = true;
            } else {
                content.ellipseAngle = DegToRad(value);
                ellipse.angle = true;
            }
        } else if (key == QLatin1String("REF")) {
            content.recognised = true;
            if (SecondFieldNumber(line, value) != Value::Read || !IsFileAngle(value)) {
                ++content.linesNotRead;
                return;
            }
            content.refAngle = DegToRad(value);
            content.refSlope = std::tan(content.refAngle);
        } else if (line.startsWith(QLatin1String("Tarnwick data:"), Qt::CaseInsensitive)) {
            content.recognised = true;
        } else if (const auto grain = AfterKey(line, kGrainKey)) {
            content.recognised = true;
            ReadGrainLine(*grain, content, owner);
        } else if (ReadExtraLine(line, content, placeLines) || ReadStrokeLine(line, content, strokes)) {
            content.recognised = true;
        }
        return;
    }

    int pos = 1;
    QString xField;
    QString yField;
    GetField(line, pos, xField);
    GetField(line, pos, yField);
    if (!IsNumber(xField) || !IsNumber(yField)) {
        ++content.linesNotRead;
        return;
    }
    // Two numbers make a point line even when they do not fit the point list.
    content.recognised = true;
    const auto x = ToInt32HalfEven(FieldValue(xField));
    const auto y = ToInt32HalfEven(FieldValue(yField));
    if (!x || !y) {
        ++content.linesNotRead;
        return;
    }
    if (content.points.size() >= size_t(kMaxPoints)) {
        ++content.pointsNotRead;
        grainOwner = {GrainOwner::Kind::PointNotKept};
        return;
    }
    content.points.push_back({*x, *y});
    if (!content.grains.empty())
        content.grains.resize(content.points.size());
    grainOwner = {GrainOwner::Kind::Point, content.points.size() - 1};
}

// An ellipse the program can show and write back: a positive major semi-axis and a minor one
// that is not negative (zero while only the major axis is fitted), both within the bound.
bool IsUsableEllipse(double major, double minor)
{
    return major > 0 && major <= kMaxSemiAxis && minor >= 0 && minor <= kMaxSemiAxis;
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
    QByteArray out(value < 0 && digits != QLatin1String("0") ? "-" : " ");
    out += digits.toLatin1();
    out += ' ';
    return out;
}

QByteArray WriteDataFile(const QString &name, double ellipseMajor, double ellipseMinor, double ellipseAngle,
                         std::optional<double> refSlope, const std::vector<DataPoint> &points, const DataFileExtras &extras)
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
    if (refSlope)
        out += "RefLineAngle= " + WrittenNumber(RadToDeg(std::atan(*refSlope)), 7) + kCrLf;
    // Only lines the reader takes back are written: a photograph not yet placed has no place
    // line, and is placed as a new one when the file is read.
    if (const PhotographLink &p = extras.photograph; p.linked()) {
        out += "Photograph: " + PathBytes(p.path).toPercentEncoding("/") + kCrLf;
        if (const PicturePlacement &place = p.place; IsFilePlace(place))
            out += "PhotographPlace: " + ExactNumber(place.left) + ' ' + ExactNumber(place.top) + ' ' +
                   ExactNumber(place.width) + ' ' + ExactNumber(place.height) + (p.hidden ? " hidden" : "") + kCrLf;
    }
    if (extras.photograph.linked()) {
        for (const PictureRegion &region : extras.photograph.exclusions) {
            if (region.size() < 3)
                continue;
            out += "ExcludeRegion: ";
            for (qsizetype i = 0; i < region.size(); ++i)
                out += (i > 0 ? " " : "") + ExactNumber(region[i].x()) + ' ' + ExactNumber(region[i].y());
            out += kCrLf;
        }
    }
    if (extras.scale.valid() && std::isfinite(extras.scale.dataUnitsPerUnit))
        out += "Scale: " + ExactNumber(extras.scale.dataUnitsPerUnit) + ' ' + UnitWord(extras.scale.unit).toLatin1() +
               kCrLf;
    if (extras.centreError > 0 && extras.centreError <= kMaxSemiAxis)
        out += "CentreError: " + ExactNumber(extras.centreError) + kCrLf;
    out += WrittenStrokes(extras.strokes, extras.teaching);
    for (size_t i = 0; i < points.size(); ++i) {
        const DataPoint &p = points[i];
        out += WrittenInteger(p.x) + WrittenInteger(p.y) + kCrLf;
        if (i < extras.grains.size() && extras.grains[i] && IsFileGrain(*extras.grains[i])) {
            const Grain &g = *extras.grains[i];
            out += "Grain: " + ExactNumber(g.x) + ' ' + ExactNumber(g.y) + ' ' +
                   ExactNumber(g.a) + ' ' + ExactNumber(g.b) + ' ' + ExactNumber(GrainDegrees(g.angle)) + ' ' +
                   ExactNumber(g.area) + kCrLf;
        }
    }
    return out;
}

DataFileContent ReadDataFile(const QByteArray &bytes)
{
    DataFileContent content;
    EllipseLines ellipse;
    GrainOwner grainOwner;
    int placeLines = 0;
    StrokeReading strokes;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        ReadLine(QString::fromLatin1(bytes.constData() + start, end - start), content, ellipse, grainOwner,
                 placeLines, strokes);
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    content.strokes = PaintedStrokes(strokes);
    // A major axis of 0 is no ellipse, as the writer has it; any other that cannot be shown
    // and written back is dropped with the lines that carried it.
    if (content.ellipseMajor != 0 && !IsUsableEllipse(content.ellipseMajor, content.ellipseMinor)) {
        content.linesNotRead += ellipse.count();
        content.ellipseMajor = 0;
        content.ellipseMinor = 0;
        content.ellipseAngle = 0;
    }
    // A place belongs to a photograph: without one it places nothing.
    if (!content.photograph.linked()) {
        content.linesNotRead += placeLines;
        content.photograph = PhotographLink();
        content.photographPlaced = false;
    }
    return content;
}

namespace {

// The absolute folder that holds a file.
QString FolderOf(const QString &file)
{
    return AbsolutePath(file + QStringLiteral("/.."));
}

} // namespace

QString PhotographPathForFile(const QString &photograph, const QString &dataFile)
{
    // By string, not through the file system, so that names that are not UTF-8 keep their bytes.
    const QString absolute = AbsolutePath(photograph);
    if (dataFile.isEmpty())
        return absolute;
    const QDir folder(FolderOf(dataFile));
    const QString relative = folder.relativeFilePath(absolute);
    // Beside or below the data file: the pair can move together.
    if (!relative.startsWith(QLatin1String("../")) && relative != QLatin1String("..") &&
        !QDir::isAbsolutePath(relative))
        return relative;
    return absolute;
}

QString ResolvePhotographPath(const QString &stored, const QString &dataFile)
{
    QString path = QDir::isAbsolutePath(stored) || dataFile.isEmpty()
                       ? QDir::cleanPath(stored)
                       : QDir::cleanPath(QDir(FolderOf(dataFile)).filePath(stored));
    // Above the root is the root, as the file system resolves it: "/../../etc" is "/etc".
    while (path.startsWith(QLatin1String("/../")))
        path.remove(0, 3);
    if (path == QLatin1String("/.."))
        path = QStringLiteral("/");
    return path;
}

QString NoDataMessage(const QString &fileName)
{
    return QStringLiteral("no Tarnwick data found in %1").arg(fileName);
}

QString NotReadMessage(const DataFileContent &content)
{
    QStringList parts;
    if (content.linesNotRead == 1)
        parts << QStringLiteral("1 line was not read.");
    else if (content.linesNotRead > 1)
        parts << QStringLiteral("%1 lines were not read.").arg(content.linesNotRead);
    if (content.pointsNotRead > 0)
        parts << QStringLiteral("The file holds more points than a dataset can: %1 points were not read.")
                     .arg(content.pointsNotRead);
    if (content.photograph.linked() && !content.photographPlaced)
        parts << QStringLiteral("The photograph's place was not read: it is placed as a newly loaded photograph.");
    return parts.join(QLatin1Char(' '));
}

QString NameCheck::message() const
{
    if (tooLong)
        return QStringLiteral("The name is too long: %1 characters, and the name box holds %2.")
            .arg(name.size())
            .arg(maxLength);
    if (unwritableChars == 1)
        return QStringLiteral("1 character of the name is outside the 8-bit set and is written as \"?\".");
    if (unwritableChars > 1)
        return QStringLiteral("%1 characters of the name are outside the 8-bit set and are written as \"?\".")
            .arg(unwritableChars);
    return QString();
}

NameCheck CheckName(const QString &name, int maxLength)
{
    NameCheck check;
    check.maxLength = maxLength;
    check.name.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one break.
            if (c == QLatin1Char('\r') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char('\n'))
                ++i;
            check.name += QLatin1Char(' ');
            continue;
        }
        if (c.unicode() > 0xFF)
            ++check.unwritableChars;
        check.name += c;
    }
    check.tooLong = check.name.size() > maxLength;
    return check;
}

} // namespace fry
