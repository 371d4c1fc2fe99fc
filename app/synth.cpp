// tarnwick-synth: writes a data file of synthetic strain data, anticlustered centres deformed by
// a known pure or simple shear, for testing a fit against a known answer.

#include "app/output.h"
#include "core/formats/datafile.h"
#include "core/formats/filewriter.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitNotSaved = 1;

// The largest angle and shear taken: far beyond any use, and small enough that the trigonometry
// of the written name stays exact to the digits shown.
constexpr double kMaxAngle = 1e6;
constexpr double kMaxShear = 1e6;

const QString kProgram = QStringLiteral("tarnwick-synth");

const char *const kUsage =
    "Usage: tarnwick-synth [--points n] [--ratio R] [--angle deg] [--shear gamma] [--size units] "
    "[--seed seed] OUTPUT";

struct Request {
    fry::SyntheticOptions centres;
    std::optional<double> shear; // simple shear along x; else the pure shear below
    double ratio = 2;
    double angle = 0; // degrees
    QString output;
};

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
    double m00, m01, m10, m11;
};

Map StrainMap(const Request &request)
{
    if (request.shear)
        return {1, *request.shear, 0, 1};
    const double k = std::sqrt(request.ratio);
    const double a = request.angle * fry::kTruePi / 180;
    const double c = std::cos(a), s = std::sin(a);
    return {c * k, -s / k, s * k, c / k};
}

// Whether every deformed centre fits a 32-bit coordinate: the corners of the square reach
// farthest, as the map is linear.
bool FitsCoordinates(const Request &request)
{
    const Map m = StrainMap(request);
    const double half = request.centres.width / 2;
    const double reachX = half * (std::fabs(m.m00) + std::fabs(m.m01));
    const double reachY = half * (std::fabs(m.m10) + std::fabs(m.m11));
    const double limit = double(std::numeric_limits<int32_t>::max()) - 1;
    return reachX <= limit && reachY <= limit;
}

// Reads the command line; an exit status when the program should end here.
std::optional<int> ParseArguments(const QCoreApplication &app, Request &request)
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
        QStringLiteral("Number of centres, 2 to %1 (default 300).").arg(fry::kMaxPoints),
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
    parser.addOptions({points, ratio, angle, shear, size, seed});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The data file to write."));
    if (const auto end = app::ParseCommandLine(parser, app.arguments(), kProgram, kUsage, help, kExitWritten))
        return end;
    if (parser.positionalArguments().size() != 1)
        return app::UsageError(kProgram, kUsage, QStringLiteral("give one output file"));
    request.output = parser.positionalArguments().constFirst();

    bool ok = true;
    request.centres.points = 300;
    if (parser.isSet(points)) {
        request.centres.points = parser.value(points).toInt(&ok);
        if (!ok || request.centres.points < 2 || request.centres.points > fry::kMaxPoints)
            return app::UsageError(
                kProgram, kUsage,
                QStringLiteral("--points takes a whole number from 2 to %1").arg(fry::kMaxPoints));
    }
    request.centres.width = request.centres.height = 6000;
    if (parser.isSet(size)) {
        const std::optional<double> side = FiniteNumber(parser.value(size));
        if (!side || !(*side > 0))
            return app::UsageError(kProgram, kUsage,
                                   QStringLiteral("--size takes a positive number of units"));
        request.centres.width = request.centres.height = *side;
    }
    request.centres.seed = 1;
    if (parser.isSet(seed)) {
        request.centres.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return app::UsageError(
                kProgram, kUsage,
                QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615"));
    }
    if (parser.isSet(shear)) {
        // One strain is written: a simple shear has its own ratio and axis.
        if (parser.isSet(ratio) || parser.isSet(angle))
            return app::UsageError(kProgram, kUsage,
                                   QStringLiteral("--shear cannot be given with --ratio or --angle"));
        const std::optional<double> gamma = FiniteNumber(parser.value(shear));
        if (!gamma || std::fabs(*gamma) > kMaxShear)
            return app::UsageError(kProgram, kUsage,
                                   QStringLiteral("--shear takes a number from -%1 to %1").arg(kMaxShear));
        request.shear = *gamma;
    }
    if (parser.isSet(ratio)) {
        const std::optional<double> r = FiniteNumber(parser.value(ratio));
        if (!r || !(*r >= 1))
            return app::UsageError(kProgram, kUsage, QStringLiteral("--ratio takes a number of at least 1"));
        request.ratio = *r;
    }
    if (parser.isSet(angle)) {
        const std::optional<double> a = FiniteNumber(parser.value(angle));
        if (!a || std::fabs(*a) > kMaxAngle)
            return app::UsageError(kProgram, kUsage,
                                   QStringLiteral("--angle takes degrees from -%1 to %1").arg(kMaxAngle));
        request.angle = *a;
    }
    if (!FitsCoordinates(request))
        return app::UsageError(
            kProgram, kUsage,
            QStringLiteral("the deformed square reaches beyond the 32-bit coordinates of a "
                           "data file: choose a smaller --size or strain"));
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit fails with an error and is reported (exit 3), rather
    // than the signal ending the program.
    fry::IgnoreFileSizeSignal();
    const QString program = kProgram;
    // Before anything opens a file: a closed standard output would hand its number to that file.
    if (!app::StandardStreamsOpen(program))
        return app::kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    Request request;
    if (const std::optional<int> status = ParseArguments(app, request))
        return *status;

    const std::vector<fry::Point2> centres = fry::HardCorePoints(request.centres);
    std::vector<fry::DataPoint> points;
    QString name;
    if (request.shear) {
        const double gamma = *request.shear;
        const fry::KnownStrain truth = fry::SimpleShearStrain(gamma);
        points = fry::SimpleShear(centres, gamma);
        name = QStringLiteral("synthetic simple shear gamma %1: R %2, long axis %3 deg")
                   .arg(gamma)
                   .arg(truth.ratio, 0, 'f', 3)
                   .arg(truth.angle * 180 / fry::kTruePi, 0, 'f', 2);
    } else {
        points = fry::PureShear(centres, request.ratio, request.angle * fry::kTruePi / 180);
        name = QStringLiteral("synthetic pure shear: R %1, long axis %2 deg")
                   .arg(request.ratio)
                   .arg(request.angle);
    }
    // Centres closer than a unit can round onto one point: the file would not hold what was asked.
    const int distinct = fry::DistinctCentreCount(points);
    if (distinct < request.centres.points)
        return app::UsageError(
            kProgram, kUsage,
            QStringLiteral("--size %1 is too small for %2 centres: rounded to whole units only "
                           "%3 of them are distinct")
                .arg(request.centres.width)
                .arg(request.centres.points)
                .arg(distinct));
    // The reference line is the x axis (the shear direction): angles to it are the long axis's.
    const QByteArray bytes = fry::WriteDataFile(name, 0, 0, 0, 0, points);
    const fry::SaveResult saved = fry::SaveFileBytes(request.output, bytes);
    if (!saved.message().isEmpty())
        std::fprintf(stderr, "tarnwick-synth: %s\n", qPrintable(saved.message()));
    if (!saved.saved())
        return kExitNotSaved;
    const QByteArray report =
        QStringLiteral("%1 centres written: %2\n").arg(points.size()).arg(name).toUtf8();
    if (!app::WriteOutput(program, report) || !app::CloseOutput(program))
        return app::kExitOutputLost;
    return kExitWritten;
}
