// The photograph, scale, centre error and grain lines of a data file, the scale's calibrations,
// and tables of picture pixels read into data units.

#include "core/formats/datafile.h"
#include "core/formats/pointscsv.h"
#include "core/model/lengthscale.h"
#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "util/pathbytes.h"
#include "util/textfields.h"
#include "workedexample.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

// Checks what a data file keeps besides its points, mainly by writing with WriteDataFile, reading
// with ReadDataFile and comparing the values or the bytes. A test with a _data twin runs once per
// row of the table its twin fills, and QFETCH takes the columns by name, so names and types must
// agree in both. Further tests cover photograph paths held as bytes, the making of a length scale,
// and the import and export of point tables. Nothing is kept between tests: each builds its input
// from constants or fixed seeds. The metatype declared here lets a grain be a column of such a
// table.
Q_DECLARE_METATYPE(fry::Grain)

using namespace fry;

// Qt Test finds the tests through the meta-object, as private slots, and does not run a slot
// ending in _data as a test of its own. A new test therefore has to be declared here as well as
// defined, and its table must carry exactly the test's name plus _data.
class TestPhotoLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void olderReaderRulesSkipThem();
    void withoutExtrasUnchanged();
    void exclusionsRoundTrip();
    void badLines_data();
    void badLines();
    void grainsRoundTrip_data();
    void grainsRoundTrip();
    void grainLines_data();
    void grainLines();
    void savedAsRead_data();
    void savedAsRead();
    void rawNames_data();
    void rawNames();
    void photographPaths_data();
    void photographPaths();
    void pathsAboveTheRoot_data();
    void pathsAboveTheRoot();
    void calibrations_data();
    void calibrations();
    void lengthTexts_data();
    void lengthTexts();
    void pixelTableKeepsTheAxisSign();
    void pixelsThroughPlacement();
    void pointsInTheScalesUnit();
};

namespace {

// Three whole-number points shared by the file tests. The worked example is compared byte for byte
// with a file written from them, and lists of grains are built with three entries to match, so
// changing a value or the count here means changing those too.
const std::vector<DataPoint> kPoints = {{1520, 2340}, {1875, 2012}, {2210, 2466}};

// Fills in only the photograph and the scale. Exclusion regions, grains and the centre error stay
// at their defaults and are set on the result by the tests that need them; left out, the scale is
// one that is not valid.
DataFileExtras Extras(const QString &path, double left, double top, double width, double height, bool hidden,
                      LengthScale scale = {})
{
    DataFileExtras extras;
    extras.photograph = {path, {left, top, width, height}, hidden, {}};
    extras.scale = scale;
    return extras;
}

} // namespace

// The numbers are chosen to be hard to write in decimals: thirds need all their digits, while
// 1e12, 7e-5 and 1e-9 stretch the range. A writer that rounded to a few places would fail the
// exact comparison in roundTrip.
void TestPhotoLines::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<int>("unit");
    QTest::newRow("relative, plain") << "oolite.jpg" << 0.0 << 2500.0 << 3333.3333333333335 << 2500.0 << false
                                     << 41.666666666666664 << int(LengthUnit::Millimetre);
    QTest::newRow("blanks and percent") << "photos/thin section 100%.png" << -12.5 << 7.25 << 0.1 << 3.0
                                        << true << 1e-9 << int(LengthUnit::Micrometre);
    QTest::newRow("non-Latin name") << QStringLiteral("/data/\u00D6lgr\u00FCn/\u0444\u043E\u0442\u043E \u5CA9.tif")
                                    << 0.0 << 1.0 / 3 << 1e12 << 7e-5 << false << 123456.789
                                    << int(LengthUnit::Metre);
    // The placement comes from float arithmetic widened to double, 2736 / 3 giving 912. A perUnit
    // of 0 stands for no scale, so this row also covers a photograph saved without one.
    QTest::newRow("float placement") << "a.bmp" << double(0.0f) << double(2052.0f) << double(2736.0f / 3.0f)
                                     << 2052.0 << false << 0.0 << int(LengthUnit::Centimetre);
}

void TestPhotoLines::roundTrip()
{
    QFETCH(QString, path);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, hidden);
    QFETCH(double, perUnit);
    QFETCH(int, unit);
    const DataFileExtras extras =
        Extras(path, left, top, width, height, hidden, LengthScale{perUnit, LengthUnit(unit)});
    const QByteArray bytes = WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, -0.5, 0.2, kPoints, extras);
    // Our lines are ASCII whatever the file's name: the file stays 8-bit text.
    for (const char c : bytes)
        QVERIFY(uchar(c) < 0x80);
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.photograph, extras.photograph);
    // With perUnit 0 the scale must come back as not valid. Its unit is then not compared, since a
    // missing scale has no unit to restore.
    QCOMPARE(c.scale.valid(), perUnit > 0);
    if (perUnit > 0)
        QCOMPARE(c.scale, extras.scale);
    QCOMPARE(c.linesNotRead, 0);
    QCOMPARE(c.points.size(), kPoints.size());
    // Written again, the same bytes.
    QCOMPARE(WriteDataFile(c.name, c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, std::tan(c.refAngle), c.points,
                           {c.photograph, c.scale, 0, {}}),
             WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, c.ellipseAngle, std::tan(c.refAngle),
                           kPoints, extras));
}

