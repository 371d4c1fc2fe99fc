#include "core/formats/datafile.h"
#include "core/formats/inputfile.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "csvrows.h"
#include "runprogram.h"
#include "poissondisc.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <functional>
#include <random>

using fry::test::CsvRows;

// tarnwick-fit and tarnwick-synth as a script runs them: the samples of known strain, error rows
// for bad files and special files, notes, lost output, exit codes and usage.
class TestFitCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void samplesWithinTheirIntervals();
    void errorRows_data();
    void errorRows();
    void specialFiles_data();
    void specialFiles();
    void notes_data();
    void notes();
    void lostOutput_data();
    void lostOutput();
    void badUsage_data();
    void badUsage();
    void sectorWidths_data();
    void sectorWidths();
    void help();
    void centreErrorTakesBiasOff();
    void sameSeedSameResult();
    void methods_data();
    void methods();
    void trueReasons_data();
    void trueReasons();
    void latticesWarned_data();
    void latticesWarned();
    void tooFewResamples_data();
    void tooFewResamples();
    void centreErrorPointByPoint_data();
    void centreErrorPointByPoint();
    void namesThatAreNotUtf8();
    void synthRoundTrip();
    void photographSample();
    void synthBadUsage_data();
    void synthBadUsage();

private:
    // Shared by the test functions and removed with the test object. It holds the special files
    // made in initTestCase and the grain files written later, so names in it must not clash. Tests
    // that need a folder of their own make a local QTemporaryDir.
    QTemporaryDir mDir;
};

using fry::test::Run;
using fry::test::RunProgram;
using fry::test::RunProgramWithBytes;

namespace {

// The tests index rows by position in this list: 2 points, 3 R, 6 axis_deg, 9 ref_deg, 11
// resamples, 12 seconds, 13 error, 14 note, 15 method. A column put in anywhere but at the end
// shifts those numbers, and any added column changes the row size of 16 that is checked
// throughout.
const QString kHeader = QStringLiteral("file,name,points,R,R_low,R_high,axis_deg,axis_low_deg,axis_high_deg,"
                                       "ref_deg,to_ref_deg,resamples,seconds,error,note,method");

// The setup function receives the QProcess so that a test can redirect or close the child's
// standard output; most callers leave it out.
Run RunFit(const QStringList &arguments, const std::function<void(QProcess &)> &setup = {})
{
    // TARNWICK_FIT must expand to a string literal, as QStringLiteral accepts nothing else.
    return RunProgram(QStringLiteral(TARNWICK_FIT), arguments, setup);
}

Run RunSynth(const QStringList &arguments, const std::function<void(QProcess &)> &setup = {})
{
    return RunProgram(QStringLiteral(TARNWICK_SYNTH), arguments, setup);
}

QString Sample(const char *name)
{
    // TARNWICK_SAMPLES and the slash are joined by the compiler as adjacent literals, so the macro
    // must be a literal too, and needs no slash at its end.
    return QStringLiteral(TARNWICK_SAMPLES "/") + QLatin1String(name);
}

// The file is closed when the QFile goes out of scope on return, which flushes its buffer. The
// content is therefore on disk before a caller starts the program that reads it.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A data file of the points, with the reference line at 45 degrees so that to_ref_deg would
// have a value whenever the axis has one.
QByteArray DataFile(const char *name, const std::vector<fry::DataPoint> &points)
{
    return fry::WriteDataFile(QLatin1String(name), 0, 0, 0, 1.0, points);
}

// The side grows with the square root of n, which keeps the density the same for any count: one
// centre per 100 by 100 units on average. 300 points get a side of about 1732. The strain is
// applied after the points are placed, with the angle turned from degrees into radians.
std::vector<fry::DataPoint> HardCore(int n, double ratio, double degrees, uint64_t seed)
{
    fry::SyntheticOptions options;
    options.points = n;
    options.width = options.height = 100 * std::sqrt(double(n));
    options.seed = seed;
    return fry::PureShear(fry::HardCorePoints(options), ratio, degrees * fry::kTruePi / 180);
}

// 500 grains of mixed size and shape, strained by R 2.5 with the long axis at 0.5 rad.
std::vector<fry::Grain> KnownStrainGrains()
{
    fry::GrainSetOptions options;
    options.grains = 500;
    options.radiusSpread = 0.2;
    options.initialRatio = 1.3;
    options.seed = 8;
    return fry::DeformGrains(fry::NonOverlappingGrains(options), 2.5, 0.5);
}

} // namespace

