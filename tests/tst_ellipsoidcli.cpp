/*
 * Runs the command-line program as a child process and checks its exit status, its CSV and its
 * messages against one ellipsoid known in advance. Inputs are cut from that ellipsoid: point
 * datasets with a sample file that lists them, or a table of sections with ready-made intervals.
 * RunEllipsoid passes a path and options to the program, and Field picks single cells out of the
 * answer. Qt Test calls initTestCase first, and the sample test needs the files it leaves in the
 * shared folder. Status 0 means a result, 1 refused input, 2 bad usage and 3 lost output.
 */
#include "core/formats/datafile.h"
#include "core/formats/samplefile.h"
#include "core/strain/ellipsoid.h"
#include "core/strain/synthetic.h"
#include "csvrows.h"
#include "runprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cmath>

using fry::test::CsvRows;
using fry::test::Run;
using fry::test::RunProgram;
using namespace fry;

// tarnwick-ellipsoid as a script runs it: samples whose sections are datasets of known strain,
// tables of typed 2-D results, the refusals (too few, parallel, unfitting sections), unreadable
// input, bad usage and lost output.
class TestEllipsoidCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sampleOfDatasets();
    void tables_data();
    void tables();
    void badUsage_data();
    void badUsage();
    void lostOutput();
    void help();

private:
    QTemporaryDir mDir;
    QString mSample;
};

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

// The known ellipsoid every case is cut from.
const StrainEllipsoid &Truth()
{
    // The ratios 2.0 and 1.5 are what RXY and RYZ are checked against, so a change here must be
    // carried into those checks too.
    static const StrainEllipsoid truth = EllipsoidFromAxes(2.0, 1.5, {60, 20}, {200, 65});
    return truth;
}

// setup may change the QProcess; lostOutput uses it to spoil the child's standard output.
// TARNWICK_ELLIPSOID has to be a macro for a string literal, as QStringLiteral takes nothing else.
Run RunEllipsoid(const QStringList &arguments, const std::function<void(QProcess &)> &setup = {})
{
    return RunProgram(QStringLiteral(TARNWICK_ELLIPSOID), arguments, setup);
}

// A failed check returns from this helper alone: the test is marked as failed, but the caller goes
// on. The file is closed when QFile goes out of scope, so its bytes are there before the program
// is started on it.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The row of column `name` from a run with one sample.
QString Field(const Run &run, const QString &name)
{
    // A header and one row are expected. The texts in angle brackets stand for a wrong row count
    // or a missing column, so a check for an empty cell cannot pass by accident when the cell is
    // not there.
    const auto rows = CsvRows(run.out);
    if (rows.size() != 2)
        return QStringLiteral("<%1 rows>").arg(rows.size());
    const qsizetype i = rows[0].indexOf(name);
    return i >= 0 && i < rows[1].size() ? rows[1][i] : QStringLiteral("<no column>");
}

// A table of the truth's sections by `planes` (dip direction, dip pairs), each with a 95 %
// interval of 3 % in R and 2 degrees in rake.
QByteArray Table(const QList<double> &planes)
{
    QByteArray out = SectionsTableColumns().join(QLatin1Char(',')).toUtf8() + "\n";
    // Takes the list two numbers at a time: {0, 90, 90, 90} gives rows s1 and s2, and an empty
    // list gives the header alone.
    for (qsizetype i = 0; i + 1 < planes.size(); i += 2) {
        const SectionEllipse s = SectionOf(Truth(), {planes[i], planes[i + 1]});
        // Each arg() fills the lowest marker left, so the calls must keep the order of the
        // columns. The interval of R is a factor, as 1.942 to 2.06 for R = 2, and twelve digits
        // keep rounding far below the 1e-6 that tables() allows.
        out += QStringLiteral("s%1,%2,%3,%4,%5,%6,%7,%8,%9\n")
                   .arg(i / 2 + 1)
                   .arg(planes[i])
                   .arg(planes[i + 1])
                   .arg(s.ratio, 0, 'g', 12)
                   .arg(s.ratio / 1.03, 0, 'g', 12)
                   .arg(s.ratio * 1.03, 0, 'g', 12)
                   .arg(s.rake, 0, 'g', 12)
                   .arg(FoldRake(s.rake - 2), 0, 'g', 12)
                   .arg(FoldRake(s.rake + 2), 0, 'g', 12)
                   .toUtf8();
    }
    return out;
}

} // namespace

