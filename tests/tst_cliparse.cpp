// The command-line programs' options read in this process: what good options set, what bad
// ones say and the exit status they give, and a run whose output is lost.

#include "cli/detectprogram.h"
#include "cli/ellipsoidprogram.h"
#include "cli/fitprogram.h"
#include "cli/synthprogram.h"
#include "tests/capturedconsole.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <cstdio>

using namespace fry;
using fry::test::CapturedConsole;

// Each parser takes a console, a command line and a settings object, and returns an optional exit
// status: empty means that the run may go on, a value means that the program ends with it. The
// options tests therefore expect an empty result and silent streams, the bad usage tests a status
// and a message. Expected texts are compared exactly, so a change of wording in a program has to
// be made here as well.
class TestCliParse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fitOptions_data();
    void fitOptions();
    void fitBadUsage_data();
    void fitBadUsage();
    void fitHelp();
    void fitLostOutput();
    void ellipsoidOptions_data();
    void ellipsoidOptions();
    void ellipsoidBadUsage_data();
    void ellipsoidBadUsage();
    void detectOptions();
    void detectExclusions_data();
    void detectExclusions();
    void detectBadUsage_data();
    void detectBadUsage();
    void detectOutputIsNotThePhotograph();
    void synthOptions_data();
    void synthOptions();
    void synthBadUsage_data();
    void synthBadUsage();
    void synthRun();
};

namespace {

// The program's name, then `arguments`.
QStringList CommandLine(const char *program, const QStringList &arguments)
{
    // The first element stands where argv[0] does, so the options begin at the second.
    return QStringList{QString::fromLatin1(program)} + arguments;
}

// The usage error's first line: "program: message".
QByteArray FirstLine(const QByteArray &text)
{
    return text.left(text.indexOf('\n'));
}

// The usage error of `program` for `arguments`: its exit status and its whole text checked.
template <typename Settings, typename Parse>
void CheckUsageError(const char *program, Parse parse, const QStringList &arguments, const QByteArray &message)
{
    // Settings is named by the caller and Parse is deduced, so the same check serves all four
    // programs. QCOMPARE and QVERIFY return from this function only: the caller goes on after a
    // failure, which is recorded all the same.
    CapturedConsole captured;
    Settings settings;
    const std::optional<int> end = parse(captured.console(), CommandLine(program, arguments), settings);
    QCOMPARE(end, std::optional<int>(cli::kExitUsage));
    const QByteArray err = captured.Err();
    const QByteArray name(program);
    // For the fit program without arguments the line reads "tarnwick-fit: no data file given".
    QCOMPARE(FirstLine(err), name + ": " + message);
    // The leading line break and the blank after the name make sure that the usage text starts a
    // line of its own and names this very program.
    QVERIFY(err.contains("\nUsage: " + name + " "));
    QVERIFY(err.endsWith("Try '" + name + " --help' for more information.\n"));
    // A usage error leaves the output stream empty, so that output sent to a file or a pipe does
    // not receive the message.
    QVERIFY(captured.Out().isEmpty());
}

} // namespace

void TestCliParse::fitOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("resamples");
    QTest::addColumn<qulonglong>("seed");
    QTest::addColumn<double>("sector");
    QTest::addColumn<double>("centreError"); // -1: each file's own
    QTest::addColumn<QStringList>("files");
    // The expected defaults are read from a fresh settings object. A changed default needs no
    // change here; what the rows test is that an option left out leaves its value alone.
    const cli::FitSettings defaults;
    const auto r = defaults.fit.resamples;
    const auto s = qulonglong(defaults.fit.seed);
    const double w = defaults.fit.sectorDegrees;
    QTest::newRow("defaults") << QStringList{"a.txt"} << int(StrainMethod::Fry) << r << s << w << -1.0
                              << QStringList{"a.txt"};
    // The seed is 2^64 - 1, the largest unsigned 64-bit value. It would not survive a detour
    // through a signed integer or a double.
    QTest::newRow("every option")
        << QStringList{"--method", "delaunay", "--resamples", "50", "--seed", "18446744073709551615", "--sector",
                       "30", "--centre-error", "0.5", "a.txt", "b.txt"}
        << int(StrainMethod::Delaunay) << 50 << qulonglong(18446744073709551615ULL) << 30.0 << 0.5
        << QStringList{"a.txt", "b.txt"};
    // A width given to three decimals names 180/k exactly.
    QTest::newRow("sector 180/7 to three decimals")
        << QStringList{"--sector", "25.714", "a.txt"} << int(StrainMethod::Fry) << r << s << 180.0 / 7 << -1.0
        << QStringList{"a.txt"};
    // Zero is a value in its own right for both options: a centre error of 0 must count as given,
    // unlike the -1 of the other rows, which stands for an option left out.
    QTest::newRow("no resamples, no error") << QStringList{"--resamples", "0", "--centre-error", "0", "a.txt"}
                                            << int(StrainMethod::Fry) << 0 << s << w << 0.0 << QStringList{"a.txt"};
    QTest::newRow("theta") << QStringList{"--method", "theta", "a.txt"} << int(StrainMethod::ThetaCurves) << r << s << w
                           << -1.0 << QStringList{"a.txt"};
}

