// The strokes that teach the detector, and the classifier's settings, as lines of a data file.

#include "core/formats/datafile.h"
#include "core/formats/strokesfile.h"
#include "util/textfields.h"
#include "workedexample.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace fry;

// The tests work on data-file text in memory, and only strokeFiles goes through real files. Qt
// Test runs the private slots in the order declared, and calls a slot once per row that its
// partner ending in _data adds. They share no changing state except mDir.
class TestStrokeLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writtenLines();
    void roundTrip_data();
    void roundTrip();
    void olderReadersSkipThem();
    void nothingPaintedNothingWritten();
    void badLines_data();
    void badLines();
    void strokeFiles_data();
    void strokeFiles();

private:
    // Lives as long as the test object and is removed with it. The rows of strokeFiles all save
    // here, so their file names must differ, and missing.png must not be written by another row.
    QTemporaryDir mDir;
};

namespace {

// In a point line a minus sign takes the place of a positive number's leading blank, so the pair
// is written as " 10  20 " and " 30 -40 ".
const std::vector<DataPoint> kPoints = {{10, 20}, {30, -40}};
const std::vector<DataPoint> kExamplePoints = {{1520, 2340}, {1875, 2012}, {2210, 2466}};

// The classes lie row by row, with pixel (x, y) at y * width + x. Multiplying as size_t keeps the
// product out of int.
TeachingStrokes Blank(int width, int height)
{
    TeachingStrokes s;
    s.width = width;
    s.height = height;
    s.classes.assign(size_t(width) * size_t(height), kStrokeNone);
    return s;
}

// The caller keeps x + length within the width: the index runs on through the rows, so a longer
// run would paint the start of the next one.
void Paint(TeachingStrokes &s, int x, int y, int length, uint8_t c)
{
    for (int i = 0; i < length; ++i)
        s.classes[size_t(y) * size_t(s.width) + size_t(x + i)] = c;
}

DataFileExtras WithStrokes(const TeachingStrokes &strokes, const PixelClassifierSettings &teaching = {})
{
    DataFileExtras extras;
    extras.strokes = strokes;
    extras.teaching = teaching;
    return extras;
}

} // namespace

// The lines as the file holds them: settings, grid, and per painted row its runs.
void TestStrokeLines::writtenLines()
{
    TeachingStrokes s = Blank(6, 4);
    Paint(s, 0, 0, 2, kStrokeGrain);
    Paint(s, 2, 0, 1, kStrokeNotGrain);
    Paint(s, 5, 0, 1, kStrokeNotGrain);
    Paint(s, 1, 3, 5, kStrokeGrain);
    // After the row number come triples of first column, length and class, 1 for grain and 2 for
    // not grain. Row 0 gives "0 2 1", "2 1 2" and "5 1 2": touching runs of different classes stay
    // apart. Rows 1 and 2 are blank and get no line, and the zeros and the nullopt add none
    // either.
    const QByteArray bytes = WriteDataFile(QStringLiteral("n"), 0, 0, 0, std::nullopt, kPoints,
                                           WithStrokes(s, PixelClassifierSettings{37.5, 40, 14}));
    QCOMPARE(bytes, QByteArray("Tarnwick data: \r\nName: n\r\n"
                               "Teaching: 37.5 40 14\r\n"
                               "Strokes: 6 4\r\n"
                               "StrokeRow: 0 0 2 1 2 1 2 5 1 2\r\n"
                               "StrokeRow: 3 1 5 1\r\n"
                               " 10  20 \r\n 30 -40 \r\n"));
}

// The radius 1e-3 has no exact binary form, so its text must carry digits enough to bring back an
// equal setting.
void TestStrokeLines::roundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("radius");
    QTest::newRow("one pixel") << 1 << 1 << 0.0;
    QTest::newRow("a row") << 300 << 1 << 12.25;
    QTest::newRow("a column") << 1 << 200 << 0.0;
    QTest::newRow("a photograph") << 640 << 480 << 1e-3;
}