// The ratio and rake of each section go into the points alone and not into the sample file, so the
// program has to measure them.
void TestEllipsoidCli::initTestCase()
{
    QVERIFY(mDir.isValid());
    // Three faces of one block, each a dataset of 400 strained points photographed with its
    // reference line along the picture's x axis; the faces' reference rakes and sides differ.
    struct Face {
        SectionPlane plane;
        double refRake;
        ViewingSide side;
    };
    const Face faces[] = {{{10, 80}, 20, ViewingSide::Upper},
                          {{120, 60}, 150, ViewingSide::Lower},
                          {{250, 30}, 0, ViewingSide::Upper}};
    std::vector<SampleSection> sections;
    // QFile does not make missing folders, so this one must exist before the first Write.
    QDir(mDir.path()).mkdir(QStringLiteral("faces"));
    int k = 0;
    for (const Face &face : faces) {
        const SectionEllipse s = SectionOf(Truth(), face.plane);
        const double photo = PhotoAngleFromRake(face.refRake, s.rake, face.side);
        SyntheticOptions options;
        options.points = 400;
        // k goes up here, before the file name is formed: the first face has seed 1 and face1.txt,
        // the third seed 3 and face3.txt.
        options.seed = uint64_t(++k);
        const auto points = PureShear(HardCorePoints(options), s.ratio, photo * kDeg);
        const QString name = QStringLiteral("faces/face%1.txt").arg(k);
        Write(mDir.filePath(name), WriteDataFile(QStringLiteral("face %1").arg(k), 0, 0, 0, std::nullopt, points));
        // The name is relative, faces/face1.txt, because block.csv lies in the folder above faces.
        sections.push_back({name, face.plane.dipDirection, face.plane.dip, face.refRake, face.side,
                            StrainMethod::Fry});
    }
    mSample = mDir.filePath(QStringLiteral("block.csv"));
    Write(mSample, WriteSampleFile(sections));
}

void TestEllipsoidCli::sampleOfDatasets()
{
    const Run run = RunEllipsoid({QStringLiteral("--resamples"), QStringLiteral("300"),
                                  QStringLiteral("--section-resamples"), QStringLiteral("200"), mSample});
    QCOMPARE(run.exitCode, 0);
    const auto rows = CsvRows(run.out);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].mid(0, 25).join(QLatin1Char(',')),
             QStringLiteral("sample,sections,X,Y,Z,RXY,RXY_low,RXY_high,RYZ,RYZ_low,RYZ_high,k,lode,es,"
                            "X_trend_deg,X_plunge_deg,Y_trend_deg,Y_plunge_deg,Z_trend_deg,Z_plunge_deg,"
                            "X_cone_deg,Z_cone_deg,misfit,error,note"));
    QCOMPARE(Field(run, QStringLiteral("error")), QString());
    QCOMPARE(Field(run, QStringLiteral("sections")), QStringLiteral("3"));
    // Measured from the points by the Fry fit, the ellipsoid is the truth within its intervals.
    const double xy = Field(run, QStringLiteral("RXY")).toDouble(), yz = Field(run, QStringLiteral("RYZ")).toDouble();
    // A difference of 0.1 in the logarithm is a factor of about 1.105 either way: RXY may be 1.81
    // to 2.21 and RYZ 1.36 to 1.66. Text that is no number reads as 0, whose logarithm is minus
    // infinity, and fails.
    QVERIFY2(std::fabs(std::log(xy / 2.0)) < 0.1 && std::fabs(std::log(yz / 1.5)) < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(xy).arg(yz)));
    QVERIFY(Field(run, QStringLiteral("RXY_low")).toDouble() <= 2.0);
    QVERIFY(Field(run, QStringLiteral("RXY_high")).toDouble() >= 2.0);
    QVERIFY(Field(run, QStringLiteral("RYZ_low")).toDouble() <= 1.5);
    QVERIFY(Field(run, QStringLiteral("RYZ_high")).toDouble() >= 1.5);
    const TrendPlunge x{Field(run, QStringLiteral("X_trend_deg")).toDouble(),
                        Field(run, QStringLiteral("X_plunge_deg")).toDouble()};
    const double cone = Field(run, QStringLiteral("X_cone_deg")).toDouble();
    // The true X axis must lie within the reported cone, or within 1 degree where the cone is
    // narrower than that.
    QVERIFY2(AxisAngleDegrees(LineFromTrendPlunge(x), Truth().axes[0]) <= std::max(cone, 1.0),
             qPrintable(QStringLiteral("%1/%2 cone %3").arg(x.trend).arg(x.plunge).arg(cone)));
    // Without reference lines in the datasets the angles are from the x axis, and the note says so.
    QVERIFY(Field(run, QStringLiteral("note")).contains(QStringLiteral("section 1: no reference line")));
    QCOMPARE(Field(run, QStringLiteral("section_misfits")).split(QLatin1Char(';')).size(), 3);
}