// Makes the files that specialFiles_data names, so the names here and in that table must agree.
// The FIFO belongs to the test's user with read permission, so its refusal cannot come from access
// rights.
void TestFitCli::initTestCase()
{
    QVERIFY(mDir.isValid());
    // The special files the batch fit must refuse rather than read.
    QCOMPARE(mkfifo(QFile::encodeName(mDir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(QDir(mDir.path()).mkdir(QStringLiteral("folder")));
    // A link that points to itself: following it never reaches a file, and the system gives up
    // with an error.
    QVERIFY(QFile::link(mDir.filePath(QStringLiteral("loop")), mDir.filePath(QStringLiteral("loop"))));
    // Looks like an ordinary name in the folder. Only a check that follows the link sees the
    // device behind it.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), mDir.filePath(QStringLiteral("zero-link"))));
    // Sparse: the size counts, not the disk space.
    QFile large(mDir.filePath(QStringLiteral("large.txt")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    QVERIFY(large.resize(fry::kMaxDataFileBytes + 1));
}

void TestFitCli::samplesWithinTheirIntervals()
{
    // The README's objective fits of the samples, with default resamples and seed: R and the
    // long axis lie within the 95 % intervals given there, and the true strain within the row's.
    struct Expected {
        const char *file;
        double rLow, rHigh, axisLow, axisHigh, trueR, trueAxis;
    };
    // The file name gives 120 degrees, but an axis has no direction, so it is reported as 120 -
    // 180 = -60. For simple shear of 1 the true values follow from the shear: R is ((1 + sqrt(5))
    // / 2) squared = 2.618, and the axis lies at half of atan(2 / 1), 31.72 degrees.
    const Expected expected[] = {
        {"pure-shear-R2-30deg.txt", 1.75, 2.18, 26.4, 31.7, 2.0, 30.0},
        {"pure-shear-R3-120deg.txt", 2.84, 3.23, -61.4, -58.0, 3.0, -60.0},
        {"simple-shear-gamma1.txt", 2.41, 2.82, 30.6, 34.1, 2.618, 31.72},
    };
    QStringList files;
    for (const Expected &e : expected)
        files << Sample(e.file);
    // All three samples go to one run, so this also checks that the rows come in the order of the
    // arguments under a single header.
    const Run run = RunFit(files);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].join(QLatin1Char(',')), kHeader);
    for (size_t k = 0; k < 3; ++k) {
        const QStringList &row = rows[k + 1];
        const Expected &e = expected[k];
        QCOMPARE(row.size(), 16);
        QCOMPARE(row[0], files[qsizetype(k)]);
        QVERIFY(row[1].startsWith(QStringLiteral("synthetic ")));
        QCOMPARE(row[2], QStringLiteral("300"));
        const double r = row[3].toDouble(), axis = row[6].toDouble();
        // Two different checks follow. The fitted value must lie in the fixed interval of the
        // table, while the true value must lie strictly inside the interval that the program
        // itself printed.
        QVERIFY2(r >= e.rLow && r <= e.rHigh, qPrintable(row[3]));
        QVERIFY2(axis >= e.axisLow && axis <= e.axisHigh, qPrintable(row[6]));
        QVERIFY(row[4].toDouble() < e.trueR && e.trueR < row[5].toDouble());
        QVERIFY(row[7].toDouble() < e.trueAxis && e.trueAxis < row[8].toDouble());
        QCOMPARE(row[9], QStringLiteral("0")); // the reference line is the x axis
        QCOMPARE(row[10], row[6]);
        QCOMPARE(row[11], QStringLiteral("500"));
        QVERIFY(row[12].toDouble() > 0);
        QCOMPARE(row[13], QString());
        QCOMPARE(row[14], QString()); // 300 random points, strain found: nothing to warn of
        QCOMPARE(row[15], QStringLiteral("fry"));
    }
}

void TestFitCli::errorRows_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("points");

    QTest::newRow("missing file") << QByteArray() << "cannot read the file: it does not exist"
                                  << "";
    QTest::newRow("too few points")
        << QByteArray("Name: five\r\n1 2\r\n3 4\r\n5 7\r\n8 1\r\n9 9\r\n")
        << QStringLiteral("too few points: 5 (the fit needs at least %1)").arg(fry::kMinPointsForObjectiveFit)
        << "5";
    QByteArray line = "Name: on one line\r\n";
    for (int k = 0; k < 40; ++k)
        line += QByteArray::number(k * 10) + ' ' + QByteArray::number(k * 5) + "\r\n";
    QTest::newRow("points on one line") << line << "no ellipse fits these points (do they lie on one line?)"
                                        << "40";
    // Counted on distinct centres: copies add nothing to fit.
    QByteArray identical = "Name: one place\r\n";
    for (int k = 0; k < 100; ++k)
        identical += "500 700\r\n";
    QTest::newRow("100 identical points")
        << identical
        << QStringLiteral("too few distinct points: 1 of 100 (the fit needs at least %1)")
               .arg(fry::kMinPointsForObjectiveFit)
        << "100";
    QByteArray nineSites = "Name: nine sites\r\n";
    for (int k = 0; k < 1000; ++k)
        nineSites += QByteArray::number(k % 3 * 100) + ' ' + QByteArray::number(k / 3 % 3 * 100) + "\r\n";
    // An error the size of the grid's spacing leaves no vacancy to fit: refused, not fitted.
    QByteArray blurred = "Name: blurred\r\nCentreError: 60\r\n";
    for (int k = 0; k < 400; ++k)
        blurred += QByteArray::number(k % 20 * 100 + k * 37 % 41) + ' ' + QByteArray::number(k / 20 * 100 + k * 53 % 43) + "\r\n";
    QTest::newRow("stated error beyond the spacing")
        << blurred
        << QStringLiteral("the stated centre error 60 is larger than these points' spacing allows (at most SPACING: "
                          "half their typical spacing)")
        << "400";
    QTest::newRow("1000 points on 9 sites")
        << nineSites
        << QStringLiteral("too few distinct points: 9 of 1000 (the fit needs at least %1)")
               .arg(fry::kMinPointsForObjectiveFit)
        << "1000";

    // Neither reads as a single point; the error must not send the user looking for lost points.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    const QString notData = QStringLiteral("not a Tarnwick data file");
    QTest::newRow("picture") << png << notData << QString();
    QTest::newRow("prose") << QByteArray("Field notes, outcrop 4\r\nFoliation steep; quartz flattened.\r\n")
                           << notData << QString();
}

void TestFitCli::errorRows()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QString, points);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data, \"odd\" name.txt"));
    if (!content.isEmpty())
        QVERIFY(WriteFile(path, content));
    // The good file's row is still written, after the bad one.
    const Run run = RunFit(
        {QStringLiteral("--resamples"), QStringLiteral("20"), path, Sample("pure-shear-R2-30deg.txt")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[1].size(), 16);
    QCOMPARE(rows[1][0], path);
    QCOMPARE(rows[1][2], points);
    QCOMPARE(rows[1][3], QString());
    if (error.contains(QLatin1String("SPACING"))) {
        // The limit is half the grid's spacing of 100, within the jitter's change of the hull.
        const QStringList parts = error.split(QStringLiteral("SPACING"));
        QVERIFY2(rows[1][13].startsWith(parts[0]) && rows[1][13].endsWith(parts[1]), qPrintable(rows[1][13]));
        const double limit = rows[1][13].mid(parts[0].size()).section(QLatin1Char(':'), 0, 0).toDouble();
        QVERIFY2(limit > 45 && limit < 55, qPrintable(rows[1][13]));
    } else {
        QCOMPARE(rows[1][13], error);
    }
    QCOMPARE(rows[1][14], QString());
    QCOMPARE(rows[2][13], QString());
    QCOMPARE(rows[2][11], QStringLiteral("20"));
}