void TestCliParse::fitOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, method);
    QFETCH(int, resamples);
    QFETCH(qulonglong, seed);
    QFETCH(double, sector);
    QFETCH(double, centreError);
    QFETCH(QStringList, files);
    CapturedConsole captured;
    cli::FitSettings settings;
    const std::optional<int> end =
        cli::ParseFitArguments(captured.console(), CommandLine(cli::kFitProgram, arguments), settings);
    // On failure the test shows what the parser wrote to the error stream.
    QVERIFY2(!end, captured.Err().constData());
    QCOMPARE(int(settings.method), method);
    QCOMPARE(settings.fit.resamples, resamples);
    QCOMPARE(qulonglong(settings.fit.seed), seed);
    // QCOMPARE lets doubles differ by about one part in 10^12. The 25.714 of the sector row is
    // about one part in 10^5 away from 180/7, so the row passes only if the parser puts the exact
    // width in its place.
    QCOMPARE(settings.fit.sectorDegrees, sector);
    // A negative expected value means that the option was not given. Then only the flag is
    // checked, not the number left in the settings.
    QCOMPARE(settings.centreErrorGiven, centreError >= 0);
    if (centreError >= 0)
        QCOMPARE(settings.fit.centreError, centreError);
    QCOMPARE(settings.files, files);
    QVERIFY(captured.Out().isEmpty() && captured.Err().isEmpty());
}

void TestCliParse::fitBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // The messages are the first line of the error without the program's name, which
    // CheckUsageError() puts in front.
    QTest::newRow("no file") << QStringList{} << QByteArray("no data file given");
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << QByteArray("Unknown option 'bogus'.");
    // The option comes last here, so there is nothing left to be its value; the file before it
    // does not help.
    QTest::newRow("missing value") << QStringList{"a.txt", "--seed"} << QByteArray("Missing value after '--seed'.");
    // The second value does not replace the first: a repeated option is refused.
    QTest::newRow("given twice") << QStringList{"--resamples", "1", "--resamples", "2", "a.txt"}
                                 << QByteArray("--resamples is given more than once");
    // One more than the largest count allowed, so the row tests the limit itself.
    QTest::newRow("resamples past the maximum")
        << QStringList{"--resamples", "100001", "a.txt"} << QByteArray("--resamples takes a whole number from 0 to 100000");
    // The -1 is read as the value of --seed and not as another option, which is why the message
    // speaks of the range.
    QTest::newRow("negative seed") << QStringList{"--seed", "-1", "a.txt"}
                                   << QByteArray("--seed takes a whole number from 0 to 18446744073709551615");
    QTest::newRow("unknown method") << QStringList{"--method", "mohr", "a.txt"}
                                    << QByteArray("--method takes fry, delaunay, rfphi, nfry or theta");
    // 180/50 is 3.6, which lies between k = 3 and k = 4, and these give the widths 60 and 45 named
    // in the message.
    QTest::newRow("sector between widths")
        << QStringList{"--sector", "50", "a.txt"}
        << QByteArray("--sector takes 180/k degrees for a whole k from 3 to 90 (60 down to 2); 50 is not one of "
                      "them: the nearest are 60 and 45");
    // Text that is no number gets its own message, apart from the one for a number that is not an
    // allowed width.
    QTest::newRow("sector not a number") << QStringList{"--sector", "wide", "a.txt"}
                                         << QByteArray("--sector takes a width in degrees, not \"wide\"");
    QTest::newRow("negative centre error")
        << QStringList{"--centre-error", "-1", "a.txt"}
        << QByteArray("--centre-error takes a standard deviation in data units from 0 to 10000000000, not \"-1\"");
}