// Writes one file with every kind of extra line and one without, then checks two things: the new
// lines cannot be taken for known keys or points, and the remaining content reads the same from
// both.
void TestPhotoLines::olderReaderRulesSkipThem()
{
    // A reader of the format takes a line by its first three letters (upper-cased, after blanks
    // and a "/"): ours must be no key's, and must not look like a point line.
    DataFileExtras extras = Extras(QStringLiteral("x.png"), 0, 10, 20, 30, true, {2, LengthUnit::Millimetre});
    extras.centreError = 1.5;
    extras.photograph.exclusions = {{{0, 0}, {5, 0}, {5, 2.5}}};
    // The empty middle entry writes no line, so three points give two Grain lines. That is why the
    // count below is 7 and not 8.
    extras.grains = {Grain{1520.25, 2339.5, 30, 20, 0.5, 1884.9}, std::nullopt, Grain{2210, 2466, 9, 9, 0, 254}};
    const QByteArray bytes = WriteDataFile(QStringLiteral("n"), 412.5, 236.75, 0.3, 0.2, kPoints, extras);
    // The reserved three-letter beginnings. The extra lines begin PHO, SCA, CEN, GRA and EXC,
    // which clash with none of them; a new kind of line has to keep clear of this list too.
    const QStringList keys = {QStringLiteral("NAM"), QStringLiteral("ELL"), QStringLiteral("REF"),
                              QStringLiteral("TAR")};
    int ours = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        // Picks out the extra lines by their keys and leaves the rest unchecked. The prefix
        // Photograph also matches PhotographPlace. A new key must be added to this condition, or
        // its lines would be neither counted nor checked.
        if (!text.startsWith(QLatin1String("Photograph")) && !text.startsWith(QLatin1String("Scale")) &&
            !text.startsWith(QLatin1String("CentreError")) && !text.startsWith(QLatin1String("Grain")) &&
            !text.startsWith(QLatin1String("ExcludeRegion")))
            continue;
        ++ours;
        // A point line, once trimmed, starts with a number, so a letter in first place keeps an
        // extra line from being read as a point.
        QVERIFY2(text.at(0).isLetter(), qPrintable(text));
        QVERIFY2(!keys.contains(text.left(3).toUpper()), qPrintable(text));
    }
    // One Photograph, one PhotographPlace, one Scale, one CentreError, one ExcludeRegion and two
    // Grain lines make 7. The count also guards the loop: if the keys changed and nothing matched,
    // the checks inside it would never run.
    QCOMPARE(ours, 7);
    // Everything else reads exactly as from the file without them.
    const DataFileContent with = ReadDataFile(bytes);
    // Same name, ellipse, reference and points, with the extras left at their default. Both files
    // send the angles through the same conversion, so the results can be compared directly.
    const DataFileContent without = ReadDataFile(WriteDataFile(QStringLiteral("n"), 412.5, 236.75, 0.3, 0.2, kPoints));
    QCOMPARE(with.name, without.name);
    QCOMPARE(with.ellipseMajor, without.ellipseMajor);
    QCOMPARE(with.ellipseAngle, without.ellipseAngle);
    QCOMPARE(with.refAngle, without.refAngle);
    QCOMPARE(with.points.size(), without.points.size());
    QCOMPARE(with.linesNotRead, 0);
    QVERIFY(!without.photograph.linked());
    QVERIFY(!without.scale.valid());
}

// Passing empty extras must add nothing to the file, not even a blank line. The angles are given
// in radians and the reference as a slope, from -31.5 and 12.5 degrees.
void TestPhotoLines::withoutExtrasUnchanged()
{
    // The worked example, written as before: not one byte differs.
    QCOMPARE(WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, DegToRad(-31.5), std::tan(DegToRad(12.5)),
                           kPoints, DataFileExtras()),
             test::kWorkedExample);
    // A read file without photograph or scale gives no extras to write back.
    const DataFileContent c = ReadDataFile(test::kWorkedExample);
    QVERIFY(!c.photograph.linked());
    QVERIFY(!c.scale.valid());
}

// Exclusion regions go with the photograph: every corner read back exactly, in order, a region
// per line; a bad line is counted and the others kept.
void TestPhotoLines::exclusionsRoundTrip()
{
    DataFileExtras extras = Extras(QStringLiteral("slab.jpg"), 0, 2500, 3333.25, 2500, false);
    // A plain rectangle and a five-cornered region with awkward values: thirds, a tiny negative, a
    // large 1e8 and a number with 17 digits. Different corner counts show that each line ends its
    // own region and that corners do not run over into the next.
    extras.photograph.exclusions = {{{10, 20}, {110.5, 20}, {110.5, 45.25}, {10, 45.25}},
                                    {{1.0 / 3, 2.0 / 3}, {-4e-7, 1e8}, {12345.678901234567, 0.1}, {7, 7}, {8, 9}}};
    const QByteArray bytes = WriteDataFile(QStringLiteral("slab"), 0, 0, 0, std::nullopt, kPoints, extras);
    // The blank after the colon is part of the searched text, so this also fixes the form that the
    // replacement further down relies on.
    QCOMPARE(bytes.count("ExcludeRegion: "), 2);
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.linesNotRead, 0);
    QCOMPARE(c.photograph, extras.photograph);
    QCOMPARE(c.points.size(), kPoints.size());
    QCOMPARE(WriteDataFile(c.name, 0, 0, 0, std::nullopt, c.points, {c.photograph, {}, 0, {}}), bytes);

    // Spoils the first number of the first region only: the second starts with 0.333, so the
    // searched text does not occur in it. The replacement works on a copy and leaves the written
    // bytes as they were.
    const DataFileContent one =
        ReadDataFile(QByteArray(bytes).replace("ExcludeRegion: 10 ", "ExcludeRegion: ten "));
    QCOMPARE(one.linesNotRead, 1);
    QCOMPARE(one.photograph.exclusions.size(), size_t(1));
    // The region left over must be the second one, unchanged, which shows that the bad line was
    // dropped whole instead of leaving some corners behind.
    QCOMPARE(one.photograph.exclusions.front(), extras.photograph.exclusions.back());
}

