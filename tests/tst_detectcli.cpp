/*
 * Runs tarnwick-detect as a child process and judges it by what a caller gets: standard output,
 * standard error, exit status and written files. initTestCase() first draws one synthetic
 * photograph with known grains and derives teaching strokes from them; the tests share these and
 * write their own files beside them in one temporary directory. Expected rows come from calling
 * the detector in process on the same saved picture, while the drawn grains serve as a second,
 * looser check. Table rows are written with words such as PHOTO or DIR where a path belongs, and
 * the test bodies put the real path in before the run.
 */
#include "core/detect/graindetector.h"
#include "core/detect/labelstrokes.h"
#include "core/detect/taughtdetector.h"
#include "core/detect/syntheticphoto.h"
#include "core/formats/datafile.h"
#include "core/formats/picturefile.h"
#include "csvrows.h"
#include "runprogram.h"
#include "util/pathbytes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <cmath>
#include <functional>
#include <numbers>

using fry::test::CsvRows;
using namespace fry;
using namespace fry::test;

// tarnwick-detect as a script runs it: its rows against the detector and the truth, its
// options, unreadable photographs, lost output, exit codes and usage.
class TestDetectCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them if it fails, so they can rely on the
    // members it fills.
    void initTestCase();
    void rowsAsTheDetectorFindsThem();
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without the
    // suffix then runs once per row of it.
    void options_data();
    void options();
    void detectorOptions_data();
    void detectorOptions();
    void unreadablePhotographs();
    void dataFileOfGrains();
    void namesThatAreNotUtf8();
    void exclusionsAndExitStatus_data();
    void exclusionsAndExitStatus();
    void refusedDataFiles_data();
    void refusedDataFiles();
    void lostOutput_data();
    void lostOutput();
    void badUsage_data();
    void badUsage();
    void help();
    void taught();
    void taughtRefused_data();
    void taughtRefused();

private:
    // Removed with its contents when the test object is destroyed. The tests share it, so a new
    // file needs a name that no other test depends on.
    QTemporaryDir mDir;
    QString mPhoto; // dark grains, some touching
    // Both the image and the list of grains drawn in it; the later tests take the picture's size
    // and the true positions from here.
    SyntheticPhoto mTruth;
    // The strokes for teaching in process; mStrokePicture gives the program the same strokes, so
    // both sides learn from equal input.
    TeachingStrokes mStrokes;
    QString mStrokePicture; // mStrokes as an 8-bit grey PNG
};

namespace {

// The tests address columns by position in this list: 0 the photo, 2 and 3 the centre, 6 the
// angle, 7 the area, 8 the edge flag. A change in the order means changing those indices too.
const QString kHeader = QStringLiteral("photo,grain,x,y,a,b,angle_deg,area,edge");

// The optional setup goes on to RunProgram, for tests that alter the process itself, such as
// redirecting its output or limiting what it may write.
Run RunDetect(const QStringList &arguments, const std::function<void(QProcess &)> &setup = {})
{
    // QStringLiteral accepts only a literal, so TARNWICK_DETECT must be a macro that expands to a
    // quoted string.
    return RunProgram(QStringLiteral(TARNWICK_DETECT), arguments, setup);
}

} // namespace

// Order matters: the directory must exist before the photograph is saved, and the strokes are
// derived from the grains drawn in it. A failing QVERIFY returns at once, leaving the later
// members empty.
void TestDetectCli::initTestCase()
{
    QVERIFY(mDir.isValid());
    SyntheticPhotoOptions options;
    // Other tests have this size written into them: the exclusion rectangles split the width at
    // 300, and the refused strokes are expected to be reported against 600 x 450.
    options.width = 600;
    options.height = 450;
    options.grains = 120;
    // Some grains have to touch, or --no-split would join nothing and its row in options_data()
    // could not expect fewer grains.
    options.touching = 0.2;
    options.seed = 21;
    mTruth = MakeSyntheticPhoto(options);
    // A name a spreadsheet must read back quoted.
    mPhoto = mDir.filePath(QStringLiteral("grains, \"dark\".png"));
    QVERIFY(mTruth.image.save(mPhoto));
    // Strokes painted on twelve of its grains and just outside them.
    mStrokes = StrokesFromLabels(LabelsOfGrains(mTruth.image.size(), mTruth.grains)).strokes;
    // One byte per pixel, so the stroke value itself is stored as the grey level. PNG is lossless
    // and gives the same values back.
    QImage strokes(mStrokes.width, mStrokes.height, QImage::Format_Grayscale8);
    for (int y = 0; y < strokes.height(); ++y)
        for (int x = 0; x < strokes.width(); ++x)
            strokes.scanLine(y)[x] = mStrokes.at(x, y);
    // PNG also matters for the teaching tests, which expect strokes in a lossy format to be
    // refused.
    mStrokePicture = mDir.filePath(QStringLiteral("strokes.png"));
    QVERIFY(strokes.save(mStrokePicture));
}