void TestCliParse::fitBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    CheckUsageError<cli::FitSettings>(cli::kFitProgram, cli::ParseFitArguments, arguments, message);
}

void TestCliParse::fitHelp()
{
    // A fresh console and fresh settings for each spelling, so the text of one cannot satisfy the
    // checks of the next.
    for (const char *option : {"--help", "--help-all", "-h"}) {
        CapturedConsole captured;
        cli::FitSettings settings;
        const std::optional<int> end =
            cli::ParseFitArguments(captured.console(), CommandLine(cli::kFitProgram, {option}), settings);
        // Help ends the program with the same status as a run that fitted every file. The result
        // holds a value even so, and that is what tells the caller not to go on.
        QCOMPARE(end, std::optional<int>(cli::kFitExitFitted));
        const QByteArray out = captured.Out();
        QVERIFY2(out.startsWith("Usage: "), option);
        QVERIFY(out.contains("--centre-error <E>"));
        QVERIFY(out.contains("Exit status: 0 when every file was fitted"));
        // Help that was asked for goes to the output stream, while the usage errors go to the
        // error stream.
        QVERIFY(captured.Err().isEmpty());
    }
}

// A full disk: the header cannot be written, the run stops at once and says so.
void TestCliParse::fitLostOutput()
{
    // On Linux this device opens like any file but fails every write for lack of space. Where it
    // does not exist the test is skipped, not failed.
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full)
        QSKIP("no /dev/full here");
    CapturedConsole captured;
    cli::FitSettings settings;
    // The file does not exist. The exact comparison of the error text below therefore also shows
    // that the run ended without a word about it.
    settings.files = {QStringLiteral("/nonexistent/a.txt")};
    // Only the output stream is replaced; errors still go to the captured console, where they can
    // be read.
    const int status = cli::RunFit({full, captured.console().err}, settings);
    // Closed before the comparisons, since a failed one returns at once and would leave the stream
    // open.
    std::fclose(full);
    QCOMPARE(status, cli::kExitOutputLost);
    QCOMPARE(captured.Err(), QByteArray("tarnwick-fit: the output could not be written: No space left on device\n"));
}

void TestCliParse::ellipsoidOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("resamples");
    QTest::addColumn<int>("sectionResamples");
    QTest::addColumn<qulonglong>("seed");
    QTest::addColumn<bool>("tables");
    // As for the fit program, the expected defaults come from the options type itself.
    const fry::SampleFitOptions defaults;
    QTest::newRow("defaults") << QStringList{"s.txt"} << defaults.ellipsoidResamples << defaults.sectionResamples
                              << qulonglong(defaults.seed) << false;
    // The counts sit at 0 and at 100000, and the two kinds of resamples get different values, so a
    // mix-up between the options would show.
    QTest::newRow("samples") << QStringList{"--resamples", "0", "--section-resamples", "100000", "--seed", "3",
                                            "s.txt", "t.txt"}
                             << 0 << 100000 << qulonglong(3) << false;
    // With --sections the files are tables. The section resamples keep their default here, as
    // giving them along with --sections is bad usage.
    QTest::newRow("tables") << QStringList{"--sections", "--resamples", "20", "s.csv"} << 20
                            << defaults.sectionResamples << qulonglong(defaults.seed) << true;
}

void TestCliParse::ellipsoidOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, resamples);
    QFETCH(int, sectionResamples);
    QFETCH(qulonglong, seed);
    QFETCH(bool, tables);
    CapturedConsole captured;
    cli::EllipsoidSettings settings;
    const std::optional<int> end =
        cli::ParseEllipsoidArguments(captured.console(), CommandLine(cli::kEllipsoidProgram, arguments), settings);
    QVERIFY2(!end, captured.Err().constData());
    QCOMPARE(settings.fit.ellipsoidResamples, resamples);
    QCOMPARE(settings.fit.sectionResamples, sectionResamples);
    QCOMPARE(qulonglong(settings.fit.seed), seed);
    QCOMPARE(settings.sectionsTables, tables);
    // The files come last on each command line, so they are compared with its tail. In the samples
    // row there are 8 arguments and 2 files: mid(6) gives s.txt and t.txt.
    QCOMPARE(settings.files, arguments.mid(arguments.size() - settings.files.size()));
    // An empty list would equal an empty tail, so at least one file is asked for separately.
    QVERIFY(!settings.files.isEmpty());
}

