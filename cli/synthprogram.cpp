/*
 * Makes test data whose strain is known in advance: random centres deformed by a pure or simple
 * shear, or a picture of deformed grains with a data file describing them. ParseSynthArguments
 * fills a SynthRequest from the command line and refuses values that are out of range or conflict.
 * RunSynth generates, saves and reports from that request, handing over to WritePhotograph when a
 * picture is named. It relies on the ranges checked while parsing, so parsing must come first.
 * Files are saved before the report is written, so a lost report does not mean lost files.
 */
#include "cli/synthprogram.h"

#include "core/detect/syntheticphoto.h"
#include "core/formats/datafile.h"
#include "core/formats/filewriter.h"
#include "core/strain/objectivefit.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace fry::cli {

namespace {

// The largest angle and shear taken: far beyond any use, and small enough that the trigonometry
// of the written name stays exact to the digits shown.
constexpr double kMaxAngle = 1e6;
constexpr double kMaxShear = 1e6;

const QString kProgram = QString::fromLatin1(kSynthProgram);

const char *const kUsage =
    "Usage: tarnwick-synth [--points n] [--ratio R] [--angle deg] [--shear gamma] [--size units] "
    "[--seed seed] [--photo PICTURE] OUTPUT";

// A finite number; nothing for text that is not one, "inf" and "nan" included.
std::optional<double> FiniteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The strain as the matrix that maps the undeformed centres, as PureShear and SimpleShear apply it.
struct Map {
    // Row by row: x' = m00 * x + m01 * y and y' = m10 * x + m11 * y.
    double m00, m01, m10, m11;
};

// A pure shear stretches by k along x and by 1 / k along y, then turns the result by the angle.
// With k the square root of R the axes are in the ratio k / (1 / k) = R and the area is unchanged:
// R = 4 gives k = 2, so stretches of 2 and 0.5. This must stay in step with PureShear and
// SimpleShear, because the coordinate check trusts it to describe what they do.
Map StrainMap(const SynthRequest &request)
{
    if (request.shear)
        return {1, *request.shear, 0, 1};
    const double k = std::sqrt(request.ratio);
    const double a = request.angle * kTruePi / 180;
    const double c = std::cos(a), s = std::sin(a);
    return {c * k, -s / k, s * k, c / k};
}

// Whether every deformed centre fits a 32-bit coordinate: the corners of the square reach
// farthest, as the map is linear.
bool FitsCoordinates(const SynthRequest &request)
{
    const Map m = StrainMap(request);
    // The square is taken as centred on the origin, so a corner has coordinates of plus or minus
    // half. Adding the absolute values of a row gives the reach of the worst corner: a width of
    // 6000 with R = 4 at angle 0 reaches 6000 in x and 1500 in y.
    const double half = request.centres.width / 2;
    const double reachX = half * (std::fabs(m.m00) + std::fabs(m.m01));
    const double reachY = half * (std::fabs(m.m10) + std::fabs(m.m11));
    // One unit is kept back from the largest 32-bit value, so that rounding a centre to a whole
    // unit cannot carry it past the end.
    const double limit = double(std::numeric_limits<int32_t>::max()) - 1;
    return reachX <= limit && reachY <= limit;
}

} // namespace

