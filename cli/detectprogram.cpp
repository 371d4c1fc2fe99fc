/*
 * Runs grain detection from the command line: the arguments become a DetectSettings, and the
 * photographs it names become CSV rows on the output or, with -o, one data file.
 * ParseDetectArguments comes first, and RunDetect relies on what it checked: at least one
 * photograph, and exactly one when an output is named. With --teach, Teach trains on the first
 * photograph before any detection and leaves the trained detector in the settings, where ReadPhoto
 * and Detect look to choose how they work. Both modes drop excluded grains before asking whether a
 * photograph gave none.
 */
#include "cli/detectprogram.h"

#include "core/detect/graindetector.h"
#include "core/detect/taughtdetector.h"
#include "core/detect/grainedit.h"
#include "core/formats/csvtext.h"
#include "core/formats/datafile.h"
#include "core/formats/filewriter.h"
#include "util/numbers.h"
#include "util/pathbytes.h"
#include "core/formats/picturefile.h"
#include "core/formats/strokesfile.h"
#include "core/output/resultsreport.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <optional>

namespace fry::cli {

namespace {

// Largest value --min-area and --max-area accept, in square pixels; the help texts and the error
// messages print it from here.
constexpr double kMaxAreaLimit = 1e12;
// Largest coordinate an exclusion rectangle may give, pixels.
constexpr double kMaxExcludeCoordinate = 1e9;
// The console helpers take the program's name as a QString, so it is built once at start-up.
const QString kProgram = QString::fromLatin1(kDetectProgram);

// Printed by UsageError after the reason. Nothing ties it to the options registered in
// ParseDetectArguments, so a new or changed option has to be entered here by hand.
const char *const kUsage =
    "Usage: tarnwick-detect [--scene auto|matrix|packed] [--grains dark|light|both|auto]\n"
    "                       [--threshold global|local] [--smoothing PX|auto] [--grain-size PX|auto]\n"
    "                       [--local-window PX|auto] [--min-area PX|auto] [--max-area PX]\n"
    "                       [--no-split] [--exclude X0,Y0,X1,Y1]... [--teach STROKES] [-o FILE]\n"
    "                       PHOTO...";

// Shown by --help above the option list. It states the column order, the rounding-safe angle range
// and the exit statuses as a contract for scripts, so a change to the CsvRow calls or the return
// values in RunDetect has to be made here too.
const char *const kDescription =
    "Finds the grains of each photograph and prints one CSV header line and one row per grain.\n"
    "Colour photographs are worked in the combination of channels that best parts grains from what\n"
    "lies between them; light falling off across the picture is divided out first; the typical\n"
    "grain size is estimated from the picture, and the smoothing, the local window and the smallest\n"
    "grain follow it unless given. Grains in a matrix are found by a threshold (specks and holes\n"
    "removed, touching grains split); packed grains with no matrix from the boundaries between\n"
    "them (dark gaps, shadows, edges). The scene is chosen from the picture unless given.\n"
    "\n"
    "  photo,grain,x,y,a,b,angle_deg,area,edge\n"
    "\n"
    "grain counts from 1 in each photograph; x and y are the grain's centroid in picture pixels\n"
    "(origin at the top-left corner of the top-left pixel, x to the right, y down); a >= b the\n"
    "semi-axes of the ellipse with the grain's area and second moments, in pixels; angle_deg its\n"
    "long axis counter-clockwise as seen on screen from the picture's +x axis, in (-90, 90]; area\n"
    "in pixels; edge 1 when the grain touches the picture's border (its centre and shape are cut),\n"
    "else 0. 16-bit pictures are detected at their full depth. photo is the file name as given, byte\n"
    "for byte: a name that is not UTF-8 (Latin-1, say) is opened by its own bytes and written as\n"
    "they are, never as U+FFFD.\n"
    "\n"
    "With -o FILE, one photograph's grains go instead into a Tarnwick data file: the photograph\n"
    "linked (placed at 16 data units per picture pixel), each grain's centre a point and its grain\n"
    "line after it (exact centroid, ellipse and area in data units, y up), grains cut by the border\n"
    "left out. The program opens it with the photograph in place, and tarnwick-fit reads it.\n"
    "\n"
    "Grains that reach into a rectangle given with --exclude (a scale bar, a label card) are left\n"
    "out; with -o the rectangles are kept in the data file as the photograph's exclusion regions.\n"
    "\n"
    "With --teach STROKES the detector is taught by brush strokes instead of its own rules: STROKES\n"
    "is an 8-bit grey PNG or TIFF picture of the first photograph's size whose pixels are 0 (nothing\n"
    "painted), 1 (grain) or 2 (not grain: matrix, gap, shadow), or a Tarnwick data file whose strokes\n"
    "it reads. A random forest learns from the painted pixels of the first photograph what grain\n"
    "and not grain look like there, and finds the grains of every photograph given, as for a batch\n"
    "of photographs of one rock taught once. With -o the strokes are kept in the data file.\n"
    "\n"
    "Exit status: 0 when every photograph was read and each gave grains; 1 when any could not be\n"
    "read (this wins over 4); 2 for bad usage; 3 when the output could not be written; 4 when a\n"
    "photograph was read but gave no grain (said on standard error; with -o no file is written),\n"
    "or the strokes of --teach cannot teach: of another size than the first photograph, in a lossy\n"
    "format, or with no pixel of one class.";

// Data units per picture pixel in a data file written with -o: whole units then resolve a
// sixteenth of a pixel, and the grain lines keep the exact centroids.
constexpr double kDataUnitsPerPixel = 16;

} // namespace

// Registers the options, lets ParseCommandLine handle syntax, help and repeats, then checks the
// values one option at a time and stops at the first bad one. A returned status means the program
// ends, and `settings` may then be half filled or hold a refused value. The detection options are
// reset here but exclusions are appended, so the caller passes fresh settings.
std::optional<int> ParseDetectArguments(const Console &console, const QStringList &arguments,
                                        DetectSettings &settings)
{
    const GrainDetectionOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    // addHelpOption also registers --help-all, which ParseCommandLine asks for by name.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption scene(
        QStringLiteral("scene"),
        QStringLiteral("Grains in a matrix, packed grains with no matrix, or auto: chosen from the picture "
                       "(default auto)."),
        QStringLiteral("auto|matrix|packed"));
    const QCommandLineOption grains(
        QStringLiteral("grains"),
        QStringLiteral("Grains darker or lighter than the matrix, both, or auto: the solid side, and "
                       "both when a matrix in the middle holds grains of either tone (default auto)."),
        QStringLiteral("dark|light|both|auto"));
    const QCommandLineOption threshold(
        QStringLiteral("threshold"),
        QStringLiteral("One level for the whole picture, or each pixel against the mean of its window "
                       "(default global)."),
        QStringLiteral("global|local"));
    // The limits in this help text and the ones below come from the same constants as the checks
    // further down, so the two cannot drift apart.
    const QCommandLineOption smoothing(
        QStringLiteral("smoothing"),
        QStringLiteral("Gaussian smoothing in pixels, 0 to %1, or auto: a 24th of the grain size, 1 to 4 "
                       "(default auto).")
            .arg(kMaxGrainSmoothing),
        QStringLiteral("PX|auto"));
    const QCommandLineOption grainSize(
        QStringLiteral("grain-size"),
        QStringLiteral("The typical grain's diameter in pixels, 2 to %1, or auto: estimated from the "
                       "picture (default auto).")
            .arg(kMaxGrainSize),
        QStringLiteral("PX|auto"));
    const QCommandLineOption localWindow(
        QStringLiteral("local-window"),
        QStringLiteral("The local threshold's window in pixels, %1 to %2 (odd), or auto: four grain "
                       "sizes (default auto).")
            .arg(kMinLocalWindow)
            .arg(kMaxLocalWindow),
        QStringLiteral("PX|auto"));
    const QCommandLineOption minArea(
        QStringLiteral("min-area"),
        QStringLiteral("Smallest grain in pixels, 1 to %1, or auto: a tenth of the typical grain's area, "
                       "at least 12; smaller regions are specks (default auto).")
            .arg(kMaxAreaLimit, 0, 'g', 12),
        QStringLiteral("PX|auto"));
    const QCommandLineOption maxArea(
        QStringLiteral("max-area"),
        QStringLiteral("Largest grain in pixels, 1 to %1, or 0 for no limit (default 0).")
            .arg(kMaxAreaLimit, 0, 'g', 12),
        QStringLiteral("PX"));
    // With no value name, as here, the parser treats the option as a plain switch.
    const QCommandLineOption noSplit(
        QStringLiteral("no-split"),
        QStringLiteral("Do not split touching grains: each joined region is one grain."));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write one photograph's grains as a Tarnwick data file instead of the table."),
        QStringLiteral("FILE"));
    const QCommandLineOption exclude(
        QStringLiteral("exclude"),
        QStringLiteral("Take no grain that reaches into this rectangle: two opposite corners in picture "
                       "pixels (origin at the top-left corner, y down). May be given more than once."),
        QStringLiteral("X0,Y0,X1,Y1"));
    const QCommandLineOption teach(
        QStringLiteral("teach"),
        QStringLiteral("Teach the detector by strokes painted on the first photograph: an 8-bit grey PNG or "
                       "TIFF of its size (0 nothing, 1 grain, 2 not grain) or a Tarnwick data file with strokes."),
        QStringLiteral("STROKES"));
    // The help lists the options in this order. An option left out of the list would be refused as
    // unknown.
    parser.addOptions({scene, grains, threshold, smoothing, grainSize, localWindow, minArea, maxArea, noSplit,
                       exclude, teach, output});
    // This only describes the argument in the help; Qt does not enforce it, so the number of
    // photographs is checked below.
    parser.addPositionalArgument(QStringLiteral("PHOTO"),
                                 QStringLiteral("Photographs (PNG, JPEG, TIFF, ...)."),
                                 QStringLiteral("PHOTO..."));
    // Only --exclude may be repeated, since its rectangles add up; for the others a second value
    // would contradict the first. Asking for help ends with the success status, and `settings` is
    // still untouched at this point.
    if (const auto end = ParseCommandLine(console, parser, arguments, kProgram, kUsage, help, kDetectExitRead,
                                               {exclude.names().front()}))
        return end;

    settings.detection = defaults;
    // An option that was not given leaves the default in place, here and in the checks that
    // follow. The words are matched exactly, so Dark or DARK is refused.
    if (parser.isSet(grains)) {
        const QString value = parser.value(grains);
        if (value == QLatin1String("dark"))
            settings.detection.polarity = GrainPolarity::Dark;
        else if (value == QLatin1String("light"))
            settings.detection.polarity = GrainPolarity::Light;
        else if (value == QLatin1String("both"))
            settings.detection.polarity = GrainPolarity::Both;
        else if (value == QLatin1String("auto"))
            settings.detection.polarity = GrainPolarity::Auto;
        else
            return UsageError(console, kProgram, kUsage, QStringLiteral("--grains takes dark, light, both or auto"));
    }
    if (parser.isSet(scene)) {
        const QString value = parser.value(scene);
        if (value == QLatin1String("matrix"))
            settings.detection.scene = GrainScene::Matrix;
        else if (value == QLatin1String("packed"))
            settings.detection.scene = GrainScene::Packed;
        else if (value == QLatin1String("auto"))
            settings.detection.scene = GrainScene::Auto;
        else
            return UsageError(console, kProgram, kUsage, QStringLiteral("--scene takes auto, matrix or packed"));
    }
    if (parser.isSet(threshold)) {
        const QString value = parser.value(threshold);
        if (value == QLatin1String("global"))
            settings.detection.threshold = GrainThreshold::Global;
        else if (value == QLatin1String("local"))
            settings.detection.threshold = GrainThreshold::Local;
        else
            return UsageError(console, kProgram, kUsage, QStringLiteral("--threshold takes global or local"));
    }
    // Shared by the --min-area and --max-area readings, which do not go through `number`.
    bool ok = true;
    // A number within [least, most], or "auto" (then `automatic`).
    const auto number = [&](const QCommandLineOption &option, double least, double most, double automatic,
                            double &value) {
        // Returns false for text that is no number or lies out of range, and writes `value` only
        // on success. The caller words the message, as the limits differ from option to option.
        const QString text = parser.value(option);
        if (text == QLatin1String("auto")) {
            value = automatic;
            return true;
        }
        bool read = false;
        const double v = text.toDouble(&read);
        if (!read || !(v >= least && v <= most))
            return false;
        value = v;
        return true;
    };
    // Auto is stored as -1 here because 0 is a valid choice, no smoothing. The grain size and the
    // local window can use 0 for auto, as it lies below their smallest value.
    if (parser.isSet(smoothing) && !number(smoothing, 0, kMaxGrainSmoothing, -1, settings.detection.smoothing))
        return UsageError(console, kProgram, kUsage,
                               QStringLiteral("--smoothing takes pixels from 0 to %1, or auto").arg(kMaxGrainSmoothing));
    if (parser.isSet(grainSize) && !number(grainSize, 2, kMaxGrainSize, 0, settings.detection.grainSize))
        return UsageError(console, kProgram, kUsage,
                               QStringLiteral("--grain-size takes pixels from 2 to %1, or auto").arg(kMaxGrainSize));
    // The window is read as a double and then has to be whole and odd. Within the limits, 25.5
    // fails the floor test and 50 the parity test, while 51 passes. Auto gives 0, which is even,
    // so parity is asked only above 0. The range is checked first, which keeps the conversion to
    // int within bounds.
    if (parser.isSet(localWindow)) {
        double window = 0;
        if (!number(localWindow, kMinLocalWindow, kMaxLocalWindow, 0, window) || std::floor(window) != window ||
            (window > 0 && int(window) % 2 == 0))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--local-window takes odd pixels from %1 to %2, or auto")
                                       .arg(kMinLocalWindow)
                                       .arg(kMaxLocalWindow));
        settings.detection.localWindow = int(window);
    }
    // Auto is stored as 0, a value that cannot be typed: --min-area 0 falls to the second branch
    // and is refused as below 1.
    if (parser.isSet(minArea) && parser.value(minArea) == QLatin1String("auto")) {
        settings.detection.minArea = 0;
    } else if (parser.isSet(minArea)) {
        settings.detection.minArea = parser.value(minArea).toDouble(&ok);
        if (!ok || !(settings.detection.minArea >= 1 && settings.detection.minArea <= kMaxAreaLimit))
            return UsageError(console, 
                kProgram, kUsage,
                QStringLiteral("--min-area takes pixels from 1 to %1, or auto").arg(kMaxAreaLimit, 0, 'g', 12));
    }
    // Read after --min-area because the two are compared. 0 means no limit and is let through by
    // name, while a value between 0 and 1 is refused.
    if (parser.isSet(maxArea)) {
        settings.detection.maxArea = parser.value(maxArea).toDouble(&ok);
        if (!ok || !(settings.detection.maxArea == 0 ||
                     (settings.detection.maxArea >= 1 && settings.detection.maxArea <= kMaxAreaLimit)))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--max-area takes pixels from 1 to %1, or 0 for no limit")
                                       .arg(kMaxAreaLimit, 0, 'g', 12));
        // A maximum equal to the minimum is allowed; --min-area 200 with --max-area 100 is not.
        // With an automatic minimum, held as 0, this cannot trigger, since the real minimum is not
        // known until the picture is read.
        if (settings.detection.maxArea > 0 && settings.detection.maxArea < settings.detection.minArea)
            return UsageError(console, kProgram, kUsage, QStringLiteral("--max-area is below --min-area"));
    }
    settings.detection.split = !parser.isSet(noSplit);
    // values() returns every rectangle given, in order.
    for (const QString &value : parser.values(exclude)) {
        const QStringList parts = value.split(QLatin1Char(','));
        double v[4] = {0, 0, 0, 0};
        // `good` carries the result through the loop: a wrong number of parts skips it, so
        // parts[i] stays in range, and the first part that fails to read ends it.
        bool good = parts.size() == 4;
        for (int i = 0; good && i < 4; ++i) {
            v[i] = parts[i].trimmed().toDouble(&good);
            good = good && std::isfinite(v[i]) && std::fabs(v[i]) <= kMaxExcludeCoordinate;
        }
        // Equal x or equal y values span no area, so such a rectangle is taken for a typing
        // mistake.
        if (!good || v[0] == v[2] || v[1] == v[3])
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--exclude takes X0,Y0,X1,Y1: two opposite corners of a "
                                                  "rectangle in picture pixels"));
        // The corners may come in any order. 10,80,50,20 has a height of -60 until normalized()
        // turns it into x 10 to 50 and y 20 to 80; the stored polygon then runs (10,20), (50,20),
        // (50,80), (10,80).
        const QRectF box = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
        settings.exclusions.push_back({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
    }
    // Only the name is kept here; Teach reads the file later. An empty name has to be refused
    // because RunDetect takes empty strokes to mean no teaching, and the run would quietly go on
    // untaught.
    if (parser.isSet(teach)) {
        settings.strokes = parser.value(teach);
        if (settings.strokes.isEmpty())
            return UsageError(console, kProgram, kUsage, QStringLiteral("--teach needs a file of strokes"));
    }
    settings.photos = parser.positionalArguments();
    if (settings.photos.isEmpty())
        return UsageError(console, kProgram, kUsage, QStringLiteral("no photograph given"));
    // As with --teach, an empty name would look to RunDetect like an option not given and bring
    // back the table. The count is checked before SameFile, so front() is the one photograph
    // concerned.
    if (parser.isSet(output)) {
        settings.output = parser.value(output);
        if (settings.output.isEmpty())
            return UsageError(console, kProgram, kUsage, QStringLiteral("-o needs a file name"));
        if (settings.photos.size() != 1)
            return UsageError(console, kProgram, kUsage, QStringLiteral("-o writes the grains of one photograph"));
        // The data file must not replace the photograph it is made from.
        if (SameFile(settings.output, settings.photos.front()))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("-o names the photograph itself: choose another file for the "
                                                  "data"));
    }
    return std::nullopt;
}

