/*
 * Feeds small tables, mostly written out as bytes, to ImportPoints and compares the points,
 * grains, counts and exact error text with what is expected. Most tests come as a pair: the _data
 * function lays out rows, and the function of the same name runs once per row and fetches the
 * columns by name and type, so both must agree on these. No state is shared between tests. Where
 * something is also written, by PointsCsv or WriteDataFile, the test reads it back and compares it
 * with what went in.
 */
#include "core/formats/datafile.h"
#include "core/formats/pointscsv.h"

#include <QStringEncoder>
#include <QTest>

#include <cmath>

#include <algorithm>
#include <limits>
#include <random>

using namespace fry;

// Points to and from CSV: the dialects spreadsheets and other programs write, bad rows with
// their line numbers, the count limit, and a round trip.
class TestPointsCsv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these private slots through the meta-object, so a new test runs only once it
    // is declared here. A slot ending in _data is not a test itself; it runs before its namesake.
    void dialects_data();
    void dialects();
    void badInput_data();
    void badInput();
    void chosenColumns();
    void countLimit();
    void ellipseTable_data();
    void ellipseTable();
    void extremeEllipses_data();
    void extremeEllipses();
    void roundTrip();
};

namespace {

using Points = std::vector<DataPoint>;

QByteArray Utf16LeWithBom(const QString &text)
{
    // The encoder puts the byte-order mark FF FE in front only because of the flag; without it the
    // bytes would start directly with the first character.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Points as text, such as "(1,2) (-3,4)", so that a failed QCOMPARE prints both lists in full.
QString Describe(const Points &points)
{
    QStringList parts;
    for (const DataPoint &p : points)
        parts << QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TestPointsCsv::dialects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("header");
    QTest::addColumn<Points>("expected");

    // Many rows below share this result, so what differs between them is only the way the same two
    // points are written.
    const Points two = {{1, 2}, {-3, 4}};
    QTest::newRow("comma, header, CR LF") << QByteArray("x,y\r\n1,2\r\n-3,4\r\n") << "," << true << two;
    QTest::newRow("comma, no header, LF") << QByteArray("1,2\n-3,4\n") << "," << false << two;
    // The values are rounded on import: 1.4 gives 1, 2.5 gives 2 (a half goes to the even number),
    // -3.25 gives -3 and 3.5 gives 4.
    QTest::newRow("semicolon, decimal comma")
        << QByteArray("x;y\r\n1,4;2,5\r\n-3,25;3,5\r\n") << ";" << true << two;
    QTest::newRow("semicolon, decimal point") << QByteArray("1.4;2.5\n-3.25;3.5\n") << ";" << false << two;
    // The names x and y decide here, not the position: taking the first two columns would read the
    // id as x.
    QTest::newRow("tab, header, extra columns")
        << QByteArray("id\tx\ty\tlabel\n1\t1\t2\tooid\n2\t-3\t4\tclast\n") << "\t" << true << two;
    QTest::newRow("extra columns, no x/y names: the first two")
        << QByteArray("a,b,c\n1,2,9\n-3,4,9\n") << "," << true << two;
    // The name counts without its unit and in either case, and the order in the file does not
    // matter: the row 2;1 becomes the point (1,2).
    QTest::newRow("header names with units, y before x")
        << QByteArray("Y [mm];X [mm]\n2;1\n4;-3\n") << ";" << true << two;
    // One row of three has a tab, too few to make a tab file. Runs of blanks count as one
    // separator, and those at the ends of a row open no column.
    QTest::newRow("blanks and tabs") << QByteArray("  x   y\n 1  2 \n-3\t 4\n") << " " << true << two;
    // Tabs in most rows make a tab file; rows set out with blanks and tabs together still read.
    QTest::newRow("blank tab blank") << QByteArray("1 \t 2\n-3 \t 4\n") << "\t" << false << two;
    QTest::newRow("tabs doubled to line up") << QByteArray("1 \t\t 2\n-3\t\t4\n") << "\t" << false << two;
    // The empty field before the leading tab is not a column here; if it were, x would be empty
    // and the row refused.
    QTest::newRow("a leading tab") << QByteArray("\t1\t2\n\t-3\t4\n") << "\t" << false << two;
    QTest::newRow("a trailing tab after blanks") << QByteArray("1 2 \t\n-3 4 \t\n") << "\t" << false << two;
    // Its first row is numbers, not a header to skip.
    QTest::newRow("a first row set out with blanks")
        << QByteArray("1 2\n-3\t4\n5 \t 6\n") << "\t" << false << Points{{1, 2}, {-3, 4}, {5, 6}};
    QTest::newRow("header and rows lined up with doubled tabs")
        << QByteArray("x\t\ty\n1\t\t2\n-3\t\t4\n") << "\t" << true << two;
    QTest::newRow("header with blanks, rows with doubled tabs")
        << QByteArray("x [mm]\ty [mm]\n1 \t\t2\n-3\t\t 4\n") << "\t" << true << two;
    QTest::newRow("tab file with empty cells beside the coordinates")
        << QByteArray("x\ty\tnote\tlabel\n1\t2\t\tooid\n-3\t4\t\t\n") << "\t" << true << two;
    // The first name holds the separator and doubled quotes, the second a line break, and still
    // there are only two rows of three fields.
    QTest::newRow("quoted fields") << QByteArray("\"name\",\"x\",\"y\"\n\"a, \"\"b\"\"\",\"1\",\"2\"\n"
                                                 "\"two\nlines\",-3,4\n")
                                   << "," << true << two;
    QTest::newRow("quoted decimal comma, semicolon")
        << QByteArray("\"x\";\"y\"\n\"1,0\";\"2\"\n\"-3\";\"4,0\"\n") << ";" << true << two;
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBFx,y\r\n1,2\r\n-3,4\r\n") << "," << true << two;
    QTest::newRow("UTF-16 text with tabs")
        << Utf16LeWithBom(QStringLiteral("x\ty\r\n1\t2\r\n-3\t4\r\n")) << "\t" << true << two;
    // A line of blanks alone is skipped like an empty one, rather than refused for its missing
    // columns.
    QTest::newRow("blank lines skipped") << QByteArray("x,y\n\n1,2\n  \n-3,4\n\n") << "," << true << two;
    QTest::newRow("no final line end") << QByteArray("x,y\n1,2\n-3,4") << "," << true << two;
    // Halves go to the even neighbour on both sides of zero: 0.5 to 0, 1.5 to 2, 2.5 to 2, -2.5 to
    // -2. 3.4999 is below the half and goes to 3.
    QTest::newRow("halves to even") << QByteArray("0.5,1.5\n2.5,-2.5\n-0.5,3.4999\n") << "," << false
                                    << Points{{0, 2}, {2, -2}, {0, 3}};
    QTest::newRow("exponents and plus signs")
        << QByteArray("1e3,+2.5E2\n-1.5e1,.5\n") << "," << false << Points{{1000, 250}, {-15, 0}};
    // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // a 32-bit int before the minus is applied.
    QTest::newRow("the 32-bit extremes")
        << QByteArray("2147483647,-2147483648\n") << "," << false << Points{{2147483647, -2147483647 - 1}};
}

void TestPointsCsv::dialects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(bool, header);
    QFETCH(Points, expected);
    const PointsImport result = ImportPoints(bytes);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(QString(result.separator), separator);
    QCOMPARE(!result.header.isEmpty(), header);
    QCOMPARE(Describe(result.points), Describe(expected));
    QCOMPARE(result.pointsNotRead, 0);
}

void TestPointsCsv::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Lines count from 1 and include the header; 0 stands for an error that belongs to no single
    // line.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("a word where a number belongs")
        << QByteArray("x,y\n1,2\n3,four\n") << 3 << "Line 3: \"four\" is not a number.";
    QTest::newRow("line count runs through a quoted line break")
        << QByteArray("name,x,y\n\"two\nlines\",1,2\nz,abc,4\n") << 4 << "Line 4: \"abc\" is not a number.";
    // The message counts columns from 1, whereas xColumn and yColumn in the options count from 0.
    QTest::newRow("a missing column")
        << QByteArray("x,y\r\n1,2\r\n3\r\n") << 3 << "Line 3: the row has 1 column(s); column 2 is needed.";
    QTest::newRow("an empty field") << QByteArray("x;y\n1;2\n;4\n") << 3 << "Line 3: \"\" is not a number.";
    // Quotes keep the comma inside the field, but in a comma-separated file it is not taken as a
    // decimal sign.
    QTest::newRow("decimal comma with comma separator")
        << QByteArray("x,y\n\"1,5\",2\n") << 2 << "Line 2: \"1,5\" is not a number.";
    QTest::newRow("thousands separator")
        << QByteArray("x;y\n1.234,5;2\n") << 2 << "Line 2: \"1.234,5\" is not a number.";
    QTest::newRow("outside the 32-bit range")
        << QByteArray("1,2\n2147483648,0\n") << 2
        << "Line 2: \"2147483648\" is outside the range of a coordinate.";
    QTest::newRow("not finite") << QByteArray("x,y\ninf,0\n") << 2 << "Line 2: \"inf\" is not a number.";
    // Two tabs must not merge here: "ooid" would then become y, and the message would name it
    // instead of the empty cell.
    QTest::newRow("tab file with an empty coordinate")
        << QByteArray("x\ty\tlabel\n1\t\tooid\n") << 2 << "Line 2: \"\" is not a number.";
    // A message quotes a short piece of the field, on one line: a whole cell could be megabytes.
    QTest::newRow("a 10 MB cell") << QByteArray("x,y\n1,2\n3,") + QByteArray(10 * 1024 * 1024, 'z') + "\n"
                                  << 3
                                  << "Line 3: \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" is not a number.";
    QTest::newRow("a quoted cell over lines")
        << QByteArray("x,y\n\"12\nmm\",4\n") << 2 << "Line 2: \"12 mm\" is not a number.";
    QTest::newRow("40 characters are shown whole")
        << QByteArray("x,y\n1,") + QByteArray(40, 'q') + "\n"
        << 2 << "Line 2: \"" + QString(40, QLatin1Char('q')) + "\" is not a number.";
    // 400 digits exceed the largest double, about 1.8e308, so the expected message is "not a
    // number", unlike 2147483648 above, which can be read but fits no coordinate.
    QTest::newRow("a long number out of range")
        << QByteArray("x,y\n1,") + QByteArray(400, '9') + "\n"
        << 2 << "Line 2: \"9999999999999999999999999999999999999...\" is not a number.";
    // The character after the 36 letters takes two UTF-16 units, the 37th and 38th. A cut after 37
    // would keep half of it, so only the letters stay.
    QTest::newRow("a cut never splits a character")
        << QByteArray("x,y\n1,") + QByteArray(36, 'a') + "\xF0\x9F\x98\x80tail\n"
        << 2 << "Line 2: \"" + QString(36, QLatin1Char('a')) + "...\" is not a number.";
    QTest::newRow("empty file") << QByteArray() << 0 << "The file holds no points.";
    QTest::newRow("header only") << QByteArray("x,y\r\n") << 0 << "The file holds no points.";
}

