#include "core/formats/datafile.h"
#include "core/strain/objectivefit.h"
#include "csvrows.h"
#include "poissondisc.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using fry::test::CsvRows;

// tarnwick-fit as a script runs it: the samples of known strain, error rows, exit codes and usage.
class TestFitCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samplesWithinTheirIntervals();
    void errorRows_data();
    void errorRows();
    void notes_data();
    void notes();
    void badUsage_data();
    void badUsage();
    void help();
    void sameSeedSameResult();
};

namespace {

const QString kHeader = QStringLiteral("file,name,points,R,R_low,R_high,axis_deg,axis_low_deg,axis_high_deg,"
                                       "ref_deg,to_ref_deg,resamples,seconds,error,note");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run RunFit(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARNWICK_FIT), arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString Sample(const char *name)
{
    return QStringLiteral(TARNWICK_SAMPLES "/") + QLatin1String(name);
}

} // namespace

void TestFitCli::samplesWithinTheirIntervals()
{
    // The README's objective fits of the samples, with default resamples and seed: R and the
    // long axis lie within the 95 % intervals given there, and the true strain within the row's.
    struct Expected {
        const char *file;
        double rLow, rHigh, axisLow, axisHigh, trueR, trueAxis;
    };
    const Expected expected[] = {
        {"pure-shear-R2-30deg.txt", 1.75, 2.18, 26.4, 31.7, 2.0, 30.0},
        {"pure-shear-R3-120deg.txt", 2.84, 3.23, -61.4, -58.0, 3.0, -60.0},
        {"simple-shear-gamma1.txt", 2.41, 2.82, 30.6, 34.1, 2.618, 31.72},
    };
    QStringList files;
    for (const Expected &e : expected)
        files << Sample(e.file);
    const Run run = RunFit(files);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].join(QLatin1Char(',')), kHeader);
    for (size_t k = 0; k < 3; ++k) {
        const QStringList &row = rows[k + 1];
        const Expected &e = expected[k];
        QCOMPARE(row.size(), 15);
        QCOMPARE(row[0], files[qsizetype(k)]);
        QVERIFY(row[1].startsWith(QStringLiteral("synthetic ")));
        QCOMPARE(row[2], QStringLiteral("300"));
        const double r = row[3].toDouble(), axis = row[6].toDouble();
        QVERIFY2(r >= e.rLow && r <= e.rHigh, qPrintable(row[3]));
        QVERIFY2(axis >= e.axisLow && axis <= e.axisHigh, qPrintable(row[6]));
        QVERIFY(row[4].toDouble() < e.trueR && e.trueR < row[5].toDouble());
        QVERIFY(row[7].toDouble() < e.trueAxis && e.trueAxis < row[8].toDouble());
        QCOMPARE(row[9], QStringLiteral("0")); // the reference line is the x axis
        QCOMPARE(row[10], row[6]);
        QCOMPARE(row[11], QStringLiteral("500"));
        QVERIFY(row[12].toDouble() > 0);
        QCOMPARE(row[13], QString());
        QCOMPARE(row[14], QString()); // 300 points, strain found: nothing to warn of
    }
}

void TestFitCli::errorRows_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("points");

    QTest::newRow("missing file") << QByteArray() << "cannot read the file: No such file or directory"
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
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The good file's row is still written, after the bad one.
    const Run run = RunFit(
        {QStringLiteral("--resamples"), QStringLiteral("20"), path, Sample("pure-shear-R2-30deg.txt")});
    QCOMPARE(run.exitCode, 1);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[1].size(), 15);
    QCOMPARE(rows[1][0], path);
    QCOMPARE(rows[1][2], points);
    QCOMPARE(rows[1][3], QString());
    QCOMPARE(rows[1][13], error);
    QCOMPARE(rows[1][14], QString());
    QCOMPARE(rows[2][13], QString());
    QCOMPARE(rows[2][11], QStringLiteral("20"));
}

