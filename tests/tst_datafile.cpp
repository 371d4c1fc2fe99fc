/*
 * Pins down the text format of data files from both sides: the exact bytes WriteDataFile produces,
 * and what ReadDataFile makes of good, odd and damaged bytes. Files are built in memory, and
 * several tests feed the writer's output straight back to the reader, so the two must change
 * together. A bad line is expected to leave its value at the default and raise a counter while
 * reading goes on with the next line. The last tests cover what is built around that: the messages
 * made from those counters, and the cleaning of a typed name so that it fits on one line of the
 * file.
 */
#include "core/formats/datafile.h"
#include "workedexample.h"
#include "util/angles.h"
#include "util/textfields.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using namespace fry;

// Qt Test runs the private slots as test cases. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row and picks
// up the columns with QFETCH by name and type.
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
    void refLineWrittenWhenThere_data();
    void refLineWrittenWhenThere();
    void lineEnds_data();
    void lineEnds();
    void latin1NameRoundTrip();
    void badInput_data();
    void badInput();
    void tooManyPoints();
    void extremeValuesAreWrittenWithoutExponent();
    void emptyFieldBeforeShortLastField();
    void recognised_data();
    void recognised();
    void linesNotRead_data();
    void linesNotRead();
    void ellipseBounds_data();
    void ellipseBounds();
    void notReadMessage();
    void checkName_data();
    void checkName();
};

namespace {

const std::vector<DataPoint> kExamplePoints = {{1520, 2340}, {1875, 2012}, {2210, 2466}};

// The angle goes in as radians and the reference line as a slope, hence DegToRad and the tangent,
// whereas the file holds degrees. Both worked example tests start from these same bytes, so a
// change to a number here must also be made in kWorkedExample and in the expected values of the
// read test.
QByteArray ExampleFile()
{
    return WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, DegToRad(-31.5),
                         std::tan(DegToRad(12.5)), kExamplePoints);
}

} // namespace

// Compares whole files byte for byte, so a changed blank, line end or digit count in the writer
// fails here even if the reader would still accept it.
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
    // The angles went from degrees to radians, to text and back, so they are compared with float
    // constants, for which QCOMPARE allows a small relative difference.
    QCOMPARE(RadToDeg(c.ellipseAngle), -31.5f);
    QVERIFY(c.refSlope);
    QCOMPARE(RadToDeg(c.refAngle), 12.5f);
    QCOMPARE(c.points.size(), size_t(3));
    for (size_t k = 0; k < 3; ++k) {
        QCOMPARE(c.points[k].x, kExamplePoints[k].x);
        QCOMPARE(c.points[k].y, kExamplePoints[k].y);
    }
}

// Each row is one line without its line end, which the test adds. In rows that are no point, x and
// y only fill the columns and are not compared.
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
    // A fraction of exactly one half goes to the even neighbour: 12.5 gives 12 and 7.5 gives 8.
    // Rounding halves upwards would give 13 for the first.
    QTest::newRow("halves to even") << QByteArray("12.5 7.5") << true << 12 << 8;
    QTest::newRow("one field") << QByteArray("12") << false << 0 << 0;
    // The first character decides: a digit or a minus starts a point, but a plus does not,
    // although "+12" is a number too.
    QTest::newRow("plus is keyed") << QByteArray("+12 34") << false << 0 << 0;
    QTest::newRow("minus is a point") << QByteArray("-12 34") << true << -12 << 34;
    QTest::newRow("third field ignored") << QByteArray("1 2 3") << true << 1 << 2;
    QTest::newRow("leading blanks") << QByteArray("   5 6") << true << 5 << 6;
    QTest::newRow("sign alone reads 0") << QByteArray("- 6") << true << 0 << 6;
    // An exponent makes the whole line unreadable. It must not come out as the point 1, 4 by
    // stopping at the "e".
    QTest::newRow("exponent skipped") << QByteArray("1e3 4") << false << 0 << 0;
    // Both ends of the 32-bit range are still points. The minimum is made from a long long
    // constant and then cast, because 2147483648 without its sign does not fit an int.
    QTest::newRow("int32 max") << QByteArray("2147483647 -2147483648") << true << 2147483647
                               << int(-2147483648LL);
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648 0") << false << 0 << 0;
    // A 1 followed by 400 zeros is beyond the largest double, about 1.8e308, so the conversion
    // itself overflows before any check against the 32-bit range can help.
    QTest::newRow("overflows a double") << (QByteArray("1") + QByteArray(400, '0') + " 5") << false << 0 << 0;
    // This row and the next three hold several separators in a row, or a blank beside one. Such a
    // run counts as one separator, so no empty field takes the place of y.
    QTest::newRow("two tabs, one digit") << QByteArray("1520\t\t7") << true << 1520 << 7;
    QTest::newRow("two semicolons") << QByteArray("30;;4") << true << 30 << 4;
    QTest::newRow("comma blank comma") << QByteArray("2210, ,5") << true << 2210 << 5;
    QTest::newRow("blank comma") << QByteArray("100 ,9") << true << 100 << 9;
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