void TestPointsCsv::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, message);
    const PointsImport result = ImportPoints(bytes);
    QVERIFY(!result.ok);
    // One bad row refuses the whole import: the good rows read before it are not handed over
    // either.
    QVERIFY(result.points.empty());
    QCOMPARE(result.errorLine, line);
    QCOMPARE(result.error, message);
}

void TestPointsCsv::chosenColumns()
{
    const QByteArray bytes("grain,area,east,north\n1,5,100,200\n2,7,-100,-200\n");
    // Without x/y names the first two columns are read, and the caller learns that there are more.
    const PointsImport automatic = ImportPoints(bytes);
    QVERIFY(automatic.ok);
    QCOMPARE(Describe(automatic.points), QStringLiteral("(1,5) (2,7)"));
    QCOMPARE(automatic.columnCount, 4);
    QCOMPARE(automatic.header, QStringList({"grain", "area", "east", "north"}));

    PointsImportOptions options;
    // Counted from 0, columns 2 and 3 are east and north.
    options.xColumn = 2;
    options.yColumn = 3;
    const PointsImport chosen = ImportPoints(bytes, options);
    QVERIFY2(chosen.ok, qPrintable(chosen.error));
    QCOMPARE(Describe(chosen.points), QStringLiteral("(100,200) (-100,-200)"));

    // Empty cells before the chosen columns keep their places.
    const PointsImport gaps = ImportPoints(QByteArray("a\tb\tx\ty\n\t\t1\t2\n5\t\t-3\t4\n"), options);
    QVERIFY2(gaps.ok, qPrintable(gaps.error));
    QCOMPARE(Describe(gaps.points), QStringLiteral("(1,2) (-3,4)"));

    // xColumn is still 2 from above, so both coordinates now point at the same column.
    options.yColumn = 2;
    const PointsImport same = ImportPoints(bytes, options);
    QVERIFY(!same.ok);
    QCOMPARE(same.error, QStringLiteral("Choose two different columns for x and y."));
}