// Here the path alone decides the outcome. The error must come from looking at what the path leads
// to before reading it, and each kind of refusal has its own wording.
void TestFitCli::specialFiles_data()
{
    QTest::addColumn<QString>("path"); // in the test folder, or absolute
    QTest::addColumn<QString>("error");
    const QString notRegular = QStringLiteral(
        "cannot read the file: it is not a regular file (a device, pipe or socket) and is not read");
    // Each would read without end, or block for ever, if it were opened as asked.
    QTest::newRow("/dev/zero") << "/dev/zero" << notRegular;
    QTest::newRow("/dev/urandom") << "/dev/urandom" << notRegular;
    QTest::newRow("FIFO") << "fifo" << notRegular;
    QTest::newRow("link to /dev/zero") << "zero-link" << notRegular;
    QTest::newRow("folder") << "folder"
                            << "cannot read the file: it is a folder, not a file";
    QTest::newRow("symlink loop")
        << "loop"
        << "cannot read the file: it is a link that leads to no file (a broken link or a loop)";
    // The file is a single byte over 64 MB and is reported as 65 MB: the size is rounded up, so
    // the message never shows a refused size equal to the limit.
    QTest::newRow("over the size limit")
        << "large.txt"
        << "cannot read the file: it is too large for a data file (65 MB; the limit is 64 MB)";
}

void TestFitCli::specialFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    // Device paths are used as they stand; the other names are looked up in mDir, where
    // initTestCase made them.
    const QString full = QDir::isAbsolutePath(path) ? path : mDir.filePath(path);
    const Run run = RunFit(
        {QStringLiteral("--resamples"), QStringLiteral("20"), full, Sample("pure-shear-R2-30deg.txt")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].join(QLatin1Char(',')), kHeader);
    // The whole row is compared, so even the resamples and seconds columns must be empty for a
    // file that was not read. The method column still carries the default, fry.
    QCOMPARE(rows[1], QStringList({full, "", "", "", "", "", "", "", "", "", "", "", "", error, "", "fry"}));
    QCOMPARE(rows[2][13], QString());
    QVERIFY(!rows[2][3].isEmpty());
}

// These files can all be fitted, but each gives a reason to doubt the result, which is reported in
// the note column. axisShown is false only for the undeformed points: without strain there is no
// long axis to report.
void TestFitCli::notes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("axisShown");

    // A ratio of 1 leaves the points unstrained, which the second row uses. The seeds are fixed,
    // so each run of the test sees the same points.
    const auto disc = [](int n, double ratio, double degrees, uint64_t seed) {
        return fry::validation::StrainedPoissonDisc(n, ratio, degrees * fry::kTruePi / 180, 100, seed).points;
    };
    QTest::newRow("40 strained points: wide interval") << DataFile("few", disc(40, 5.0, -35.0, 5)) << "40"
                                                       << "few points: wide interval" << true;
    QTest::newRow("300 undeformed points: no strain, no axis")
        << DataFile("undeformed", disc(300, 1.0, 0.0, 2)) << "300"
        << "no strain detected" << false;

    // A perfect lattice gives a confident strain that is not there.
    std::vector<fry::DataPoint> grid;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            grid.push_back({i * 100, j * 100});
    QTest::newRow("square grid of 1600 centres: lattice")
        << DataFile("grid", grid) << "1600"
        << "lattice-like centres: the fit assumes an isotropic arrangement" << true;

    // What of the file the fit did not see: points beyond the dataset's limit, lines it could not read.
    QTest::newRow("5 points beyond the limit")
        << DataFile("large", HardCore(fry::kMaxPoints + 5, 2.0, 30, 3)) << QString::number(fry::kMaxPoints)
        << QStringLiteral("5 points not read (a dataset holds %1)").arg(fry::kMaxPoints) << true;
    // Written by hand because WriteDataFile has no part in making lines with exponents. The
    // reference angle has to be 45 here as well, since notes() expects that value in every row.
    QByteArray exponents = "Tarnwick data: \r\nName: exponents\r\nRefLineAngle= 45 \r\n";
    const auto strained = HardCore(300, 2.0, 30, 4);
    for (size_t k = 0; k < strained.size(); ++k) {
        const fry::DataPoint p = strained[k];
        exponents +=
            k % 2 ? QByteArray::number(double(p.x), 'e', 6) + ' ' + QByteArray::number(double(p.y), 'e', 6)
                  : QByteArray::number(p.x) + ' ' + QByteArray::number(p.y);
        exponents += "\r\n";
    }
    QTest::newRow("every other line with an exponent") << exponents << "150"
                                                       << "150 lines not read" << true;
}

void TestFitCli::notes()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, points);
    QFETCH(QString, note);
    QFETCH(bool, axisShown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.txt"));
    QVERIFY(WriteFile(path, content));

    const Run run = RunFit({path});
    QCOMPARE(run.exitCode, 0); // a note is no error
    QCOMPARE(run.err, QByteArray());
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].size(), 16);
    QCOMPARE(rows[0][14], QStringLiteral("note"));
    const QStringList &row = rows[1];
    QCOMPARE(row.size(), 16);
    QCOMPARE(row[2], points);
    // R is the long axis over the short one, so it cannot fall below 1. It is given even when no
    // strain is detected; only the axis columns are then left empty.
    QVERIFY(row[3].toDouble() >= 1);
    QCOMPARE(row[9], QStringLiteral("45"));
    QCOMPARE(row[13], QString());
    QCOMPARE(row[14], note);
    // Columns 6, 7, 8 and 10 are the axis, its two bounds and the angle to the reference line,
    // which has no meaning without an axis. They must be all filled or all empty. Column 9, the
    // reference line itself, does not depend on the fit.
    for (const int axisColumn : {6, 7, 8, 10})
        QVERIFY2(row[axisColumn].isEmpty() != axisShown,
                 qPrintable(rows[0][axisColumn] + ": " + row[axisColumn]));
}

enum class Output { Full, Closed, SizeLimit, SizeLimitSignal };
Q_DECLARE_METATYPE(Output)

