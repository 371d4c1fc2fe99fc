#include "core/formats/datafile.h"
#include "core/formats/samplefile.h"
#include "core/sample/samplefit.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace fry;

// The sample file (its reader and writer, what a data file reader makes of it) and the reading a
// section's 2-D result gives on its plane.
class TestSampleFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void dataReaderFindsNothing();
    void rowsNotRead_data();
    void rowsNotRead();
    void columnsInAnyOrder();
    void dipDirectionFolded_data();
    void dipDirectionFolded();
    void randomBytes();
    void readingFromResult_data();
    void readingFromResult();
};

namespace {

std::vector<SampleSection> Sections()
{
    return {{QStringLiteral("faces/a.txt"), 90, 80, 0, ViewingSide::Upper, StrainMethod::Fry},
            {QStringLiteral("0123.txt"), 359.5, 0, 179.25, ViewingSide::Lower, StrainMethod::RfPhi},
            {QStringLiteral("-1, \"odd\" name.txt"), 0.1, 90, 1.0 / 3, ViewingSide::Upper, StrainMethod::Delaunay},
            {QStringLiteral("Name: Ref.txt"), 200, 45, 90, ViewingSide::Lower, StrainMethod::NormalizedFry}};
}

} // namespace

void TestSampleFile::roundTrip()
{
    const QByteArray bytes = WriteSampleFile(Sections());
    QVERIFY(bytes.startsWith("Tarnwick sample:\r\ndataset,dip_direction_deg,dip_deg,ref_rake_deg,view,method\r\n"));
    QVERIFY(bytes.contains("\"faces/a.txt\",\"90\",\"80\",\"0\",\"upper\",\"fry\"\r\n"));
    const SampleContent content = ReadSampleFile(bytes);
    QVERIFY(content.recognised);
    QCOMPARE(content.linesNotRead, 0);
    QVERIFY(content.sections == Sections());
    QCOMPARE(WriteSampleFile(content.sections), bytes);
    // LF line ends and a lower-case first line read the same.
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n").replace("Tarnwick sample:", "tarnwick SAMPLE:");
    QVERIFY(ReadSampleFile(lf).sections == Sections());
    // Every method is written with the word the command lines use.
    for (const StrainMethod method : kStrainMethods) {
        SampleSection s = Sections()[0];
        s.method = method;
        QVERIFY(WriteSampleFile({s}).contains("\"" + MethodWord(method).toUtf8() + "\"\r\n"));
        QCOMPARE(ReadSampleFile(WriteSampleFile({s})).sections.at(0).method, method);
    }
}

void TestSampleFile::dataReaderFindsNothing()
{
    // Dataset names that look like numbers or a data file's keys are quoted, so that no line
    // reads as a point or a key.
    const DataFileContent content = ReadDataFile(WriteSampleFile(Sections()));
    QVERIFY(!content.recognised);
    QVERIFY(content.points.empty());
    QCOMPARE(content.name, QStringLiteral("unnamed"));
    QVERIFY(!content.refSlope);
    // And a data file is no sample.
    QVERIFY(!ReadSampleFile(WriteDataFile(QStringLiteral("x"), 0, 0, 0, std::nullopt, {{1, 2}})).recognised);
}

void TestSampleFile::rowsNotRead_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("problem");
    QTest::newRow("dip above 90") << QByteArray("\"a.txt\",\"10\",\"91\",\"0\",\"upper\",\"fry\"") << "the dip";
    QTest::newRow("word for a dip") << QByteArray("\"a.txt\",\"10\",\"steep\",\"0\",\"upper\",\"fry\"") << "the dip";
    QTest::newRow("infinite dip direction") << QByteArray("\"a.txt\",\"inf\",\"30\",\"0\",\"upper\",\"fry\"") << "the dip";
    QTest::newRow("no dataset") << QByteArray("\"\",\"10\",\"30\",\"0\",\"upper\",\"fry\"") << "no dataset file";
    QTest::newRow("side") << QByteArray("\"a.txt\",\"10\",\"30\",\"0\",\"east\",\"fry\"") << "the view must be upper or lower";
    QTest::newRow("method") << QByteArray("\"a.txt\",\"10\",\"30\",\"0\",\"upper\",\"best\"") << "the method must be";
    QTest::newRow("rake") << QByteArray("\"a.txt\",\"10\",\"30\",\"north\",\"upper\",\"fry\"") << "the reference rake";
}

void TestSampleFile::rowsNotRead()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, problem);
    const QByteArray bytes = WriteSampleFile({Sections()[0]}) + row + "\r\n" + WriteSampleFile({Sections()[1]}).split('\n').at(2);
    const SampleContent content = ReadSampleFile(bytes);
    QVERIFY(content.recognised);
    QCOMPARE(content.linesNotRead, 1);
    QCOMPARE(content.sections.size(), size_t(2));
    QCOMPARE(content.problems.size(), 1);
    QVERIFY2(content.problems[0].startsWith(QStringLiteral("line 4: ") + problem), qPrintable(content.problems[0]));
}