// Keys are matched without regard to case, and what follows them is taken by position. Where a
// value cannot be read, the axis keeps its default of 0; QCOMPARE's tolerance is relative, so
// comparing with 0.0 demands exactly zero.
void TestDataFile::keyedLines()
{
    QCOMPARE(ReadDataFile("name: x\r\n").name, QStringLiteral("x"));
    QCOMPARE(ReadDataFile("NAME: x\r\n").name, QStringLiteral("x"));
    // The name is everything after "Name: " up to the line end, so double and trailing blanks
    // belong to it and must not be trimmed.
    QCOMPARE(ReadDataFile("Name: two  blanks \r\n").name, QStringLiteral("two  blanks "));
    // Shorter than "Name: ": the name is empty.
    QCOMPARE(ReadDataFile("Nam\r\n").name, QString());
    // The default name appears only when there is no name line. A name line that is too short
    // gives an empty name instead, as the check above shows.
    QCOMPARE(ReadDataFile("").name, QStringLiteral("unnamed"));
    // The leading slash moves "Maj" from characters 8 to 10 to characters 9 to 11, so the axis is
    // not set. The reference line below has no such sub-key and is read despite its slash.
    QCOMPARE(ReadDataFile("/EllipseMajor: 5\r\n").ellipseMajor, 0.0);
    QVERIFY(ReadDataFile("/REF: 45\r\n").refSlope);
    // The sub-key must stand at characters 8 to 10.
    QCOMPARE(ReadDataFile("Ell Major: 5\r\n").ellipseMajor, 0.0);
    QCOMPARE(ReadDataFile("ellipsemaj 7\r\n").ellipseMajor, 7.0);
    QCOMPARE(ReadDataFile("EllipseMajor: abc\r\n").ellipseMajor, 0.0);
    QCOMPARE(ReadDataFile("EllipseMajor: 1e5\r\n").ellipseMajor, 0.0);
}

// A repeated key overwrites the earlier value, 12 giving way to 15, and a point line between the
// two neither ends the keyed part nor gets lost.
void TestDataFile::laterLineWins()
{
    const DataFileContent c = ReadDataFile("EllipseMajor: 12\r\n1 2\r\nEllipseMajor: 15\r\n");
    QCOMPARE(c.ellipseMajor, 15.0);
    QCOMPARE(c.points.size(), size_t(1));
}

void TestDataFile::refLineNinety()
{
    const DataFileContent c = ReadDataFile("RefLineAngle= 90\r\n");
    QVERIFY(c.refSlope);
    // This is about 1.6e-15 below a right angle, so the tangent stays positive and finite, at
    // roughly 6e14. An angle rounded to the other side of the right angle would turn the slope
    // negative.
    QCOMPARE(c.refAngle, 1.570796326794895);
    QCOMPARE(*c.refSlope, std::tan(1.570796326794895));
    QVERIFY(std::isfinite(*c.refSlope) && *c.refSlope > 1e14);
}