void TestFitCli::lostOutput_data()
{
    QTest::addColumn<bool>("synth");
    QTest::addColumn<QStringList>("arguments"); // "OUT": a data file in the test folder
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("message");
    const QString sample = Sample("pure-shear-R2-30deg.txt");
    const QString noSpace = QStringLiteral("the output could not be written: No space left on device");
    const QString closed = QStringLiteral("standard output is closed: nothing can be written");
    QTest::newRow("fit to /dev/full") << false << QStringList{sample} << Output::Full << noSpace;
    QTest::newRow("fit's help to /dev/full") << false << QStringList{"--help"} << Output::Full << noSpace;
    QTest::newRow("fit with standard output closed")
        << false << QStringList{sample} << Output::Closed << closed;
    // The disk fills in the middle of a row: what was written stays, and the exit says it is not all.
    QTest::newRow("fit cut by the file-size limit")
        << false << QStringList{sample, sample} << Output::SizeLimit
        << QStringLiteral("the output could not be written: File too large");
    // The limit's signal left at its default would end the program: it is ignored, and the exit
    // says the results are incomplete.
    QTest::newRow("fit cut by the file-size limit, its signal at the default")
        << false << QStringList{sample, sample} << Output::SizeLimitSignal
        << QStringLiteral("the output could not be written: File too large");
    // The data file is written; its report is lost.
    QTest::newRow("synth to /dev/full") << true << QStringList{"OUT"} << Output::Full << noSpace;
    QTest::newRow("synth with standard output closed")
        << true << QStringList{"OUT"} << Output::Closed << closed;
}

void TestFitCli::lostOutput()
{
    QFETCH(bool, synth);
    QFETCH(QStringList, arguments);
    QFETCH(Output, output);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("synthetic.txt"));
    arguments.replaceInStrings(QStringLiteral("OUT"), dataFile);
    const QString outputFile = dir.filePath(QStringLiteral("results.csv"));
    const auto setup = [&](QProcess &process) {
        switch (output) {
        case Output::Full:
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
            break;
        case Output::Closed:
            process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
            break;
        case Output::SizeLimit:
            process.setStandardOutputFile(outputFile);
            // Room for the header and part of the first row; the signal ignored, as a full disk
            // gives no signal either.
            process.setChildProcessModifier([] {
                const rlimit limit{200, 200};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
            break;
        case Output::SizeLimitSignal:
            process.setStandardOutputFile(outputFile);
            process.setChildProcessModifier([] {
                const rlimit limit{200, 200};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_DFL);
            });
            break;
        }
    };
    const QString program = synth ? QStringLiteral("tarnwick-synth") : QStringLiteral("tarnwick-fit");
    const Run run = synth ? RunSynth(arguments, setup) : RunFit(arguments, setup);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(QString::fromUtf8(run.err), program + QStringLiteral(": ") + message + QLatin1Char('\n'));
    if (output == Output::SizeLimit || output == Output::SizeLimitSignal) {
        // A prefix of the whole output, cut inside the first row.
        QFile cut(outputFile);
        QVERIFY(cut.open(QIODevice::ReadOnly));
        const QByteArray written = cut.readAll();
        QCOMPARE(written.size(), 200);
        const QByteArray whole = RunFit(arguments).out;
        QVERIFY(whole.size() > 300);
        QVERIFY(whole.startsWith(written));
    }
    if (synth) {
        // Standard output is checked before anything is made: closed, no file is written.
        QFile data(dataFile);
        QCOMPARE(data.exists(), output != Output::Closed);
        if (data.exists()) {
            QVERIFY(data.open(QIODevice::ReadOnly));
            QCOMPARE(fry::ReadDataFile(data.readAll()).points.size(), size_t(300));
        }
    }
}

void TestFitCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString file = Sample("pure-shear-R2-30deg.txt");
    const QString sectors =
        QStringLiteral("--sector takes 180/k degrees for a whole k from 3 to 90 (60 down to 2); ");
    QTest::newRow("no file") << QStringList() << "no data file given";
    QTest::newRow("unknown option") << QStringList({"--bogus", file}) << "Unknown option 'bogus'.";
    QTest::newRow("option without value") << QStringList({file, "--seed"}) << "Missing value after '--seed'.";
    QTest::newRow("resamples not a number")
        << QStringList({"--resamples", "many", file}) << "--resamples takes a whole number from 0 to 100000";
    QTest::newRow("negative resamples") << QStringList({"--resamples", "-1", file}) << "--resamples";
    QTest::newRow("resamples past the maximum")
        << QStringList({"--resamples", "100001", file}) << "--resamples";
    QTest::newRow("seed not a number") << QStringList({"--seed", "x1", file})
                                       << "--seed takes a whole number from 0 to 18446744073709551615";
    QTest::newRow("negative seed") << QStringList({"--seed", "-1", file}) << "--seed takes a whole number";
    QTest::newRow("seed given twice")
        << QStringList({"--seed", "1", "--seed", "2", file}) << "--seed is given more than once";
    QTest::newRow("sector not a number")
        << QStringList({"--sector", "wide", file}) << "--sector takes a width in degrees, not \"wide\"";
    // Widths the sectors cannot have are refused, not rounded without a word.
    QTest::newRow("sector of 0") << QStringList({"--sector", "0", file})
                                 << sectors + "0 is not one of them: the nearest is 2";
    QTest::newRow("sector of 1e-300") << QStringList({"--sector", "1e-300", file})
                                      << sectors + "1e-300 is not one of them: the nearest is 2";
    QTest::newRow("sector of 70") << QStringList({"--sector", "70", file})
                                  << sectors + "70 is not one of them: the nearest is 60";
    QTest::newRow("sector of 90") << QStringList({"--sector", "90", file})
                                  << sectors + "90 is not one of them: the nearest is 60";
    QTest::newRow("sector of 50, between two widths")
        << QStringList({"--sector", "50", file})
        << sectors + "50 is not one of them: the nearest are 60 and 45";
    QTest::newRow("sector of 25.7, short of 180/7")
        << QStringList({"--sector", "25.7", file})
        << sectors + "25.7 is not one of them: the nearest are 25.714 and 22.5";
    QTest::newRow("sector of nan") << QStringList({"--sector", "nan", file})
                                   << sectors + "nan is not one of them\n";
    QTest::newRow("sector of inf") << QStringList({"--sector", "inf", file})
                                   << sectors + "inf is not one of them: the nearest is 60";
    const QString centreError =
        QStringLiteral("--centre-error takes a standard deviation in data units from 0 to 10000000000, not ");
    QTest::newRow("centre error not a number")
        << QStringList({"--centre-error", "small", file}) << centreError + "\"small\"";
    QTest::newRow("negative centre error")
        << QStringList({"--centre-error", "-0.5", file}) << centreError + "\"-0.5\"";
    QTest::newRow("centre error of nan")
        << QStringList({"--centre-error", "nan", file}) << centreError + "\"nan\"";
    QTest::newRow("centre error of inf")
        << QStringList({"--centre-error", "inf", file}) << centreError + "\"inf\"";
    QTest::newRow("centre error beyond the file's bound")
        << QStringList({"--centre-error", "1e11", file}) << centreError + "\"1e11\"";
    QTest::newRow("centre error of 1e308")
        << QStringList({"--centre-error", "1e308", file}) << centreError + "\"1e308\"";
    QTest::newRow("centre error given twice")
        << QStringList({"--centre-error", "1", "--centre-error", "2", file})
        << "--centre-error is given more than once";
    QTest::newRow("unknown method") << QStringList({"--method", "mllf", file})
                                    << "--method takes fry, delaunay, rfphi, nfry or theta";
    QTest::newRow("method in capitals") << QStringList({"--method", "Fry", file})
                                        << "--method takes fry, delaunay, rfphi, nfry or theta";
}

void TestFitCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = RunFit(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith(QStringLiteral("tarnwick-fit: ") + message), qPrintable(err));
    QVERIFY(err.contains(QStringLiteral(
        "Usage: tarnwick-fit [--method fry|delaunay|rfphi|nfry|theta] [--resamples N] [--seed S] [--sector DEG]\n"
        "                    [--centre-error E] FILE...")));
}

void TestFitCli::sectorWidths_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("exact");
    QTest::newRow("25.714 is 180/7") << "25.714"
                                     << "25.714285714285715";
    QTest::newRow("16.364 is 180/11") << "16.364"
                                      << "16.363636363636363";
    QTest::newRow("2.0004 is 2, the narrowest") << "2.0004"
                                                << "2";
    QTest::newRow("60, the widest") << "60"
                                    << "60.0";
}

void TestFitCli::sectorWidths()
{
    // A width given to the digits shown in the list is the width 180/k itself.
    QFETCH(QString, given);
    QFETCH(QString, exact);
    const QString file = Sample("simple-shear-gamma1.txt");
    const Run rounded = RunFit(
        {QStringLiteral("--resamples"), QStringLiteral("30"), QStringLiteral("--sector"), given, file});
    const Run precise = RunFit(
        {QStringLiteral("--resamples"), QStringLiteral("30"), QStringLiteral("--sector"), exact, file});
    QCOMPARE(rounded.exitCode, 0);
    QCOMPARE(precise.exitCode, 0);
    const auto a = CsvRows(rounded.out), b = CsvRows(precise.out);
    QCOMPARE(a.size(), size_t(2));
    QCOMPARE(b.size(), size_t(2));
    // Without this check two identical error rows would pass the comparison that follows.
    QVERIFY(!a[1][3].isEmpty());
    QCOMPARE(a[1].mid(0, 12), b[1].mid(0, 12)); // all but the time
}

void TestFitCli::centreErrorTakesBiasOff()
{
    // 3000 grains, R 2, whose centres were digitized with a Gaussian error of 5 % of their mean
    // nearest-neighbour distance: told the error, the fit takes off the bias the error gives and
    // its interval holds the truth; without the option the row is the plain fit's.
    fry::GrainSetOptions options;
    options.grains = 3000;
    options.seed = 21;
    // The order matters: the grains are deformed first and the error is added afterwards, as
    // digitizing errors arise on the strained picture. The mean distance is also taken from the
    // deformed grains. The angle is in radians.
    std::vector<fry::Grain> grains = fry::DeformGrains(fry::NonOverlappingGrains(options), 2.0, 0.3);
    const double sigma = 0.05 * fry::MeanNearestNeighbourDistance(grains);
    fry::AddCentreError(grains, sigma, 22);
    const QString file = mDir.filePath(QStringLiteral("noisy.txt"));
    QVERIFY(WriteFile(file, DataFile("noisy", fry::GrainCentres(grains))));
    const Run plain = RunFit({file});
    // An error of 0 must behave exactly as if the option were not given.
    const Run again = RunFit({QStringLiteral("--centre-error"), QStringLiteral("0"), file});
    const Run told = RunFit({QStringLiteral("--centre-error"), QString::number(sigma), file});
    for (const Run *run : {&plain, &again, &told}) {
        QCOMPARE(run->exitCode, 0);
        QVERIFY(run->err.isEmpty());
    }
    const auto plainRows = CsvRows(plain.out), againRows = CsvRows(again.out), toldRows = CsvRows(told.out);
    QCOMPARE(toldRows.size(), size_t(2));
    QCOMPARE(plainRows[1].mid(0, 12), againRows[1].mid(0, 12)); // all but the time
    const double plainR = plainRows[1][3].toDouble(), toldR = toldRows[1][3].toDouble();
    // The logarithm weighs an R too high and an R too low by the same factor alike. Being told the
    // error must bring the result closer by at least 0.02: if the plain fit gave 1.90, which is
    // 0.051 off, the other would have to be less than 0.031 off, between about 1.94 and 2.06.
    QVERIFY2(std::fabs(std::log(toldR / 2.0)) < std::fabs(std::log(plainR / 2.0)) - 0.02,
             qPrintable(QStringLiteral("plain %1, told %2").arg(plainR).arg(toldR)));
    QVERIFY2(toldRows[1][4].toDouble() <= 2.0 && 2.0 <= toldRows[1][5].toDouble(),
             qPrintable(toldRows[1].mid(3, 3).join(u',')));
}

void TestFitCli::methods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("grainLines");
    QTest::addColumn<QString>("error");
    QTest::newRow("fry, grains") << "fry" << true << "";
    QTest::newRow("delaunay, grains") << "delaunay" << true << "";
    QTest::newRow("rfphi, grains") << "rfphi" << true << "";
    QTest::newRow("nfry, grains") << "nfry" << true << "";
    QTest::newRow("theta, grains") << "theta" << true << "";
    QTest::newRow("delaunay, points only") << "delaunay" << false << "";
    QTest::newRow("rfphi, points only") << "rfphi" << false << "no grain shapes";
    QTest::newRow("nfry, points only") << "nfry" << false << "no grain shapes";
    QTest::newRow("theta, points only") << "theta" << false << "no grain shapes";
}