// Each row is a single line placed in an otherwise good file. The columns give whether a
// photograph and a scale result from it, and how many lines are reported as not read.
void TestPhotoLines::badLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<int>("notRead");
    QTest::newRow("empty path") << QByteArray("Photograph: ") << false << false << 1;
    QTest::newRow("placement, three numbers") << QByteArray("PhotographPlace: 1 2 3") << false << false << 1;
    QTest::newRow("placement, zero width") << QByteArray("PhotographPlace: 1 2 0 3") << false << false << 1;
    QTest::newRow("placement, not a number") << QByteArray("PhotographPlace: 1 2 x 3") << false << false << 1;
    QTest::newRow("placement, infinite") << QByteArray("PhotographPlace: 1 2 1e999 3") << false << false << 1;
    QTest::newRow("placement, unknown word") << QByteArray("PhotographPlace: 1 2 3 4 shown") << false << false << 1;
    // The unit has to be one of the known words, um, mm, cm or m; a good number in front does not
    // rescue the line.
    QTest::newRow("scale, unknown unit") << QByteArray("Scale: 4 inch") << false << false << 1;
    QTest::newRow("scale, negative") << QByteArray("Scale: -4 mm") << false << false << 1;
    QTest::newRow("scale, no unit") << QByteArray("Scale: 4") << false << false << 1;
    // Key and unit are both accepted whatever their case, and the number may have an exponent.
    QTest::newRow("scale, upper case unit") << QByteArray("scale: 2.5e3 UM") << false << true << 0;
    // The escape %20 stands for a blank, so the path read is "a b.png". The test compares each
    // linked row with that one name, so a new row that links a photograph must decode to it as
    // well.
    QTest::newRow("path alone") << QByteArray("Photograph: a%20b.png") << true << false << 0;
    QTest::newRow("path without a blank") << QByteArray("Photograph:a%20b.png") << true << false << 0;
    // The four numbers are good, but a place means nothing without a photograph to put there, so
    // the line is counted as not read.
    QTest::newRow("place without photograph") << QByteArray("PhotographPlace: 0 10 20 30") << false << false << 1;
    QTest::newRow("escape with no digits") << QByteArray("Photograph: a%G1%.png") << false << false << 1;
    QTest::newRow("escape cut short") << QByteArray("Photograph: a%2") << false << false << 1;
    QTest::newRow("scale, tab separated") << QByteArray("Scale:\t4\tmm") << false << true << 0;
    QTest::newRow("exclusion, two corners") << QByteArray("ExcludeRegion: 1 2 3 4") << false << false << 1;
    QTest::newRow("exclusion, odd count") << QByteArray("ExcludeRegion: 1 2 3 4 5 6 7") << false << false << 1;
    QTest::newRow("exclusion, not a number") << QByteArray("ExcludeRegion: 1 2 3 x 5 6") << false << false << 1;
    QTest::newRow("exclusion, infinite") << QByteArray("ExcludeRegion: 1 2 3 1e999 5 6") << false << false << 1;
    QTest::newRow("exclusion, beyond the bound") << QByteArray("ExcludeRegion: 1 2 3 4 5 2e10") << false << false
                                                 << 1;
    QTest::newRow("exclusion without photograph") << QByteArray("ExcludeRegion: 1 2 3 4 5 6") << false << false << 1;
}

// Wraps the line between a header with a name and one point. The point must be read in every row:
// a bad line is counted and skipped, and reading goes on after it.
void TestPhotoLines::badLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, linked);
    QFETCH(bool, scaled);
    QFETCH(int, notRead);
    const DataFileContent c = ReadDataFile("Tarnwick data: \r\nName: x\r\n" + line + "\r\n 1 2 \r\n");
    QCOMPARE(c.photograph.linked(), linked);
    QCOMPARE(c.scale.valid(), scaled);
    QCOMPARE(c.linesNotRead, notRead);
    QCOMPARE(c.points.size(), size_t(1));
    if (linked)
        QCOMPARE(c.photograph.path, QStringLiteral("a b.png"));
    // Holds for the whole table because no row gives both a photograph and its place; a path alone
    // links the photograph but leaves it unplaced.
    QVERIFY(!c.photographPlaced);
}

// The values are centroid x and y, the longer and shorter axis, the angle in radians and the area.
// In the first row the area is close to pi x 30 x 20, about 1885.
void TestPhotoLines::grainsRoundTrip_data()
{
    QTest::addColumn<Grain>("grain");
    QTest::newRow("plain") << Grain{1520.25, 2339.5, 30, 20, 0.5, 1884.9};
    QTest::newRow("third of a unit") << Grain{1.0 / 3, -2.0 / 3, 12.345678901234567, 0.1, -1.2345, 3.878};
    // This row and the next lie at the two ends of the half turn that an axis can take. An axis at
    // +90 degrees is the same as one at -90, so a rounding slip on the way through degrees could
    // throw the angle to the other end, about 3.14 away.
    QTest::newRow("near +90 degrees") << Grain{0, 0, 5, 4, 1.5707963267948966, 62.8};
    QTest::newRow("just above -90 degrees") << Grain{0, 0, 5, 4, -1.5707963267948963, 62.8};
    // The angle is about 5.7e-299 in degrees, so the file has to use an exponent; a fixed number
    // of decimals would turn it into 0.
    QTest::newRow("tiny angle") << Grain{-3e5, 7e-9, 1e-6, 1e-7, 1e-300, 1e-12};
    QTest::newRow("circle") << Grain{12, 13, 7, 7, 0, 153.93804002589985};
}