// An absent line is an empty optional, not a special slope. Slope 0 is therefore a real, level
// line that must be written, and only the first row expects no reference line in the file.
void TestDataFile::refLineWrittenWhenThere_data()
{
    QTest::addColumn<std::optional<double>>("slope");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no line") << std::optional<double>() << QByteArray();
    QTest::newRow("level") << std::optional<double>(0.0) << QByteArray("RefLineAngle=  0 \r\n");
    QTest::newRow("45 degrees") << std::optional<double>(1.0) << QByteArray("RefLineAngle=  45 \r\n");
    // Steep down to the right: once the value that meant "no line", now a line like any other.
    QTest::newRow("slope -99999") << std::optional<double>(-99999.0) << QByteArray("RefLineAngle= -89.99943 \r\n");
}

void TestDataFile::refLineWrittenWhenThere()
{
    QFETCH(std::optional<double>, slope);
    QFETCH(QByteArray, line);
    // With a major axis of 0 the writer leaves the ellipse lines out, so the expected file is just
    // the header, the name, the optional reference line and the point.
    const QByteArray bytes = WriteDataFile(QStringLiteral("r"), 0, 0, 0, slope, {{1, 2}});
    QCOMPARE(bytes, "Tarnwick data: \r\nName: r\r\n" + line + " 1  2 \r\n");
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.refSlope.has_value(), slope.has_value());
    // Angles are compared, not slopes, because rounding the written degrees shifts a steep slope a
    // lot: -99999 comes back as about -100519, while the angle moves by only some 5e-8 radians.
    if (slope)
        QVERIFY(std::fabs(std::atan(*c.refSlope) - std::atan(*slope)) < 1e-6);
    else
        QCOMPARE(c.refAngle, 0.0);
}

// Slope 999999 is about 89.9999427 degrees and is written as 89.99994. That is 0.00006 degrees
// short of vertical, so the slope read back is about 57.29578 / 0.00006 = 954930. The loss comes
// from the digits in the file and is expected.
void TestDataFile::verticalRefLineRoundTrip()
{
    const QByteArray bytes = WriteDataFile(QStringLiteral("v"), 0, 0, 0, 999999, {});
    QVERIFY(bytes.contains("RefLineAngle=  89.99994 \r\n"));
    const DataFileContent c = ReadDataFile(bytes);
    QVERIFY(c.refSlope && std::fabs(*c.refSlope - 954930) < 1);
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
    // The last line has no line end after it and must still give its point.
    const QByteArray file = "Name: n" + separator + "1 2" + separator + "3 4";
    const DataFileContent c = ReadDataFile(file);
    QCOMPARE(c.name, QStringLiteral("n"));
    QCOMPARE(c.points.size(), size_t(2));
}

// Names are stored one byte per character, so each byte value from 1 to 255 must survive the round
// trip. CR and LF are left out because they would end the name line. The counter is an int since
// it has to reach 256.
void TestDataFile::latin1NameRoundTrip()
{
    QByteArray nameBytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            nameBytes += char(b);
    const QString name = QString::fromLatin1(nameBytes);
    const QByteArray written = WriteDataFile(name, 0, 0, 0, std::nullopt, {});
    QVERIFY(written.contains("Name: " + nameBytes + "\r\n"));
    QCOMPARE(ReadDataFile(written).name, name);
}