// Each method on one file of grains of known strain: its row, its word, and the shape methods'
// refusal without grain lines.
void TestFitCli::methods()
{
    QFETCH(QString, method);
    QFETCH(bool, grainLines);
    QFETCH(QString, error);
    const std::vector<fry::Grain> grains = KnownStrainGrains();
    fry::DataFileExtras extras;
    if (grainLines)
        extras.grains.assign(grains.begin(), grains.end());
    const QString file = mDir.filePath(QStringLiteral("grains-%1.txt").arg(grainLines));
    QVERIFY(WriteFile(file, fry::WriteDataFile(QStringLiteral("grains"), 0, 0, 0, 1.0, fry::GrainCentres(grains), extras)));
    const Run run = RunFit({QStringLiteral("--method"), method, QStringLiteral("--resamples"), QStringLiteral("200"), file});
    QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].join(QLatin1Char(',')), kHeader);
    const QStringList &row = rows[1];
    QCOMPARE(row.size(), 16);
    QCOMPARE(row[15], method);
    QCOMPARE(row[13], error);
    if (!error.isEmpty()) {
        QCOMPARE(row[3], QString());
        return;
    }
    const double r = row[3].toDouble(), axis = row[6].toDouble();
    QVERIFY2(std::fabs(std::log(r / 2.5)) < 0.12, qPrintable(row.join(u',')));
    QVERIFY2(std::fabs(axis - 0.5 * 180 / fry::kTruePi) < 6, qPrintable(row[6]));
    QVERIFY(row[4].toDouble() < r && r < row[5].toDouble());
    QCOMPARE(row[10].toDouble(), axis - 45);
}

// Grains that give no fit say why, in each method's words: not "do they lie on one line?".
void TestFitCli::trueReasons_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");
    QByteArray onePlace = "Name: one place\r\n";
    for (int k = 0; k < 100; ++k)
        onePlace += " 500  700 \r\nGrain: 500 700 10 8 30 251\r\n";
    QTest::newRow("fry, 100 grains at one place")
        << "fry" << onePlace
        << QStringLiteral("too few distinct points: 1 of 100 (the fit needs at least %1)").arg(fry::kMinPointsForObjectiveFit)
        << "";
    QTest::newRow("nfry, 100 grains at one place")
        << "nfry" << onePlace
        << QStringLiteral("Normalized Fry needs at least %1 grains at distinct places; the dataset's 100 grains lie at "
                          "only 1 place.")
               .arg(fry::kMinPointsForObjectiveFit)
        << "";
    QTest::newRow("delaunay, 100 grains at one place")
        << "delaunay" << onePlace
        << QStringLiteral("Too few centres: 1 distinct of 100 (duplicates count once); at least %1 are needed.")
               .arg(fry::kMinPointsForObjectiveFit)
        << "";
    // Identical grains: a ratio, and the reason it has no interval (not "resamples 0" and silence).
    QTest::newRow("rfphi, identical grains") << "rfphi" << onePlace << ""
                                             << "no interval: the 500 resamples all give the same strain";
    // Centroids far beyond any point are not read: the lines are counted and the shapes are gone.
    QByteArray far = "Name: far\r\n";
    for (int k = 0; k < 40; ++k)
        far += ' ' + QByteArray::number(k * 97 % 1000) + ' ' + QByteArray::number(k * 61 % 1000) + " \r\nGrain: 1e300 " +
               QByteArray::number(k) + " 10 8 30 251\r\n";
    QTest::newRow("nfry, centroids at 1e300") << "nfry" << far << "no grain shapes" << "40 lines not read";
    QByteArray big = "Name: big\r\n 500  700 \r\nGrain: 500 700 1e10 1e10 0 3e20\r\n";
    QTest::newRow("nfry, one grain of 1e10")
        << "nfry" << big
        << QStringLiteral("Normalized Fry needs at least %1 grains; the dataset has 1.").arg(fry::kMinPointsForObjectiveFit)
        << "";
}

void TestFitCli::trueReasons()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QString, note);
    const QString file = mDir.filePath(QStringLiteral("reasons.txt"));
    QVERIFY(WriteFile(file, content));
    const Run run = RunFit({QStringLiteral("--method"), method, file});
    QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[1][13], error);
    QCOMPARE(rows[1][14], note);
    if (error.isEmpty())
        QCOMPARE(rows[1][11], QStringLiteral("500"));
}

// Unstrained square lattices, jittered: every method that uses the centres warns that it assumes
// an isotropic arrangement; random centres give no such warning.
void TestFitCli::latticesWarned_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("jitter"); // of the spacing; below 0: the random sample
    QTest::addColumn<bool>("warned");
    for (const char *method : {"fry", "delaunay"}) {
        QTest::addRow("%s, perfect lattice", method) << method << 0.0 << true;
        QTest::addRow("%s, jitter 5 %%", method) << method << 0.05 << true;
        QTest::addRow("%s, jitter 20 %%", method) << method << 0.2 << true;
        QTest::addRow("%s, jitter 40 %%", method) << method << 0.4 << true;
        QTest::addRow("%s, random centres", method) << method << -1.0 << false;
    }
}

void TestFitCli::latticesWarned()
{
    QFETCH(QString, method);
    QFETCH(double, jitter);
    QFETCH(bool, warned);
    QString file = Sample("pure-shear-R2-30deg.txt");
    if (jitter >= 0) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> shift(-0.5, 0.5);
        std::vector<fry::DataPoint> points;
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 40; ++column)
                points.push_back({int32_t(std::lround(column * 100 + 100 * jitter * shift(rng))),
                                  int32_t(std::lround(row * 100 + 100 * jitter * shift(rng)))});
        file = mDir.filePath(QStringLiteral("lattice.txt"));
        QVERIFY(WriteFile(file, DataFile("lattice", points)));
    }
    const Run run = RunFit({QStringLiteral("--method"), method, QStringLiteral("--resamples"), QStringLiteral("50"), file});
    QCOMPARE(run.exitCode, 0);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY2(rows[1][14].contains(QLatin1String("lattice-like centres: the fit assumes an isotropic arrangement")) ==
                 warned,
             qPrintable(rows[1].join(u',')));
}

// Too few resamples for an interval: the interval's cells stay empty and the note says why.
void TestFitCli::tooFewResamples_data()
{
    QTest::addColumn<int>("resamples");
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << 0 << "no interval: 0 resamples (an interval needs at least 20)";
    QTest::newRow("2") << 2 << "no interval: 2 resamples (an interval needs at least 20)";
    QTest::newRow("19") << 19 << "no interval: 19 resamples (an interval needs at least 20)";
    QTest::newRow("20") << 20 << "";
}

