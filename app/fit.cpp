// tarnwick-fit: the objective strain fit of many data files without windows, one CSV row per
// file on standard output, for scripts and reproducible papers.

#include "core/formats/datafile.h"
#include "core/strain/objectivefit.h"
#include "core/output/resultsreport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

using namespace fry;

constexpr int kMaxResamples = 100000;

const char *const kDescription =
    "Fits the strain ellipse of each Tarnwick data file objectively (the shortest Fry vectors of each\n"
    "angular sector, an origin-centred least-squares ellipse, block resamples of the centres for a\n"
    "95 % confidence region) and prints one CSV header line and one row per file:\n"
    "\n"
    "  file,name,points,R,R_low,R_high,axis_deg,axis_low_deg,axis_high_deg,\n"
    "  ref_deg,to_ref_deg,resamples,seconds,error,note\n"
    "\n"
    "R is the axial ratio; axis_deg the long axis's direction counter-clockwise from +x, in (-90, 90];\n"
    "_low and _high the 95 % interval (axis_low_deg may exceed axis_high_deg when the interval\n"
    "crosses +-90); ref_deg the file's reference-line angle and to_ref_deg the long axis relative to\n"
    "it (both empty without a reference line); resamples the resamples that gave a fit; seconds the\n"
    "fit's time; error empty or a one-line reason (unreadable file, not a Tarnwick data file, too few\n"
    "points, no ellipse fits); note empty or warnings joined by \"; \": \"no strain detected\" (the\n"
    "95 % region holds R = 1, so the long axis has no direction: axis_deg, axis_low_deg,\n"
    "axis_high_deg and to_ref_deg are empty) and \"few points: wide interval\" (fewer than %1\n"
    "distinct points).\n"
    "Scripts may read the columns by position: later versions add columns only after note.\n"
    "\n"
    "Exit status: 0 when every file was fitted, 1 when any row has an error, 2 for bad usage.";

struct Settings {
    ObjectiveFitOptions fit;
    QStringList files;
};

// One file's row; `fitted` is false when the row carries an error.
ResultsReport FitFile(const QString &path, const ObjectiveFitOptions &options, bool &fitted)
{
    ResultsReport row;
    row.dataFile = path;
    row.points = std::nullopt;
    fitted = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        row.error = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return row;
    }
    const DataFileContent content = ReadDataFile(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        row.error = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return row;
    }
    // A picture or prose reads as no points at all: say what it is rather than "too few points:
    // 0". Name and points stay empty, as nothing of the format was read.
    if (!content.recognised) {
        row.error = QStringLiteral("not a Tarnwick data file");
        return row;
    }
    row.datasetName = content.name;
    row.points = int(content.points.size());
    if (content.hasRefLine)
        row.refAngle = content.refAngle;
    if (content.points.size() < size_t(kMinPointsForObjectiveFit)) {
        row.error = QStringLiteral("too few points: %1 (the fit needs at least %2)")
                        .arg(content.points.size())
                        .arg(kMinPointsForObjectiveFit);
        return row;
    }
    QElapsedTimer timer;
    timer.start();
    row.objectiveFit = FitObjectiveEllipseWithConfidence(content.points, options);
    row.fitSeconds = timer.nsecsElapsed() / 1e9;
    if (!row.objectiveFit->estimate.ok) {
        row.error = QStringLiteral("no ellipse fits these points (do they lie on one line?)");
        return row;
    }
    row.sectorDegrees = options.sectorDegrees;
    fitted = true;
    return row;
}

// Writes the reason and the usage to standard error; returns the exit status for bad usage.
int UsageError(const QString &message)
{
    std::fprintf(stderr,
                 "tarnwick-fit: %s\n"
                 "Usage: tarnwick-fit [--resamples N] [--seed S] [--sector DEG] FILE...\n"
                 "Try 'tarnwick-fit --help' for more information.\n",
                 qPrintable(message));
    return 2;
}

// Reads the command line into `settings`; returns an exit status when the program should end
// here (help shown, or bad usage) and nothing when it should go on.
std::optional<int> ParseArguments(const QCoreApplication &app, Settings &settings)
{
    const ObjectiveFitOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription).arg(kObjectiveFitFewPoints));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption resamples(
        QStringLiteral("resamples"),
        QStringLiteral("Bootstrap resamples for the intervals, 0 to %1 (default %2).")
            .arg(kMaxResamples)
            .arg(defaults.resamples),
        QStringLiteral("N"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the resampling, as the program's windows use it (default %1).")
            .arg(defaults.seed),
        QStringLiteral("S"));
    const QCommandLineOption sector(
        QStringLiteral("sector"),
        QStringLiteral("Width of the angular sectors in degrees, above 0 up to 90 "
                       "(default %1).")
            .arg(defaults.sectorDegrees),
        QStringLiteral("DEG"));
    parser.addOptions({resamples, seed, sector});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Tarnwick data files."),
                                 QStringLiteral("FILE..."));
    if (!parser.parse(app.arguments()))
        return UsageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    settings.fit = defaults;
    bool ok = true;
    if (parser.isSet(resamples)) {
        settings.fit.resamples = parser.value(resamples).toInt(&ok);
        if (!ok || settings.fit.resamples < 0 || settings.fit.resamples > kMaxResamples)
            return UsageError(
                QStringLiteral("--resamples takes a whole number from 0 to %1").arg(kMaxResamples));
    }
    if (parser.isSet(seed)) {
        settings.fit.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return UsageError(QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615"));
    }
    if (parser.isSet(sector)) {
        settings.fit.sectorDegrees = parser.value(sector).toDouble(&ok);
        if (!ok || !(settings.fit.sectorDegrees > 0 && settings.fit.sectorDegrees <= 90))
            return UsageError(QStringLiteral("--sector takes degrees above 0 up to 90"));
    }
    settings.files = parser.positionalArguments();
    if (settings.files.isEmpty())
        return UsageError(QStringLiteral("no data file given"));
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-fit"));
    QCoreApplication::setApplicationVersion(fry::ProgramVersion());
    Settings settings;
    if (const std::optional<int> status = ParseArguments(app, settings))
        return *status;

    const QByteArray header = fry::ResultsCsvHeader(fry::kBatchFitLayout);
    std::fwrite(header.constData(), 1, size_t(header.size()), stdout);
    bool allFitted = true;
    for (const QString &path : settings.files) {
        bool fitted = false;
        const QByteArray row = fry::ResultsCsvRow(FitFile(path, settings.fit, fitted), fry::kBatchFitLayout);
        std::fwrite(row.constData(), 1, size_t(row.size()), stdout);
        std::fflush(stdout);
        allFitted = allFitted && fitted;
    }
    return allFitted ? 0 : 1;
}