// Hostile or damaged bytes must neither crash nor stall the reader. The expected number is how
// many points it still finds.
void TestDataFile::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("points");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("header only") << QByteArray("Tarnwick data: \r\nName: x\r\n") << 0;
    // The length is given because a constructor without it would stop at the first NUL. The 18
    // bytes include the one that ends the literal.
    QTest::newRow("NUL bytes") << QByteArray("1 2\0\0 3\r\n\0\r\n4 5\r\n", 18) << 1;
    QTest::newRow("binary") << QByteArray::fromHex("ff00fe2d2e2f3039c0c1ffff0d0a2e2e") << 0;
    // Ten million digits form a single field, which is no point however long it is. The next row
    // has as many separators between two numbers, and they still count as one gap.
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
    // The last point kept and the first one beyond the limit each have a grain line: the first
    // grain goes with the last point, the second with its point, neither counted as not read.
    QByteArray file;
    // Writes five points more than the limit, so the last one kept has x = kMaxPoints - 1 and the
    // first one dropped has x = kMaxPoints.
    for (int k = 0; k < kMaxPoints + 5; ++k) {
        file += QByteArray::number(k) + " 1\r\n";
        if (k == kMaxPoints - 1 || k == kMaxPoints)
            file += "Grain: " + QByteArray::number(k) + " 1 3 2 10 18.8\r\n";
    }
    const DataFileContent c = ReadDataFile(file);
    QCOMPARE(int(c.points.size()), kMaxPoints);
    QCOMPARE(c.pointsNotRead, 5);
    QCOMPARE(c.linesNotRead, 0);
    QCOMPARE(c.points.back().x, kMaxPoints - 1);
    // The list of grains runs parallel to the points, with an empty entry where a point has none.
    // Here one entry is filled, the last. A second one, or a different x, would mean the dropped
    // point's grain had been attached to a kept point.
    QCOMPARE(c.grains.size(), c.points.size());
    QCOMPARE(std::count_if(c.grains.begin(), c.grains.end(), [](const auto &g) { return g.has_value(); }), 1);
    QVERIFY(c.grains.back() && c.grains.back()->x == kMaxPoints - 1);
}

// Writing and reading have different limits: the writer puts out any axis as plain decimals,
// however long, while the reader refuses one above kMaxSemiAxis. The first file checks the written
// form, the second the largest and smallest values that come back.
void TestDataFile::extremeValuesAreWrittenWithoutExponent()
{
    const QByteArray bytes = WriteDataFile(QStringLiteral("x"), 1.5e300, 2.5e-300, 0, std::nullopt,
                                           {{2147483647, int32_t(-2147483648LL)}});
    // Every written number is plain decimal, so the reader (which refuses exponents) reads it.
    const QRegularExpression number(QStringLiteral("^[ -][0-9.]+ $"));
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &raw : lines) {
        // Splitting at LF leaves the CR at the end of each line, and the pattern would not match
        // with it there. The piece after the last line end is empty and is left as it is.
        const QString line = QString::fromLatin1(raw).chopped(raw.endsWith('\r') ? 1 : 0);
        if (line.startsWith(QLatin1String("Ellipse")))
            QVERIFY2(number.match(line.mid(14)).hasMatch(), qPrintable(line));
    }
    // An axis beyond the bound is no ellipse; the largest and smallest taken read back.
    QCOMPARE(ReadDataFile(bytes).ellipseMajor, 0.0);
    const DataFileContent c = ReadDataFile(WriteDataFile(QStringLiteral("x"), kMaxSemiAxis, 2.5e-300, 0,
                                                         std::nullopt, {{2147483647, int32_t(-2147483648LL)}}));
    QCOMPARE(c.ellipseMajor, kMaxSemiAxis);
    // The value is so small that an ordinary absolute tolerance would also accept 0. A tolerance
    // of 1e-310 still demands about ten correct digits.
    QVERIFY(std::fabs(c.ellipseMinor - 2.5e-300) < 1e-310);
    QCOMPARE(c.linesNotRead, 0);
    QCOMPARE(c.points.size(), size_t(1));
    QCOMPARE(c.points[0].x, 2147483647);
    QCOMPARE(c.points[0].y, int32_t(-2147483648LL));
}