void TestPointsCsv::countLimit()
{
    QByteArray bytes("x,y\n");
    // Each x is its row's index, so the last x kept shows that the first kMaxPoints rows were
    // taken. The three beyond them are counted and are no error.
    for (int k = 0; k < kMaxPoints + 3; ++k)
        bytes += QByteArray::number(k) + ",1\n";
    const PointsImport result = ImportPoints(bytes);
    QVERIFY(result.ok);
    QCOMPARE(int(result.points.size()), kMaxPoints);
    QCOMPARE(result.points.back().x, kMaxPoints - 1);
    QCOMPARE(result.pointsNotRead, 3);
}

void TestPointsCsv::ellipseTable_data()
{
    // A picture-measurement table: a row number, the area, the centroid, the fitted ellipse's
    // full axes and its angle counter-clockwise as seen on the picture.
    QTest::addColumn<double>("yFactor");
    QTest::addColumn<double>("angleDegrees"); // the grain's angle expected in data units, y up
    // The expected semi-axes, half the table's full axes. An a of 0 marks a row without simple
    // expected values; the test then checks the ellipse's rim instead.
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("pixels, y mirrored") << -1.0 << 30.0 << 20.0 << 10.0;
    QTest::newRow("as written, y up") << 1.0 << 30.0 << 20.0 << 10.0;
    // Twice as many data units across as down: the ellipse is deformed, not just scaled.
    QTest::newRow("unequal factors") << -0.5 << 0.0 << 0.0 << 0.0;
}