// Every grain the detector finds, in its order and to the printed decimals, with the columns'
// conventions; and the rows find the grains that were drawn.
void TestDetectCli::rowsAsTheDetectorFindsThem()
{
    const Run run = RunDetect({mPhoto});
    QCOMPARE(run.exitCode, 0);
    // A run without problems is silent on standard error.
    QCOMPARE(run.err, QByteArray());
    const std::vector<QStringList> rows = CsvRows(run.out);
    QVERIFY(!rows.empty());
    QCOMPARE(rows.front().join(QLatin1Char(',')), kHeader);

    // The expected grains come from the saved file, not from the image in memory, so the detector
    // here and the program start from the same bytes.
    const GrainDetection found = DetectGrains(ReadPictureForDetection(mPhoto).image);
    // One line more than the grains, for the header; grain i is therefore at rows[i + 1].
    QCOMPARE(rows.size(), found.grains.size() + 1);
    for (size_t i = 0; i < found.grains.size(); ++i) {
        const QStringList &row = rows[i + 1];
        const DetectedGrain &g = found.grains[i];
        // The name in the first column holds a comma and quotes. If it were not quoted properly,
        // the row would fall into more than nine fields.
        QCOMPARE(row.size(), 9);
        QCOMPARE(row[0], mPhoto);
        // Grains are numbered from 1 in the detector's order.
        QCOMPARE(row[1].toInt(), int(i) + 1);
        // Half a unit of the third decimal is the most that rounding to three decimals can change:
        // 12.34567 printed as 12.346 is off by 0.00033.
        QVERIFY(std::abs(row[2].toDouble() - g.x) <= 0.0005 && std::abs(row[3].toDouble() - g.y) <= 0.0005);
        QVERIFY(std::abs(row[4].toDouble() - g.a) <= 0.0005 && std::abs(row[5].toDouble() - g.b) <= 0.0005);
        // The longer axis comes first, and the angle is only comparable between rows if that
        // holds.
        QVERIFY(row[4].toDouble() >= row[5].toDouble());
        const double angle = row[6].toDouble();
        // An axis has no front or back, so -90 and 90 are the same line. Leaving out -90 gives
        // each direction one value.
        QVERIFY(angle > -90 && angle <= 90);
        // The area is printed as a whole number, rounded as llround does it, with halves away from
        // zero.
        QCOMPARE(row[7].toLongLong(), std::llround(g.area));
        QCOMPARE(row[8], g.edge ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Second check, independent of the detector in process: a fault shared by the library and the
    // program would pass the comparison above but not this one.
    int truths = 0, matched = 0;
    for (const SyntheticGrain &t : mTruth.grains) {
        if (t.edge)
            continue;
        // Counted only for grains not flagged as edge, since these are the ones the matching rate
        // below is measured on.
        ++truths;
        for (size_t i = 1; i < rows.size(); ++i) {
            const double dx = rows[i][2].toDouble() - t.x, dy = rows[i][3].toDouble() - t.y;
            // Near enough means within half the drawn grain's b, so the tolerance grows with the
            // grain. The break below counts a drawn grain once, even if several rows lie that
            // close.
            if (std::hypot(dx, dy) <= 0.5 * t.b) {
                // The angle counter-clockwise on screen, as drawn (to the scatter that the
                // matrix's texture gives a grain's grey-weighted shape).
                if (t.a / t.b > 1.3) {
                    // Differences are folded to the half turn: a row of 89 against a drawn -88
                    // gives 177, and min(177, 3) is 3, within the limit of 8. Rounder grains are
                    // skipped because their long axis has no clear direction. The drawn angle is
                    // in radians.
                    const double d =
                        std::fmod(std::abs(rows[i][6].toDouble() - t.angle * 180 / std::numbers::pi), 180.0);
                    QVERIFY2(std::min(d, 180 - d) < 8, qPrintable(rows[i].join(QLatin1Char(','))));
                }
                ++matched;
                break;
            }
        }
    }
    // Guards the rate below, which a handful of grains, or none, could meet by accident.
    QVERIFY(truths > 50);
    // Of 100 drawn grains, 97 must be found.
    QVERIFY(matched >= 0.97 * truths);
}

// The expectations are bounds and a direction, not exact counts, so that small changes in the
// detector do not break the table.
void TestDetectCli::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Where a row sets no limit, 1.0 and 1e9 stand in; the picture has only 270000 pixels, so the
    // upper one cannot be reached.
    QTest::addColumn<double>("leastArea");
    QTest::addColumn<double>("mostArea");
    QTest::addColumn<int>("rowsAgainstDefault"); // -1 fewer, 0 as many, 1 more
    QTest::newRow("dark as auto finds them") << QStringList{"--grains", "dark"} << 1.0 << 1e9 << 0;
    QTest::newRow("light takes the matrix for grains")
        << QStringList{"--grains", "light"} << 1.0 << 1e9 << -1;
    QTest::newRow("no split joins touching grains") << QStringList{"--no-split"} << 1.0 << 1e9 << -1;
    QTest::newRow("smallest area") << QStringList{"--min-area", "400"} << 400.0 << 1e9 << -1;
    QTest::newRow("largest area") << QStringList{"--max-area", "300"} << 1.0 << 300.0 << -1;
    // Also covers the spelling with = and a limit that is not a whole number.
    QTest::newRow("both, with = and decimals")
        << QStringList{"--min-area=150.5", "--max-area=600"} << 150.5 << 600.0 << -1;
}

void TestDetectCli::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, leastArea);
    QFETCH(double, mostArea);
    QFETCH(int, rowsAgainstDefault);
    // The header is counted here and in the run under test alike, so it cancels out in the
    // comparison.
    const size_t plain = CsvRows(RunDetect({mPhoto}).out).size();
    // The operator appends to the fetched list itself, so the photograph is part of arguments from
    // here on. The later contains() compares whole entries, and the path cannot pass for an
    // option.
    const Run run = RunDetect(arguments << mPhoto);
    QCOMPARE(run.exitCode, 0);
    const std::vector<QStringList> rows = CsvRows(run.out);
    QCOMPARE(rows.front().join(QLatin1Char(',')), kHeader);
    for (size_t i = 1; i < rows.size(); ++i) {
        const double area = rows[i][7].toDouble();
        // The printed area is rounded, which moves it by at most half a pixel; the bounds are
        // widened by as much.
        QVERIFY2(area >= leastArea - 0.5 && area <= mostArea + 0.5, qPrintable(rows[i][7]));
    }
    // Reduces the two counts to -1, 0 or 1, the form used in the table.
    const int order = rows.size() < plain ? -1 : rows.size() > plain ? 1 : 0;
    QCOMPARE(order, rowsAgainstDefault);
    // Integer division: with 121 lines by default the limit is 30, so at most 29 may remain,
    // header included.
    if (arguments.contains(QStringLiteral("light")))
        QVERIFY(rows.size() < plain / 4);
}