// Angles are radians in memory and degrees in the file, and that conversion can move the last bit.
// The test first takes the angle through FileGrainAngle, then demands that the grain comes back
// from the file exactly equal.
void TestPhotoLines::grainsRoundTrip()
{
    QFETCH(Grain, grain);
    // Grains must come back exactly, whatever the decimals: the strain methods read them.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> turn(-1.5707963267948966, 1.5707963267948966);
    // The first round uses the row's own angle, the other 199 use random ones. The generator
    // starts from a fixed seed in each row, so a failure can be repeated.
    for (int k = 0; k < 200; ++k) {
        Grain g = grain;
        if (k > 0)
            g.angle = turn(rng);
        // Not every angle has degrees that read back to it: the dataset keeps the one that does.
        const double kept = FileGrainAngle(g.angle);
        // The adjustment may shift the angle by no more than about 4.4e-16 radians, and applying
        // it a second time must change nothing. Without the second property a file saved over and
        // over could drift.
        QVERIFY(std::fabs(kept - g.angle) <= 2 * std::numeric_limits<double>::epsilon());
        QCOMPARE(FileGrainAngle(kept), kept);
        g.angle = kept;
        DataFileExtras extras;
        // Only the middle point has a grain, so the check shows that it returns to the second
        // point and that the empty places on both sides stay empty instead of closing up.
        extras.grains = {std::nullopt, g, std::nullopt};
        extras.centreError = 0.75;
        const QByteArray bytes = WriteDataFile(QStringLiteral("g"), 0, 0, 0, std::nullopt, kPoints, extras);
        const DataFileContent c = ReadDataFile(bytes);
        QCOMPARE(c.linesNotRead, 0);
        QCOMPARE(c.centreError, 0.75);
        QCOMPARE(c.grains.size(), kPoints.size());
        QVERIFY(!c.grains[0] && !c.grains[2]);
        QVERIFY2(c.grains[1] && *c.grains[1] == g, qPrintable(QString::number(g.angle, 'g', 17)));
        DataFileExtras again;
        again.grains = c.grains;
        again.centreError = c.centreError;
        QCOMPARE(WriteDataFile(QStringLiteral("g"), 0, 0, 0, std::nullopt, c.points, again), bytes);
    }
}

// A Grain line belongs to the point line just before it. The rows give the body of a file after
// its name, the number of points read, the positions that end up with a grain and the lines
// counted as not read.
void TestPhotoLines::grainLines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("points");
    QTest::addColumn<QList<int>>("withGrain"); // 0-based points that got a grain
    QTest::addColumn<int>("notRead");
    QTest::newRow("after its point") << QByteArray(" 1 2 \r\nGrain: 1.5 2 3 2 10 18.8\r\n 5 6 \r\n") << 2
                                     << QList<int>{0} << 0;
    QTest::newRow("before any point") << QByteArray("Grain: 1 2 3 2 10 18.8\r\n 1 2 \r\n") << 1 << QList<int>{}
                                      << 1;
    // The second Grain line is well formed, lower-case key included, but its point already has a
    // grain, so it is counted as not read.
    QTest::newRow("two for one point") << QByteArray(" 1 2 \r\nGrain: 1 2 3 2 10 18.8\r\ngrain: 1 2 3 2 0 18\r\n")
                                       << 1 << QList<int>{0} << 1;
    QTest::newRow("minor longer than major") << QByteArray(" 1 2 \r\nGrain: 1 2 2 3 10 18.8\r\n") << 1
                                             << QList<int>{} << 1;
    QTest::newRow("zero minor") << QByteArray(" 1 2 \r\nGrain: 1 2 2 0 10 18.8\r\n") << 1 << QList<int>{} << 1;
    QTest::newRow("five numbers") << QByteArray(" 1 2 \r\nGrain: 1 2 3 2 10\r\n") << 1 << QList<int>{} << 1;
    QTest::newRow("not a number") << QByteArray(" 1 2 \r\nGrain: 1 2 3 2 nan 4\r\n") << 1 << QList<int>{} << 1;
    // Two lines are lost: the point with an x in it, and the grain after it. The grain must not
    // fall back to the earlier point at 1 2, which it does not describe.
    QTest::newRow("after an unreadable point") << QByteArray(" 1 2 \r\n 1 x \r\nGrain: 1 2 3 2 10 18.8\r\n")
                                               << 1 << QList<int>{} << 2;
    // An axis repeats after 180 degrees, so 135 is read as 135 - 180 = -45. The grain follows the
    // second point, hence position 1.
    QTest::newRow("angle folded") << QByteArray(" 1 2 \r\n 3 4 \r\nGrain: 3 4 3 2 135 18.8\r\n") << 2
                                  << QList<int>{1} << 0;
    QTest::newRow("centre error negative") << QByteArray("CentreError: -1\r\n 1 2 \r\n") << 1 << QList<int>{} << 1;
    QTest::newRow("tab separated") << QByteArray(" 1 2 \r\nGrain:\t1.5\t2\t3\t2\t10\t18.8\r\n") << 1
                                   << QList<int>{0} << 0;
    // 1e300 is a finite number, yet the line is refused: centroids have a bound, as the row with
    // -2e10 also shows.
    QTest::newRow("centroid at 1e300") << QByteArray(" 1 2 \r\nGrain: 1e300 2 3 2 10 18.8\r\n") << 1
                                       << QList<int>{} << 1;
    QTest::newRow("centroid beyond the bound") << QByteArray(" 1 2 \r\nGrain: 1 -2e10 3 2 10 18.8\r\n") << 1
                                               << QList<int>{} << 1;
}

