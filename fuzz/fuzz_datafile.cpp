// Fuzzes the data file reader: any bytes must read without a crash; every point line must be
// read as a plain split of the line says, independently of the reader's field code; and
// whatever it reads (the photograph, its place, the scale, the centre error and the grains
// included) must survive a write and a second read unchanged.

#include "core/formats/datafile.h"
#include "util/angles.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// --- The independent reading of one line, written from the format's rules alone. ---

enum class Kind { NotAPointLine, Point, NotRead };

struct Expected {
    Kind kind = Kind::NotAPointLine;
    int32_t x = 0;
    int32_t y = 0;
};

std::vector<std::string> SplitLines(const uint8_t *data, size_t size)
{
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// Sign, point or digit first; then digits with at most one point in all.
bool PlainNumber(const std::string &f)
{
    if (f.empty())
        return false;
    int points = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '.')
            ++points;
        else if (i == 0 && (c == '+' || c == '-'))
            continue;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1;
}

bool Coordinate(const std::string &f, int32_t &out)
{
    bool digits = false;
    for (char c : f)
        digits = digits || (c >= '0' && c <= '9');
    const double v = digits ? std::strtod(f.c_str(), nullptr) : 0.0;
    if (!std::isfinite(v))
        return false;
    const double r = std::nearbyint(v); // the default rounding: halves to even
    if (r < -2147483648.0 || r > 2147483647.0)
        return false;
    out = int32_t(r);
    return true;
}

Expected ReadPlainly(const std::string &raw)
{
    size_t start = 0;
    while (start < raw.size() && raw[start] == ' ')
        ++start;
    const std::string line = raw.substr(start);
    Expected e;
    if (line.empty() || line[0] < '-' || line[0] > '9' || line[0] == '/')
        return e;
    std::vector<std::string> fields;
    std::string field;
    for (char c : line + ' ') {
        if (c == '\t' || c == ',' || c == ';' || c == ' ') {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    e.kind = Kind::NotRead;
    if (fields.size() >= 2 && PlainNumber(fields[0]) && PlainNumber(fields[1]) &&
        Coordinate(fields[0], e.x) && Coordinate(fields[1], e.y))
        e.kind = Kind::Point;
    return e;
}

bool NearlyEqual(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const fry::DataFileContent first = fry::ReadDataFile(bytes);
    Check(first.points.size() <= size_t(fry::kMaxPoints));

    // Every point line, alone and within the file, as the plain split reads it.
    std::vector<fry::DataPoint> expectedPoints;
    size_t accepted = 0;
    for (const std::string &line : SplitLines(data, size)) {
        const Expected e = ReadPlainly(line);
        if (e.kind == Kind::NotAPointLine)
            continue;
        const fry::DataFileContent alone = fry::ReadDataFile(QByteArray::fromStdString(line));
        if (e.kind == Kind::Point) {
            Check(alone.points.size() == 1 && alone.points[0].x == e.x && alone.points[0].y == e.y);
            Check(alone.linesNotRead == 0 && alone.recognised);
            if (expectedPoints.size() < size_t(fry::kMaxPoints))
                expectedPoints.push_back({e.x, e.y});
            ++accepted;
        } else {
            Check(alone.points.empty() && alone.linesNotRead == 1);
        }
    }
    Check(first.points.size() == expectedPoints.size());
    for (size_t k = 0; k < expectedPoints.size(); ++k)
        Check(first.points[k].x == expectedPoints[k].x && first.points[k].y == expectedPoints[k].y);
    Check(size_t(first.pointsNotRead) == accepted - expectedPoints.size());
    if (accepted > 0)
        Check(first.recognised);

    // Written and read again: everything comes back, nothing is refused.
    const std::optional<double> slope = first.refSlope;
    Check(!slope || std::isfinite(*slope));
    const fry::DataFileExtras extras{first.photograph, first.scale,    first.centreError,
                                     first.grains,     first.strokes, first.teaching};
    const QByteArray written = fry::WriteDataFile(first.name, first.ellipseMajor, first.ellipseMinor,
                                                  first.ellipseAngle, slope, first.points, extras);
    const fry::DataFileContent second = fry::ReadDataFile(written);
    Check(second.recognised && second.linesNotRead == 0 && second.pointsNotRead == 0);
    // The lines of our own kinds come back exactly, and a second write gives the same bytes.
    Check(second.photograph == first.photograph && second.photographPlaced == first.photographPlaced);
    Check(second.scale.valid() == first.scale.valid());
    if (first.scale.valid())
        Check(second.scale == first.scale);
    Check(second.centreError == first.centreError);
    Check(second.strokes == first.strokes && second.teaching == first.teaching);
    if (!first.strokes.empty())
        Check(first.strokes.classes.size() == size_t(first.strokes.width) * size_t(first.strokes.height) &&
              first.strokes.count(fry::kStrokeGrain) + first.strokes.count(fry::kStrokeNotGrain) > 0);
    const bool anyGrain = std::any_of(first.grains.begin(), first.grains.end(), [](const auto &g) { return g.has_value(); });
    if (anyGrain)
        Check(second.grains == first.grains);
    else
        Check(std::none_of(second.grains.begin(), second.grains.end(), [](const auto &g) { return g.has_value(); }));
    const fry::DataFileExtras again{second.photograph, second.scale,    second.centreError,
                                    second.grains,     second.strokes, second.teaching};
    Check(fry::WriteDataFile(second.name, second.ellipseMajor, second.ellipseMinor, second.ellipseAngle,
                             second.refSlope, second.points, again) == written);
    Check(second.name == first.name && second.points.size() == first.points.size());
    for (size_t k = 0; k < first.points.size(); ++k)
        Check(second.points[k].x == first.points[k].x && second.points[k].y == first.points[k].y);
    // Axes are written with 15 significant digits, angles in single precision.
    if (first.ellipseMajor != 0) {
        Check(NearlyEqual(second.ellipseMajor, first.ellipseMajor, 1e-14));
        Check(NearlyEqual(second.ellipseMinor, first.ellipseMinor, 1e-14));
        Check(NearlyEqual(fry::RadToDeg(second.ellipseAngle), fry::RadToDeg(first.ellipseAngle), 1e-6));
    } else {
        Check(second.ellipseMajor == 0);
    }
    Check(second.refSlope.has_value() == first.refSlope.has_value());
    if (first.refSlope)
        Check(std::fabs(fry::RadToDeg(std::atan(*second.refSlope)) -
                        fry::RadToDeg(std::atan(*first.refSlope))) <= 1e-4);
    return 0;
}