// Strokes of every kind (runs at both ends of a row, classes side by side, rows left blank)
// come back exactly, and are written again byte for byte.
void TestStrokeLines::roundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, radius);
    TeachingStrokes s = Blank(width, height);
    // A fixed start value gives the same strokes on every run, so a failure can be repeated. The
    // unsigned 32-bit arithmetic wraps, and the class is the top four bits, 0 to 15, modulo 3.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        if (y % 7 == 3)
            continue;
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            s.classes[size_t(y) * size_t(width) + size_t(x)] = uint8_t((state >> 28) % 3);
        }
    }
    // With no paint the writer leaves the grid out, so a blank picture would not come back. The
    // one-pixel case depends on this line: its first state is 87628868, whose top four bits are 0,
    // which is no paint. At heights 200 and 480 the last row is a skipped one (199 % 7 and 479 % 7
    // are 3), so this becomes a lone run at the right edge.
    s.classes.back() = kStrokeNotGrain;
    const PixelClassifierSettings teaching{radius, 7, 3};
    const QByteArray bytes = WriteDataFile(QStringLiteral("n"), 0, 0, 0, std::nullopt, kPoints, WithStrokes(s, teaching));
    const DataFileContent c = ReadDataFile(bytes);
    QCOMPARE(c.linesNotRead, 0);
    QVERIFY(c.strokes == s);
    QVERIFY(c.teaching == teaching);
    QCOMPARE(c.points.size(), kPoints.size());
    QCOMPARE(WriteDataFile(QStringLiteral("n"), 0, 0, 0, std::nullopt, c.points, WithStrokes(c.strokes, c.teaching)),
             bytes);
}

void TestStrokeLines::olderReadersSkipThem()
{
    // A reader of the format takes a line by its first three letters (upper-cased, after blanks
    // and a "/"): ours must be no key's, and must not look like a point line.
    TeachingStrokes s = Blank(4, 3);
    Paint(s, 1, 1, 3, kStrokeGrain);
    const QByteArray bytes =
        WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, 0.3, 0.2, kPoints, WithStrokes(s));
    const QStringList keys = {QStringLiteral("NAM"), QStringLiteral("ELL"), QStringLiteral("REF"),
                              QStringLiteral("TAR")};
    int ours = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (!text.startsWith(QLatin1String("Stroke")) && !text.startsWith(QLatin1String("Teaching")))
            continue;
        ++ours;
        QVERIFY2(text.at(0).isLetter() && !keys.contains(text.left(3).toUpper()), qPrintable(text));
    }
    // One Teaching, one Strokes and one StrokeRow line. The settings are the defaults here, so
    // paint alone is enough to have them written.
    QCOMPARE(ours, 3);
    const DataFileContent with = ReadDataFile(bytes);
    const DataFileContent without = ReadDataFile(WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, 0.3, 0.2, kPoints));
    QCOMPARE(with.name, without.name);
    QCOMPARE(with.ellipseMajor, without.ellipseMajor);
    QCOMPARE(with.refAngle, without.refAngle);
    QCOMPARE(with.points.size(), without.points.size());
    QVERIFY(without.strokes.empty());
}

// No paint and the default settings add no line: files without strokes stay as they were.
void TestStrokeLines::nothingPaintedNothingWritten()
{
    const QByteArray plain = WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, DegToRad(-31.5),
                                           std::tan(DegToRad(12.5)), kExamplePoints, {});
    QCOMPARE(plain, test::kWorkedExample);
    QCOMPARE(WriteDataFile(QStringLiteral("quartzite A"), 412.5, 236.75, DegToRad(-31.5), std::tan(DegToRad(12.5)),
                           kExamplePoints, WithStrokes(Blank(50, 40))),
             plain);
    // Settings of their own are kept even with nothing painted.
    const PixelClassifierSettings own{20, 40, 14};
    const DataFileContent c = ReadDataFile(WriteDataFile(QStringLiteral("n"), 0, 0, 0, std::nullopt, kPoints,
                                                         WithStrokes(TeachingStrokes(), own)));
    QVERIFY(c.teaching == own);
    QVERIFY(c.strokes.empty());
}