void TestEllipsoidCli::tables_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("sectionsOption");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("four sections") << Table({0, 90, 90, 90, 0, 0, 45, 45}) << true << 0 << "";
    // The truth's section of this plane has its long axis near rake 0, so its interval runs
    // across 0/180.
    QTest::newRow("rake interval across 180") << Table({0, 90, 90, 90, 0, 0, 150, 70}) << true << 0 << "";
    QTest::newRow("two sections") << Table({0, 90, 90, 90}) << true << 1 << "too few sections: 2";
    // A plane dipping 90 to 0 is the same as one dipping 90 to 180, so sections 1 and 2 are 1
    // degree apart although their dip directions are opposite.
    QTest::newRow("parallel sections") << Table({0, 90, 180, 89, 90, 90}) << true << 1 << "parallel sections: 1 and 2";
    // Three planes at right angles, each with its long axis along strike. Section a makes
    // east-west twice north-south and b makes it twice the vertical, so c should be a circle, yet
    // it claims R = 2 within 1 %.
    QTest::newRow("no ellipsoid fits")
        << QByteArray("name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg\n"
                      "a,0,0,2,1.98,2.02,0,179.5,0.5\nb,0,90,2,1.98,2.02,0,179.5,0.5\n"
                      "c,90,90,2,1.98,2.02,0,179.5,0.5\n")
        << true << 1 << "no ellipsoid fits these sections";
    QTest::newRow("missing column") << QByteArray("name,dip_direction_deg,dip_deg,R,R_high,rake_deg\n") << true << 1
                                    << "the header has no column R_low, rake_low_deg, rake_high_deg";
    QTest::newRow("bad value")
        << QByteArray("name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg\n"
                      "a,0,0,2,1.9,2.1,0,178,2\nb,0,95,2,1.9,2.1,0,178,2\n")
        << true << 1 << "line 3: the dip direction must be a number and the dip 0 to 90 degrees";
    QTest::newRow("interval without R")
        << QByteArray("name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg\n"
                      "a,0,0,2,2.1,2.3,0,178,2\n")
        << true << 1 << "line 2: R_low..R_high must hold R";
    QTest::newRow("a table read as a sample") << Table({0, 90, 90, 90, 0, 0}) << false << 1
                                              << "not a Tarnwick sample file";
    QTest::newRow("sample without its datasets")
        << QByteArray("Tarnwick sample:\ndataset,dip_direction_deg,dip_deg\n\"gone.txt\",\"0\",\"90\"\n") << false
        << 1 << "section 1 (gone.txt): cannot read the file";
    // The marking line alone is a readable sample of no sections, so the refusal is for their
    // number and not for the format.
    QTest::newRow("empty sample") << QByteArray("Tarnwick sample:\r\n") << false << 1 << "too few sections: 0";
}