void TestPhotoLines::grainLines()
{
    QFETCH(QByteArray, body);
    QFETCH(int, points);
    QFETCH(QList<int>, withGrain);
    QFETCH(int, notRead);
    const DataFileContent c = ReadDataFile("Tarnwick data: \r\nName: x\r\n" + body);
    QCOMPARE(int(c.points.size()), points);
    QCOMPARE(c.linesNotRead, notRead);
    // The list of grains is either empty or has one entry per point, empty entries included. Code
    // that indexes it by point must allow for the first case, as the loop below does by testing
    // the size before it looks inside.
    QVERIFY(c.grains.empty() || c.grains.size() == c.points.size());
    for (int i = 0; i < points; ++i)
        QCOMPARE(size_t(i) < c.grains.size() && c.grains[size_t(i)].has_value(), withGrain.contains(i));
    // The tag is a plain C string; comparing it with a QByteArray compares the text, where two C
    // strings would compare addresses.
    if (QTest::currentDataTag() == QByteArrayLiteral("angle folded"))
        QCOMPARE(c.grains[1]->angle, -45 * 3.14159265358979323846 / 180);
}

// A file read and saved again: what it must write back, and what the load says.
void TestPhotoLines::savedAsRead_data()
{
    QTest::addColumn<QByteArray>("lines");   // between the name and the point
    QTest::addColumn<QByteArray>("written"); // the same span as the writer gives it back
    QTest::addColumn<int>("notRead");
    QTest::addColumn<QString>("message");
    // The photograph line alone. In the rows with a bad place it is also the expected output: the
    // link is kept and the unreadable place is not written back.
    const QByteArray photo("Photograph: p.png\r\n");
    const QString unplaced = QStringLiteral("The photograph's place was not read: it is placed as a newly loaded "
                                            "photograph.");
    // One bad place line yields two sentences, the count first and then what happens to the
    // photograph.
    const QString one = QStringLiteral("1 line was not read. ") + unplaced;
    QTest::newRow("place nan") << photo + "PhotographPlace: nan 0 1 1\r\n" << photo << 1 << one;
    QTest::newRow("place inf") << photo + "PhotographPlace: 0 inf 1 1\r\n" << photo << 1 << one;
    QTest::newRow("place negative size") << photo + "PhotographPlace: 0 0 -5 1\r\n" << photo << 1 << one;
    QTest::newRow("place zero size") << photo + "PhotographPlace: 0 0 0 0\r\n" << photo << 1 << one;
    QTest::newRow("place of 3 numbers") << photo + "PhotographPlace: 0 1 2\r\n" << photo << 1 << one;
    QTest::newRow("place with an extra word") << photo + "PhotographPlace: 0 1 2 3 4\r\n" << photo << 1 << one;
    // A missing place is no unread line, so the count is 0, but the message still tells the user
    // that the photograph will be placed anew.
    QTest::newRow("no place") << photo << photo << 0 << unplaced;
    QTest::newRow("place without photograph")
        << QByteArray("PhotographPlace: 0 10 20 30\r\n") << QByteArray() << 1
        << QStringLiteral("1 line was not read.");
    // The reader does without the blank after the colon, while the writer puts it in: the saved
    // text is the normal form, not a copy of the input.
    QTest::newRow("no blank after the colon")
        << QByteArray("Photograph:p.png\r\nPhotographPlace:0 10 20 30\r\n")
        << QByteArray("Photograph: p.png\r\nPhotographPlace: 0 10 20 30\r\n") << 0 << QString();
    QTest::newRow("latin-1 byte escaped") << QByteArray("Photograph: caf%C3%A9.png\r\nPhotographPlace: 0 1 2 3\r\n")
                                          << QByteArray("Photograph: caf%C3%A9.png\r\nPhotographPlace: 0 1 2 3\r\n")
                                          << 0 << QString();
    // Names that are not UTF-8 are bytes: written back with the same escapes.
    QTest::newRow("latin-1 name") << QByteArray("Photograph: caf%E9.png\r\nPhotographPlace: 0 1 2 3\r\n")
                                  << QByteArray("Photograph: caf%E9.png\r\nPhotographPlace: 0 1 2 3\r\n") << 0
                                  << QString();
    QTest::newRow("bytes FF FE") << QByteArray("Photograph: %FF%FE.png\r\n") << QByteArray("Photograph: %FF%FE.png\r\n")
                                 << 0 << QStringLiteral("The photograph's place was not read: it is placed as a newly "
                                                        "loaded photograph.");
    // Valid sequences stand next to bytes that are not UTF-8, among them an encoded surrogate and
    // a lead byte with nothing to follow it. Each must be recognised by itself, or the escapes
    // written back would differ.
    QTest::newRow("UTF-8 and stray bytes mixed")
        << QByteArray("Photograph: d/%C3%A9%E9%F0%9F%98%80%ED%A0%80%C3.png\r\nPhotographPlace: 0 1 2 3\r\n")
        << QByteArray("Photograph: d/%C3%A9%E9%F0%9F%98%80%ED%A0%80%C3.png\r\nPhotographPlace: 0 1 2 3\r\n") << 0
        << QString();
    // One bad escape costs two lines: the photograph is refused, and its place then has nothing to
    // belong to. Neither is written back.
    QTest::newRow("bad escape") << QByteArray("Photograph: photo%G1%.png\r\nPhotographPlace: 0 1 2 3\r\n")
                                << QByteArray() << 2 << QStringLiteral("2 lines were not read.");
    // The point line comes after these lines: grains are tested with it.
    QTest::newRow("grain angle as written") << QByteArray() << QByteArray() << 0 << QString();
}

// Reads a file put together by hand, checks the message for the user, saves it and compares all
// the bytes. The point and grain after the lines under test must survive in each row, with the
// angle going from 60 degrees to radians and back to the text 60.
void TestPhotoLines::savedAsRead()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, written);
    QFETCH(int, notRead);
    QFETCH(QString, message);
    const QByteArray head("Tarnwick data: \r\nName: x\r\n");
    // Foreign text of a grain's numbers: short forms stay short.
    const QByteArray point(" 16  32 \r\nGrain: 16 32 3 2 60 18.8\r\n");
    const DataFileContent c = ReadDataFile(head + lines + point);
    QCOMPARE(c.linesNotRead, notRead);
    QCOMPARE(NotReadMessage(c), message);
    // Hands over the slope as it was read, not the tangent of the angle, so no further rounding
    // comes in before the bytes are compared.
    const QByteArray again = WriteDataFile(c.name, c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, c.refSlope,
                                           c.points, {c.photograph, c.scale, c.centreError, c.grains});
    QCOMPARE(again, head + written + point);
    // What was written reads back whole.
    QCOMPARE(ReadDataFile(again).linesNotRead, 0);
}