void TestDataFile::emptyFieldBeforeShortLastField()
{
    // Six point lines with an empty field before a short last one, and keys alike: all read.
    const DataFileContent c = ReadDataFile("1520\t\t7\r\n1520\t\t75\r\n30;;4\r\n2210, ,5\r\n100 ,9\r\n"
                                           "7,,8\r\nEllipseMajor: ,5\r\nEllipseMinor:;;3\r\n"
                                           "RefLineAngle=\t\t5\r\n");
    QCOMPARE(c.points.size(), size_t(6));
    QCOMPARE(c.points[5].y, 8);
    QCOMPARE(c.ellipseMajor, 5.0);
    QCOMPARE(c.ellipseMinor, 3.0);
    QCOMPARE(RadToDeg(c.refAngle), 5.0f);
    QCOMPARE(c.linesNotRead, 0);
}

// Recognising a file asks less than reading it: one line of the right kind is enough, even if its
// value is then refused. Bytes with no such line must give false, so that a picture or a text in
// another encoding is not taken for an empty dataset.
void TestDataFile::recognised_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("expected");

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    QByteArray png;
    QByteArray jpeg;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Saving fails if the image format has no writer available. Checking it keeps the row from
        // passing on an empty array, which is unrecognised anyway.
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPG"));
    }
    const QString text = QString::fromLatin1(test::kWorkedExample);
    // Each UTF-16 unit takes two bytes, hence the doubled size. The byte order mark goes in front,
    // and the zero bytes between the letters keep the keys and numbers from matching.
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    utf16.prepend("\xff\xfe");
    QByteArray random(4096, '\0');
    // The fixed seed gives the same bytes on each run, so the result cannot depend on chance.
    QRandomGenerator generator(18);
    for (char &byte : random)
        byte = char(generator.bounded(256));

    QTest::newRow("PNG") << png << false;
    QTest::newRow("JPEG") << jpeg << false;
    QTest::newRow("UTF-16 data file") << utf16 << false;
    QTest::newRow("random bytes") << random << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The lone "12" has too few fields to mark the file as data, though it does count as a line
    // not read, as the "one field" row of linesNotRead_data shows.
    QTest::newRow("blank lines and prose") << QByteArray("\r\n  \r\nsome notes\r\n12\r\n") << false;
    QTest::newRow("header only") << QByteArray("Tarnwick data: \r\n") << true;
    QTest::newRow("name only") << QByteArray("Name: x\r\n") << true;
    QTest::newRow("reference only") << QByteArray("RefLineAngle= 5\r\n") << true;
    QTest::newRow("ellipse line, bad value") << QByteArray("EllipseMajor: x\r\n") << true;
    QTest::newRow("one point, no header") << QByteArray("1 2\r\n") << true;
    // Recognised although it yields no point: two numbers make a point line, and the range is a
    // separate matter.
    QTest::newRow("point out of range") << QByteArray("2147483648 5\r\n") << true;
    QTest::newRow("worked example") << test::kWorkedExample << true;
}

void TestDataFile::recognised()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, expected);
    QCOMPARE(ReadDataFile(bytes).recognised, expected);
}

// A line counts as not read when it starts like a point or carries a known key but its value
// cannot be used. Reading goes on after it, so the good lines of the same file still give their
// points.
void TestDataFile::linesNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("notRead");
    QTest::newRow("exponent") << QByteArray("1e400 5\r\n1 2\r\n") << 1 << 1;
    // Each value is one step outside the 32-bit range, at the upper and the lower end.
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648 5\r\n-2147483649 0\r\n") << 0 << 2;
    QTest::newRow("400 digits") << (QByteArray("1") + QByteArray(400, '0') + " 5\r\n") << 0 << 1;
    QTest::newRow("one field") << QByteArray("12\r\n") << 0 << 1;
    QTest::newRow("letters after a digit") << QByteArray("1x 2\r\n") << 0 << 1;
    QTest::newRow("three bad of five")
        << QByteArray("1 2\r\n1e400 5\r\n2147483648 0\r\n3 4\r\n12\r\n") << 2 << 3;
    QTest::newRow("unreadable axis") << QByteArray("EllipseMajor: abc\r\n") << 0 << 1;
    QTest::newRow("axis too long for a double")
        << (QByteArray("EllipseMajor: 1") + QByteArray(400, '0') + "\r\n") << 0 << 1;
    QTest::newRow("unreadable reference") << QByteArray("RefLineAngle= 1e5\r\n") << 0 << 1;
    // What the format skips by design is not counted.
    QTest::newRow("header, blanks, prose, plus")
        << QByteArray("Tarnwick data: \r\n\r\n   \r\nnotes here\r\n+12 34\r\nEll Major: 5\r\n") << 0 << 0;
}