void TestFitCli::tooFewResamples()
{
    QFETCH(int, resamples);
    QFETCH(QString, note);
    for (const QString &method : {QStringLiteral("fry"), QStringLiteral("delaunay")}) {
        const Run run = RunFit({QStringLiteral("--method"), method, QStringLiteral("--resamples"),
                                QString::number(resamples), Sample("pure-shear-R2-30deg.txt")});
        QCOMPARE(run.exitCode, 0);
        const auto rows = CsvRows(run.out);
        QCOMPARE(rows.size(), size_t(2));
        const QStringList &row = rows[1];
        QCOMPARE(row[14], note);
        QCOMPARE(row[11], QString::number(resamples));
        QVERIFY(row[3].toDouble() > 1.5);
        // R_low, R_high, axis_low_deg and axis_high_deg: empty without an interval.
        for (const int cell : {4, 5, 7, 8})
            QCOMPARE(row[cell].isEmpty(), !note.isEmpty());
    }
}

// A stated centre error applies to clicked points; grain centroids are exact. A dataset of both
// is fitted point by point: one spoilt grain line changes one centre, not the whole fit.
void TestFitCli::centreErrorPointByPoint_data()
{
    QTest::addColumn<int>("spoilt"); // grain lines taken away
    QTest::addColumn<QString>("note");
    QTest::newRow("every point a grain")
        << 0
        << "grain centroids are taken as exact: the stated centre error applies to clicked points only, and "
           "this dataset has none";
    QTest::newRow("one grain line spoilt") << 1 << "";
    QTest::newRow("ten grain lines spoilt") << 10 << "";
}

void TestFitCli::centreErrorPointByPoint()
{
    QFETCH(int, spoilt);
    QFETCH(QString, note);
    const std::vector<fry::Grain> grains = KnownStrainGrains();
    fry::DataFileExtras extras;
    extras.grains.assign(grains.begin(), grains.end());
    extras.centreError = 3;
    const QString whole = mDir.filePath(QStringLiteral("stated-whole.txt"));
    QVERIFY(WriteFile(whole, fry::WriteDataFile(QStringLiteral("g"), 0, 0, 0, std::nullopt,
                                                fry::GrainCentres(grains), extras)));
    for (int k = 0; k < spoilt; ++k)
        extras.grains[size_t(k) * 37].reset();
    const QString mixed = mDir.filePath(QStringLiteral("stated-mixed.txt"));
    QVERIFY(WriteFile(mixed, fry::WriteDataFile(QStringLiteral("g"), 0, 0, 0, std::nullopt,
                                                fry::GrainCentres(grains), extras)));
    const Run run = RunFit({QStringLiteral("--resamples"), QStringLiteral("50"), whole, mixed});
    QCOMPARE(run.exitCode, 0);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[2][14], note);
    const double exact = rows[1][3].toDouble(), fitted = rows[2][3].toDouble();
    QVERIFY2(std::fabs(std::log(fitted / exact)) < 0.01, qPrintable(rows[1][3] + " " + rows[2][3]));
}