namespace {

// Fixed notation without an exponent; QString::number uses a decimal point whatever the locale, so
// a decimal comma cannot break the CSV columns.
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The long axis in degrees to two decimals, in (-90, 90] after the rounding too.
QString AxisText(double radians)
{
    // Rounding can reach the excluded end of the range: -89.996 becomes -90.00, which is the same
    // axis as 90.00 and is written so. The half turn therefore has to be added after the rounding,
    // not before.
    double degrees = std::round(AxisDegrees(radians) * 100) / 100;
    if (degrees <= -90)
        degrees += 180;
    return Number(degrees, 2);
}

// The data file of one photograph's grains (see the description of -o).
int WriteGrainsDataFile(const Console &console, const QString &photo, const QImage &picture,
                        const GrainDetection &found, const DetectSettings &settings)
{
    // The picture's height in data units, used as the offset that turns y up. For a picture 1000
    // pixels high it is 16000, and a centroid at pixel y 250 lands at 16000 - 16 * 250 = 12000.
    const double height = kDataUnitsPerPixel * picture.height();
    std::vector<DataPoint> points;
    std::vector<std::optional<Grain>> grains;
    int cut = 0, beyond = 0;
    for (const DetectedGrain &d : found.grains) {
        // The border test comes before the limit test, so a grain cut by the border is counted in
        // `cut` and never in `beyond`, and takes up no room in the dataset.
        if (d.edge) {
            ++cut;
            continue;
        }
        if (points.size() >= size_t(kMaxPoints)) {
            ++beyond;
            continue;
        }
        // Pixels run down and the angle turns as seen on screen: mirrored into data units, y up.
        const Grain inPixels{d.x, d.y, d.a, d.b, -d.angle, d.area};
        const Grain g = MappedGrain(inPixels, kDataUnitsPerPixel, 0, 0, -kDataUnitsPerPixel, 0, height);
        // The point is rounded to whole data units, while the grain pushed next keeps the exact
        // centre. Both lists grow together, so entry i of one belongs to entry i of the other.
        points.push_back({ToInt32HalfEven(g.x).value_or(0), ToInt32HalfEven(g.y).value_or(0)});
        grains.push_back(g);
    }
    // RunDetect has already turned away a detection without grains, so this is the case where
    // every grain found was cut by the border.
    if (points.empty()) {
        // Nothing to measure strain from: no file, rather than one that looks like a result.
        std::fprintf(console.err, "tarnwick-detect: %s: no grain inside the border: %s not written\n",
                     PathBytes(photo).constData(), PathBytes(settings.output).constData());
        return kDetectExitNoGrain;
    }
    DataFileExtras extras;
    // The photograph's path is worked out from both file names. Its rectangle covers the whole
    // picture at the scale used for the points, so grains and picture line up. The exclusions go
    // in as parsed, in picture pixels.
    extras.photograph = {PhotographPathForFile(photo, settings.output),
                         {0, height, kDataUnitsPerPixel * picture.width(), height},
                         false,
                         settings.exclusions};
    extras.grains = grains;
    // Filled by Teach; without --teach these are still what the settings started with.
    extras.strokes = settings.teaching.strokes;
    extras.teaching = settings.teaching.settings;
    // Only the last suffix is dropped: slide.two.png gives slide.two.
    const QString name = QFileInfo(photo).completeBaseName();
    const QByteArray bytes = WriteDataFile(CheckName(name, name.size()).name, 0, 0, 0, std::nullopt, points, extras);
    const QString &output = settings.output;
    const SaveResult saved = SaveFileBytes(output, bytes);
    // The message and the outcome are separate: a save can succeed and still have something to
    // say, so the text is printed whenever there is one and the status depends on saved() alone.
    if (!saved.message().isEmpty())
        std::fprintf(console.err, "tarnwick-detect: %s\n", PathBytes(saved.message()).constData());
    if (!saved.saved())
        return kExitOutputLost;
    QString report = QStringLiteral("%1 grains written to %2").arg(points.size()).arg(output);
    if (cut > 0)
        report += QStringLiteral(", %1 cut by the border left out").arg(cut);
    if (beyond > 0)
        report += QStringLiteral(", %1 beyond the %2 points a dataset holds left out").arg(beyond).arg(kMaxPoints);
    // The output's name goes out in its own bytes, hence PathBytes and not UTF-8. The data file is
    // already saved at this point, so a failure here means that only the report was lost.
    if (!WriteOutput(console, kProgram, PathBytes(report + QLatin1Char('\n'))) || !CloseOutput(console, kProgram))
        return kExitOutputLost;
    return kDetectExitRead;
}

// The photograph as the detection reads it: grey for the detector's own rules, in its colours
// for the taught detector, which learnt from them.
PictureRead ReadPhoto(const QString &path, const DetectSettings &settings)
{
    // Has to make the same choice as Detect, on the same ready() test, or a detector would be
    // handed the wrong kind of picture. Teach must have run before the first call.
    return settings.taught.ready() ? ReadPictureAsStored(path) : ReadPictureForDetection(path);
}

// The detection options go to both detectors. Exclusions are not applied here; the caller runs
// DropExcluded on the result.
GrainDetection Detect(const QImage &picture, const DetectSettings &settings)
{
    return settings.taught.ready() ? DetectTaughtGrains(picture, settings.taught, settings.detection)
                                   : DetectGrains(picture, settings.detection);
}

// --teach: the strokes read and the detector trained on the first photograph; the exit status
// when it cannot be.
std::optional<int> Teach(const Console &console, DetectSettings &settings)
{
    // Kept in the settings rather than in a local because WriteGrainsDataFile stores the strokes
    // and their settings in the data file.
    settings.teaching = ReadStrokesFile(settings.strokes);
    if (!settings.teaching.error.isEmpty()) {
        std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(settings.strokes).constData(),
                     PathBytes(settings.teaching.error).constData());
        return kDetectExitNoGrain;
    }
    const QString &first = settings.photos.front();
    // Read directly and not through ReadPhoto: the detector is not ready yet, so ReadPhoto would
    // choose the grey reading and the colours would be missing from the training.
    const PictureRead read = ReadPictureAsStored(first);
    if (!read.error.isEmpty()) {
        std::fprintf(console.err, "tarnwick-detect: %s: %s: nothing to teach on\n", PathBytes(first).constData(),
                     PathBytes(read.error).constData());
        // An unreadable first photograph ends the whole run, even if others follow, since there is
        // nothing to learn from.
        return kDetectExitUnreadable;
    }
    ClassifierRun run;
    // Training uses the same thread setting as the detection.
    run.threads = settings.detection.threads;
    settings.taught = TeachDetector(read.image, settings.teaching.strokes, settings.teaching.settings, run);
    // The strokes file was read, but no detector came of it. The message names the strokes and not
    // the photograph, and the status is the one the help gives for strokes that cannot teach. Once
    // ready() is true, ReadPhoto and Detect switch to the taught way for every photograph.
    if (!settings.taught.ready()) {
        std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(settings.strokes).constData(),
                     PathBytes(settings.taught.error).constData());
        return kDetectExitNoGrain;
    }
    return std::nullopt;
}