void TestEllipsoidCli::tables()
{
    QFETCH(QByteArray, table);
    QFETCH(bool, sectionsOption);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QString path = mDir.filePath(QStringLiteral("case.csv"));
    Write(path, table);
    QStringList arguments{QStringLiteral("--resamples"), QStringLiteral("200")};
    if (sectionsOption)
        arguments << QStringLiteral("--sections");
    const Run run = RunEllipsoid(arguments << path);
    QCOMPARE(run.exitCode, exitCode);
    const QString said = Field(run, QStringLiteral("error"));
    QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), qPrintable(said));
    if (exitCode == 0) {
        QVERIFY(std::fabs(Field(run, QStringLiteral("RXY")).toDouble() - 2.0) < 1e-6);
        QVERIFY(std::fabs(Field(run, QStringLiteral("RYZ")).toDouble() - 1.5) < 1e-6);
        QVERIFY(Field(run, QStringLiteral("RXY_low")).toDouble() < 2.0);
        QVERIFY(Field(run, QStringLiteral("RXY_high")).toDouble() > 2.0);
        // The interval of 2 degrees in rake gives cones of a few degrees, not of tens.
        const double cone = Field(run, QStringLiteral("X_cone_deg")).toDouble();
        // The lower limit catches a cone of zero width, as it would be if the intervals had no
        // effect.
        QVERIFY2(cone > 0.2 && cone < 10, qPrintable(QString::number(cone)));
    } else {
        // A refusal still writes a row: with none, Field would return its bracketed text and not
        // an empty string.
        QCOMPARE(Field(run, QStringLiteral("RXY")), QString());
    }
}

void TestEllipsoidCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{} << "no sample file given";
    QTest::newRow("no table") << QStringList{QStringLiteral("--sections")} << "no table of sections given";
    // x names no file made by this test. The options must be refused before it is opened, since an
    // unreadable file ends with status 1 and not 2.
    QTest::newRow("negative resamples") << QStringList{QStringLiteral("--resamples"), QStringLiteral("-1"), QStringLiteral("x")}
                                        << "--resamples takes a whole number from 0 to 100000";
    QTest::newRow("word for resamples") << QStringList{QStringLiteral("--section-resamples=many"), QStringLiteral("x")}
                                        << "--section-resamples takes a whole number";
    QTest::newRow("section resamples of a table")
        << QStringList{QStringLiteral("--sections"), QStringLiteral("--section-resamples=10"), QStringLiteral("x")}
        << "--section-resamples has no sections to resample";
    QTest::newRow("option twice") << QStringList{QStringLiteral("--seed=1"), QStringLiteral("--seed=2"), QStringLiteral("x")}
                                  << "--seed is given more than once";
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--ratio=2"), QStringLiteral("x")} << "Unknown option";
}

void TestEllipsoidCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = RunEllipsoid(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.err.contains("Usage: tarnwick-ellipsoid"));
}

void TestEllipsoidCli::lostOutput()
{
    const QString path = mDir.filePath(QStringLiteral("lost.csv"));
    Write(path, Table({0, 90, 90, 90, 0, 0}));
    // /dev/full can be opened but refuses writes with the error for a full disk. The table is a
    // good one, so the lost output is the one thing left to go wrong.
    Run run = RunEllipsoid({QStringLiteral("--sections"), path},
                           [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("the output could not be written: No space left on device"), run.err.constData());
    // The modifier runs in the child after its channels are set up and before the program is
    // loaded, so the program starts with descriptor 1 closed.
    run = RunEllipsoid({QStringLiteral("--sections"), path},
                       [](QProcess &p) { p.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); });
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.err.contains("standard output is closed"));
}

void TestEllipsoidCli::help()
{
    const Run run = RunEllipsoid({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    for (const char *needle : {"strike = dip direction", "ref rake - t seen from the", "Exit status: 0",
                               "name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg"})
        QVERIFY2(text.contains(QLatin1String(needle)), needle);
    // A folder is refused with a row, not read.
    const Run folder = RunEllipsoid({mDir.path()});
    QCOMPARE(folder.exitCode, 1);
    QVERIFY(Field(folder, QStringLiteral("error")).startsWith(QStringLiteral("cannot read the file:")));
}

QTEST_GUILESS_MAIN(TestEllipsoidCli)
#include "tst_ellipsoidcli.moc"
