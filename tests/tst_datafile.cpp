#include "core/datafile.h"
#include "workedexample.h"
#include "util/angles.h"
#include "util/textfields.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace fry;

class TestDataFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workedExampleBytes();
    void workedExampleReadsBack();
    void pointLines_data();
    void pointLines();
    void keyedLines();
    void laterLineWins();
    void refLineNinety();
    void verticalRefLineRoundTrip();
    void lineEnds_data();
    void lineEnds();
    void latin1NameRoundTrip();
    void badInput_data();
    void badInput();
    void tooManyPoints();
    void extremeValuesAreWrittenWithoutExponent();
};

namespace {

const std::vector<DataPoint> kExamplePoints = {{1520, 2340}, {1875, 2012}, {2210, 2466}};

QByteArray ExampleFile()
{
    return WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, DegToRad(-31.5),
                         std::tan(DegToRad(12.5)), kExamplePoints);
}

} // namespace

void TestDataFile::workedExampleBytes()
{
    QCOMPARE(ExampleFile(), test::kWorkedExample);
}

void TestDataFile::workedExampleReadsBack()
{
    const DataFileContent c = ReadDataFile(ExampleFile());
    QCOMPARE(c.name, QStringLiteral("quartzite A"));
    QCOMPARE(c.ellipseMajor, 412.5);
    QCOMPARE(c.ellipseMinor, 236.75);
    QCOMPARE(RadToDeg(c.ellipseAngle), -31.5f);
    QVERIFY(c.hasRefLine);
    QCOMPARE(RadToDeg(c.refAngle), 12.5f);
    QCOMPARE(c.points.size(), size_t(3));
    for (size_t k = 0; k < 3; ++k) {
        QCOMPARE(c.points[k].x, kExamplePoints[k].x);
        QCOMPARE(c.points[k].y, kExamplePoints[k].y);
    }
}

void TestDataFile::pointLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isPoint");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("blanks") << QByteArray("12 34") << true << 12 << 34;
    QTest::newRow("comma") << QByteArray("12,34") << true << 12 << 34;
    QTest::newRow("semicolon") << QByteArray("12;34") << true << 12 << 34;
    QTest::newRow("tab") << QByteArray("12\t34") << true << 12 << 34;
    QTest::newRow("halves to even") << QByteArray("12.5 7.5") << true << 12 << 8;
    QTest::newRow("one field") << QByteArray("12") << false << 0 << 0;
    QTest::newRow("plus is keyed") << QByteArray("+12 34") << false << 0 << 0;
    QTest::newRow("minus is a point") << QByteArray("-12 34") << true << -12 << 34;
    QTest::newRow("third field ignored") << QByteArray("1 2 3") << true << 1 << 2;
    QTest::newRow("leading blanks") << QByteArray("   5 6") << true << 5 << 6;
    QTest::newRow("sign alone reads 0") << QByteArray("- 6") << true << 0 << 6;
    QTest::newRow("exponent skipped") << QByteArray("1e3 4") << false << 0 << 0;
    QTest::newRow("int32 max") << QByteArray("2147483647 -2147483648") << true << 2147483647
                               << int(-2147483648LL);
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648 0") << false << 0 << 0;
    QTest::newRow("overflows a double") << (QByteArray("1") + QByteArray(400, '0') + " 5") << false << 0 << 0;
}

void TestDataFile::pointLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isPoint);
    QFETCH(int, x);
    QFETCH(int, y);
    const DataFileContent c = ReadDataFile(line + "\r\n");
    QCOMPARE(c.points.size(), size_t(isPoint ? 1 : 0));
    if (isPoint) {
        QCOMPARE(c.points[0].x, x);
        QCOMPARE(c.points[0].y, y);
    }
}

void TestDataFile::keyedLines()
{
    QCOMPARE(ReadDataFile("name: x\r\n").name, QStringLiteral("x"));
    QCOMPARE(ReadDataFile("NAME: x\r\n").name, QStringLiteral("x"));
    QCOMPARE(ReadDataFile("Name: two  blanks \r\n").name, QStringLiteral("two  blanks "));
    // Shorter than "Name: ": the name is empty.
    QCOMPARE(ReadDataFile("Nam\r\n").name, QString());
    QCOMPARE(ReadDataFile("").name, QStringLiteral("unnamed"));
    QCOMPARE(ReadDataFile("/EllipseMajor: 5\r\n").ellipseMajor, 0.0);
    QCOMPARE(ReadDataFile("/REF: 45\r\n").hasRefLine, true);
    // The sub-key must stand at characters 8 to 10.
    QCOMPARE(ReadDataFile("Ell Major: 5\r\n").ellipseMajor, 0.0);
    QCOMPARE(ReadDataFile("ellipsemaj 7\r\n").ellipseMajor, 7.0);
    QCOMPARE(ReadDataFile("EllipseMajor: abc\r\n").ellipseMajor, 0.0);
    QCOMPARE(ReadDataFile("EllipseMajor: 1e5\r\n").ellipseMajor, 0.0);
}