// Lets a table column hold the options. The macro must stand in the global namespace, hence the
// qualified name, and before the first addColumn() of the type.
Q_DECLARE_METATYPE(fry::GrainDetectionOptions)

void TestDetectCli::detectorOptions_data()
{
    // Each row pairs command-line arguments with the settings they should amount to; whatever is
    // not set in o keeps its default.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<GrainDetectionOptions>("options");
    GrainDetectionOptions o;
    o.scene = GrainScene::Packed;
    QTest::newRow("packed scene") << QStringList{"--scene", "packed"} << o;
    // Back to the defaults, so that a setting of the row before does not leak into the next. The
    // row already added holds its own copy.
    o = {};
    o.scene = GrainScene::Matrix;
    o.polarity = GrainPolarity::Both;
    QTest::newRow("matrix scene, both sides") << QStringList{"--scene=matrix", "--grains", "both"} << o;
    o = {};
    o.threshold = GrainThreshold::Local;
    o.localWindow = 75;
    QTest::newRow("local threshold and window") << QStringList{"--threshold", "local", "--local-window", "75"} << o;
    o = {};
    o.smoothing = 0;
    o.grainSize = 40;
    QTest::newRow("no smoothing, grain size") << QStringList{"--smoothing", "0", "--grain-size", "40"} << o;
    o = {};
    // Giving auto explicitly must equal not giving the option, so the expected settings are the
    // plain defaults.
    QTest::newRow("every setting auto") << QStringList{"--smoothing", "auto", "--grain-size", "auto", "--local-window",
                                                       "auto", "--min-area", "auto"}
                                        << o;
}

// Each option reaches the detector: the rows are the grains the detector finds with the same
// settings.
void TestDetectCli::detectorOptions()
{
    // Rows are compared in order, so this fails on a changed sequence as well as on changed
    // grains.
    QFETCH(QStringList, arguments);
    QFETCH(GrainDetectionOptions, options);
    const Run run = RunDetect(arguments << mPhoto);
    QCOMPARE(run.exitCode, 0);
    const std::vector<QStringList> rows = CsvRows(run.out);
    const GrainDetection found = DetectGrains(ReadPictureForDetection(mPhoto).image, options);
    QCOMPARE(rows.size(), found.grains.size() + 1);
    // Without a grain the loop below would compare nothing and the test would pass empty.
    QVERIFY(!found.grains.empty());
    // Both areas are whole numbers by now, so a tolerance of 0.5 means they must be equal; the
    // centre may differ by the rounding to three decimals.
    for (size_t i = 0; i < found.grains.size(); ++i)
        QVERIFY(std::abs(rows[i + 1][2].toDouble() - found.grains[i].x) <= 0.0005 &&
                std::abs(rows[i + 1][7].toDouble() - std::round(found.grains[i].area)) <= 0.5);
}

// A photograph that cannot be read is named on standard error; the others are still detected,
// and the exit status says not all were read.
void TestDetectCli::unreadablePhotographs()
{
    const QString missing = mDir.filePath(QStringLiteral("missing.png"));
    const QString text = mDir.filePath(QStringLiteral("notes.png"));
    {
        // The enclosing block closes the file, and so flushes it, before the program is started on
        // it.
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture\n");
    }
    // One failure before the good photograph and one after it: the run must carry on past the
    // first and still report the last.
    const Run run = RunDetect({missing, mPhoto, text});
    QCOMPARE(run.exitCode, 1);
    const QStringList errors = QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 2);
    // For the missing file only the start of the message is compared: the program's name and the
    // path as given.
    QVERIFY(errors[0].startsWith(QStringLiteral("tarnwick-detect: ") + missing + QStringLiteral(": ")));
    QCOMPARE(errors[1],
             QStringLiteral("tarnwick-detect: ") + text + QStringLiteral(": invalid picture file"));
    const std::vector<QStringList> rows = CsvRows(run.out);
    // As many lines as for the good photograph alone, so the two failures add neither rows nor a
    // second header.
    QCOMPARE(rows.size(), CsvRows(RunDetect({mPhoto}).out).size());
    for (size_t i = 1; i < rows.size(); ++i)
        QCOMPARE(rows[i][0], mPhoto);

    // A picture without grains is read: no rows, a note, and the status that says no grain.
    const QString plain = mDir.filePath(QStringLiteral("plain.png"));
    // One even grey has no contrast in which a grain could be found.
    QImage grey(50, 40, QImage::Format_Grayscale8);
    grey.fill(90);
    QVERIFY(grey.save(plain));
    const Run empty = RunDetect({plain});
    QCOMPARE(empty.exitCode, 4);
    // The header is still printed, so a script reading the CSV gets a valid, empty table.
    QCOMPARE(CsvRows(empty.out).size(), size_t(1));
    QVERIFY(empty.err.startsWith("tarnwick-detect: " + plain.toUtf8() + ": "));
    // An unreadable photograph wins over one without grains.
    QCOMPARE(RunDetect({plain, missing}).exitCode, 1);
}

// How lostOutput() spoils standard output: Full connects it to /dev/full, where writes fail for
// lack of space; Closed starts the program without the descriptor.
enum class Output { Full, Closed };
Q_DECLARE_METATYPE(Output)