void TestCliParse::ellipsoidBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no sample") << QStringList{} << QByteArray("no sample file given");
    // The same lack of a file as in the row above, but with --sections the message asks for a
    // table.
    QTest::newRow("no table") << QStringList{"--sections"} << QByteArray("no table of sections given");
    QTest::newRow("section resamples with tables")
        << QStringList{"--sections", "--section-resamples", "5", "s.csv"}
        << QByteArray("--section-resamples has no sections to resample with --sections");
    // Text that is no number gets the range message here, as a number outside the range would.
    QTest::newRow("resamples not a number") << QStringList{"--resamples", "x", "s.txt"}
                                            << QByteArray("--resamples takes a whole number from 0 to 100000");
    // Repeating an option is refused even when both values agree.
    QTest::newRow("seed given twice") << QStringList{"--seed", "1", "--seed", "1", "s.txt"}
                                      << QByteArray("--seed is given more than once");
    QTest::newRow("unknown option") << QStringList{"--sample", "s.txt"} << QByteArray("Unknown option 'sample'.");
}

void TestCliParse::ellipsoidBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    CheckUsageError<cli::EllipsoidSettings>(cli::kEllipsoidProgram, cli::ParseEllipsoidArguments, arguments,
                                            message);
}

// Every choice of the detection read into its options; auto leaves each to the picture.
void TestCliParse::detectOptions()
{
    // The cases look at different fields, so each brings its own check as a function instead of
    // filling data columns.
    struct Case {
        QStringList arguments;
        std::function<void(const cli::DetectSettings &)> check;
    };
    // Captured by reference in the first check, which is safe to do because the checks run before
    // this function returns.
    const GrainDetectionOptions defaults;
    // First nothing but a photograph, then a value for each choice, then auto where an option
    // allows it.
    const QList<Case> cases = {
        {{"p.png"},
         [&](const cli::DetectSettings &s) {
             QCOMPARE(int(s.detection.scene), int(defaults.scene));
             QCOMPARE(int(s.detection.polarity), int(defaults.polarity));
             QCOMPARE(int(s.detection.threshold), int(defaults.threshold));
             QCOMPARE(s.detection.smoothing, defaults.smoothing);
             QCOMPARE(s.detection.grainSize, defaults.grainSize);
             QCOMPARE(s.detection.minArea, defaults.minArea);
             QCOMPARE(s.detection.maxArea, defaults.maxArea);
             // Splitting is on unless --no-split turns it off, as the next case does.
             QVERIFY(s.detection.split);
             QVERIFY(s.output.isEmpty() && s.strokes.isEmpty() && s.exclusions.empty());
         }},
        {{"--scene", "packed", "--grains", "light", "--threshold", "local", "--smoothing", "2.5", "--grain-size",
          "40", "--local-window", "31", "--min-area", "12", "--max-area", "5000", "--no-split", "a.png", "b.png"},
         [](const cli::DetectSettings &s) {
             QCOMPARE(int(s.detection.scene), int(GrainScene::Packed));
             QCOMPARE(int(s.detection.polarity), int(GrainPolarity::Light));
             QCOMPARE(int(s.detection.threshold), int(GrainThreshold::Local));
             QCOMPARE(s.detection.smoothing, 2.5);
             QCOMPARE(s.detection.grainSize, 40.0);
             QCOMPARE(s.detection.localWindow, 31);
             QCOMPARE(s.detection.minArea, 12.0);
             QCOMPARE(s.detection.maxArea, 5000.0);
             QVERIFY(!s.detection.split);
             QCOMPARE(s.photos, QStringList({"a.png", "b.png"}));
         }},
        {{"--scene", "matrix", "--grains", "both", "--smoothing", "auto", "--grain-size", "auto", "--local-window",
          "auto", "--min-area", "auto", "--teach", "strokes.png", "-o", "out.txt", "p.png"},
         [](const cli::DetectSettings &s) {
             QCOMPARE(int(s.detection.scene), int(GrainScene::Matrix));
             QCOMPARE(int(s.detection.polarity), int(GrainPolarity::Both));
             // These are the stored forms of auto: -1 for the smoothing, and 0 for the grain size,
             // the local window and the smallest area.
             QCOMPARE(s.detection.smoothing, -1.0);
             QCOMPARE(s.detection.grainSize, 0.0);
             QCOMPARE(s.detection.localWindow, 0);
             QCOMPARE(s.detection.minArea, 0.0);
             QCOMPARE(s.strokes, QStringLiteral("strokes.png"));
             QCOMPARE(s.output, QStringLiteral("out.txt"));
         }},
    };
    for (const Case &c : cases) {
        CapturedConsole captured;
        cli::DetectSettings settings;
        const std::optional<int> end =
            cli::ParseDetectArguments(captured.console(), CommandLine(cli::kDetectProgram, c.arguments), settings);
        QVERIFY2(!end, captured.Err().constData());
        c.check(settings);
        // A failed comparison returns from the check only, so the loop goes on. The flag stays set
        // for the rest of this function, which means that the first warning names the case that
        // failed.
        if (QTest::currentTestFailed())
            qWarning() << "arguments:" << c.arguments;
    }
}