// The text goes between the name and one point line. Refusals can follow from one another: without
// a valid grid the StrokeRow line after it is refused as well, which is why "grid, one number"
// counts 2.
void TestStrokeLines::badLines_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("notRead");
    QTest::addColumn<int>("painted"); // pixels painted in what was read
    const QByteArray grid = "Strokes: 10 5\r\n";
    QTest::newRow("good") << grid + "StrokeRow: 2 0 3 1 8 2 2\r\n" << 0 << 5;
    QTest::newRow("tabs and no blank") << QByteArray("Strokes:10\t5\r\nStrokeRow:2\t0 3 1\r\n") << 0 << 3;
    QTest::newRow("grid, one number") << QByteArray("Strokes: 10\r\nStrokeRow: 2 0 3 1\r\n") << 2 << 0;
    QTest::newRow("grid, zero width") << QByteArray("Strokes: 0 5\r\n") << 1 << 0;
    QTest::newRow("grid, not a number") << QByteArray("Strokes: ten 5\r\n") << 1 << 0;
    QTest::newRow("grid, too many pixels") << QByteArray("Strokes: 20000 20000\r\nStrokeRow: 0 0 1 1\r\n") << 2 << 0;
    // The first grid stays in force. The second is refused, and then column 12 lies outside the
    // width of 10, which makes two lines not read.
    QTest::newRow("grid, given twice") << grid + "Strokes: 20 5\r\nStrokeRow: 0 12 1 1\r\n" << 2 << 0;
    QTest::newRow("row before the grid") << "StrokeRow: 2 0 3 1\r\n" + grid << 1 << 0;
    QTest::newRow("row below the grid") << grid + "StrokeRow: 5 0 3 1\r\n" << 1 << 0;
    QTest::newRow("row above the grid") << grid + "StrokeRow: -1 0 3 1\r\n" << 1 << 0;
    QTest::newRow("row given twice") << grid + "StrokeRow: 1 0 3 1\r\nStrokeRow: 1 5 1 2\r\n" << 1 << 3;
    // A row is taken whole or not at all. The first run, columns 0 to 2, is good by itself, but
    // the second starts at 2, so not even those first 3 pixels are painted.
    QTest::newRow("runs overlapping") << grid + "StrokeRow: 1 0 3 1 2 2 2\r\n" << 1 << 0;
    QTest::newRow("runs out of order") << grid + "StrokeRow: 1 5 2 1 0 2 2\r\n" << 1 << 0;
    QTest::newRow("run past the right edge") << grid + "StrokeRow: 1 8 3 1\r\n" << 1 << 0;
    QTest::newRow("run of nothing") << grid + "StrokeRow: 1 0 3 0\r\n" << 1 << 0;
    QTest::newRow("class 3") << grid + "StrokeRow: 1 0 3 3\r\n" << 1 << 0;
    QTest::newRow("zero length") << grid + "StrokeRow: 1 0 0 1\r\n" << 1 << 0;
    QTest::newRow("run cut short") << grid + "StrokeRow: 1 0 3 1 5 2\r\n" << 1 << 0;
    QTest::newRow("row without runs") << grid + "StrokeRow: 1\r\n" << 1 << 0;
    QTest::newRow("decimal") << grid + "StrokeRow: 1 0 2.5 1\r\n" << 1 << 0;
    QTest::newRow("runs side by side") << grid + "StrokeRow: 1 0 3 1 3 2 1\r\n" << 0 << 5;
    QTest::newRow("settings good") << QByteArray("Teaching: 0 1 1\r\n") << 0 << 0;
    QTest::newRow("settings, negative radius") << QByteArray("Teaching: -1 40 14\r\n") << 1 << 0;
    QTest::newRow("settings, no trees") << QByteArray("Teaching: 10 0 14\r\n") << 1 << 0;
    QTest::newRow("settings, too deep") << QByteArray("Teaching: 10 40 31\r\n") << 1 << 0;
    QTest::newRow("settings, too many trees") << QByteArray("Teaching: 10 501 14\r\n") << 1 << 0;
    QTest::newRow("settings, two numbers") << QByteArray("Teaching: 10 40\r\n") << 1 << 0;
    QTest::newRow("settings, infinite radius") << QByteArray("Teaching: inf 40 14\r\n") << 1 << 0;
}

// A line that cannot be taken counts as not read and paints nothing; the rest of the file reads.
void TestStrokeLines::badLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, notRead);
    QFETCH(int, painted);
    const DataFileContent c = ReadDataFile("Tarnwick data: \r\nName: x\r\n" + lines + " 1 2 \r\n");
    QCOMPARE(c.linesNotRead, notRead);
    QCOMPARE(c.points.size(), size_t(1));
    QVERIFY(c.recognised);
    QCOMPARE(int(c.strokes.count(kStrokeGrain) + c.strokes.count(kStrokeNotGrain)), painted);
    // With no painted pixel the strokes must report themselves empty, even where the grid line was
    // good and only the StrokeRow was refused.
    if (painted > 0)
        QCOMPARE(c.strokes.classes.size(), size_t(c.strokes.width) * size_t(c.strokes.height));
    else
        QVERIFY(c.strokes.empty());
    // A refused Teaching line leaves the defaults whole: "10 40 31" must not leave its 10 or its
    // 40 behind.
    if (notRead > 0 && lines.startsWith("Teaching"))
        QVERIFY(c.teaching == PixelClassifierSettings());
}