// -o: the photograph linked and placed at 16 units per pixel, a point per grain inside the
// border with its grain line, as the detector found it.
void TestDetectCli::dataFileOfGrains()
{
    const QString output = mDir.filePath(QStringLiteral("grains.txt"));
    const Run run = RunDetect({QStringLiteral("-o"), output, mPhoto});
    QCOMPARE(run.exitCode, 0);
    // With -o standard output opens with a digit, not with the CSV header.
    QVERIFY2(run.out.startsWith("1"), run.out.constData());
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DataFileContent c = ReadDataFile(file.readAll());
    QCOMPARE(c.linesNotRead, 0);
    // Beside the data file, the photograph is named relative to it.
    QCOMPARE(c.photograph.path, QFileInfo(mPhoto).fileName());
    QCOMPARE(ResolvePhotographPath(c.photograph.path, output), QFileInfo(mPhoto).absoluteFilePath());
    // The vertical axis points up in the data file and down in the picture. At 450 pixels the top
    // edge is at 16 * 450 = 7200 and the bottom edge at 0.
    const double height = 16.0 * mTruth.image.height();
    QCOMPARE(c.photograph.place.left, 0.0);
    QCOMPARE(c.photograph.place.top, height);
    QCOMPARE(c.photograph.place.width, 16.0 * mTruth.image.width());
    QCOMPARE(c.photograph.place.height, height);

    const GrainDetection found = DetectGrains(ReadPictureForDetection(mPhoto).image);
    // Pointers into found.grains, valid because found is not changed again.
    std::vector<const DetectedGrain *> inside;
    for (const DetectedGrain &g : found.grains)
        if (!g.edge)
            inside.push_back(&g);
    // Makes sure the photograph has edge grains at all; otherwise leaving them out would not be
    // tested.
    QVERIFY(inside.size() < found.grains.size());
    // points and grains run in parallel: entry i of both belongs to the same detected grain.
    QCOMPARE(c.points.size(), inside.size());
    QCOMPARE(c.grains.size(), inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        const DetectedGrain &d = *inside[i];
        // The entry is optional and must be checked before it is dereferenced.
        QVERIFY(c.grains[i]);
        const Grain &g = *c.grains[i];
        QCOMPARE(g.x, 16 * d.x);
        // The y axis is flipped: a centre 100 pixels below the top of this picture gives 7200 -
        // 1600 = 5600.
        QCOMPARE(g.y, height - 16 * d.y);
        // A point may lie up to half a unit from its grain's centre, as much as rounding to whole
        // units can shift it.
        QVERIFY(std::abs(c.points[i].x - g.x) <= 0.5);
        QVERIFY(std::abs(c.points[i].y - g.y) <= 0.5);
        QVERIFY(std::abs(g.a - 16 * d.a) < 1e-9 * g.a && std::abs(g.b - 16 * d.b) < 1e-9 * g.a);
        // Lengths scale by 16 and areas by 16 * 16 = 256, so 300 square pixels become 76800 square
        // units.
        QVERIFY(std::abs(g.area - 256 * d.area) < 1e-9 * g.area);
        // Counter-clockwise as seen stays counter-clockwise with y up.
        if (d.a / d.b > 1.01) {
            // remainder() returns the distance to the nearest multiple of pi, so two angles half a
            // turn apart, which describe the same axis, give 0. Almost round grains are left out
            // because their axis is poorly defined.
            const double turn = std::remainder(g.angle - d.angle, std::numbers::pi);
            QVERIFY2(std::abs(turn) < 1e-9, qPrintable(QString::number(turn)));
        }
    }
}