// The order matters: the photograph option is read first because the default count and size depend
// on it, and the checks that combine several values come last. Fields are filled as they are read,
// so after a returned status `request` may be only partly set and should not be run.
std::optional<int> ParseSynthArguments(const Console &console, const QStringList &arguments, SynthRequest &request)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a Tarnwick data file of hard-core random centres deformed by a known strain.\n"
        "\n"
        "Exit status: 0 when the file was written, 1 when it could not be, 2 for bad usage, 3 when\n"
        "this program's report on standard output could not be written."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption points(
        QStringLiteral("points"),
        QStringLiteral("Number of centres, 2 to %1 (default 300).").arg(kMaxPoints),
        QStringLiteral("n"));
    const QCommandLineOption ratio(QStringLiteral("ratio"),
                                   QStringLiteral("Axial ratio R of a pure shear, at least 1 (default 2)."),
                                   QStringLiteral("R"));
    const QCommandLineOption angle(QStringLiteral("angle"),
                                   QStringLiteral("Long-axis angle of the pure shear, degrees (default 0)."),
                                   QStringLiteral("deg"));
    const QCommandLineOption shear(QStringLiteral("shear"),
                                   QStringLiteral("Simple shear gamma along x instead of a pure shear."),
                                   QStringLiteral("gamma"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("Side of the square window before deformation, in whole units (default 6000)."),
        QStringLiteral("units"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."),
                                  QStringLiteral("seed"));
    const QCommandLineOption photo(
        QStringLiteral("photo"),
        QStringLiteral("Also write a photograph of dark grains under the pure shear (PNG, --size pixels "
                       "square, 600 unless given; --points grains attempted, 250 unless given); the data "
                       "file then holds the grains' true centres and ellipses and links the photograph, placed "
                       "at 15 data units a pixel as a photograph loaded at zoom 1 is."),
        QStringLiteral("PICTURE"));
    parser.addOptions({points, ratio, angle, shear, size, seed, photo});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The data file to write."));
    if (const auto end = ParseCommandLine(console, parser, arguments, kProgram, kUsage, help, kSynthExitWritten))
        return end;
    if (parser.positionalArguments().size() != 1)
        return UsageError(console, kProgram, kUsage, QStringLiteral("give one output file"));
    request.output = parser.positionalArguments().constFirst();
    request.photo = parser.value(photo);
    // An empty photograph name counts as none given, here and in RunSynth, so it selects centres
    // only and leaves a simple shear allowed.
    if (!request.photo.isEmpty() && parser.isSet(shear))
        return UsageError(console, kProgram, kUsage, QStringLiteral("--photo takes a pure shear, not --shear"));

    bool ok = true;
    request.centres.points = request.photo.isEmpty() ? 300 : 250;
    if (parser.isSet(points)) {
        request.centres.points = parser.value(points).toInt(&ok);
        if (!ok || request.centres.points < 2 || request.centres.points > kMaxPoints)
            return UsageError(console, 
                kProgram, kUsage,
                QStringLiteral("--points takes a whole number from 2 to %1").arg(kMaxPoints));
    }
    request.centres.width = request.centres.height = request.photo.isEmpty() ? 6000 : 600;
    if (parser.isSet(size)) {
        const std::optional<double> side = FiniteNumber(parser.value(size));
        // FiniteNumber has already turned away infinities and text that is no number; this leaves
        // zero and negative sides to refuse. The size need not be whole.
        if (!side || !(*side > 0))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--size takes a positive number of units"));
        request.centres.width = request.centres.height = *side;
    }
    request.centres.seed = 1;
    if (parser.isSet(seed)) {
        // Read as an unsigned 64-bit number, so the full range of seeds is accepted and a negative
        // or larger one clears `ok`.
        request.centres.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return UsageError(console, 
                kProgram, kUsage,
                QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615"));
    }
    if (parser.isSet(shear)) {
        // One strain is written: a simple shear has its own ratio and axis.
        if (parser.isSet(ratio) || parser.isSet(angle))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--shear cannot be given with --ratio or --angle"));
        // A shear within this limit can still be refused below: gamma 1000000 on the default side
        // of 6000 reaches about 3000003000 units in x, beyond a 32-bit coordinate.
        const std::optional<double> gamma = FiniteNumber(parser.value(shear));
        if (!gamma || std::fabs(*gamma) > kMaxShear)
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--shear takes a number from -%1 to %1").arg(kMaxShear));
        // Once set, this selects the simple shear in StrainMap and RunSynth; ratio and angle keep
        // their defaults and are not used.
        request.shear = *gamma;
    }
    if (parser.isSet(ratio)) {
        const std::optional<double> r = FiniteNumber(parser.value(ratio));
        // The ratio is long axis over short, so it cannot be below 1; a strain along another
        // direction is asked for through the angle.
        if (!r || !(*r >= 1))
            return UsageError(console, kProgram, kUsage, QStringLiteral("--ratio takes a number of at least 1"));
        request.ratio = *r;
    }
    if (parser.isSet(angle)) {
        const std::optional<double> a = FiniteNumber(parser.value(angle));
        if (!a || std::fabs(*a) > kMaxAngle)
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--angle takes degrees from -%1 to %1").arg(kMaxAngle));
        request.angle = *a;
    }
    // For a photograph the width counts pixels, not data units. The default of 600 lies inside the
    // range.
    if (!request.photo.isEmpty() && (request.centres.width < 64 || request.centres.width > 8000))
        return UsageError(console, kProgram, kUsage, QStringLiteral("--size of a photograph takes 64 to 8000 pixels"));
    // Needs the final size and strain, so it follows all the options that change them.
    if (!FitsCoordinates(request))
        return UsageError(console, 
            kProgram, kUsage,
            QStringLiteral("the deformed square reaches beyond the 32-bit coordinates of a "
                           "data file: choose a smaller --size or strain"));
    return std::nullopt;
}

namespace {

// A photograph of grains of known strain and the data file of its grains: the photograph's
// top-left corner at data point (0, height), y up, each pixel kUnitsPerPixel data units wide, as
// a photograph loaded into the data window at zoom 1 is placed (a pixel of the screen is 15
// twips), so that the dataset opens with the photograph at its own size; each grain's centroid
// and ellipse as the generator made it, its point the centroid rounded.
int WritePhotograph(const Console &console, const SynthRequest &request)
{
    SyntheticPhotoOptions options;
    // A fractional size is rounded to whole pixels: 600.4 gives a picture 600 pixels square.
    options.width = options.height = int(std::lround(request.centres.width));
    options.grains = request.centres.points;
    // Grain radius follows the picture's width, about 13.3 pixels at 600, but does not fall below
    // 4: widths under 180 pixels use that floor.
    options.radius = std::max(4.0, options.width / 45.0);
    options.strainRatio = request.ratio;
    options.strainAngle = request.angle * kTruePi / 180;
    options.seed = request.centres.seed;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so a failed encoding leaves nothing written at the
    // target.
    if (!photo.image.save(&buffer, "PNG"))
        return kSynthExitNotSaved;
    // Saved before the data file, so that no data file is written linking a photograph that failed
    // to save.
    const SaveResult pictureSaved = SaveFileBytes(request.photo, png);
    if (!pictureSaved.saved()) {
        std::fprintf(console.err, "tarnwick-synth: %s\n", qPrintable(pictureSaved.message(QStringLiteral("the photograph"))));
        return kSynthExitNotSaved;
    }
    constexpr double kUnitsPerPixel = 15;
    std::vector<DataPoint> points;
    DataFileExtras extras;
    const double height = photo.image.height() * kUnitsPerPixel;
    for (const SyntheticGrain &g : photo.grains) {
        // Grains cut by the border are left out, as the detector leaves them out.
        if (g.edge)
            continue;
        const double a = g.a * kUnitsPerPixel, b = g.b * kUnitsPerPixel;
        // Picture rows count downwards and data y upwards, hence the subtraction: in a picture 600
        // pixels high the height is 9000 units, and a grain at row 100 lands at y = 7500. Lengths
        // are scaled by the same factor in x and y, so the angle needs no scaling.
        const Grain grain{g.x * kUnitsPerPixel, height - g.y * kUnitsPerPixel, a, b, FileGrainAngle(g.angle),
                               kTruePi * a * b};
        const auto x = ToInt32HalfEven(grain.x), y = ToInt32HalfEven(grain.y);
        if (!x || !y || !IsFileGrain(grain))
            continue;
        // A point and its grain are added together, after every test that can skip one, so that
        // the same index means the same grain in both lists.
        points.push_back({*x, *y});
        extras.grains.emplace_back(grain);
    }
    // Both paths are made absolute first, so that they can be compared even when given relative to
    // the working directory.
    extras.photograph.path = PhotographPathForFile(QFileInfo(request.photo).absoluteFilePath(),
                                                        QFileInfo(request.output).absoluteFilePath());
    extras.photograph.place.left = 0;
    // With y up, the top edge is at the full height and the bottom edge at 0, matching the flip
    // applied to the grains.
    extras.photograph.place.top = height;
    extras.photograph.place.width = photo.image.width() * kUnitsPerPixel;
    extras.photograph.place.height = height;
    const QString name = QStringLiteral("synthetic photograph, pure shear: R %1, long axis %2 deg")
                             .arg(request.ratio)
                             .arg(request.angle);
    const SaveResult saved =
        SaveFileBytes(request.output, WriteDataFile(name, 0, 0, 0, 0, points, extras));
    if (!saved.saved()) {
        std::fprintf(console.err, "tarnwick-synth: %s\n", qPrintable(saved.message(QStringLiteral("the data file"))));
        return kSynthExitNotSaved;
    }
    // The count is of grains kept, which can be lower than the number attempted. The path and name
    // go in by one call, so a "%3" inside the path is not taken for a placeholder.
    const QByteArray report =
        QStringLiteral("%1 grains written with the photograph %2: %3\n").arg(points.size()).arg(request.photo, name).toUtf8();
    if (!WriteOutput(console, kProgram, report) || !CloseOutput(console, kProgram))
        return kExitOutputLost;
    return kSynthExitWritten;
}

} // namespace

int RunSynth(const Console &console, const SynthRequest &request)
{
    // From here on the sizes in the request are data units; the photograph branch reads the same
    // fields as pixels.
    if (!request.photo.isEmpty())
        return WritePhotograph(console, request);
    const std::vector<Point2> centres = HardCorePoints(request.centres);
    std::vector<DataPoint> points;
    QString name;
    if (request.shear) {
        const double gamma = *request.shear;
        const KnownStrain truth = SimpleShearStrain(gamma);
        points = SimpleShear(centres, gamma);
        // The name records the ellipse a fit should recover, which gamma does not show directly:
        // gamma 1 means R 2.618 with the long axis at 31.72 degrees.
        name = QStringLiteral("synthetic simple shear gamma %1: R %2, long axis %3 deg")
                   .arg(gamma)
                   .arg(truth.ratio, 0, 'f', 3)
                   .arg(truth.angle * 180 / kTruePi, 0, 'f', 2);
    } else {
        points = PureShear(centres, request.ratio, request.angle * kTruePi / 180);
        name = QStringLiteral("synthetic pure shear: R %1, long axis %2 deg")
                   .arg(request.ratio)
                   .arg(request.angle);
    }
    // Centres closer than a unit can round onto one point: the file would not hold what was asked.
    const int distinct = DistinctCentreCount(points);
    // Compared with the number requested, not the number generated, so a shortfall from either
    // cause is caught, and before any file is written. For example, a side of 10 with R = 1 offers
    // at most 121 whole-unit positions, too few for 300 centres.
    if (distinct < request.centres.points)
        return UsageError(
            console, kProgram, kUsage,
            QStringLiteral("--size %1 is too small for %2 centres: rounded to whole units only "
                           "%3 of them are distinct")
                .arg(request.centres.width)
                .arg(request.centres.points)
                .arg(distinct));
    // The reference line is the x axis (the shear direction): angles to it are the long axis's.
    const QByteArray bytes = WriteDataFile(name, 0, 0, 0, 0, points);
    const SaveResult saved = SaveFileBytes(request.output, bytes);
    // The message is tested apart from the outcome, so anything a successful save has to say is
    // shown too and the run goes on.
    if (!saved.message().isEmpty())
        std::fprintf(console.err, "tarnwick-synth: %s\n", qPrintable(saved.message()));
    if (!saved.saved())
        return kSynthExitNotSaved;
    const QByteArray report =
        QStringLiteral("%1 centres written: %2\n").arg(points.size()).arg(name).toUtf8();
    // The output is closed only after a successful write, and either failure gives the status for
    // a lost report although the data file is already saved.
    if (!WriteOutput(console, kProgram, report) || !CloseOutput(console, kProgram))
        return kExitOutputLost;
    return kSynthExitWritten;
}

} // namespace fry::cli