void TestSampleFile::columnsInAnyOrder()
{
    // Columns by their names, optional ones left out (upper side, the Fry fit, rake 0), and a
    // header without a needed column said.
    SampleContent content = ReadSampleFile("Tarnwick sample:\n\nnote,dip_deg,dataset,dip_direction_deg\n"
                                           "hello,30,b.txt,400\n");
    QCOMPARE(content.sections.size(), size_t(1));
    const SampleSection expected{QStringLiteral("b.txt"), 40, 30, 0, ViewingSide::Upper, StrainMethod::Fry};
    QVERIFY(content.sections[0] == expected);
    content = ReadSampleFile("Tarnwick sample:\ndataset,dip_deg\n\"b.txt\",\"3\"\n");
    QVERIFY(content.recognised && content.sections.empty());
    QCOMPARE(content.problems, QStringList{QStringLiteral("line 2: the header has no column dip_direction_deg")});
}

// Both readers fold a dip direction into [0, 360): one already in it stays as written, and a
// tiny negative one folds to 0, not to 360.
void TestSampleFile::dipDirectionFolded_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<double>("folded");
    QTest::newRow("in range") << QStringLiteral("123.456") << 123.456;
    QTest::newRow("negative") << QStringLiteral("-90") << 270.0;
    QTest::newRow("beyond a turn") << QStringLiteral("720.5") << 0.5;
    QTest::newRow("tiny negative") << QStringLiteral("-1e-20") << 0.0;
}

void TestSampleFile::dipDirectionFolded()
{
    QFETCH(QString, written);
    QFETCH(double, folded);
    const SampleContent sample =
        ReadSampleFile("Tarnwick sample:\ndataset,dip_direction_deg,dip_deg\na.txt," + written.toUtf8() + ",30\n");
    QCOMPARE(sample.sections.size(), size_t(1));
    // Exact: a fuzzy compare would pass a direction off in its last bits.
    QVERIFY2(sample.sections[0].dipDirection == folded, qPrintable(QString::number(sample.sections[0].dipDirection, 'g', 17)));
    const SectionsTable table = ReadSectionsTable(SectionsTableColumns().join(QLatin1Char(',')).toUtf8() + "\na," +
                                                  written.toUtf8() + ",30,2,,,10,,\n");
    QVERIFY2(table.ok, qPrintable(table.error));
    QCOMPARE(table.sections.size(), size_t(1));
    QVERIFY2(table.sections[0].plane.dipDirection == folded,
             qPrintable(QString::number(table.sections[0].plane.dipDirection, 'g', 17)));
}

void TestSampleFile::randomBytes()
{
    // Bytes spliced into a sample never crash the reader, and what it reads writes back and
    // reads again the same.
    const QByteArray good = WriteSampleFile(Sections());
    std::mt19937_64 rng(9);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = qsizetype(rng() % uint64_t(bytes.size()));
            const char c = "\",\r\n\0x9.-e"[rng() % 11];
            if (rng() % 2)
                bytes[at] = c;
            else
                bytes.insert(at, c);
        }
        const SampleContent content = ReadSampleFile(bytes);
        const SampleContent again = ReadSampleFile(WriteSampleFile(content.sections));
        QVERIFY(again.sections == content.sections);
    }
}

void TestSampleFile::readingFromResult_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("rake");
    QTest::addColumn<double>("rakeLow");
    QTest::addColumn<double>("rakeHigh");
    // A long axis at 40 degrees from +x, the reference line at 10: 30 degrees on the photograph;
    // with the reference line at rake 50, rake 20 seen from above, 80 from below.
    QTest::newRow("upper") << "upper" << 20.0 << 15.0 << 27.0;
    QTest::newRow("lower") << "lower" << 80.0 << 73.0 << 85.0;
}

void TestSampleFile::readingFromResult()
{
    QFETCH(QString, side);
    QFETCH(double, rake);
    QFETCH(double, rakeLow);
    QFETCH(double, rakeHigh);
    constexpr double deg = 3.14159265358979323846 / 180;
    StrainMethodFit fit;
    fit.ok = true;
    fit.ratio = 2;
    fit.angle = 40 * deg;
    fit.region.ok = true;
    fit.region.ratioLow = 1.8;
    fit.region.ratioHigh = 2.2;
    fit.region.angleLow = 33 * deg;
    fit.region.angleHigh = 45 * deg;
    // One resample 5 degrees counter-clockwise of the estimate, at the same ratio.
    const PlanePoint estimate = StrainPlanePoint(2, 40 * deg), turned = StrainPlanePoint(2, 45 * deg);
    fit.region.deviations = {{turned.x - estimate.x, turned.y - estimate.y}};
    SampleSection section{QStringLiteral("a.txt"), 120, 70, 50, *ViewingSideFromWord(side), StrainMethod::Fry};
    const SectionReading r = ReadingFromMethodFit(fit, 10 * deg, section);
    QCOMPARE(r.plane.dipDirection, 120.0);
    QCOMPARE(r.plane.dip, 70.0);
    QVERIFY(std::fabs(r.rake - rake) < 1e-9);
    QVERIFY(std::fabs(*r.rakeLow - rakeLow) < 1e-9);
    QVERIFY(std::fabs(*r.rakeHigh - rakeHigh) < 1e-9);
    QCOMPARE(*r.ratioLow, 1.8);
    QCOMPARE(r.resampled.size(), size_t(1));
    const PlanePoint expected = ReadingPoint(2, side == QLatin1String("upper") ? rake - 5 : rake + 5);
    QVERIFY(std::hypot(r.resampled[0].x - expected.x, r.resampled[0].y - expected.y) < 1e-9);
}

QTEST_GUILESS_MAIN(TestSampleFile)
#include "tst_samplefile.moc"