void TestStrokeLines::strokeFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format"); // to save a picture in, or "text" for the bytes below
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("values"); // the picture's pixel values: 3 for 0..2, or one value
    QTest::addColumn<QString>("error"); // "" when the strokes are read
    QTest::newRow("PNG") << "s.png" << "PNG" << QByteArray() << 3 << QString();
    QTest::newRow("TIFF") << "s.tif" << "TIFF" << QByteArray() << 3 << QString();
    QTest::newRow("PNG by its bytes, named otherwise") << "s.dat" << "PNG" << QByteArray() << 3 << QString();
    QTest::newRow("JPEG") << "s.jpg" << "JPEG" << QByteArray() << 3 << QStringLiteral("lossy format");
    QTest::newRow("BMP") << "s.bmp" << "BMP" << QByteArray() << 3 << QStringLiteral("neither PNG nor TIFF");
    // With 6 values the picture holds x + y modulo 6, so row 0 first reaches the refused 3 at x =
    // 3. The expected text stops before the position; the row for 255 checks that part.
    QTest::newRow("value 3") << "s3.png" << "PNG" << QByteArray() << 3 + 3 << QStringLiteral("the value 3 at pixel");
    QTest::newRow("value 255") << "s255.png" << "PNG" << QByteArray() << 255 << QStringLiteral("the value 255 at pixel (0, 0)");
    QTest::newRow("colour PNG") << "c.png" << "PNG-RGB" << QByteArray() << 3 << QStringLiteral("not 8-bit grey");
    QTest::newRow("data file") << "d.txt" << "text"
                               << QByteArray("Tarnwick data: \r\nName: d\r\nTeaching: 20 30 10\r\nStrokes: 5 3\r\n"
                                             "StrokeRow: 1 0 2 1 3 2 2\r\n")
                               << 0 << QString();
    QTest::newRow("data file without strokes") << "e.txt" << "text" << QByteArray("Tarnwick data: \r\nName: d\r\n 1 2 \r\n")
                                               << 0 << QStringLiteral("holds no strokes");
    QTest::newRow("neither") << "n.txt" << "text" << QByteArray("hello\n") << 0 << QStringLiteral("neither a stroke picture");
    QTest::newRow("missing") << "missing.png" << "none" << QByteArray() << 0 << QStringLiteral("does not exist");
}

// Stroke pictures are read exactly, in a lossless 8-bit grey format only; a data file gives its
// strokes and settings.
void TestStrokeLines::strokeFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(int, values);
    QFETCH(QString, error);
    const QString path = mDir.filePath(name);
    QImage picture(7, 4, QImage::Format_Grayscale8);
    // QImage pads its rows to a multiple of 4 bytes, 8 for a width of 7, so a row is reached
    // through scanLine and not by counting on from the first byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            picture.scanLine(y)[x] = uchar(values == 255 ? 255 : values > 0 ? (x + y) % values : 0);
    if (format == QLatin1String("text")) {
        // The file object ends with this block, which flushes and closes it before ReadStrokesFile
        // opens the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    } else if (format == QLatin1String("PNG-RGB")) {
        QVERIFY(picture.convertToFormat(QImage::Format_RGB32).save(path, "PNG"));
    } else if (format != QLatin1String("none")) {
        QVERIFY(picture.save(path, format.toLatin1().constData()));
    }
    const StrokesFile read = ReadStrokesFile(path);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
    if (!error.isEmpty()) {
        QVERIFY(read.strokes.empty());
        return;
    }
    // Every string contains the empty one, so the contains check above passes for the good rows
    // whatever the error says. This is the check that counts for them.
    QVERIFY(read.error.isEmpty());
    if (format == QLatin1String("text")) {
        QVERIFY(read.fromDataFile);
        QVERIFY(read.settings == (PixelClassifierSettings{20, 30, 10}));
        QCOMPARE(QSize(read.strokes.width, read.strokes.height), QSize(5, 3));
        QCOMPARE(read.strokes.at(1, 1), uint8_t(kStrokeGrain));
        QCOMPARE(read.strokes.at(4, 1), uint8_t(kStrokeNotGrain));
        QCOMPARE(read.strokes.at(2, 1), uint8_t(kStrokeNone));
        return;
    }
    QVERIFY(!read.fromDataFile);
    QVERIFY(read.settings == PixelClassifierSettings());
    QCOMPARE(QSize(read.strokes.width, read.strokes.height), picture.size());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            QCOMPARE(read.strokes.at(x, y), uint8_t((x + y) % 3));
}

// QImage loads and saves without a GUI application, so no display is needed. The .moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStrokeLines)
#include "tst_strokelines.moc"