// A photograph named in Latin-1 is opened by its bytes; the CSV's photo column, the messages and
// the data file of -o keep them (escaped there as everywhere in a data file).
void TestDetectCli::namesThatAreNotUtf8()
{
    // From here names are handled as bytes; going through QString could change what is not UTF-8.
    const QByteArray folder = QFile::encodeName(mDir.path()) + '/';
    // In UTF-8 the byte E9 opens a sequence of three, and a full stop cannot continue it, so this
    // name is not valid UTF-8.
    const QByteArray photo("caf\xE9.png");
    // Copied under a plain name first, because QFile::copy takes its names as QString; rename()
    // then sets the exact bytes. The shared photograph stays in place for the other tests.
    QVERIFY(QFile::copy(mPhoto, mDir.filePath(QStringLiteral("plain copy.png"))));
    QCOMPARE(::rename(QFile::encodeName(mDir.filePath(QStringLiteral("plain copy.png"))).constData(),
                      (folder + photo).constData()),
             0);
    // The photograph is given by its bare name, so the last argument has to be the folder that
    // holds it.
    const Run rows = RunProgramWithBytes(QStringLiteral(TARNWICK_DETECT), {photo}, mDir.path());
    QCOMPARE(rows.exitCode, 0);
    // Split as bytes rather than with CsvRows, which yields QStrings and could hide a damaged
    // name.
    const QList<QByteArray> lines = rows.out.split('\n');
    const qsizetype expected = qsizetype(CsvRows(RunDetect({mPhoto}).out).size());
    QCOMPARE(lines.size(), expected + 1); // the last line's end leaves an empty part
    // Skips the header at the front and the empty part at the end: a header and two rows split
    // into four parts, of which 1 and 2 are checked.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(photo + ','), lines[i].constData());
    // These three bytes are U+FFFD in UTF-8, the mark left behind when invalid bytes are decoded
    // and encoded again.
    QVERIFY(!rows.out.contains("\xEF\xBF\xBD"));

    // A missing one is named by its own bytes.
    const QByteArray missing("gone\xFF\xFE.png");
    const Run gone = RunProgramWithBytes(QStringLiteral(TARNWICK_DETECT), {missing}, mDir.path());
    QCOMPARE(gone.exitCode, 1);
    // The name occurs twice, as the prefix and inside the reason, and must keep its bytes in both.
    QCOMPARE(gone.err, "tarnwick-detect: " + missing + ": \"" + missing + "\" does not exist\n");

    // -o: a data file of that name, linking the photograph under the same bytes.
    const QByteArray output("r\xE9sultat.txt");
    const Run written = RunProgramWithBytes(QStringLiteral(TARNWICK_DETECT), {"-o", output, photo}, mDir.path());
    QCOMPARE(written.exitCode, 0);
    QVERIFY2(written.out.contains(" grains written to " + output), written.out.constData());
    QFile file;
    // Opened by its bytes with the system call; QFile takes over the descriptor and, through
    // AutoCloseHandle, closes it.
    const int fd = ::open((folder + output).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray bytes = file.readAll();
    // In the data file the byte is written as % and two hex digits. The line ends on both sides
    // make the comparison cover the whole line.
    QVERIFY2(bytes.contains("\r\nPhotograph: caf%E9.png\r\n"), bytes.constData());
    const DataFileContent c = ReadDataFile(bytes);
    // The way back: the escaped name, resolved against the data file's own path, must give the
    // original bytes.
    QCOMPARE(PathBytes(ResolvePhotographPath(c.photograph.path, PathFromBytes(folder + output))), folder + photo);
    // Succeeds only if the file exists under exactly these bytes.
    QCOMPARE(std::remove((folder + output).constData()), 0);
    // Named by those bytes, the photograph itself is known as the output and kept.
    const Run over = RunProgramWithBytes(QStringLiteral(TARNWICK_DETECT), {"-o", photo, photo}, mDir.path());
    QCOMPARE(over.exitCode, 2);
    QVERIFY2(over.err.contains("-o names the photograph itself"), over.err.constData());
    // The refusal must come before anything is written, so the photograph still has to read as a
    // picture.
    QVERIFY(ReadPictureFile(PathFromBytes(folder + photo)).error.isEmpty());
    QCOMPARE(std::remove((folder + photo).constData()), 0);
}

// --exclude drops every grain that reaches into its rectangles, given once or more; a photograph
// left without grains says so and ends with status 4, and -o then writes no file. With -o the
// rectangles go into the data file with the photograph.
void TestDetectCli::exclusionsAndExitStatus_data()
{
    QTest::addColumn<QStringList>("excludes");
    QTest::addColumn<double>("leftEdge"); // every grain's centre right of this
    QTest::addColumn<int>("exitCode");
    // The photograph is 600 pixels wide, so x = 300 cuts it in half.
    QTest::newRow("left half") << QStringList{"0,0,300,450"} << 300.0 << 0;
    QTest::newRow("corners either way round") << QStringList{"300,450,0,0"} << 300.0 << 0;
    // The strips overlap between 150 and 150.5, leaving no gap in which a grain could survive.
    QTest::newRow("two strips, decimals") << QStringList{"0,0,150.5,450", "150,0,300,450"} << 300.0 << 0;
    // Together the two cover the picture, overlapping at 299 to 300 and reaching one pixel beyond
    // it, so rectangles outside the border are accepted. No row is left, and leftEdge has nothing
    // to apply to.
    QTest::newRow("everything") << QStringList{"0,0,300,450", "299,-1,601,451"} << 0.0 << 4;
}

// Runs each set of rectangles twice, once for the CSV and once with -o, and expects the same exit
// status from both.
void TestDetectCli::exclusionsAndExitStatus()
{
    QFETCH(QStringList, excludes);
    QFETCH(double, leftEdge);
    QFETCH(int, exitCode);
    QStringList arguments;
    for (const QString &e : excludes)
        arguments << QStringLiteral("--exclude") << e;
    const size_t plain = CsvRows(RunDetect({mPhoto}).out).size();
    // A copy, because << appends to the list on its left. Added to arguments itself, the
    // photograph would be given twice in the second run, and -o takes only one.
    const Run run = RunDetect(QStringList(arguments) << mPhoto);
    QCOMPARE(run.exitCode, exitCode);
    const std::vector<QStringList> rows = CsvRows(run.out);
    QVERIFY(rows.size() < plain);
    // A grain reaching into the excluded half is dropped whole, so the centres of those left lie
    // strictly to the right of the edge.
    for (size_t i = 1; i < rows.size(); ++i)
        QVERIFY2(rows[i][2].toDouble() > leftEdge, qPrintable(rows[i].join(',')));
    if (exitCode == 4) {
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromUtf8(run.err).trimmed(),
                 QStringLiteral("tarnwick-detect: ") + mPhoto + QStringLiteral(": no grain found"));
    } else {
        QVERIFY(rows.size() > 10);
        QCOMPARE(run.err, QByteArray());
    }

    const QString output = mDir.filePath(QStringLiteral("excluded.txt"));
    // The rows of the table share this name. A file left by an earlier row would make the check
    // for existence meaningless when no file is expected.
    QFile::remove(output);
    const Run written = RunDetect(QStringList(arguments) << QStringLiteral("-o") << output << mPhoto);
    QCOMPARE(written.exitCode, exitCode);
    QCOMPARE(QFile::exists(output), exitCode == 0);
    // Nothing was written, so the checks on the file's content do not apply to this row.
    if (exitCode != 0) {
        QVERIFY(written.err.contains("not written"));
        return;
    }
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DataFileContent c = ReadDataFile(file.readAll());
    QCOMPARE(c.linesNotRead, 0);
    QCOMPARE(c.photograph.exclusions.size(), size_t(excludes.size()));
    const PictureRegion &first = c.photograph.exclusions.front();
    QCOMPARE(first.size(), 4);
    // Corners 0 and 2 are opposite each other. normalized() sorts them, so the left side is 0
    // whichever corner was given first.
    QCOMPARE(QRectF(first[0], first[2]).normalized().left(), 0.0);
    // Data file units back to pixels: x = 4800 is pixel 300. The optional is tested first, as &&
    // stops there if it is empty.
    for (const std::optional<Grain> &g : c.grains)
        QVERIFY(g && g->x / 16 > leftEdge);
}

