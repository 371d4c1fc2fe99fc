/*
 * Fits a strain ellipse to each data file with one chosen method and prints a CSV row per file.
 * ParseFitArguments checks the options and fills a FitSettings; RunFit then calls FitFile for each
 * path and writes the ResultsReport it returns. Inside FitFile the Fry method takes its own path,
 * with a floor on distinct points and a full ObjectiveFit, while the other methods share one path
 * whose result is converted to the same form. Errors of a file stay in its row and lower the exit
 * status at the end, whereas a failed write ends the run at once.
 */
#include "cli/fitprogram.h"

#include "core/formats/datafile.h"
#include "core/formats/inputfile.h"
#include "core/strain/strainmethods.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <optional>

namespace fry::cli {

namespace {

// Highest count that --resamples accepts, also printed in its help. The lowest is 0, which is
// valid and, as the description says of counts below 20, gives no interval.
constexpr int kMaxResamples = 100000;
// A sector width given to three decimals ("25.714") names 180/7.
constexpr double kSectorTolerance = 0.001;

const QString kProgram = QString::fromLatin1(kFitProgram);

const char *const kUsage =
    "Usage: tarnwick-fit [--method fry|delaunay|rfphi|nfry|theta] [--resamples N] [--seed S] [--sector DEG]\n"
    "                    [--centre-error E] FILE...";

// ParseFitArguments fills the two markers with chained arg calls: the first value goes to %1, the
// few-points threshold, and the second to %2, the point limit, although %2 stands earlier in the
// text. A new percent sign directly before a digit would be taken as a marker too. The escaped
// theta is why this text is decoded as UTF-8.
const char *const kDescription =
    "Fits the strain ellipse of each Tarnwick data file objectively (the shortest Fry vectors of each\n"
    "angular sector, an origin-centred least-squares ellipse, block resamples of the centres for a\n"
    "95 % confidence region) and prints one CSV header line and one row per file:\n"
    "\n"
    "  file,name,points,R,R_low,R_high,axis_deg,axis_low_deg,axis_high_deg,\n"
    "  ref_deg,to_ref_deg,resamples,seconds,error,note,method\n"
    "\n"
    "R is the axial ratio; axis_deg the long axis's direction counter-clockwise from +x, in (-90, 90];\n"
    "_low and _high the 95 % interval (axis_low_deg may exceed axis_high_deg when the interval\n"
    "crosses +-90); ref_deg the file's reference-line angle and to_ref_deg the long axis relative to\n"
    "it (both empty without a reference line); resamples the resamples that gave a fit; seconds the\n"
    "fit's time; error empty or a one-line reason (the file cannot be read: not a regular file, over\n"
    "the size limit; not a Tarnwick data file; too few distinct points; no ellipse fits); note empty\n"
    "or warnings joined by \"; \": \"N points not read (a dataset holds %2)\" and \"N lines not read\" (the\n"
    "fit used the rest of the file); \"lattice-like centres: the fit assumes an isotropic arrangement\"\n"
    "(the neighbours lie in a few directions, so R and the axis may be wrong however narrow their\n"
    "interval); \"no strain detected\" (the 95 % region holds R = 1, so the long axis has no direction:\n"
    "axis_deg, axis_low_deg, axis_high_deg and to_ref_deg are empty); \"few points: wide interval\"\n"
    "(fewer than %1 distinct points). method is the method's word. file is the file name as given,\n"
    "byte for byte: a name that is not UTF-8 (Latin-1, say) is opened by its own bytes and written\n"
    "as they are, never as U+FFFD.\n"
    "\n"
    "Methods: fry (the default) is the fit above; delaunay takes the strain from the natural\n"
    "neighbours of a Delaunay triangulation of the centres, iterated in the unstrained frame; rfphi\n"
    "from the grains' own shapes (their mean shape tensor; the note says \"initial orientations not\n"
    "random\" when the unstrained grains fail a chi-square test); nfry from the Fry vectors divided\n"
    "by the sum of the two grains' mean radii; theta from the grains' shapes by theta-curves: the\n"
    "trial strain whose unstrained grains have the most uniform long axes (a chi-square test over\n"
    "angle classes), with the strains the test accepts at 95 % as the interval (the note says \"no\n"
    "strain passes the \u03B8-curve test\" when none does; resamples counts the trial strains).\n"
    "rfphi, nfry and theta need the grain lines that tarnwick-detect and the program's grain\n"
    "detection write; without them the error is\n"
    "\"no grain shapes\". Where a point has a grain line, the centre methods use its exact centroid.\n"
    "Every method gives its 95 % region jointly in (ln R cos 2t, ln R sin 2t) and notes \"no strain\n"
    "detected\" when R = 1 lies in it. A file's own CentreError line is used unless --centre-error\n"
    "is given. The stated error applies to clicked points (those without a grain line): grain\n"
    "centroids are taken as exact, a dataset of both is fitted point by point, and the note says\n"
    "so when every point has a grain. An error above half the points' typical spacing is refused.\n"
    "Fewer than 20 resamples give no interval: its cells stay empty and the note says why.\n"
    "Scripts may read the columns by position: later versions add columns only after method.\n"
    "\n"
    "Exit status: 0 when every file was fitted, 1 when any row has an error, 2 for bad usage,\n"
    "3 when the results could not be written (a full disk, a closed output).";

} // namespace

// Fills the row in stages and returns it at the first stage that fails, so what was learned up to
// then stays beside the error. `fitted` becomes true only just before the two returns that follow
// an accepted fit.
ResultsReport FitFile(const QString &path, const FitSettings &settings, bool &fitted)
{
    const StrainMethodOptions &options = settings.fit;
    ResultsReport row;
    // Method and path are set before anything can fail, so error rows carry them too.
    row.method = MethodWord(settings.method);
    row.dataFile = path;
    // No value means that no points were counted, which differs from a recognised file holding 0
    // points.
    row.points = std::nullopt;
    fitted = false;
    // Regular files only, up to the size limit: a device, pipe or folder is refused, not read.
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.reason.isEmpty()) {
        row.error = QStringLiteral("cannot read the file: %1").arg(input.reason);
        return row;
    }
    const DataFileContent content = ReadDataFile(input.bytes);
    // A picture or prose reads as no points at all: say what it is rather than "too few points:
    // 0". Name and points stay empty, as nothing of the format was read.
    if (!content.recognised) {
        row.error = QStringLiteral("not a Tarnwick data file");
        return row;
    }
    // Set before any fit, so a row refused later still tells the dataset's name and how much of
    // the file was read or left out.
    row.datasetName = content.name;
    row.points = int(content.points.size());
    row.linesNotRead = content.linesNotRead;
    row.pointsNotRead = content.pointsNotRead;
    // Without a reference line the angle stays unset, which keeps it apart from a real reference
    // at 0 degrees.
    if (content.refSlope)
        row.refAngle = content.refAngle;
    // The flag decides, not the value, so an explicit zero counts: with 2.5 in the file,
    // --centre-error 0 fits with 0, and leaving the option out fits with 2.5.
    const StrainMethodInput dataset{content.points, content.grains,
                                    settings.centreErrorGiven ? options.centreError : content.centreError};
    // The other methods skip the distinct-point floor below and bring their own refusal and
    // warning in the returned fit.
    if (settings.method != StrainMethod::Fry) {
        QElapsedTimer timer;
        timer.start();
        const StrainMethodFit fit = RunStrainMethod(settings.method, dataset, options);
        // Nanoseconds to seconds: 250000000 becomes 0.25. The time, the converted fit and the
        // warning are stored before the check of fit.ok, so a refused fit keeps them in its row.
        row.fitSeconds = timer.nsecsElapsed() / 1e9;
        row.objectiveFit = AsObjectiveFit(fit);
        row.methodWarning = fit.warning;
        if (!fit.ok) {
            // A refusal without a text still needs a reason in the row, or the error column would
            // be empty for a file that was not fitted.
            row.error = fit.refusal.isEmpty() ? QStringLiteral("no estimate") : fit.refusal;
            return row;
        }
        fitted = true;
        return row;
    }
    // The floor counts distinct centres: a hundred copies of one point are one centre.
    const int distinct = DistinctCentreCount(content.points);
    // The message depends on whether copies are to blame. If all points differ, the plain count is
    // given; 12 points on 2 places, with a floor above 2, read "too few distinct points: 2 of 12".
    if (distinct < kMinPointsForObjectiveFit) {
        row.error = distinct == int(content.points.size())
                        ? QStringLiteral("too few points: %1 (the fit needs at least %2)")
                              .arg(distinct)
                              .arg(kMinPointsForObjectiveFit)
                        : QStringLiteral("too few distinct points: %1 of %2 (the fit needs at least %3)")
                              .arg(distinct)
                              .arg(content.points.size())
                              .arg(kMinPointsForObjectiveFit);
        return row;
    }
    // Started after the floor check, so reading the file and counting centres are not part of the
    // reported seconds.
    QElapsedTimer timer;
    timer.start();
    // Filled through the last argument of RunStrainMethod. The row takes this fit directly, so the
    // returned value is dropped and no conversion by AsObjectiveFit is needed here.
    ObjectiveFit fit;
    (void)RunStrainMethod(StrainMethod::Fry, dataset, options, &fit);
    row.methodWarning = CentreErrorNote(dataset);
    row.objectiveFit = fit;
    row.fitSeconds = timer.nsecsElapsed() / 1e9;
    // A specific refusal is passed on as it is. An empty one, or the general text of
    // NoEllipseFitsText, is replaced by a message that hints at the points lying on one line.
    if (!row.objectiveFit->ok) {
        row.error = !fit.refusal.isEmpty() && fit.refusal != NoEllipseFitsText()
                        ? fit.refusal
                        : QStringLiteral("no ellipse fits these points (do they lie on one line?)");
        return row;
    }
    // Recorded only for a successful Fry fit; the other methods return before this line and leave
    // the field as it was built.
    row.sectorDegrees = options.sectorDegrees;
    fitted = true;
    return row;
}