// Names as bytes, with whether they are valid UTF-8. The invalid ones cover the ways a decoder may
// be too lenient: overlong forms, encoded surrogates, cut sequences and values above the Unicode
// range.
void TestPhotoLines::rawNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("/rock/oolite.png") << true;
    QTest::newRow("UTF-8 accent") << QByteArray("/rock/caf\xC3\xA9.png") << true;
    QTest::newRow("UTF-8 beyond the BMP") << QByteArray("/rock/\xF0\x9F\x98\x80.png") << true;
    // In UTF-16 this character is the pair D800 DC80. Its second half must not be mistaken for a
    // stray byte, so a check for raw bytes has to look at the pair as a whole.
    QTest::newRow("UTF-8 U+DC80 itself") << QByteArray("\xF0\x90\x82\x80") << true; // U+10080: a pair ending DC80
    QTest::newRow("latin-1") << QByteArray("/rock/caf\xE9.png") << false;
    QTest::newRow("FF FE") << QByteArray("\xFF\xFE.png") << false;
    // These bytes would encode U+DC80, a lone surrogate, which UTF-8 does not allow. They count as
    // raw bytes and must come back as the same three.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80") << false;
    // C0 AF is an overlong form of the slash; decoded as one, it would change which folder the
    // path names. The literal is split because b is a hex digit and would otherwise be taken into
    // the escape before it.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF" "b") << false;
    QTest::newRow("cut sequence at the end") << QByteArray("a\xE2\x82") << false;
    QTest::newRow("stray byte after a pair") << QByteArray("\xF0\x90\x82\x80\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
}

// Every name's bytes come back exactly; UTF-8 names read as Qt reads them.
void TestPhotoLines::rawNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString path = PathFromBytes(bytes);
    QCOMPARE(PathBytes(path), bytes);
    QCOMPARE(HasRawBytes(path), !utf8);
    if (utf8)
        QCOMPARE(path, QString::fromUtf8(bytes));
    // Shown to a person with U+FFFD in place of each stray byte, and nothing else changed.
    QVERIFY(!HasRawBytes(ShownName(path)));
    QCOMPARE(ShownName(path) == path, utf8);
    // Equal length means one replacement character for each stray byte, not one for a whole run of
    // them.
    QCOMPARE(ShownName(path).size(), path.size());
    // Through the data file and the paths it stores, relative and absolute.
    QCOMPARE(PathBytes(ReadDataFile("Photograph: " + bytes.toPercentEncoding("/") + "\r\n").photograph.path), bytes);
    // Some rows already start with a slash; cleanPath merges the doubled one, so /rock/caf... ends
    // up below /rock/site/rock/.
    const QString inFolder = QDir::cleanPath(QStringLiteral("/rock/site/") + path);
    const QString dataFile = QStringLiteral("/rock/site/d.txt");
    const QString stored = PhotographPathForFile(inFolder, dataFile);
    // A photograph below the data file's folder is stored as what follows that folder. The cut is
    // made on the bytes, so it holds for names that are not UTF-8 as well.
    QCOMPARE(PathBytes(stored), PathBytes(inFolder).mid(qsizetype(qstrlen("/rock/site/"))));
    QCOMPARE(PathBytes(ResolvePhotographPath(stored, dataFile)), PathBytes(inFolder));
    QCOMPARE(PathBytes(PhotographPathForFile(inFolder, QStringLiteral("/elsewhere/d.txt"))), PathBytes(inFolder));
}

// A path is stored relative only when the photograph lies in the data file's folder or below it.
// From above or elsewhere it stays absolute, without any ../ steps.
void TestPhotoLines::photographPaths_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("stored");
    QTest::newRow("beside") << "/rock/site/oolite.jpg" << "/rock/site/oolite.txt" << "oolite.jpg";
    QTest::newRow("below") << "/rock/site/photos/a b.jpg" << "/rock/site/data.txt" << "photos/a b.jpg";
    QTest::newRow("above") << "/rock/oolite.jpg" << "/rock/site/data.txt" << "/rock/oolite.jpg";
    QTest::newRow("elsewhere") << "/photos/oolite.jpg" << "/rock/site/data.txt" << "/photos/oolite.jpg";
    QTest::newRow("no data file yet") << "/rock/oolite.jpg" << "" << "/rock/oolite.jpg";
    // The name begins with two dots but is not a step up to the parent, so a plain test for a
    // leading ".." would wrongly store it as an absolute path.
    QTest::newRow("name starting with dots") << "/rock/..hidden.jpg" << "/rock/d.txt" << "..hidden.jpg";
}

void TestPhotoLines::pathsAboveTheRoot_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved");
    // From /rock/site two steps up reach the root; the other four have nowhere to go and are
    // dropped, which leaves /etc/shadow with no dots in it.
    QTest::newRow("relative, far up") << "../../../../../../etc/shadow" << "/etc/shadow";
    QTest::newRow("absolute, above the root") << "/../../x.png" << "/x.png";
    QTest::newRow("the root's parent") << "/.." << "/";
}

void TestPhotoLines::pathsAboveTheRoot()
{
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    QCOMPARE(ResolvePhotographPath(stored, QStringLiteral("/rock/site/d.txt")), resolved);
}