// -o that would lose the photograph, or cannot be written: the photograph stays, and the message
// says what happened.
void TestDetectCli::refusedDataFiles_data()
{
    QTest::addColumn<QString>("output"); // PHOTO and LINK: the photograph and a link to it
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the first line of standard error
    const QString itself = QStringLiteral("tarnwick-detect: -o names the photograph itself: choose another file "
                                          "for the data");
    QTest::newRow("the photograph") << "PHOTO" << false << 2 << itself;
    QTest::newRow("a link to the photograph") << "LINK" << false << 2 << itself;
    // Leads out of the folder and back in, so comparing the two paths as text would not reveal
    // that they are the same file.
    QTest::newRow("the photograph by another path") << "DIR/./../DIR/PHOTONAME" << false << 2 << itself;
    // The kernel's /proc lets nobody create files, not even root, so this row does not depend on
    // the user running the test.
    QTest::newRow("a file of the kernel's")
        << "/proc/version" << false << 3
        << QStringLiteral("tarnwick-detect: Could not save \"/proc/version\": no new file can be created in its "
                          "folder (No such file or directory). The file on disk was not changed.");
    // BYTES marks a number the test leaves open, as the size of the data file depends on the
    // grains found.
    QTest::newRow("past the file-size limit")
        << "DIR/limited.txt" << true << 3
        << QStringLiteral("tarnwick-detect: Could not save \"DIR/limited.txt\": only 0 of BYTES bytes could be "
                          "written (is the disk full or the file size limited?). The file on disk was not changed.");
}

void TestDetectCli::refusedDataFiles()
{
    QFETCH(QString, output);
    QFETCH(bool, sizeLimit);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A folder and a copy of the photograph for each row, so a run that did overwrite its input
    // would not spoil the shared one.
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("v.png"));
    QVERIFY(QFile::copy(mPhoto, photo));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    QVERIFY(QFile::link(photo, link));
    const QString dirName = QFileInfo(dir.path()).fileName();
    // The longer words must go first. Replacing PHOTO before PHOTONAME would leave a path ending
    // in NAME, and replacing DIR first would destroy the longer pattern. With the folder /tmp/x
    // the detour becomes /tmp/x/./../x/v.png.
    output.replace(QStringLiteral("PHOTONAME"), QStringLiteral("v.png"))
        .replace(QStringLiteral("PHOTO"), photo)
        .replace(QStringLiteral("LINK"), link)
        .replace(QStringLiteral("DIR/./../DIR"), dir.path() + QStringLiteral("/./../") + dirName)
        .replace(QStringLiteral("DIR"), dir.path());
    message.replace(QStringLiteral("DIR"), dir.path());
    QFile original(mPhoto);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The copy was made from this file, so its bytes are what the photograph must still hold after
    // the run.
    const QByteArray before = original.readAll();
    // After -- the photograph is taken as a file name, not as an option.
    const Run run = RunDetect({QStringLiteral("-o"), output, QStringLiteral("--"), photo}, [&](QProcess &process) {
        // Runs in the child between fork and exec, so the test process keeps its own limits. An
        // ignored signal would stay ignored across exec, hence the reset. SIGXFSZ at its default
        // ends a process, so exit status 3 requires the program to deal with it itself. The limit
        // concerns files, not pipes, and the message still gets through.
        if (sizeLimit)
            process.setChildProcessModifier([] {
                // Nothing may be written, and the limit's signal is at its default.
                const rlimit limit{0, 0};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_DFL);
            });
    });
    QCOMPARE(run.exitCode, exitCode);
    const QString first = QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0);
    // Compares what stands before and after the open number; the number itself is not checked.
    if (message.contains(QLatin1String("BYTES"))) {
        const QStringList parts = message.split(QStringLiteral("BYTES"));
        QVERIFY2(first.startsWith(parts[0]) && first.endsWith(parts[1]), qPrintable(first));
    } else {
        QCOMPARE(first, message);
    }
    QFile kept(photo);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    // Saving by replacing the target would have turned the link into an ordinary file.
    QVERIFY(QFileInfo(link).isSymLink());
}

// Help is included because its text can be lost just as rows can, and a script must learn of that
// from the exit status.
void TestDetectCli::lostOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("message");
    const QString noSpace = QStringLiteral("the output could not be written: No space left on device");
    QTest::newRow("rows to /dev/full") << QStringList{"PHOTO"} << Output::Full << noSpace;
    QTest::newRow("help to /dev/full") << QStringList{"--help"} << Output::Full << noSpace;
    QTest::newRow("standard output closed")
        << QStringList{"PHOTO"} << Output::Closed
        << QStringLiteral("standard output is closed: nothing can be written");
}

void TestDetectCli::lostOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(Output, output);
    QFETCH(QString, message);
    arguments.replaceInStrings(QStringLiteral("PHOTO"), mPhoto);
    // The modifier runs once QProcess has set up the child's streams, so the program really starts
    // without descriptor 1. The next file it opened could then receive that number, and rows would
    // end up in it.
    const Run run = RunDetect(arguments, [&](QProcess &process) {
        if (output == Output::Full)
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        else
            process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    });
    QCOMPARE(run.exitCode, 3);
    // The whole of standard error is compared, so the loss is reported once and nothing follows
    // it.
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("tarnwick-detect: ") + message + QLatin1Char('\n'));
}