namespace {

// The allowed sector widths nearest to `degrees`, for the message that refuses it.
QString NearestSectorWidths(double degrees)
{
    // Five significant digits match the widths listed in the help: 180/7 shows as 25.714 and 180/3
    // as 60.
    const auto shown = [](double width) { return QString::number(width, 'g', 5); };
    // The width falls as the number of sectors in the half turn grows, so the largest count gives
    // the narrowest width and the smallest count the widest.
    const double narrowest = 180.0 / kMaxHalfSectors, widest = 180.0 / kMinHalfSectors;
    // NaN fails both range tests below and would reach the conversion to int, which is undefined
    // for it. The empty text leaves the caller's message without a suggestion.
    if (std::isnan(degrees))
        return QString();
    // Zero and negative values end here as well, so the division of 180 by `degrees` further down
    // never meets them.
    if (degrees < narrowest)
        return QStringLiteral(": the nearest is %1").arg(shown(narrowest));
    if (degrees > widest)
        return QStringLiteral(": the nearest is %1").arg(shown(widest));
    // 180/k on either side of the value.
    const int k = int(std::floor(180.0 / degrees));
    // For 50 degrees, 180/50 is 3.6, so k is 3 and the text offers 60 and 45, the wider one first.
    return QStringLiteral(": the nearest are %1 and %2").arg(shown(180.0 / k), shown(180.0 / (k + 1)));
}

} // namespace