void TestDataFile::linesNotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, points);
    QFETCH(int, notRead);
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(int(c.points.size()), points);
    QCOMPARE(c.linesNotRead, notRead);
}

// An axis that is negative or above the bound discards the ellipse as a whole, and each of its
// lines present in the file is counted. A bad angle costs only its own line and leaves the axes in
// place.
void TestDataFile::ellipseBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<int>("notRead");
    const QByteArray largest =
        "EllipseMajor: " + QByteArray::number(std::numeric_limits<double>::max(), 'f', 0) +
        "\r\nEllipseMinor: 5\r\nEllipseAngle: 30\r\n";
    // The number itself can be read as a double, so it is the bound that refuses it. The minor
    // axis and the angle go with it, which makes three lines.
    QTest::newRow("largest double") << largest << 0.0 << 0.0 << 3;
    QTest::newRow("just above the bound")
        << QByteArray("EllipseMajor: 10000000001\r\nEllipseMinor: 5\r\n") << 0.0 << 0.0 << 2;
    QTest::newRow("at the bound") << QByteArray("EllipseMajor: 10000000000\r\nEllipseMinor: 10000000000\r\n")
                                  << 1e10 << 1e10 << 0;
    QTest::newRow("minor above the bound")
        << QByteArray("EllipseMajor: 5\r\nEllipseMinor: 20000000000\r\n") << 0.0 << 0.0 << 2;
    QTest::newRow("negative major") << QByteArray("EllipseMajor: -5\r\nEllipseMinor: 2\r\n") << 0.0 << 0.0
                                    << 2;
    QTest::newRow("negative minor") << QByteArray("EllipseMajor: 5\r\nEllipseMinor: -2\r\n") << 0.0 << 0.0
                                    << 2;
    // The program saves a major axis alone while the minor one is still to be fitted.
    QTest::newRow("minor zero") << QByteArray("EllipseMajor: 5\r\nEllipseMinor: 0\r\n") << 5.0 << 0.0 << 0;
    QTest::newRow("major alone") << QByteArray("EllipseMajor: 5\r\n") << 5.0 << 0.0 << 0;
    // A major axis of 0 is a valid way to say there is no ellipse, so nothing is counted and the
    // minor axis keeps its 7.
    QTest::newRow("major zero is no ellipse")
        << QByteArray("EllipseMajor: 0\r\nEllipseMinor: 7\r\n") << 0.0 << 7.0 << 0;
    QTest::newRow("angle beyond bound")
        << QByteArray("EllipseMajor: 5\r\nEllipseMinor: 2\r\nEllipseAngle: 10000000000\r\n") << 5.0 << 2.0
        << 1;
}

void TestDataFile::ellipseBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(int, notRead);
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.ellipseMajor, major);
    QCOMPARE(c.ellipseMinor, minor);
    QCOMPARE(c.linesNotRead, notRead);
    // Whatever was taken is written and read back the same.
    const DataFileContent again = ReadDataFile(
        WriteDataFile(c.name, c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, c.refSlope, c.points));
    QCOMPARE(again.ellipseMajor, c.ellipseMajor);
    // The writer leaves out the ellipse when the major axis is 0, so a minor axis read beside it,
    // such as 7 in the row "major zero is no ellipse", comes back as 0.
    QCOMPARE(again.ellipseMinor, c.ellipseMajor != 0 ? c.ellipseMinor : 0.0);
    QCOMPARE(again.linesNotRead, 0);
}