void TestCliParse::detectExclusions_data()
{
    // The expected boxes are written with the smaller coordinates first, whichever way round the
    // arguments give the corners.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QRectF>>("boxes");
    QTest::newRow("one") << QStringList{"--exclude", "10,20,30,40", "p.png"}
                         << QList<QRectF>{QRectF(QPointF(10, 20), QPointF(30, 40))};
    // Any two opposite corners, blanks allowed; the option may be given again.
    QTest::newRow("corners either way, twice")
        << QStringList{"--exclude", "30, 40, 10, 20", "--exclude", "-5,0,5,-1e9", "p.png"}
        << QList<QRectF>{QRectF(QPointF(10, 20), QPointF(30, 40)), QRectF(QPointF(-5, -1e9), QPointF(5, 0))};
}

void TestCliParse::detectExclusions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QRectF>, boxes);
    CapturedConsole captured;
    cli::DetectSettings settings;
    QVERIFY(!cli::ParseDetectArguments(captured.console(), CommandLine(cli::kDetectProgram, arguments), settings));
    // The sizes must agree before the loop, which uses the index of one list in the other.
    QCOMPARE(settings.exclusions.size(), size_t(boxes.size()));
    for (size_t i = 0; i < settings.exclusions.size(); ++i) {
        const PictureRegion &region = settings.exclusions[i];
        // A box becomes a region of four corners, with the top left at 0 and the opposite one at
        // 2. "30, 40, 10, 20" has to give (10, 20) and (30, 40), and "-5,0,5,-1e9" gives (-5,
        // -1e9) and (5, 0).
        QCOMPARE(region.size(), qsizetype(4));
        QCOMPARE(region[0], boxes[int(i)].topLeft());
        QCOMPARE(region[2], boxes[int(i)].bottomRight());
    }
}

void TestCliParse::detectBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no photograph") << QStringList{} << QByteArray("no photograph given");
    QTest::newRow("unknown grains") << QStringList{"--grains", "grey", "p.png"}
                                    << QByteArray("--grains takes dark, light, both or auto");
    QTest::newRow("unknown scene") << QStringList{"--scene", "loose", "p.png"}
                                   << QByteArray("--scene takes auto, matrix or packed");
    QTest::newRow("unknown threshold") << QStringList{"--threshold", "otsu", "p.png"}
                                       << QByteArray("--threshold takes global or local");
    // An odd window has a pixel in its middle; 30 lies within the range and is refused only for
    // being even.
    QTest::newRow("even local window") << QStringList{"--local-window", "30", "p.png"}
                                       << QByteArray("--local-window takes odd pixels from 3 to 1001, or auto");
    // Each area is allowed by itself. Only the two together are wrong, as 20 is below 50.
    QTest::newRow("max below min") << QStringList{"--min-area", "50", "--max-area", "20", "p.png"}
                                   << QByteArray("--max-area is below --min-area");
    QTest::newRow("exclusion of three numbers")
        << QStringList{"--exclude", "1,2,3", "p.png"}
        << QByteArray("--exclude takes X0,Y0,X1,Y1: two opposite corners of a rectangle in picture pixels");
    // Both corners have x = 1, so the rectangle has no width. It gets the same message as a wrong
    // count of numbers.
    QTest::newRow("flat exclusion")
        << QStringList{"--exclude", "1,2,1,9", "p.png"}
        << QByteArray("--exclude takes X0,Y0,X1,Y1: two opposite corners of a rectangle in picture pixels");
    // An empty name is refused instead of being taken for an option left out, which also leaves
    // the strokes empty in the settings.
    QTest::newRow("empty strokes") << QStringList{"--teach", "", "p.png"} << QByteArray("--teach needs a file of strokes");
    QTest::newRow("empty output") << QStringList{"-o", "", "p.png"} << QByteArray("-o needs a file name");
    // One output name cannot serve two photographs.
    QTest::newRow("output of two photographs")
        << QStringList{"-o", "out.txt", "a.png", "b.png"} << QByteArray("-o writes the grains of one photograph");
    QTest::newRow("repeated option") << QStringList{"--scene", "auto", "--scene", "auto", "p.png"}
                                     << QByteArray("--scene is given more than once");
}