// Works through the options in a fixed order and returns at the first one refused. Fields set
// before that point keep their new values, so `settings` is fit for RunFit only when nothing is
// returned.
std::optional<int> ParseFitArguments(const Console &console, const QStringList &arguments, FitSettings &settings)
{
    // Source of the defaults shown in the help and, after parsing, of the starting values in
    // settings.fit.
    const StrainMethodOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString::fromUtf8(kDescription).arg(kObjectiveFitFewPoints).arg(kMaxPoints));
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
        QStringLiteral("Width of the angular sectors in degrees: 180/k for a whole k from %1 to %2 "
                       "(60, 45, 36, 30, 25.714, 22.5, 20, ... 2; default %3).")
            .arg(kMinHalfSectors)
            .arg(kMaxHalfSectors)
            .arg(defaults.sectorDegrees),
        QStringLiteral("DEG"));
    const QCommandLineOption centreError(
        QStringLiteral("centre-error"),
        QStringLiteral("Standard deviation of the centres' digitizing error per coordinate, in data units "
                       "from 0 to 1e10 (default 0: exact but for the rounding to whole units). The fit takes the "
                       "bias that this error gives off and widens its interval by the correction's uncertainty; "
                       "it applies to clicked points, not to grain centroids."),
        QStringLiteral("E"));
    const QCommandLineOption method(QStringLiteral("method"),
                                    QStringLiteral("The strain method: fry, delaunay, rfphi, nfry or theta (default fry)."),
                                    QStringLiteral("METHOD"));
    parser.addOptions({method, resamples, seed, sector, centreError});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Tarnwick data files."),
                                 QStringLiteral("FILE..."));
    if (const auto end = ParseCommandLine(console, parser, arguments, kProgram, kUsage, help, kFitExitFitted))
        return end;

    // Placed after the parse, so help or bad usage leaves `settings` alone, and before the
    // options, whose values would otherwise be overwritten.
    settings.fit = defaults;
    bool ok = true;
    // Without --method, settings.method keeps the value it came in with; it is not part of the
    // defaults assigned above.
    if (parser.isSet(method)) {
        const std::optional<StrainMethod> chosen = MethodFromWord(parser.value(method));
        if (!chosen)
            return UsageError(console, kProgram, kUsage, QStringLiteral("--method takes fry, delaunay, rfphi, nfry or theta"));
        settings.method = *chosen;
    }
    if (const auto end =
            ParseWholeOption(console, parser, resamples, 0, kMaxResamples, settings.fit.resamples, kProgram, kUsage))
        return end;
    if (const auto end = ParseSeedOption(console, parser, seed, settings.fit.seed, kProgram, kUsage))
        return end;
    if (parser.isSet(sector)) {
        const QString text = parser.value(sector);
        const double degrees = text.toDouble(&ok);
        if (!ok)
            return UsageError(console, 
                kProgram, kUsage,
                QStringLiteral("--sector takes a width in degrees, not \"%1\"").arg(text.left(40)));
        // The sectors split a half turn evenly: other widths would be rounded, so they are refused.
        const double used = SectorWidthUsed(degrees);
        // Written as a negated "within tolerance" because NaN makes the comparison false and is
        // then refused. 25.714 is about 0.0003 from 180/7 and passes; 25.7 is about 0.014 off and
        // is refused, with 25.714 and 22.5 offered. The typed text and the suggestion go into the
        // message in one arg call, so a marker such as %4 inside the typed text is not replaced.
        if (!(std::fabs(used - degrees) <= kSectorTolerance))
            return UsageError(console, kProgram, kUsage,
                                   QStringLiteral("--sector takes 180/k degrees for a whole k from %1 to %2 "
                                                  "(60 down to 2); %3 is not one of them%4")
                                       .arg(kMinHalfSectors)
                                       .arg(kMaxHalfSectors)
                                       .arg(text.left(40), NearestSectorWidths(degrees)));
        // Keeps the exact width instead of the typed one, so 25.714 does not carry its rounding
        // into the fit.
        settings.fit.sectorDegrees = used;
    }
    if (parser.isSet(centreError)) {
        const QString text = parser.value(centreError);
        // The finite test is needed beside the limits: NaN is neither below 0 nor above the
        // maximum and would pass them. The bounds themselves, 0 and kMaxSemiAxis, are accepted.
        const double error = text.toDouble(&ok);
        // Bounded as a data file's CentreError line is.
        if (!ok || !std::isfinite(error) || error < 0 || error > kMaxSemiAxis)
            return UsageError(console, 
                kProgram, kUsage,
                QStringLiteral("--centre-error takes a standard deviation in data units from 0 to %1, not \"%2\"")
                    .arg(kMaxSemiAxis, 0, 'f', 0)
                    .arg(text.left(40)));
        settings.fit.centreError = error;
        // Tells FitFile to prefer this value over the file's own, which the number alone could not
        // do, as 0 is also a valid choice.
        settings.centreErrorGiven = true;
    }
    settings.files = parser.positionalArguments();
    // Only the presence of a path is checked; whether it can be opened is found out in FitFile and
    // reported in that file's row.
    if (settings.files.isEmpty())
        return UsageError(console, kProgram, kUsage, QStringLiteral("no data file given"));
    return std::nullopt;
}


// Files are handled one at a time in the order given, and a path listed twice is fitted and
// written twice.
int RunFit(const Console &console, const FitSettings &settings)
{
    // Each row is written and flushed as it comes, so that a long run shows its progress; once
    // a write fails the results are incomplete and the run stops.
    if (!WriteOutput(console, kProgram, ResultsCsvHeader(kBatchFitLayout)))
        return kExitOutputLost;
    bool allFitted = true;
    for (const QString &path : settings.files) {
        // FitFile's verdict is kept apart from the row, so the exit status does not rest on
        // searching the row for an error text.
        bool fitted = false;
        const ResultsReport row = FitFile(path, settings, fitted);
        if (!WriteOutput(console, kProgram, ResultsCsvRow(row, kBatchFitLayout)))
            return kExitOutputLost;
        // One failure is enough to make this false for good, but the loop carries on with the
        // remaining files.
        allFitted = allFitted && fitted;
    }
    // Has to precede the choice of status: a failure at closing means rows may be missing, and
    // that outranks both other outcomes.
    if (!CloseOutput(console, kProgram))
        return kExitOutputLost;
    return allFitted ? kFitExitFitted : kFitExitRowError;
}

} // namespace fry::cli