// Stores the path, then resolves it against the same data file and expects the photograph again.
// Without a data file there is no folder to resolve against, so that step is left out.
void TestPhotoLines::photographPaths()
{
    QFETCH(QString, photo);
    QFETCH(QString, dataFile);
    QFETCH(QString, stored);
    QCOMPARE(PhotographPathForFile(photo, dataFile), stored);
    if (!dataFile.isEmpty())
        QCOMPARE(ResolvePhotographPath(stored, dataFile), photo);
    // The pair moved together to another folder: the relative link follows.
    if (!QDir::isAbsolutePath(stored))
        QCOMPARE(ResolvePhotographPath(stored, QStringLiteral("/moved/d.txt")), QStringLiteral("/moved/") + stored);
}

// A scale comes from a line of known length or from the photograph's resolution. The rows fill one
// pair of columns and leave the other at 0; an expected perUnit of 0 means that no scale may
// result.
void TestPhotoLines::calibrations_data()
{
    QTest::addColumn<double>("dataLength");    // of the line dragged, data units
    QTest::addColumn<double>("length");        // typed
    QTest::addColumn<double>("pixelsPerUnit"); // typed instead, with the photograph's resolution
    QTest::addColumn<double>("dataPerPixel");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("perUnit"); // expected data units per unit; 0: no scale
    QTest::newRow("500 data units are 2 mm") << 500.0 << 2.0 << 0.0 << 0.0 << int(LengthUnit::Millimetre) << 250.0;
    // 1234.5 data units over 200 micrometres give 6.1725 data units for each micrometre.
    QTest::newRow("scale bar of 200 um") << 1234.5 << 200.0 << 0.0 << 0.0 << int(LengthUnit::Micrometre)
                                         << 6.1725;
    QTest::newRow("outcrop, 1.5 m") << 3000.0 << 1.5 << 0.0 << 0.0 << int(LengthUnit::Metre) << 2000.0;
    QTest::newRow("no length typed") << 500.0 << 0.0 << 0.0 << 0.0 << int(LengthUnit::Millimetre) << 0.0;
    QTest::newRow("no line dragged") << 0.0 << 2.0 << 0.0 << 0.0 << int(LengthUnit::Millimetre) << 0.0;
    QTest::newRow("negative length") << 500.0 << -2.0 << 0.0 << 0.0 << int(LengthUnit::Millimetre) << 0.0;
    // Both inputs are good by themselves, but 1e300 / 1e-300 is beyond the range of a double. The
    // result must be no scale, not an infinite one.
    QTest::newRow("overflowing ratio") << 1e300 << 1e-300 << 0.0 << 0.0 << int(LengthUnit::Millimetre) << 0.0;
    // 300 pixels in a millimetre at 10/3 data units a pixel give 1000 data units per millimetre.
    QTest::newRow("300 pixels per mm, 3.33 du a pixel")
        << 0.0 << 0.0 << 300.0 << 10.0 / 3 << int(LengthUnit::Millimetre) << 1000.0;
    QTest::newRow("pixels per cm") << 0.0 << 0.0 << 1181.1 << 2.0 << int(LengthUnit::Centimetre) << 2362.2;
    QTest::newRow("pixels without photograph") << 0.0 << 0.0 << 300.0 << 0.0 << int(LengthUnit::Millimetre) << 0.0;
}

void TestPhotoLines::calibrations()
{
    QFETCH(double, dataLength);
    QFETCH(double, length);
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, dataPerPixel);
    QFETCH(int, unit);
    QFETCH(double, perUnit);
    // A resolution above 0 selects the pixel calibration; otherwise the dragged line is used,
    // including the rows where its length or the typed one is 0.
    const LengthScale scale = pixelsPerUnit > 0 ? ScaleFromPixels(pixelsPerUnit, dataPerPixel, LengthUnit(unit))
                                                : ScaleFromLength(dataLength, length, LengthUnit(unit));
    QCOMPARE(scale.valid(), perUnit > 0);
    if (perUnit > 0) {
        // The tolerance is relative, so 6.1725 and 2362.2 are held to the same number of digits.
        QVERIFY(std::fabs(scale.dataUnitsPerUnit - perUnit) < 1e-9 * perUnit);
        QCOMPARE(scale.unit, LengthUnit(unit));
        // The measured line reads back as the length typed.
        if (dataLength > 0)
            QVERIFY(std::fabs(scale.FromDataUnits(dataLength) - length) < 1e-9 * length);
    } else {
        // A scale that is not valid hands lengths back unchanged, so callers can convert without
        // asking first.
        QCOMPARE(scale.FromDataUnits(123.0), 123.0);
    }
}

void TestPhotoLines::lengthTexts_data()
{
    QTest::addColumn<double>("dataLength");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("no scale") << 412.0 << 0.0 << int(LengthUnit::Millimetre) << "412 data units";
    QTest::newRow("mm") << 500.0 << 250.0 << int(LengthUnit::Millimetre) << "2 mm";
    QTest::newRow("um") << 1234.5 << 6.1725 << int(LengthUnit::Micrometre) << QStringLiteral("200 \u00B5m");
    QTest::newRow("fraction of a cm") << 100.0 << 800.0 << int(LengthUnit::Centimetre) << "0.125 cm";
}

// The text is the data length divided by the units per unit, as 100 / 800 = 0.125 cm. The loop
// after it does not depend on the row: it checks that each unit word is turned into a unit and
// back to the same word.
void TestPhotoLines::lengthTexts()
{
    QFETCH(double, dataLength);
    QFETCH(double, perUnit);
    QFETCH(int, unit);
    QFETCH(QString, text);
    QCOMPARE(LengthText(dataLength, LengthScale{perUnit, LengthUnit(unit)}), text);
    for (const QString &word : {QStringLiteral("um"), QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("m")})
        QCOMPARE(UnitWord(*UnitFromWord(word)), word);
}