// Many values sit just outside a limit, or break a single rule, so that a failing row points to
// one check.
void TestDetectCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no photograph") << QStringList{} << "no photograph given";
    QTest::newRow("unknown option") << QStringList{"--colour", "PHOTO"} << "Unknown option 'colour'.";
    QTest::newRow("polarity unknown")
        << QStringList{"--grains", "grey", "PHOTO"} << "--grains takes dark, light, both or auto";
    QTest::newRow("scene unknown")
        << QStringList{"--scene", "gravel", "PHOTO"} << "--scene takes auto, matrix or packed";
    QTest::newRow("threshold unknown")
        << QStringList{"--threshold", "otsu", "PHOTO"} << "--threshold takes global or local";
    QTest::newRow("smoothing negative")
        << QStringList{"--smoothing", "-1", "PHOTO"} << "--smoothing takes pixels from 0 to 20, or auto";
    QTest::newRow("grain size too small")
        << QStringList{"--grain-size", "1", "PHOTO"} << "--grain-size takes pixels from 2 to 2000, or auto";
    QTest::newRow("grain size not a number")
        << QStringList{"--grain-size", "big", "PHOTO"} << "--grain-size takes pixels from 2 to 2000, or auto";
    // 50 is within the range and fails only for being even; an odd window has a pixel at its
    // centre.
    QTest::newRow("local window even")
        << QStringList{"--local-window", "50", "PHOTO"} << "--local-window takes odd pixels from 3 to 1001, or auto";
    QTest::newRow("local window fractional")
        << QStringList{"--local-window", "51.5", "PHOTO"}
        << "--local-window takes odd pixels from 3 to 1001, or auto";
    // Unlike --exclude, which may be repeated, a setting with one value is refused when given
    // twice, even if each value is valid.
    QTest::newRow("option given twice")
        << QStringList{"--grains", "dark", "--grains", "light", "PHOTO"} << "--grains is given more than once";
    QTest::newRow("polarity missing")
        << QStringList{"PHOTO", "--grains"} << "Missing value after '--grains'.";
    QTest::newRow("smallest area zero")
        << QStringList{"--min-area", "0", "PHOTO"} << "--min-area takes pixels from 1 to 1e+12, or auto";
    QTest::newRow("smallest area not a number")
        << QStringList{"--min-area", "ten", "PHOTO"} << "--min-area takes pixels from 1 to 1e+12, or auto";
    // inf converts to a number without error, so it has to be caught by the range.
    QTest::newRow("smallest area infinite")
        << QStringList{"--min-area", "inf", "PHOTO"} << "--min-area takes pixels from 1 to 1e+12, or auto";
    QTest::newRow("largest area negative") << QStringList{"--max-area", "-1", "PHOTO"}
                                           << "--max-area takes pixels from 1 to 1e+12, or 0 for no limit";
    // Lies between 0, which means no limit, and 1, the smallest limit allowed.
    QTest::newRow("largest area half a pixel")
        << QStringList{"--max-area", "0.5", "PHOTO"}
        << "--max-area takes pixels from 1 to 1e+12, or 0 for no limit";
    QTest::newRow("largest area too large") << QStringList{"--max-area", "2e12", "PHOTO"}
                                            << "--max-area takes pixels from 1 to 1e+12, or 0 for no limit";
    // The same photograph given twice also counts as two.
    QTest::newRow("data file of two photographs")
        << QStringList{"-o", "out.txt", "PHOTO", "PHOTO"} << "-o writes the grains of one photograph";
    QTest::newRow("data file without a name") << QStringList{"PHOTO", "-o"} << "Missing value after '-o'.";
    // Each value is valid by itself; only the pair is refused.
    QTest::newRow("largest below smallest")
        << QStringList{"--min-area", "50", "--max-area", "49", "PHOTO"} << "--max-area is below --min-area";
    const QString excludeMessage =
        QStringLiteral("--exclude takes X0,Y0,X1,Y1: two opposite corners of a rectangle in picture pixels");
    QTest::newRow("exclusion of three numbers") << QStringList{"--exclude", "1,2,3", "PHOTO"} << excludeMessage;
    QTest::newRow("exclusion not a number") << QStringList{"--exclude", "1,2,3,x", "PHOTO"} << excludeMessage;
    // Both corners have x = 5, so the rectangle would contain nothing.
    QTest::newRow("exclusion of no width") << QStringList{"--exclude", "5,1,5,9", "PHOTO"} << excludeMessage;
    QTest::newRow("exclusion infinite") << QStringList{"--exclude", "0,0,inf,9", "PHOTO"} << excludeMessage;
    QTest::newRow("exclusion missing") << QStringList{"PHOTO", "--exclude"} << "Missing value after '--exclude'.";
}

void TestDetectCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    arguments.replaceInStrings(QStringLiteral("PHOTO"), mPhoto);
    const Run run = RunDetect(arguments);
    QCOMPARE(run.exitCode, 2);
    // Usage errors are found before any output: not even the CSV header may appear.
    QCOMPARE(run.out, QByteArray());
    const QStringList lines = QString::fromUtf8(run.err).split(QLatin1Char('\n'));
    QCOMPARE(lines.front(), QStringLiteral("tarnwick-detect: ") + message);
    // The usage follows directly on the second line, after the message.
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Usage: tarnwick-detect")));
}

