/*
 * Turns a command line into one strain ellipsoid fit per file and prints each as a CSV row.
 * ParseEllipsoidArguments fills an EllipsoidSettings, then RunEllipsoid hands each listed path to
 * FitSampleRow, which reads the file either as a sample file or as a table of 2-D results. A file
 * that cannot be read or fitted still gets a row, with the reason in it, and the run goes on;
 * failing output is what stops it early. The settings have to be filled before the run, which only
 * reads them.
 */
#include "cli/ellipsoidprogram.h"

#include "core/formats/inputfile.h"
#include "core/formats/samplefile.h"
#include "core/output/ellipsoidreport.h"
#include "core/output/resultsreport.h"
#include "core/sample/samplefit.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <optional>

namespace fry::cli {

namespace {

// Upper bound of both --resamples and --section-resamples. Their help texts print the same
// constant, so the stated and the enforced range move together.
constexpr int kMaxResamples = 100000;
const QString kProgram = QString::fromLatin1(kEllipsoidProgram);

const char *const kUsage =
    "Usage: tarnwick-ellipsoid [--resamples N] [--section-resamples N] [--seed S] SAMPLE...\n"
    "       tarnwick-ellipsoid [--resamples N] [--seed S] --sections FILE.csv...";

// Decoded with fromLatin1, so the text has to keep to Latin-1 characters. Its column list
// describes the output of EllipsoidCsvHeader and EllipsoidCsvRow and has to follow them when a
// column is added.
const char *const kDescription =
    "Fits the strain ellipsoid of each sample of three or more oriented sections and prints one CSV\n"
    "header line and one row per sample. A SAMPLE is a Tarnwick sample file (its first line\n"
    "\"Tarnwick sample:\"): each section's dataset is read and measured with the section's own method\n"
    "(fry, delaunay, rfphi, nfry or theta), and its resampled fits carry its error into the ellipsoid's\n"
    "intervals. With --sections each FILE.csv holds 2-D results typed elsewhere, one row per section:\n"
    "\n"
    "  name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg\n"
    "\n"
    "R_low..R_high and rake_low..rake_high are 95 % intervals (both or neither; rake_low_deg above\n"
    "rake_high_deg runs through 180).\n"
    "\n"
    "Conventions: x east, y north, z up. A plane is its dip direction and dip (strike = dip direction\n"
    "- 90, the right-hand rule). A rake is the angle in the plane from the strike towards the down-dip\n"
    "direction, 0 to 180. A section's photograph is tied to its plane by the rake of its reference line\n"
    "and its view: \"upper\" when it shows the plane seen looking along strike x down-dip (from above;\n"
    "a vertical plane from the side its dip direction points to), \"lower\" from the other side. A long\n"
    "axis at t degrees counter-clockwise from the reference line has rake = ref rake - t seen from the\n"
    "upper side and ref rake + t from the lower (mod 180). Lines are given as trend and plunge (the\n"
    "lower hemisphere).\n"
    "\n"
    "The fit: a linear least-squares start (each section's axes and ratio as conditions on the\n"
    "ellipsoid's quadratic form), refined by least squares on the sections' strains (ln R cos 2 rake,\n"
    "ln R sin 2 rake), each weighted by its own spread; X Y Z = 1. Intervals: each section's reading\n"
    "resampled (its own resampled fits, or its stated interval), the ellipsoid refitted, percentiles.\n"
    "\n"
    "Columns: sample,sections,X,Y,Z (principal stretches, X Y Z = 1),RXY,RXY_low,RXY_high,RYZ,\n"
    "RYZ_low,RYZ_high (X/Y and Y/Z with 95 % intervals),k (Flinn; inf when Y = Z),lode (Lode's nu),\n"
    "es (octahedral shear strain),X_trend_deg,X_plunge_deg,Y_trend_deg,Y_plunge_deg,Z_trend_deg,\n"
    "Z_plunge_deg,X_cone_deg,Z_cone_deg (95 % confidence cones),misfit (root mean square distance of\n"
    "the sections' strains from the ellipsoid's),error,note,Y_cone_deg,k_low,k_high,lode_low,\n"
    "lode_high,es_low,es_high,section_misfits (each section's, joined by \";\"),resamples.\n"
    "Errors: too few sections (at least three), parallel sections (fewer than three planes more than\n"
    "5 degrees apart), no ellipsoid fits these sections (the misfit far beyond their errors), the\n"
    "sections do not bound the ellipsoid, a section's dataset that cannot be read or measured.\n"
    "Scripts may read the columns by position: later versions add columns only at the end.\n"
    "\n"
    "Exit status: 0 when every sample was fitted, 1 when any row has an error, 2 for bad usage,\n"
    "3 when the results could not be written (a full disk, a closed output).";

} // namespace

// Options are checked one after another and the first problem ends the parse, so one message is
// given even when several options are wrong. Paths are only collected here: a missing file shows
// up later as an error row from FitSampleRow, not as bad usage.
std::optional<int> ParseEllipsoidArguments(const Console &console, const QStringList &arguments,
                                           EllipsoidSettings &settings)
{
    // One default-built object supplies both the defaults printed in the help and the starting
    // values of settings.fit, so the two cannot drift apart.
    const SampleFitOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption resamples(
        QStringLiteral("resamples"),
        QStringLiteral("Resamples of the ellipsoid for its intervals, 0 to %1 (default %2).")
            .arg(kMaxResamples)
            .arg(defaults.ellipsoidResamples),
        QStringLiteral("N"));
    const QCommandLineOption sectionResamples(
        QStringLiteral("section-resamples"),
        QStringLiteral("Resamples of each section's 2-D fit, 0 to %1 (default %2, as the windows use).")
            .arg(kMaxResamples)
            .arg(defaults.sectionResamples),
        QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the resampling (default %1).").arg(defaults.seed),
                                  QStringLiteral("S"));
    const QCommandLineOption sections(QStringLiteral("sections"),
                                      QStringLiteral("The files are tables of 2-D results, one row per section."));
    parser.addOptions({resamples, sectionResamples, seed, sections});
    parser.addPositionalArgument(QStringLiteral("SAMPLE"), QStringLiteral("Tarnwick sample files (or tables)."),
                                 QStringLiteral("SAMPLE..."));
    // Ends here for help or bad usage before `settings` is touched, so the caller's values are
    // then unchanged.
    if (const auto end = ParseCommandLine(console, parser, arguments, kProgram, kUsage, help, kEllipsoidExitFitted))
        return end;
    // Has to come before the option calls below, which write their single fields over these
    // defaults.
    settings.fit = defaults;
    if (const auto end = ParseWholeOption(console, parser, resamples, 0, kMaxResamples,
                                               settings.fit.ellipsoidResamples, kProgram, kUsage))
        return end;
    if (const auto end = ParseWholeOption(console, parser, sectionResamples, 0, kMaxResamples,
                                               settings.fit.sectionResamples, kProgram, kUsage))
        return end;
    settings.sectionsTables = parser.isSet(sections);
    // The table branch of FitSampleRow passes on just the ellipsoid's resample count and the seed,
    // so a section count would have no effect there. The test asks whether the option was given,
    // so even its default value is refused.
    if (settings.sectionsTables && parser.isSet(sectionResamples))
        return UsageError(console, kProgram, kUsage,
                               QStringLiteral("--section-resamples has no sections to resample with --sections"));
    if (const auto end = ParseSeedOption(console, parser, seed, settings.fit.seed, kProgram, kUsage))
        return end;
    settings.files = parser.positionalArguments();
    if (settings.files.isEmpty())
        return UsageError(console, kProgram, kUsage,
                               settings.sectionsTables ? QStringLiteral("no table of sections given")
                                                       : QStringLiteral("no sample file given"));
    return std::nullopt;
}

// Every return builds a complete row through EllipsoidCsvRow, so a failure at any stage still
// leaves the file its line, under the path as given.
QByteArray FitSampleRow(const QString &path, const EllipsoidSettings &settings, bool &fitted)
{
    // Cleared first so that the early returns below count as not fitted.
    fitted = false;
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.reason.isEmpty())
        return EllipsoidCsvRow(path, 0, {}, QStringLiteral("cannot read the file: %1").arg(input.reason), {});
    if (settings.sectionsTables) {
        const SectionsTable table = ReadSectionsTable(input.bytes);
        if (!table.ok)
            return EllipsoidCsvRow(path, 0, {}, table.error, {});
        // The table fit takes its own options type; copying these two fields makes --resamples and
        // --seed act on tables as they do on sample files.
        EllipsoidFitOptions options;
        options.resamples = settings.fit.ellipsoidResamples;
        options.seed = settings.fit.seed;
        const EllipsoidFit fit = FitStrainEllipsoid(table.sections, options);
        fitted = fit.ok;
        // The section count is written whether or not the fit worked: a table of two sections that
        // is refused still shows 2 beside its error.
        return EllipsoidCsvRow(path, int(table.sections.size()), fit, fit.error, fit.notes);
    }
    const SampleContent content = ReadSampleFile(input.bytes);
    if (!content.recognised)
        return EllipsoidCsvRow(path, 0, {}, QStringLiteral("not a Tarnwick sample file"), {});
    QStringList notes;
    // Unread lines do not stop the fit; they become a note with their count and the first problem,
    // such as "3 lines not read (...)". The number is inserted before the problem text because
    // chained arg calls also search what was inserted earlier, and a marker such as %2 inside the
    // problem would be replaced.
    if (content.linesNotRead > 0)
        notes << QStringLiteral("%1 lines not read (%2)")
                     .arg(content.linesNotRead)
                     .arg(content.problems.isEmpty() ? QString() : content.problems.constFirst());
    // FitSample receives the path made absolute against the current directory, while the row keeps
    // it as typed.
    const SampleFit fit = FitSample(content.sections, QFileInfo(path).absoluteFilePath(), settings.fit);
    // Notes are numbered from 1 by position, and sections without a note keep their number: notes
    // at indexes 0 and 2 read "section 1" and "section 3".
    for (size_t i = 0; i < fit.sections.size(); ++i)
        if (!fit.sections[i].note.isEmpty())
            notes << QStringLiteral("section %1: %2").arg(i + 1).arg(fit.sections[i].note);
    notes << fit.ellipsoid.notes;
    fitted = fit.ok();
    // Counts the sections listed in the file rather than those in the fit's result, so the number
    // does not depend on how far the fit came.
    return EllipsoidCsvRow(path, int(content.sections.size()), fit.ellipsoid, fit.error, notes);
}


// Lost output outranks a row error in the exit status, and a row error outranks success.
int RunEllipsoid(const Console &console, const EllipsoidSettings &settings)
{
    if (!WriteOutput(console, kProgram, EllipsoidCsvHeader()))
        return kExitOutputLost;
    bool allFitted = true;
    for (const QString &path : settings.files) {
        bool fitted = false;
        const QByteArray row = FitSampleRow(path, settings, fitted);
        if (!WriteOutput(console, kProgram, row))
            return kExitOutputLost;
        // Once false it stays false: results of true, false, true end as false, yet the third file
        // is still fitted and written.
        allFitted = allFitted && fitted;
    }
    // Closing comes before the status is chosen because it can fail after every write has
    // succeeded, and such a run must not report its files as fitted.
    if (!CloseOutput(console, kProgram))
        return kExitOutputLost;
    return allFitted ? kEllipsoidExitFitted : kEllipsoidExitRowError;
}

} // namespace fry::cli