void TestFitCli::notes_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<uint64_t>("seed");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("axisShown");

    QTest::newRow("40 strained points: wide interval")
        << 40 << 5.0 << -35.0 << uint64_t(5) << "few points: wide interval" << true;
    QTest::newRow("300 undeformed points: no strain, no axis")
        << 300 << 1.0 << 0.0 << uint64_t(2) << "no strain detected" << false;
}

void TestFitCli::notes()
{
    QFETCH(int, points);
    QFETCH(double, ratio);
    QFETCH(double, degrees);
    QFETCH(uint64_t, seed);
    QFETCH(QString, note);
    QFETCH(bool, axisShown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A reference line at 45 degrees, so that to_ref_deg would have a value if the axis had one.
    const auto sample =
        fry::validation::StrainedPoissonDisc(points, ratio, degrees * fry::kTruePi / 180, 100, seed);
    file.write(fry::WriteDataFile(QStringLiteral("generated"), 0, 0, 0, 1.0, sample.points));
    file.close();

    const Run run = RunFit({path});
    QCOMPARE(run.exitCode, 0); // a note is no error
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].size(), 15);
    QCOMPARE(rows[0].last(), QStringLiteral("note"));
    const QStringList &row = rows[1];
    QCOMPARE(row.size(), 15);
    QCOMPARE(row[2], QString::number(points));
    QVERIFY(row[3].toDouble() >= 1);
    QCOMPARE(row[9], QStringLiteral("45"));
    QCOMPARE(row[13], QString());
    QCOMPARE(row[14], note);
    for (const int axisColumn : {6, 7, 8, 10})
        QVERIFY2(row[axisColumn].isEmpty() != axisShown,
                 qPrintable(rows[0][axisColumn] + ": " + row[axisColumn]));
}

void TestFitCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString file = Sample("pure-shear-R2-30deg.txt");
    QTest::newRow("no file") << QStringList() << "no data file given";
    QTest::newRow("unknown option") << QStringList({"--bogus", file}) << "Unknown option 'bogus'.";
    QTest::newRow("option without value") << QStringList({file, "--seed"}) << "Missing value after '--seed'.";
    QTest::newRow("resamples not a number") << QStringList({"--resamples", "many", file}) << "--resamples";
    QTest::newRow("negative resamples") << QStringList({"--resamples", "-1", file}) << "--resamples";
    QTest::newRow("seed not a number") << QStringList({"--seed", "x1", file}) << "--seed";
    QTest::newRow("sector of 0") << QStringList({"--sector", "0", file}) << "--sector";
    QTest::newRow("sector beyond 90") << QStringList({"--sector", "91", file}) << "--sector";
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
    QVERIFY(err.contains(
        QStringLiteral("Usage: tarnwick-fit [--resamples N] [--seed S] [--sector DEG] FILE...")));
}

void TestFitCli::help()
{
    const Run run = RunFit({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    for (const char *text :
         {"--resamples <N>", "--seed <S>", "--sector <DEG>", "axis_low_deg,axis_high_deg,",
          "seconds,error,note\n", "not a Tarnwick data file", "no strain detected",
          "few points: wide interval",
          "Exit status: 0 when every file was fitted, 1 when any row has an error, 2 for bad usage."})
        QVERIFY2(out.contains(QLatin1String(text)), text);
}

void TestFitCli::sameSeedSameResult()
{
    const QStringList arguments = {QStringLiteral("--resamples"),    QStringLiteral("60"),
                                   QStringLiteral("--seed"),         QStringLiteral("7"),
                                   QStringLiteral("--sector"),       QStringLiteral("15"),
                                   Sample("simple-shear-gamma1.txt")};
    const auto first = CsvRows(RunFit(arguments).out);
    const auto second = CsvRows(RunFit(arguments).out);
    QCOMPARE(first.size(), size_t(2));
    QCOMPARE(first[1][11], QStringLiteral("60"));
    QCOMPARE(first[1].mid(0, 12), second[1].mid(0, 12)); // all but the time
}

QTEST_GUILESS_MAIN(TestFitCli)
#include "tst_fitcli.moc"