// Says on standard error what the detector noted, and that a photograph gave no grain; false
// when it gave none.
bool ReportNoGrain(const Console &console, const QString &photo, const GrainDetection &found)
{
    // An empty result always gets a line, with the detector's note as the reason if it left one.
    // With grains present the note alone is printed, and the photograph still counts as a success.
    if (found.grains.empty())
        std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(photo).constData(),
                     PathBytes(found.note.isEmpty() ? QStringLiteral("no grain found") : found.note).constData());
    else if (!found.note.isEmpty())
        std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(photo).constData(), PathBytes(found.note).constData());
    return !found.grains.empty();
}

} // namespace

// Expects settings that ParseDetectArguments accepted. They are not const because Teach stores the
// strokes and the trained detector in them.
int RunDetect(const Console &console, DetectSettings &settings)
{
    if (!settings.strokes.isEmpty())
        if (const std::optional<int> status = Teach(console, settings))
            return *status;

    // A named output selects the data file; the table below is then not written at all, not even
    // its header.
    if (!settings.output.isEmpty()) {
        const QString &photo = settings.photos.front();
        const PictureRead read = ReadPhoto(photo, settings);
        if (!read.error.isEmpty()) {
            std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(photo).constData(), PathBytes(read.error).constData());
            return kDetectExitUnreadable;
        }
        GrainDetection found = Detect(read.image, settings);
        // Dropped before the empty test, so a photograph whose grains all lie in exclusions counts
        // as one without grains.
        DropExcluded(found, settings.exclusions);
        if (found.grains.empty()) {
            // Worded here and not by ReportNoGrain, because the message also has to say that the
            // data file was not written.
            std::fprintf(console.err, "tarnwick-detect: %s: %s: %s not written\n", PathBytes(photo).constData(),
                         PathBytes(found.note.isEmpty() ? QStringLiteral("no grain found") : found.note).constData(),
                         PathBytes(settings.output).constData());
            return kDetectExitNoGrain;
        }
        if (!found.note.isEmpty())
            std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(photo).constData(), PathBytes(found.note).constData());
        return WriteGrainsDataFile(console, photo, read.image, found, settings);
    }
    // The header goes out before any photograph is read, so the table has one even if all of them
    // fail, and a broken output is noticed before time is spent on detection.
    if (!WriteOutput(
            console, kProgram,
            CsvRow({QStringLiteral("photo"), QStringLiteral("grain"), QStringLiteral("x"),
                         QStringLiteral("y"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("angle_deg"), QStringLiteral("area"), QStringLiteral("edge")},
                        "\n")))
        return kExitOutputLost;
    // The two flags collect what went wrong over the whole batch; the exit status is settled only
    // after the last photograph.
    bool allRead = true;
    bool anyEmpty = false;
    for (const QString &path : settings.photos) {
        const PictureRead read = ReadPhoto(path, settings);
        if (!read.error.isEmpty()) {
            std::fprintf(console.err, "tarnwick-detect: %s: %s\n", PathBytes(path).constData(), PathBytes(read.error).constData());
            allRead = false;
            // One unreadable photograph does not stop the others; it only changes the final
            // status.
            continue;
        }
        GrainDetection found = Detect(read.image, settings);
        DropExcluded(found, settings.exclusions);
        if (!ReportNoGrain(console, path, found))
            anyEmpty = true;
        QByteArray rows;
        // Starts again for each photograph and counts after the exclusions, so the numbers in the
        // table run without gaps.
        int number = 0;
        for (const DetectedGrain &grain : found.grains) {
            // Nine fields in the order of the header above. The area is rounded to whole pixels,
            // halves away from zero: 12.5 is written as 13.
            rows += CsvRow({path, QString::number(++number), Number(grain.x, 3), Number(grain.y, 3),
                                 Number(grain.a, 3), Number(grain.b, 3), AxisText(grain.angle),
                                 QString::number(std::llround(grain.area)),
                                 grain.edge ? QStringLiteral("1") : QStringLiteral("0")},
                                "\n");
        }
        // Written and flushed photograph by photograph, so finished rows are out before the next
        // detection starts. With no grains `rows` is empty, which WriteOutput accepts. A lost
        // output ends the batch at once, as later rows would be lost too.
        if (!WriteOutput(console, kProgram, rows))
            return kExitOutputLost;
    }
    // Closed before the flags are looked at, so an output lost at the last moment wins over both
    // statuses below.
    if (!CloseOutput(console, kProgram))
        return kExitOutputLost;
    // Unreadable wins over empty: with one photograph of each kind among three, the status is
    // kDetectExitUnreadable.
    if (!allRead)
        return kDetectExitUnreadable;
    return anyEmpty ? kDetectExitNoGrain : kDetectExitRead;
}

} // namespace fry::cli