namespace {

// Centres strained at +35 degrees (y up), written as a picture-measurement table in pixels of a
// picture `height` pixels high: y counted down from its top edge.
QByteArray PixelTable(const std::vector<DataPoint> &points, int height)
{
    // The first heading is blank, as over a column of row numbers, so X and Y stand in columns 3
    // and 4 counted from 0. The values follow at ten data units a pixel: a centre at (6000, 6000)
    // in a picture 1200 high becomes 600, 600.
    QByteArray csv(" ,Area,Mean,X,Y\n");
    int row = 1;
    for (const DataPoint &p : points)
        csv += QByteArray::number(row++) + ",3.14,128," + QByteArray::number(p.x / 10.0) + ',' +
               QByteArray::number(height - p.y / 10.0) + '\n';
    return csv;
}

} // namespace

// Strains a synthetic set of centres by a known angle, writes them as a pixel table and imports it
// twice, with y up and with y down. The fitted axis must come out at +35 degrees only when y is
// read as counting down.
void TestPhotoLines::pixelTableKeepsTheAxisSign()
{
    SyntheticOptions options;
    options.points = 600;
    options.width = options.height = 9000;
    options.seed = 35;
    std::vector<DataPoint> centres = PureShear(HardCorePoints(options), 2.0, 35 * M_PI / 180);
    // Moving all the centres by the same amount leaves the directions between them alone, so the
    // expected angle stays at 35 degrees.
    for (DataPoint &p : centres) {
        p.x += 6000;
        p.y += 6000;
    }
    const QByteArray table = PixelTable(centres, 1200);
    const PointsImport first = ImportPoints(table);
    QVERIFY(first.ok);
    QVERIFY(LooksLikePixelTable(first.header));
    QVERIFY(!LooksLikePixelTable({QStringLiteral("x"), QStringLiteral("y")}));
    // The import must find the coordinates by their headings: Area and Mean are numeric columns
    // too, and stand before them.
    QCOMPARE(first.xColumn, 3);
    QCOMPARE(first.yColumn, 4);

    PointsImportOptions down;
    // Only the sign is turned, without adding the picture's height. That shifts all the points
    // equally, which does not matter for the direction of the axis.
    down.yFactor = -1;
    const PointsImport pixels = ImportPoints(table, down);
    QVERIFY(pixels.ok);
    // A failed fit returns 999, which is far outside both 3-degree limits, so it fails the test
    // instead of passing as an angle.
    const auto axisDegrees = [](const std::vector<DataPoint> &points) {
        const EllipseEstimate e = FitObjectiveEllipse(points);
        return e.ok ? e.angle * 180 / M_PI : 999.0;
    };
    // Read as y up the table is the mirror image; read as pixels it has the strain's own sign.
    QVERIFY2(std::fabs(axisDegrees(pixels.points) - 35) < 3, qPrintable(QString::number(axisDegrees(pixels.points))));
    QVERIFY(std::fabs(axisDegrees(first.points) + 35) < 3);
}

// Takes pixels to data units with a factor and an offset per axis, as for a photograph placed on
// the plot, and checks two opposite corners and a point between pixels.
void TestPhotoLines::pixelsThroughPlacement()
{
    // A 400 x 300 pixel photograph placed at (100, 2000), 2000 data units wide (5 per pixel).
    PointsImportOptions options;
    options.xFactor = 2000.0 / 400;
    options.xOffset = 100;
    // The photograph is 300 x 5 = 1500 data units high. The factor is negative because rows count
    // down while data y goes up, so the offset is the top edge: row 0 lies at 2000 and row 300 at
    // 500.
    options.yFactor = -1500.0 / 300;
    options.yOffset = 2000;
    const PointsImport read = ImportPoints(",Area,X,Y\n1,2,0,0\n2,2,400,300\n3,2,200.5,150.25\n", options);
    QVERIFY(read.ok);
    QCOMPARE(read.points.size(), size_t(3));
    QCOMPARE(read.points[0].x, 100);
    QCOMPARE(read.points[0].y, 2000);
    QCOMPARE(read.points[1].x, 2100);
    QCOMPARE(read.points[1].y, 500);
    // Sub-pixel positions are kept before the rounding to whole data units.
    QCOMPARE(read.points[2].x, 1102);
    // 2000 - 150.25 x 5 = 1248.75, which rounds to 1249. Had the pixel been rounded to 150 first,
    // the result would be 1250.
    QCOMPARE(read.points[2].y, 1249);
}

// Coordinates are divided by the scale and the unit goes into both headings. With 250 data units
// per millimetre, (250, -500) becomes 1,-2 and a single data unit 0.004.
void TestPhotoLines::pointsInTheScalesUnit()
{
    const std::vector<DataPoint> points = {{250, -500}, {1, 0}};
    QCOMPARE(PointsCsv(points, LengthScale{250, LengthUnit::Millimetre}),
             QByteArray("x [mm],y [mm]\r\n1,-2\r\n0.004,0\r\n"));
    // 250 / 3 does not end, and is cut to ten significant digits. The micro sign in the headings
    // is the two bytes of its UTF-8 form.
    QCOMPARE(PointsCsv(points, LengthScale{3, LengthUnit::Micrometre}),
             QByteArray("x [\xC2\xB5m],y [\xC2\xB5m]\r\n83.33333333,-166.6666667\r\n0.3333333333,0\r\n"));
    // Without a scale, data units as before.
    QCOMPARE(PointsCsv(points, LengthScale{}), PointsCsv(points));
}

// Runs the tests with a QCoreApplication and no display. The moc include that follows has to stay,
// since the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPhotoLines)
#include "tst_photolines.moc"