// The same content is raised step by step: no count gives no text, one line takes the singular,
// and the sentence about surplus points follows the one about lines after a blank.
void TestDataFile::notReadMessage()
{
    DataFileContent c;
    QCOMPARE(NotReadMessage(c), QString());
    c.linesNotRead = 1;
    QCOMPARE(NotReadMessage(c), QStringLiteral("1 line was not read."));
    c.linesNotRead = 3;
    QCOMPARE(NotReadMessage(c), QStringLiteral("3 lines were not read."));
    c.pointsNotRead = 5;
    QCOMPARE(NotReadMessage(c),
             QStringLiteral("3 lines were not read. The file holds more points than a dataset can: 5 points "
                            "were not read."));
    QCOMPARE(NoDataMessage(QStringLiteral("photo.jpg")),
             QStringLiteral("no Tarnwick data found in photo.jpg"));
}

// A typed or pasted name is made into one line by turning each line break into a blank. Excess
// length and characters that the file cannot hold are only reported, and the name itself is
// neither cut nor altered for them.
void TestDataFile::checkName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<int>("unwritable");
    QTest::newRow("plain") << "quartzite A" << 100 << "quartzite A" << false << 0;
    QTest::newRow("pasted lines") << "quartzite\r\nEllipseMajor: 99\r\n7 7" << 100
                                  << "quartzite EllipseMajor: 99 7 7" << false << 0;
    QTest::newRow("lone LF and CR") << "a\nb\rc" << 100 << "a b c" << false << 0;
    // CR LF is one break and gives one blank, but in the reverse order the two characters are
    // separate breaks and give two.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << 100 << "a  b" << false << 0;
    QTest::newRow("8-bit kept") << QString::fromLatin1("Gnei\xdf \xb5m") << 100
                                << QString::fromLatin1("Gnei\xdf \xb5m") << false << 0;
    QTest::newRow("outside 8 bits") << QStringLiteral("Kyanit \u2013 \u03b1") << 100
                                    << QStringLiteral("Kyanit \u2013 \u03b1") << false << 2;
    QTest::newRow("at the limit") << QString(10, QLatin1Char('n')) << 10 << QString(10, QLatin1Char('n'))
                                  << false << 0;
    QTest::newRow("over the limit") << QString(11, QLatin1Char('n')) << 10 << QString(11, QLatin1Char('n'))
                                    << true << 0;
    // Length is measured after cleaning: the 11 characters typed become 10 once CR LF is a single
    // blank, which is just within the limit.
    QTest::newRow("break brings it to the limit") << "nnnn\r\nnnnnn" << 10 << "nnnn nnnnn" << false << 0;
}

void TestDataFile::checkName()
{
    QFETCH(QString, typed);
    QFETCH(int, maxLength);
    QFETCH(QString, name);
    QFETCH(bool, tooLong);
    QFETCH(int, unwritable);
    const NameCheck check = CheckName(typed, maxLength);
    QCOMPARE(check.name, name);
    QCOMPARE(check.tooLong, tooLong);
    QCOMPARE(check.unwritableChars, unwritable);
    QCOMPARE(check.message().isEmpty(), !tooLong && unwritable == 0);
    // The cleaned name is one line of the file and reads back as it stands, 8-bit or not.
    const DataFileContent c = ReadDataFile(WriteDataFile(check.name, 0, 0, 0, std::nullopt, {{7, 7}}));
    QCOMPARE(c.points.size(), size_t(1));
    QCOMPARE(c.ellipseMajor, 0.0);
    // The expected name takes the same way through 8 bits, since characters outside that range
    // cannot come back from the file as they were typed.
    QCOMPARE(c.name, QString::fromLatin1(check.name.toLatin1()));
}

// A main without GUI is enough, as QImage needs no window system to be filled and saved. The class
// is declared in a source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