void TestPointsCsv::ellipseTable()
{
    QFETCH(double, yFactor);
    QFETCH(double, angleDegrees);
    QFETCH(double, a);
    QFETCH(double, b);
    // The axes 40 and 20 give semi-axes 20 and 10, and pi * 20 * 10 is about 628.3, the area
    // given. Row 2 is a circle: equal axes still make a grain.
    const QByteArray bytes(" ,Area,X,Y,Major,Minor,Angle\n1,628.3,100.5,200.25,40,20,30\n2,50,10,10,8,8,0\n"
                           "3,50,10,10,4,8,0\n");
    PointsImportOptions options;
    options.yFactor = yFactor;
    options.xOffset = 7;
    options.yOffset = 1000;
    const PointsImport result = ImportPoints(bytes, options);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.points.size(), size_t(3));
    // One entry per point, in the same order, empty where a row gave no ellipse.
    QCOMPARE(result.grains.size(), size_t(3));
    QVERIFY(result.grains[0] && result.grains[1]);
    // A minor axis longer than the major is no ellipse: the point comes without a grain.
    QVERIFY(!result.grains[2]);
    const Grain &g = *result.grains[0];
    // The exact centroid, through the factors, where the point is rounded.
    QCOMPARE(g.x, 107.5);
    // The factor applies before the offset: with -1 this is 1000 - 200.25 = 799.75.
    QCOMPARE(g.y, 1000 + yFactor * 200.25);
    QCOMPARE(result.points[0].x, 108);
    if (a > 0) {
        QVERIFY(std::fabs(g.angle * 180 / M_PI - angleDegrees) < 1e-9);
        QVERIFY(std::fabs(g.a - a) < 1e-9 && std::fabs(g.b - b) < 1e-9);
        QCOMPARE(g.area, 628.3);
    } else {
        // Scaling y alone scales the area by the same factor without its sign: 628.3 * 0.5 =
        // 314.15.
        QVERIFY(std::fabs(g.area - 628.3 * std::fabs(yFactor)) < 1e-9);
        // The rim of the measured ellipse (pixels, y down, angle as seen), carried into data
        // units, lies on the grain's ellipse.
        for (int k = 0; k < 12; ++k) {
            const double t = k * M_PI / 6, seen = 30 * M_PI / 180;
            const double px = 20 * std::cos(t) * std::cos(seen) - 10 * std::sin(t) * std::sin(seen);
            // The minus turns the angle, counter-clockwise as seen, into picture coordinates,
            // where y grows downwards.
            const double py = -(20 * std::cos(t) * std::sin(seen) + 10 * std::sin(t) * std::cos(seen));
            const double dx = px, dy = yFactor * py;
            // u and v are the rim point along the grain's own axes. The centroid is left out on
            // both sides, so the ellipse equation must give 1.
            const double u = dx * std::cos(g.angle) + dy * std::sin(g.angle);
            const double v = -dx * std::sin(g.angle) + dy * std::cos(g.angle);
            QVERIFY(std::fabs(u * u / (g.a * g.a) + v * v / (g.b * g.b) - 1) < 1e-9);
        }
    }
    QCOMPARE(result.grainsNotKept, 1);
    // A plain table has no grains.
    QVERIFY(ImportPoints("x,y,Major\n1,2,3\n").grains.empty());
}