void TestFitCli::help()
{
    const Run run = RunFit({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    // Looks for pieces of text, not the whole help, so the layout may change as long as the
    // options, column names, notes and exit codes stay documented. The wording here has to be kept
    // in step with the messages the other tests expect.
    for (const char *text :
         {"--resamples <N>", "--seed <S>", "--sector <DEG>", "--centre-error <E>",
          "axis_low_deg,axis_high_deg,", "seconds,error,note,method\n", "not a Tarnwick data file",
          "--method <METHOD>", "no grain shapes",
          "no strain detected", "few points: wide interval", "points not read (a dataset holds 32767)",
          "lines not read", "lattice-like centres: the fit assumes an isotropic arrangement",
          "Width of the angular sectors in degrees: 180/k",
          "Exit status: 0 when every file was fitted, 1 when any row has an error, 2 for bad usage,\n"
          "3 when the results could not be written"})
        QVERIFY2(out.contains(QLatin1String(text)), text);
}

void TestFitCli::sameSeedSameResult()
{
    // Every option that steers the fit is set explicitly. 15 is 180/12, one of the widths that
    // --sector accepts.
    const QStringList arguments = {QStringLiteral("--resamples"),    QStringLiteral("60"),
                                   QStringLiteral("--seed"),         QStringLiteral("7"),
                                   QStringLiteral("--sector"),       QStringLiteral("15"),
                                   Sample("simple-shear-gamma1.txt")};
    // Two separate processes are run, so a result that depended on the time, on addresses or on
    // leftover state would show up as a difference.
    const auto first = CsvRows(RunFit(arguments).out);
    const auto second = CsvRows(RunFit(arguments).out);
    QCOMPARE(first.size(), size_t(2));
    QCOMPARE(first[1][11], QStringLiteral("60"));
    QCOMPARE(first[1].mid(0, 12), second[1].mid(0, 12)); // all but the time
}

// Data files named in Latin-1 are read by their bytes, and the file column holds those bytes:
// the row is the row of the same file under a plain name.
void TestFitCli::namesThatAreNotUtf8()
{
    const QByteArray folder = QFile::encodeName(mDir.path()) + '/';
    const QByteArray name("d\xE9" "formation \xFF.txt");
    const QString plain = mDir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(QFile::copy(Sample("pure-shear-R2-30deg.txt"), plain));
    QCOMPARE(::link(QFile::encodeName(plain).constData(), (folder + name).constData()), 0);
    const QByteArray missing("gone\xE9.txt");
    const Run run = RunProgramWithBytes(QStringLiteral(TARNWICK_FIT), {"--seed", "7", name, missing}, mDir.path());
    const Run expected = RunFit({QStringLiteral("--seed"), QStringLiteral("7"), plain});
    QCOMPARE(std::remove((folder + name).constData()), 0);
    QCOMPARE(run.exitCode, 1); // the missing file's row has an error
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(!run.out.contains("\xEF\xBF\xBD"));
    // The bytes as given; otherwise the plain file's row but for the time it took.
    QVERIFY2(lines[1].startsWith(name + ','), lines[1].constData());
    const QStringList row = CsvRows(lines[1]).front(), plainRow = CsvRows(expected.out)[1];
    const qsizetype seconds = kHeader.split(QLatin1Char(',')).indexOf(QStringLiteral("seconds"));
    QCOMPARE(row.size(), plainRow.size());
    for (qsizetype i = 1; i < row.size(); ++i)
        if (i != seconds)
            QCOMPARE(row[i], plainRow[i]);
    QVERIFY2(lines[2].startsWith(missing + ','), lines[2].constData());
    QVERIFY(lines[2].contains("does not exist"));
}

void TestFitCli::synthRoundTrip()
{
    // tarnwick-synth writes what it says, and the batch fit finds it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strained.txt"));
    // The angle is negative, which checks that the program takes -20 as the option's value and not
    // as another option. It also lies well inside the range of reported axes, so the interval can
    // be compared without wrapping at 90 degrees.
    const Run synth = RunSynth({QStringLiteral("--points"), QStringLiteral("500"), QStringLiteral("--ratio"),
                                QStringLiteral("3"), QStringLiteral("--angle"), QStringLiteral("-20"), path});
    QCOMPARE(synth.exitCode, 0);
    QCOMPARE(synth.err, QByteArray());
    QCOMPARE(synth.out, QByteArray("500 centres written: synthetic pure shear: R 3, long axis -20 deg\n"));
    const auto rows = CsvRows(RunFit({path}).out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[1][2], QStringLiteral("500"));
    QVERIFY2(rows[1][4].toDouble() < 3 && 3 < rows[1][5].toDouble(), qPrintable(rows[1].join(',')));
    QVERIFY2(rows[1][7].toDouble() < -20 && -20 < rows[1][8].toDouble(), qPrintable(rows[1].join(',')));
    QCOMPARE(rows[1][14], QString());
}

void TestFitCli::photographSample()
{
    // The sample photograph and its dataset are what the generator makes, byte for byte.
    const QString photo = mDir.filePath(QStringLiteral("oolite-R2-30deg.png"));
    const QString data = mDir.filePath(QStringLiteral("oolite-R2-30deg.txt"));
    const Run made = RunSynth({QStringLiteral("--photo"), photo, QStringLiteral("--ratio"), QStringLiteral("2"),
                               QStringLiteral("--angle"), QStringLiteral("30"), QStringLiteral("--seed"),
                               QStringLiteral("5"), data});
    QCOMPARE(made.exitCode, 0);
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QVERIFY(!bytes(data).isEmpty());
    QCOMPARE(bytes(data), bytes(Sample("oolite-R2-30deg.txt")));
    QCOMPARE(bytes(photo), bytes(Sample("oolite-R2-30deg.png")));
    // Its known strain lies within the intervals of the grains' shapes and of their centres.
    for (const char *method : {"rfphi", "fry"}) {
        const Run run = RunFit({QStringLiteral("--method"), QLatin1String(method), Sample("oolite-R2-30deg.txt")});
        QCOMPARE(run.exitCode, 0);
        const auto rows = CsvRows(run.out);
        QCOMPARE(rows.size(), size_t(2));
        const QStringList &row = rows[1];
        QVERIFY2(row[4].toDouble() < 2 && 2 < row[5].toDouble(), qPrintable(row.join(u',')));
        QVERIFY2(row[7].toDouble() < 30 && 30 < row[8].toDouble(), qPrintable(row.join(u',')));
    }
}

void TestFitCli::synthBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments"); // "OUT": the data file it would write
    QTest::addColumn<QString>("message");
    QTest::newRow("no output file") << QStringList() << "give one output file";
    QTest::newRow("unknown option") << QStringList({"--bogus", "OUT"}) << "Unknown option 'bogus'.";
    QTest::newRow("one point") << QStringList({"--points", "1", "OUT"})
                               << "--points takes a whole number from 2 to 32767";
    QTest::newRow("points past the limit") << QStringList({"--points", "32768", "OUT"}) << "--points";
    QTest::newRow("points not a number") << QStringList({"--points", "many", "OUT"}) << "--points";
    QTest::newRow("ratio below 1") << QStringList({"--ratio", "0.5", "OUT"})
                                   << "--ratio takes a number of at least 1";
    QTest::newRow("ratio infinite") << QStringList({"--ratio", "inf", "OUT"}) << "--ratio";
    QTest::newRow("angle not a number")
        << QStringList({"--angle", "steep", "OUT"}) << "--angle takes degrees from -1e+06 to 1e+06";
    QTest::newRow("shear with a ratio") << QStringList({"--shear", "1", "--ratio", "2", "OUT"})
                                        << "--shear cannot be given with --ratio or --angle";
    QTest::newRow("shear nan") << QStringList({"--shear", "nan", "OUT"}) << "--shear";
    QTest::newRow("size zero") << QStringList({"--size", "0", "OUT"})
                               << "--size takes a positive number of units";
    QTest::newRow("seed given twice")
        << QStringList({"--seed", "1", "--seed", "2", "OUT"}) << "--seed is given more than once";
    // A coordinate of 1e10 is far beyond 2147483647, the largest a signed 32-bit number can hold.
    QTest::newRow("square beyond 32-bit coordinates")
        << QStringList({"--size", "1e10", "OUT"})
        << "the deformed square reaches beyond the 32-bit coordinates of a data file";
    // A square of side 10 has 11 by 11 = 121 whole-unit positions, corners included, so 300
    // centres cannot all stay distinct after rounding.
    QTest::newRow("size too small for distinct centres")
        << QStringList({"--size", "10", "--points", "300", "OUT"})
        << "--size 10 is too small for 300 centres: rounded to whole units only";
}

void TestFitCli::synthBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synthetic.txt"));
    arguments.replaceInStrings(QStringLiteral("OUT"), path);
    const Run run = RunSynth(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith(QStringLiteral("tarnwick-synth: ") + message), qPrintable(err));
    QVERIFY(err.contains(QStringLiteral("Usage: tarnwick-synth ")));
    // The refusal must come before the output file is opened, or a failed command would leave an
    // empty file or overwrite an old one.
    QVERIFY(!QFile::exists(path));
}

// No GUI application is needed: the QImage in errorRows_data is painted and saved in memory only,
// so the test runs without a display.
QTEST_GUILESS_MAIN(TestFitCli)
#include "tst_fitcli.moc"