void TestCliParse::detectBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    CheckUsageError<cli::DetectSettings>(cli::kDetectProgram, cli::ParseDetectArguments, arguments, message);
}

// -o must not replace the photograph it is made from, under any name of that file.
void TestCliParse::detectOutputIsNotThePhotograph()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("p.png"));
    // An empty file will do, since the options are refused before any picture is read. It has to
    // exist, though, for the link to lead to a file.
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(photo, link));
    // The same file by its own path, through a link with another name and ending, and by a path
    // with a needless "/./". Comparing the names as text would catch only the first.
    for (const QString &output : {photo, link, dir.path() + QStringLiteral("/./p.png")})
        CheckUsageError<cli::DetectSettings>(
            cli::kDetectProgram, cli::ParseDetectArguments, {"-o", output, photo},
            "-o names the photograph itself: choose another file for the data");
}

void TestCliParse::synthOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("size");
    QTest::addColumn<qulonglong>("seed");
    QTest::addColumn<double>("shear"); // NaN: a pure shear
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("photo");
    // Any ordinary number could be meant as a shear, so NaN marks the rows that give none.
    const double pure = qQNaN();
    QTest::newRow("defaults") << QStringList{"out.txt"} << 300 << 6000.0 << qulonglong(1) << pure << 2.0 << 0.0
                              << QString();
    // A photograph has its own defaults: fewer grains in a square of pixels.
    QTest::newRow("photograph") << QStringList{"--photo", "p.png", "out.txt"} << 250 << 600.0 << qulonglong(1)
                                << pure << 2.0 << 0.0 << "p.png";
    // The negative angle must be read as the value of --angle, not as an option.
    QTest::newRow("pure shear") << QStringList{"--points", "2", "--ratio", "3.5", "--angle", "-30", "--size",
                                               "1000", "--seed", "9", "out.txt"}
                                << 2 << 1000.0 << qulonglong(9) << pure << 3.5 << -30.0 << QString();
    // Ratio and angle keep their defaults of 2 and 0 beside a simple shear; giving them together
    // with --shear is bad usage.
    QTest::newRow("simple shear") << QStringList{"--shear", "-1.5", "out.txt"} << 300 << 6000.0 << qulonglong(1)
                                  << -1.5 << 2.0 << 0.0 << QString();
}

void TestCliParse::synthOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, points);
    QFETCH(double, size);
    QFETCH(qulonglong, seed);
    QFETCH(double, shear);
    QFETCH(double, ratio);
    QFETCH(double, angle);
    QFETCH(QString, photo);
    CapturedConsole captured;
    cli::SynthRequest request;
    const std::optional<int> end =
        cli::ParseSynthArguments(captured.console(), CommandLine(cli::kSynthProgram, arguments), request);
    QVERIFY2(!end, captured.Err().constData());
    QCOMPARE(request.centres.points, points);
    // --size is the side of a square, so the one number has to arrive in both the width and the
    // height.
    QCOMPARE(request.centres.width, size);
    QCOMPARE(request.centres.height, size);
    QCOMPARE(qulonglong(request.centres.seed), seed);
    // NaN is not equal to itself, so the mark has to be found with qIsNaN() and not by a
    // comparison.
    QCOMPARE(request.shear.has_value(), !qIsNaN(shear));
    // The optional may be read only when it holds a value, which the rows of a pure shear do not
    // have.
    if (request.shear)
        QCOMPARE(*request.shear, shear);
    QCOMPARE(request.ratio, ratio);
    QCOMPARE(request.angle, angle);
    QCOMPARE(request.photo, photo);
    QCOMPARE(request.output, QStringLiteral("out.txt"));
}