void TestPointsCsv::extremeEllipses_data()
{
    QTest::addColumn<QByteArray>("row"); // x,y,Major,Minor,Angle
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("b"); // expected minor semi-axis when kept
    QTest::newRow("1e6 by 1e-6") << QByteArray("10,20,1e6,1e-6,30") << true << 5e-7;
    // The squared axes differ by a factor of 1e30, far beyond the 16 or so digits of a double, so
    // a sum of both would lose the minor axis entirely.
    QTest::newRow("1e6 by 1e-9") << QByteArray("10,20,1e6,1e-9,30") << true << 5e-10;
    QTest::newRow("major beyond the bound") << QByteArray("10,20,1e30,1,30") << false << 0.0;
    QTest::newRow("minor of no length") << QByteArray("10,20,4,0,30") << false << 0.0;
}

void TestPointsCsv::extremeEllipses()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, kept);
    QFETCH(double, b);
    PointsImportOptions mirrored;
    mirrored.yFactor = -1;
    const PointsImport result = ImportPoints("X,Y,Major,Minor,Angle\n" + row + "\n", mirrored);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.points.size(), size_t(1));
    QCOMPARE(result.grainsNotKept, kept ? 0 : 1);
    // The size is tested first, so that an empty list is not indexed. A refused ellipse may show
    // as an empty list or an empty entry; the point itself is kept.
    QCOMPARE(result.grains.size() == 1 && result.grains[0].has_value(), kept);
    if (!kept)
        return;
    // The tolerance is relative because a fixed 1e-9 would exceed the expected 5e-10 itself.
    QVERIFY2(std::fabs(result.grains[0]->b - b) <= 1e-9 * b, qPrintable(QString::number(result.grains[0]->b)));
    // What was imported is what a saved file gives back.
    DataFileExtras extras;
    extras.grains = result.grains;
    const DataFileContent back =
        ReadDataFile(WriteDataFile(QStringLiteral("t"), 0, 0, 0, std::nullopt, result.points, extras));
    QCOMPARE(back.linesNotRead, 0);
    // The comparison has no tolerance, so the written text must carry enough digits to restore
    // each number of the grain exactly.
    QVERIFY(back.grains.size() == 1 && back.grains[0] && *back.grains[0] == *result.grains[0]);
}

void TestPointsCsv::roundTrip()
{
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    Points points = {{0, 0}, {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    // The divisors mix long and short numbers: for even k, x stays within about 21474 of zero; for
    // k divisible by 3, y within about 2147483.
    for (int k = 0; k < 2000; ++k)
        points.push_back({any(rng) / (k % 2 ? 1 : 100000), any(rng) / (k % 3 ? 1 : 1000)});
    const QByteArray csv = PointsCsv(points);
    QVERIFY(csv.startsWith("x,y\r\n0,0\r\n-2147483648,2147483647\r\n"));
    const PointsImport back = ImportPoints(csv);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.header, QStringList({"x", "y"}));
    // With both ends given, std::equal also compares the lengths, so a lost or added row fails
    // too.
    QVERIFY(std::equal(back.points.begin(), back.points.end(), points.begin(), points.end(),
                       [](const DataPoint &a, const DataPoint &b) { return a.x == b.x && a.y == b.y; }));
}

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPointsCsv)
#include "tst_pointscsv.moc"
