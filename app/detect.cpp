// tarnwick-detect: the grains of photographs without windows, one CSV row per grain on
// standard output, for scripts and for checking the detector on a geologist's own pictures.

#include "app/output.h"
#include "core/detect/graindetector.h"
#include "core/formats/csvtext.h"
#include "core/formats/picturefile.h"
#include "core/output/resultsreport.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

using namespace fry;

constexpr double kMaxAreaLimit = 1e12;
constexpr int kExitRead = 0;
constexpr int kExitUnreadable = 1;
const QString kProgram = QStringLiteral("tarnwick-detect");

const char *const kUsage =
    "Usage: tarnwick-detect [--grains dark|light|auto] [--min-area PX] [--max-area PX]\n"
    "                       [--no-split] PHOTO...";

const char *const kDescription =
    "Finds the grains of each photograph (objects darker or lighter than the matrix around them:\n"
    "a threshold of the smoothed picture, specks and holes removed, touching grains split) and\n"
    "prints one CSV header line and one row per grain:\n"
    "\n"
    "  photo,grain,x,y,a,b,angle_deg,area,edge\n"
    "\n"
    "grain counts from 1 in each photograph; x and y are the grain's centroid in picture pixels\n"
    "(origin at the top-left corner of the top-left pixel, x to the right, y down); a >= b the\n"
    "semi-axes of the ellipse with the grain's area and second moments, in pixels; angle_deg its\n"
    "long axis counter-clockwise as seen on screen from the picture's +x axis, in (-90, 90]; area\n"
    "in pixels; edge 1 when the grain touches the picture's border (its centre and shape are cut),\n"
    "else 0. 16-bit pictures are detected at their full depth.\n"
    "\n"
    "Exit status: 0 when every photograph was read, 1 when any could not be, 2 for bad usage,\n"
    "3 when the output could not be written.";

struct Settings {
    GrainDetectionOptions detection;
    QStringList photos;
};

std::optional<int> ParseArguments(const QCoreApplication &app, Settings &settings)
{
    const GrainDetectionOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption grains(
        QStringLiteral("grains"),
        QStringLiteral("Grains darker or lighter than the matrix, or auto: the side "
                       "that fills less of the picture's border (default auto)."),
        QStringLiteral("dark|light|auto"));
    const QCommandLineOption minArea(
        QStringLiteral("min-area"),
        QStringLiteral("Smallest grain in pixels, 1 to %1; smaller regions are specks (default %2).")
            .arg(kMaxAreaLimit, 0, 'g', 12)
            .arg(defaults.minArea),
        QStringLiteral("PX"));
    const QCommandLineOption maxArea(
        QStringLiteral("max-area"),
        QStringLiteral("Largest grain in pixels, 1 to %1, or 0 for no limit (default 0).")
            .arg(kMaxAreaLimit, 0, 'g', 12),
        QStringLiteral("PX"));
    const QCommandLineOption noSplit(
        QStringLiteral("no-split"),
        QStringLiteral("Do not split touching grains: each joined region is one grain."));
    parser.addOptions({grains, minArea, maxArea, noSplit});
    parser.addPositionalArgument(QStringLiteral("PHOTO"),
                                 QStringLiteral("Photographs (PNG, JPEG, TIFF, ...)."),
                                 QStringLiteral("PHOTO..."));
    if (const auto end = app::ParseCommandLine(parser, app.arguments(), kProgram, kUsage, help, kExitRead))
        return end;

    settings.detection = defaults;
    if (parser.isSet(grains)) {
        const QString value = parser.value(grains);
        if (value == QLatin1String("dark"))
            settings.detection.polarity = GrainPolarity::Dark;
        else if (value == QLatin1String("light"))
            settings.detection.polarity = GrainPolarity::Light;
        else if (value == QLatin1String("auto"))
            settings.detection.polarity = GrainPolarity::Auto;
        else
            return app::UsageError(kProgram, kUsage, QStringLiteral("--grains takes dark, light or auto"));
    }
    bool ok = true;
    if (parser.isSet(minArea)) {
        settings.detection.minArea = parser.value(minArea).toDouble(&ok);
        if (!ok || !(settings.detection.minArea >= 1 && settings.detection.minArea <= kMaxAreaLimit))
            return app::UsageError(
                kProgram, kUsage,
                QStringLiteral("--min-area takes pixels from 1 to %1").arg(kMaxAreaLimit, 0, 'g', 12));
    }
    if (parser.isSet(maxArea)) {
        settings.detection.maxArea = parser.value(maxArea).toDouble(&ok);
        if (!ok || !(settings.detection.maxArea == 0 ||
                     (settings.detection.maxArea >= 1 && settings.detection.maxArea <= kMaxAreaLimit)))
            return app::UsageError(kProgram, kUsage,
                                   QStringLiteral("--max-area takes pixels from 1 to %1, or 0 for no limit")
                                       .arg(kMaxAreaLimit, 0, 'g', 12));
        if (settings.detection.maxArea > 0 && settings.detection.maxArea < settings.detection.minArea)
            return app::UsageError(kProgram, kUsage, QStringLiteral("--max-area is below --min-area"));
    }
    settings.detection.split = !parser.isSet(noSplit);
    settings.photos = parser.positionalArguments();
    if (settings.photos.isEmpty())
        return app::UsageError(kProgram, kUsage, QStringLiteral("no photograph given"));
    return std::nullopt;
}

QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The long axis in degrees to two decimals, in (-90, 90] after the rounding too.
QString AxisText(double radians)
{
    double degrees = std::round(AxisDegrees(radians) * 100) / 100;
    if (degrees <= -90)
        degrees += 180;
    return Number(degrees, 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything opens a file: a closed standard output would hand its number to that file.
    if (!app::StandardStreamsOpen(kProgram))
        return app::kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(fry::ProgramVersion());
    Settings settings;
    if (const std::optional<int> status = ParseArguments(app, settings))
        return *status;

    if (!app::WriteOutput(
            kProgram,
            fry::CsvRow({QStringLiteral("photo"), QStringLiteral("grain"), QStringLiteral("x"),
                         QStringLiteral("y"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("angle_deg"), QStringLiteral("area"), QStringLiteral("edge")},
                        "\n")))
        return app::kExitOutputLost;
    bool allRead = true;
    for (const QString &path : settings.photos) {
        const fry::PictureRead read = fry::ReadPictureForDetection(path);
        if (!read.error.isEmpty()) {
            std::fprintf(stderr, "tarnwick-detect: %s: %s\n", qPrintable(path), qPrintable(read.error));
            allRead = false;
            continue;
        }
        const fry::GrainDetection found = fry::DetectGrains(read.image, settings.detection);
        if (!found.note.isEmpty())
            std::fprintf(stderr, "tarnwick-detect: %s: %s\n", qPrintable(path), qPrintable(found.note));
        QByteArray rows;
        int number = 0;
        for (const fry::DetectedGrain &grain : found.grains) {
            rows += fry::CsvRow({path, QString::number(++number), Number(grain.x, 3), Number(grain.y, 3),
                                 Number(grain.a, 3), Number(grain.b, 3), AxisText(grain.angle),
                                 QString::number(std::llround(grain.area)),
                                 grain.edge ? QStringLiteral("1") : QStringLiteral("0")},
                                "\n");
        }
        if (!app::WriteOutput(kProgram, rows))
            return app::kExitOutputLost;
    }
    if (!app::CloseOutput(kProgram))
        return app::kExitOutputLost;
    return allRead ? kExitRead : kExitUnreadable;
}