void TestCliParse::synthBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("two outputs") << QStringList{"a.txt", "b.txt"} << QByteArray("give one output file");
    // Each option is good by itself; the parser refuses the pair.
    QTest::newRow("photograph under simple shear") << QStringList{"--photo", "p.png", "--shear", "1", "out.txt"}
                                                   << QByteArray("--photo takes a pure shear, not --shear");
    // One pixel below the smallest photograph. The limit belongs to --photo: without it the parser
    // accepts a size of 10, as synthRun() shows.
    QTest::newRow("photograph too small") << QStringList{"--photo", "p.png", "--size", "63", "out.txt"}
                                          << QByteArray("--size of a photograph takes 64 to 8000 pixels");
    QTest::newRow("angle with a shear") << QStringList{"--shear", "1", "--angle", "10", "out.txt"}
                                        << QByteArray("--shear cannot be given with --ratio or --angle");
    // One past the limit, which the message prints in the short form 1e+06.
    QTest::newRow("shear past the limit") << QStringList{"--shear", "1000001", "out.txt"}
                                          << QByteArray("--shear takes a number from -1e+06 to 1e+06");
    QTest::newRow("negative size") << QStringList{"--size", "-5", "out.txt"}
                                   << QByteArray("--size takes a positive number of units");
}

void TestCliParse::synthBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    CheckUsageError<cli::SynthRequest>(cli::kSynthProgram, cli::ParseSynthArguments, arguments, message);
}

// The run writes the file and reports it; a square too small for its centres is refused as bad
// usage, and nothing is written.
void TestCliParse::synthRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    {
        // The block ends the first run's console and request before the second run makes its own,
        // so no text of the first can be taken for the second's.
        CapturedConsole captured;
        cli::SynthRequest request;
        QVERIFY(!cli::ParseSynthArguments(captured.console(),
                                          CommandLine(cli::kSynthProgram, {"--points", "20", "--size", "2000", path}),
                                          request));
        const int status = cli::RunSynth(captured.console(), request);
        captured.OutputClosed();
        QCOMPARE(status, cli::kSynthExitWritten);
        // Neither --ratio nor --angle was given, so the report shows the defaults, 2 and 0.
        QCOMPARE(captured.Out(), QByteArray("20 centres written: synthetic pure shear: R 2, long axis 0 deg\n"));
        QVERIFY(captured.Err().isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file carries the same description as the report, so the data tell how they were
        // made.
        QVERIFY(file.readAll().contains("synthetic pure shear: R 2, long axis 0 deg"));
        // Removed so that the last check of this test can show that the second run wrote nothing
        // to the same path.
        QVERIFY(file.remove());
    }
    CapturedConsole captured;
    cli::SynthRequest request;
    // The parser accepts this, as each number is allowed by itself. That 300 centres do not fit is
    // found only by the run.
    QVERIFY(!cli::ParseSynthArguments(captured.console(),
                                      CommandLine(cli::kSynthProgram, {"--points", "300", "--size", "10", path}),
                                      request));
    QCOMPARE(cli::RunSynth(captured.console(), request), cli::kExitUsage);
    // A square of side 10 has at most 11 x 11 = 121 positions in whole units, too few for 300
    // centres. The count in the message is not compared: the text before it and the text after it
    // are checked apart.
    QVERIFY(FirstLine(captured.Err())
                .startsWith("tarnwick-synth: --size 10 is too small for 300 centres: rounded to whole units only "));
    QVERIFY(FirstLine(captured.Err()).endsWith(" of them are distinct"));
    QVERIFY(!QFile::exists(path));
}

// Runs without an application object, since the tests here call the parsers and the runs directly
// and need no event loop.
QTEST_APPLESS_MAIN(TestCliParse)
#include "tst_cliparse.moc"