void TestDetectCli::help()
{
    // Asking for help needs no photograph and counts as success, unlike a call without arguments.
    const Run run = RunDetect({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    // Includes the CSV header, so the columns described in the help cannot drift from those
    // printed.
    for (const QString &part : {QStringLiteral("--grains"), QStringLiteral("--min-area"),
                                QStringLiteral("--max-area"), QStringLiteral("--no-split"), QStringLiteral("--exclude"),
                                QStringLiteral("--teach STROKES"), QStringLiteral("1 (grain)"),
                                QStringLiteral("Exit status"), kHeader})
        QVERIFY2(text.contains(part), qPrintable(part));
}

// --teach: trained on the first photograph's strokes, every photograph detected as the taught
// detector finds its grains; with -o the strokes go into the data file, and taught again from
// that file the rows are the same.
void TestDetectCli::taught()
{
    // A second photograph of the same rock, taught once with the first.
    SyntheticPhotoOptions options;
    // Another size and seed than the shared photograph: the strokes must fit only the first
    // picture, and what is learnt must carry over to the second.
    options.width = 500;
    options.height = 400;
    options.grains = 90;
    options.touching = 0.2;
    options.seed = 22;
    const SyntheticPhoto other = MakeSyntheticPhoto(options);
    const QString second = mDir.filePath(QStringLiteral("second.png"));
    QVERIFY(other.image.save(second));

    const Run run = RunDetect({QStringLiteral("--teach"), mStrokePicture, mPhoto, second});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const std::vector<QStringList> rows = CsvRows(run.out);
    QCOMPARE(rows.front().join(QLatin1Char(',')), kHeader);

    // The same steps in process: the picture as stored, the same strokes and the default settings,
    // since the run gives no others.
    const TaughtDetector detector =
        TeachDetector(ReadPictureAsStored(mPhoto).image, mStrokes, PixelClassifierSettings());
    QVERIFY(detector.ready());
    // Runs on through both photographs; 0 is the header, and the rows come in the order of the
    // arguments.
    size_t row = 1;
    for (const QString &photo : {mPhoto, second}) {
        const GrainDetection found = DetectTaughtGrains(ReadPictureAsStored(photo).image, detector);
        QVERIFY(found.grains.size() > 20);
        for (const DetectedGrain &g : found.grains) {
            // Checked before indexing, so that too few rows fail the test instead of reading past
            // the end.
            QVERIFY(row < rows.size());
            QCOMPARE(rows[row][0], photo);
            QVERIFY(std::abs(rows[row][2].toDouble() - g.x) <= 0.0005 && std::abs(rows[row][3].toDouble() - g.y) <= 0.0005);
            ++row;
        }
    }
    // Nothing may be left over after the last expected grain.
    QCOMPARE(row, rows.size());
    // The taught grains are the drawn ones.
    int truths = 0, matched = 0;
    // The same matching as for the untaught detector, with a lower share demanded: 80 of 100 drawn
    // grains.
    for (const SyntheticGrain &t : mTruth.grains) {
        if (t.edge)
            continue;
        ++truths;
        // Stops at the first row of the second photograph, whose grains could lie near a drawn one
        // by chance.
        for (size_t i = 1; i < rows.size() && rows[i][0] == mPhoto; ++i)
            if (std::hypot(rows[i][2].toDouble() - t.x, rows[i][3].toDouble() - t.y) <= 0.5 * t.b) {
                ++matched;
                break;
            }
    }
    QVERIFY2(matched >= 0.8 * truths, qPrintable(QStringLiteral("%1 of %2").arg(matched).arg(truths)));

    const QString output = mDir.filePath(QStringLiteral("taught.txt"));
    const Run written = RunDetect({QStringLiteral("--teach"), mStrokePicture, QStringLiteral("-o"), output, mPhoto});
    QCOMPARE(written.exitCode, 0);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DataFileContent c = ReadDataFile(file.readAll());
    // The strokes must come back from the data file unchanged, or teaching from it again could not
    // give equal rows.
    QVERIFY(c.strokes == mStrokes);
    QVERIFY(c.teaching == PixelClassifierSettings());
    // Here the data file just written takes the place of the stroke picture.
    const Run again = RunDetect({QStringLiteral("--teach"), output, mPhoto});
    QCOMPARE(again.exitCode, 0);
    // Compared byte for byte, so training must give the same result on every run with the same
    // input.
    QCOMPARE(again.out, RunDetect({QStringLiteral("--teach"), mStrokePicture, mPhoto}).out);
}

// Only the last row has valid strokes; there the photograph is at fault, hence the different exit
// status.
void TestDetectCli::taughtRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("another size") << "wide" << 4 << "the strokes are 601 x 450 pixels and the photograph 600 x 450";
    QTest::newRow("JPEG") << "jpeg" << 4 << "lossy format";
    QTest::newRow("no grain painted") << "no grain" << 4 << "no pixel is painted \"grain\"";
    QTest::newRow("no stroke file") << "missing" << 4 << "";
    QTest::newRow("data file without strokes") << "plain data" << 4 << "holds no strokes";
    QTest::newRow("first photograph unreadable") << "unreadable photo" << 1 << "nothing to teach on";
}

// Strokes that cannot teach: exit status 4 and a clear message, no rows; a first photograph that
// cannot be read: 1.
void TestDetectCli::taughtRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QImage strokes(mStrokePicture);
    // Rows that write a picture here replace the one left by the row before.
    QString path = mDir.filePath(QStringLiteral("refused.png"));
    QString photo = mPhoto;
    if (kind == QLatin1String("wide")) {
        // One column too many. The image is cleared first because QImage leaves new pixels
        // undefined, and only 600 bytes of each line are copied, so the last column stays 0.
        QImage wide(601, 450, QImage::Format_Grayscale8);
        wide.fill(0);
        for (int y = 0; y < 450; ++y)
            std::copy_n(strokes.constScanLine(y), 600, wide.scanLine(y));
        QVERIFY(wide.save(path));
    } else if (kind == QLatin1String("jpeg")) {
        path = mDir.filePath(QStringLiteral("refused.jpg"));
        // Even at quality 100 JPEG may alter grey values, and these values are the stroke classes
        // themselves.
        QVERIFY(strokes.save(path, "JPEG", 100));
    } else if (kind == QLatin1String("no grain")) {
        // Takes out the grain strokes alone, so the picture still has its size and format and
        // fails only for lacking that class.
        for (int y = 0; y < strokes.height(); ++y)
            for (int x = 0; x < strokes.width(); ++x)
                if (strokes.scanLine(y)[x] == kStrokeGrain)
                    strokes.scanLine(y)[x] = kStrokeNone;
        QVERIFY(strokes.save(path));
    } else if (kind == QLatin1String("missing")) {
        path = mDir.filePath(QStringLiteral("no such strokes.png"));
    } else if (kind == QLatin1String("plain data")) {
        path = mDir.filePath(QStringLiteral("plain.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Has a heading, a name and a line of numbers, but no strokes. The file is closed at the
        // end of the branch, before the program reads it.
        file.write("Tarnwick data: \r\nName: x\r\n 1 2 \r\n");
    } else {
        path = mStrokePicture;
        photo = mDir.filePath(QStringLiteral("no such photo.png"));
    }
    const Run run = RunDetect({QStringLiteral("--teach"), path, photo});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err).trimmed();
    // The message must name the file at fault: the photograph for status 1, the strokes otherwise.
    QVERIFY2(err.startsWith(QStringLiteral("tarnwick-detect: ") + (exitCode == 1 ? photo : path) + QStringLiteral(": ")),
             qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // One line of error without the usage text, because the command itself was well formed.
    QVERIFY(!err.contains(QLatin1Char('\n')));
}

// The guiless main creates no GUI application, so the test needs no display. The class is declared
// in a .cpp file, which is why its moc output is included here.
QTEST_GUILESS_MAIN(TestDetectCli)
#include "tst_detectcli.moc"