void TestDataFile::laterLineWins()
{
    const DataFileContent c = ReadDataFile("EllipseMajor: 12\r\n1 2\r\nEllipseMajor: 15\r\n");
    QCOMPARE(c.ellipseMajor, 15.0);
    QCOMPARE(c.points.size(), size_t(1));
}

void TestDataFile::refLineNinety()
{
    const DataFileContent c = ReadDataFile("RefLineAngle= 90\r\n");
    QVERIFY(c.hasRefLine);
    QCOMPARE(c.refAngle, 1.570796326794895);
    QCOMPARE(c.refSlope, std::tan(1.570796326794895));
    QVERIFY(std::isfinite(c.refSlope) && c.refSlope > 1e14);
}

void TestDataFile::verticalRefLineRoundTrip()
{
    const QByteArray bytes = WriteDataFile(QStringLiteral("v"), 0, 0, 0, 999999, {});
    QVERIFY(bytes.contains("RefLineAngle=  89.99994 \r\n"));
    const DataFileContent c = ReadDataFile(bytes);
    QVERIFY(std::fabs(c.refSlope - 954930) < 1);
}

void TestDataFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void TestDataFile::lineEnds()
{
    QFETCH(QByteArray, separator);
    const QByteArray file = "Name: n" + separator + "1 2" + separator + "3 4";
    const DataFileContent c = ReadDataFile(file);
    QCOMPARE(c.name, QStringLiteral("n"));
    QCOMPARE(c.points.size(), size_t(2));
}

void TestDataFile::latin1NameRoundTrip()
{
    QByteArray nameBytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            nameBytes += char(b);
    const QString name = QString::fromLatin1(nameBytes);
    const QByteArray written = WriteDataFile(name, 0, 0, 0, -99999, {});
    QVERIFY(written.contains("Name: " + nameBytes + "\r\n"));
    QCOMPARE(ReadDataFile(written).name, name);
}

void TestDataFile::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("points");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("header only") << QByteArray("Tarnwick data: \r\nName: x\r\n") << 0;
    QTest::newRow("NUL bytes") << QByteArray("1 2\0\0 3\r\n\0\r\n4 5\r\n", 18) << 1;
    QTest::newRow("binary") << QByteArray::fromHex("ff00fe2d2e2f3039c0c1ffff0d0a2e2e") << 0;
    QTest::newRow("10 MB line") << QByteArray(10 * 1024 * 1024, '7') << 0;
    QTest::newRow("10 MB of separators") << (QByteArray("1") + QByteArray(10 * 1024 * 1024, ';') + " 2") << 1;
    QTest::newRow("major without minor") << QByteArray("EllipseMajor: 5\r\n") << 0;
}

void TestDataFile::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, points);
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(int(c.points.size()), points);
}

void TestDataFile::tooManyPoints()
{
    QByteArray file;
    for (int k = 0; k < kMaxPoints + 5; ++k)
        file += QByteArray::number(k) + " 1\r\n";
    const DataFileContent c = ReadDataFile(file);
    QCOMPARE(int(c.points.size()), kMaxPoints);
    QCOMPARE(c.pointsNotRead, 5);
    QCOMPARE(c.points.back().x, kMaxPoints - 1);
}

void TestDataFile::extremeValuesAreWrittenWithoutExponent()
{
    const QByteArray bytes = WriteDataFile(QStringLiteral("x"), 1.5e300, 2.5e-300, 0, -99999,
                                           {{2147483647, int32_t(-2147483648LL)}});
    // Every written number is plain decimal, so the reader (which refuses exponents) reads it.
    const QRegularExpression number(QStringLiteral("^[ -][0-9.]+ $"));
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLatin1(raw).chopped(raw.endsWith('\r') ? 1 : 0);
        if (line.startsWith(QLatin1String("Ellipse")))
            QVERIFY2(number.match(line.mid(14)).hasMatch(), qPrintable(line));
    }
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.ellipseMajor, 1.5e300);
    QVERIFY(std::fabs(c.ellipseMinor - 2.5e-300) < 1e-310);
    QCOMPARE(c.points.size(), size_t(1));
    QCOMPARE(c.points[0].x, 2147483647);
    QCOMPARE(c.points[0].y, int32_t(-2147483648LL));
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
