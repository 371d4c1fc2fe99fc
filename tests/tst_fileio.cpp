/*
 * Drives the program's Open, Save, Save As and New menu actions and checks what they leave in the
 * document, on screen and on disk. Most tests follow one path: put a dataset or an input file in
 * place, queue the user's answers with m_fixture.dialogs(), trigger a menu action, then compare
 * state, readouts, plot pixels or saved bytes. Answers have to be queued before the trigger,
 * because the dialogs are answered while the action runs. The document and windows are reached
 * through global accessors such as TestDocument() and DataCtl(), so the fixture is started and
 * stopped around each test.
 */
#include "fixture.h"
#include "workedexample.h"

#include "util/angles.h"
#include "util/textfields.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>
#include <cmath>
#include <sys/resource.h>

using namespace fry;
using namespace fry::test;

// Qt Test runs the private slots as tests in the order declared, except that init() and cleanup()
// run around each test and each data row, and a slot ending in _data only supplies rows for the
// test of the same name.
class TestFileIo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void savesWorkedExampleByteForByte();
    void loadsWorkedExample();
    void loadFromFryWindowMenu();
    void refLineReadouts_data();
    void refLineReadouts();
    void emptyAndHeaderOnlyFiles_data();
    void emptyAndHeaderOnlyFiles();
    void cancelKeepsDataset();
    void unreadableFileKeepsDataset();
    void notDataKeepsDataset_data();
    void notDataKeepsDataset();
    void failedSaveKeepsOldFile();
    void saveIntoMissingFolderReports();
    void tooManyPointsReported();
    void majorWithoutMinor();
    void ellipseThroughTheFile_data();
    void ellipseThroughTheFile();
    void openHandFitSaved();
    void secondFileReplacesFirstOnScreen();
    void newDataClearsDataPlot();
    void extremeCoordinates();
    void lastNameOfferedAgain();
    void strokesKeptWithTheDataset();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test of its own.
    void SetUpWorkedExample();
    ProgramFixture m_fixture;
    // Lives as long as the test object, so files stay between tests. A name used twice, such as
    // again.txt or out.txt, is written over; a test that lists a whole folder needs one of its
    // own.
    QTemporaryDir m_dir;
};

namespace {

QByteArray ReadAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a missing file fails a comparison with
    // expected bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels of the data plot's drawing in the point colour, and whether each point's dot is there.
int DataDots()
{
    // Each dot covers 4 black pixels, so n separate dots count 4n: three points give 12. Dots that
    // overlapped or were cut off at the edge would lower the count.
    return CountColour(DataCtl().picDataPlots->Image(), qRgb(0, 0, 0));
}

} // namespace

// Builds by hand the dataset that kWorkedExample holds as text. The save test compares its bytes
// with that text, so a number changed here has to change there too.
void TestFileIo::SetUpWorkedExample()
{
    DataCtl().txtName->setText(QStringLiteral("quartzite A"));
    TestDocument().AppendPoint(1520, 2340);
    TestDocument().AppendPoint(1875, 2012);
    TestDocument().AppendPoint(2210, 2466);
    // Angles are held in radians, while the file and the readouts use degrees.
    TestDocument().SetEllipse(412.5, 236.75, DegToRad(-31.5));
    EditState([](DocumentState &s) {
        // Angle and slope describe the same line and are set together; a slope left unset means
        // that there is no reference line.
        s.gRefAngle = DegToRad(12.5);
        s.gRefSlope = std::tan(s.gRefAngle);
    });
}

void TestFileIo::init()
{
    m_fixture.Start();
}

void TestFileIo::cleanup()
{
    // The windows are stopped before the settings are cleared, so anything stored while stopping
    // is removed too and the next test starts from defaults.
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestFileIo::savesWorkedExampleByteForByte()
{
    SetUpWorkedExample();
    const QString path = m_dir.filePath(QStringLiteral("example.txt"));
    m_fixture.dialogs().AnswerSave(path);
    // This dataset has not come from a file, so Save has no path to write to and takes the one
    // queued for the dialog.
    DataCtl().mnuFileSave->trigger();
    QCOMPARE(ReadAll(path), kWorkedExample);
    // Nothing on screen changes.
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(m_fixture.dialogs().Messages(), 0);
}

void TestFileIo::loadsWorkedExample()
{
    const QString path = WriteTestFile(m_dir, QStringLiteral("example.txt"), kWorkedExample);
    m_fixture.dialogs().AnswerOpen(path);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("quartzite A"));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    // One x and one y from different points show that the order of the points and of the
    // coordinates is kept.
    QCOMPARE(TestDocument().State().gPoints[1].x, 1875);
    QCOMPARE(TestDocument().State().gPoints[2].y, 2466);
    // With value_or, a missing ellipse is compared as a default HandFit; dereferencing an empty
    // optional would be undefined.
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, 412.5);
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).minor, 236.75);
    // QCOMPARE compares floating-point values approximately, so the trip from degrees to radians
    // and back may lose a last digit.
    QCOMPARE(RadToDeg(TestDocument().State().gEllipse.value_or(HandFit{}).angle), -31.5f);
    QCOMPARE(RadToDeg(TestDocument().State().gRefAngle), 12.5f);
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("Refline = 12.5"));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral(" 3"));
    // The ratio is 412.5 / 236.75 = 1.742, shown with two decimals. The angle in the next box is
    // measured from the reference line: -31.5 - 12.5 = -44.
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), QStringLiteral("1.74"));
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("-44"));
    // Reading an ellipse makes its menu entry available but does not switch the ellipse on.
    QVERIFY(FryCtl().mnuOptionsEllipse->isVisible());
    QVERIFY(!TestDataset().ellipseShown);
    QVERIFY(DataCtl().RefLine->Visible());
    // Zoom 1 fits: the plot shows exactly the three dots, centred on their box.
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("1"));
    QCOMPARE(DataDots(), 12);
    for (const DataPoint &point : TestDocument().State().gPoints) {
        const QPoint p = PixelOf(DataCtl().picDataPlots, point.x, point.y);
        // The pixel up and to the left of the computed position belongs to the dot, so testing it
        // ties each dot to its own point, which the total count cannot do.
        QCOMPARE(DataCtl().picDataPlots->Image().pixel(p.x() - 1, p.y() - 1), qRgb(0, 0, 0));
    }
    // The Fry plot holds the six vectors.
    QVERIFY(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)) > 0);
    // Saving it again gives the same bytes.
    const QString again = m_dir.filePath(QStringLiteral("again.txt"));
    m_fixture.dialogs().AnswerSave(again);
    // Saves from the other window's menu this time, which has to write the same dataset in the
    // same form.
    FryCtl().mnuSaveDataAs->trigger();
    QCOMPARE(ReadAll(again), kWorkedExample);
}

void TestFileIo::loadFromFryWindowMenu()
{
    // Bare coordinate lines are enough: the header, the name and the reference line may all be
    // left out. Without a reference line the readout shows angle 0.
    const QString path = WriteTestFile(m_dir, QStringLiteral("two.txt"), "0 0\r\n10 5\r\n");
    m_fixture.dialogs().AnswerOpen(path);
    FryCtl().mnuLoadData->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("Refline = 0."));
}

void TestFileIo::refLineReadouts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readout");
    QTest::newRow("ninety") << QByteArray("RefLineAngle= 90") << "Refline = 90.";
    QTest::newRow("vertical as saved") << QByteArray("RefLineAngle=  89.99994 ") << "Refline = 90.";
    QTest::newRow("forty-five") << QByteArray("RefLineAngle= 45") << "Refline = 45.";
    QTest::newRow("halves away from zero") << QByteArray("RefLineAngle= -12.25") << "Refline = -12.3";
}

void TestFileIo::refLineReadouts()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, readout);
    // The file holds this one line, with no header and no points, and still counts as data.
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("ref.txt"), line + "\r\n"));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(DataCtl().txtRefLine->text(), readout);
    // A slope is set for each row, the vertical line included.
    QVERIFY(TestDocument().State().gRefSlope);
}

void TestFileIo::emptyAndHeaderOnlyFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("header and name") << QByteArray("Tarnwick data: \r\nName: granite\r\n") << "granite";
    // A file without a name line gets the name "unnamed", and saving writes that name out, so this
    // file comes back one line longer than it was read.
    QTest::newRow("header only") << QByteArray("Tarnwick data: \r\n") << "unnamed";
}

void TestFileIo::emptyAndHeaderOnlyFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    // A point is put in first, so the count of 0 below shows that loading a file without points
    // clears the old ones.
    TestDocument().AppendPoint(5, 5);
    const QString path = WriteTestFile(m_dir, QStringLiteral("e.txt"), bytes);
    m_fixture.dialogs().AnswerOpen(path);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(DataCtl().txtName->text(), name);
    QCOMPARE(DataCtl().txtRefLine->text(), QStringLiteral("Refline = 0."));
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral(" 0"));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    // No box and no reference line; saved again, the file holds the header and the name alone.
    QVERIFY(!TestDocument().State().box && !TestDocument().State().gRefSlope);
    // No save answer is queued: the dataset now has a path, so Save writes back to the file it was
    // read from.
    DataCtl().mnuFileSave->trigger();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), "Tarnwick data: \r\nName: " + name.toLatin1() + "\r\n");
}

void TestFileIo::cancelKeepsDataset()
{
    SetUpWorkedExample();
    // Done before the picture is taken, so a redraw caused by the resize cannot be mistaken for an
    // effect of the cancelled open.
    TestDataWindow()->ResizeDataArea();
    const QImage before = DataCtl().picDataPlots->Image().copy();
    // The typed name is an unsaved change: the user lets it go and picks a file.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    // An empty optional stands for a dialog the user cancels. The question about unsaved changes
    // comes before it, so letting the changes go must not clear the dataset by itself.
    m_fixture.dialogs().AnswerOpen(std::nullopt);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("quartzite A"));
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, 412.5);
    QCOMPARE(DataCtl().picDataPlots->Image(), before);
    QCOMPARE(m_fixture.dialogs().Messages(), 0);
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestFileIo::unreadableFileKeepsDataset()
{
    SetUpWorkedExample();
    // The name is only put together here and no such file is created, so the open fails after the
    // user has picked it.
    const QString missing = m_dir.filePath(QStringLiteral("vanished.txt"));
    // The typed name is an unsaved change: the user lets it go and picks a file.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    m_fixture.dialogs().AnswerOpen(missing);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(m_fixture.dialogs().Messages(), 1);
    QVERIFY(m_fixture.dialogs().LastMessage().contains(QStringLiteral("vanished.txt")));
    QVERIFY(m_fixture.dialogs().LastMessage().contains(QStringLiteral("does not exist")));
}

void TestFileIo::notDataKeepsDataset_data()
{
    QTest::addColumn<QString>("path"); // empty: write `bytes` to a file
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Each character is followed by a zero byte, which makes little-endian UTF-16 of plain ASCII
    // text. The byte order mark is added in the row below.
    QByteArray utf16;
    for (char c : QByteArray("Tarnwick data:\r\n 1 2\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    QByteArray random;
    // A fixed sequence, so a failure can be repeated: 11, 84, 157 and so on. As 73 is odd, the
    // sequence passes through all 256 byte values before it repeats, and 600 bytes hold each value
    // at least twice.
    for (int k = 0; k < 600; ++k)
        random += char((k * 73 + 11) % 256);
    QTest::newRow("empty file") << QString() << QByteArray() << "no Tarnwick data found in x.txt";
    // The length is given because the literal holds zero bytes; without it the array would end at
    // the first of them.
    QTest::newRow("png") << QString() << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                         << "no Tarnwick data found in x.txt";
    QTest::newRow("utf-16") << QString() << QByteArray("\xff\xfe", 2) + utf16
                            << "no Tarnwick data found in x.txt";
    QTest::newRow("random bytes") << QString() << random << "no Tarnwick data found in x.txt";
    // This path can be opened but has no end, so it has to be refused by its kind before anything
    // tries to read it whole.
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << QByteArray() << "not a regular file";
}

void TestFileIo::notDataKeepsDataset()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    SetUpWorkedExample();
    // A copy with pixels of its own, to show after the failed open that the Fry plot was not
    // redrawn with anything else.
    const QImage fry = FryCtl().picFryPlot->Image().copy();
    // The typed name is an unsaved change: the user lets it go and picks a file.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    m_fixture.dialogs().AnswerOpen(path.isEmpty() ? WriteTestFile(m_dir, QStringLiteral("x.txt"), bytes)
                                                : path);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("quartzite A"));
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, 412.5);
    QCOMPARE(FryCtl().picFryPlot->Image(), fry);
    // The reason may appear in the info line or in a message box. The two texts are joined so that
    // either place will do, and the joined text is printed on failure.
    const QString shown = DataCtl().panInfoLine->text() + m_fixture.dialogs().LastMessage();
    QVERIFY2(shown.contains(message), qPrintable(shown));
}

void TestFileIo::failedSaveKeepsOldFile()
{
    const QByteArray old = "Tarnwick data: \r\nName: old\r\n 1  2 \r\n";
    // A folder of its own, because the check below expects keep.txt to be the one file listed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("keep.txt"));
    {
        // The inner block closes the file, which flushes the old bytes to disk before the save
        // under test begins.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    std::vector<DataPoint> points;
    // Points are written like " 1  2 " plus a line end, so these take 80 + 900 + 4800 = 5780 bytes
    // for the one-, two- and three-digit numbers. That is well past the limit of 1000 set below.
    for (int k = 0; k < 500; ++k)
        points.push_back({k, k});
    TestDocument().AppendPoints(points);
    // A file size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered; a process may raise that again up to its hard limit, which
    // the restore below depends on.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    m_fixture.dialogs().AnswerSave(path);
    DataCtl().mnuFileSave->trigger();
    // Restored before the first check, because a failed QCOMPARE leaves the function at once and
    // the limit would then hold for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(ReadAll(path), old);
    // No partial file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(m_fixture.dialogs().Messages(), 1);
    QVERIFY(m_fixture.dialogs().LastMessage().contains(QStringLiteral("keep.txt")));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(500));
}

void TestFileIo::saveIntoMissingFolderReports()
{
    TestDocument().AppendPoint(1, 1);
    // The folder "gone" does not exist, and saving must report that instead of creating it.
    const QString path = m_dir.filePath(QStringLiteral("gone/data.txt"));
    m_fixture.dialogs().AnswerSave(path);
    DataCtl().mnuFileSave->trigger();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_fixture.dialogs().Messages(), 1);
    QVERIFY(m_fixture.dialogs().LastMessage().contains(QStringLiteral("data.txt")));
}

void TestFileIo::tooManyPointsReported()
{
    QByteArray bytes;
    // Three lines more than the program accepts, all with different coordinates: k = 4999 gives
    // "4999 0" and k = 5000 gives "0 1". The reader keeps the first kMaxPoints and counts the rest
    // for the info line.
    for (int k = 0; k < kMaxPoints + 3; ++k)
        bytes += QByteArray::number(k % 5000) + ' ' + QByteArray::number(k / 5000) + "\r\n";
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("big.txt"), bytes));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(kMaxPoints));
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("3 points were not read")));
}

// Without a minor axis there is no ratio to show, so its box holds dashes, while the angle is
// still shown. With no reference line it stays at 30.
void TestFileIo::majorWithoutMinor()
{
    m_fixture.dialogs().AnswerOpen(
        WriteTestFile(m_dir, QStringLiteral("m.txt"), "EllipseMajor: 5\r\nEllipseAngle: 30\r\n"));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), QStringLiteral("--"));
    QCOMPARE(FryCtl().txtAxialRatio[1]->text(), QStringLiteral("30"));
}

void TestFileIo::ellipseThroughTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<QByteArray>("saved");
    // Saved numbers have a blank on each side, so "5" is read but " 5 " is written. The expected
    // bytes therefore differ from the input even where the values are the same.
    const QByteArray plain = "Tarnwick data: \r\nName: m\r\n 1  2 \r\n";
    QTest::newRow("none") << QByteArray("Name: m\r\n 1  2 \r\n") << false << 0.0 << 0.0 << plain;
    QTest::newRow("complete") << kWorkedExample << true << 412.5 << 236.75 << kWorkedExample;
    // The minor axis left out reads as 0 and is written so.
    QTest::newRow("major without minor")
        << QByteArray("Name: m\r\nEllipseMajor: 5\r\nEllipseAngle: 30\r\n 1  2 \r\n") << true << 5.0 << 0.0
        << QByteArray("Tarnwick data: \r\nName: m\r\nEllipseMajor:  5 \r\nEllipseMinor:  0 \r\n"
                      "EllipseAngle:  30 \r\n 1  2 \r\n");
    // A major axis of 0 is no ellipse, whatever the other lines say.
    QTest::newRow("major of 0")
        << QByteArray("Name: m\r\nEllipseMajor: 0\r\nEllipseMinor: 3\r\nEllipseAngle: 10\r\n 1  2 \r\n") << false
        << 0.0 << 0.0 << plain;
    // A major axis of 1e5 is not accepted, and the minor axis given with it is dropped too, so the
    // saved file has no ellipse lines.
    QTest::newRow("major too long")
        << QByteArray("Name: m\r\nEllipseMajor: 1e5\r\nEllipseMinor: 3\r\n 1  2 \r\n") << false << 0.0 << 0.0
        << plain;
}

void TestFileIo::ellipseThroughTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fitted);
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(QByteArray, saved);
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("in.txt"), file));
    DataCtl().mnuFileOpen->trigger();
    const std::optional<HandFit> &ellipse = TestDocument().State().gEllipse;
    QCOMPARE(ellipse.has_value(), fitted);
    // Rows without an ellipse skip these checks; their 0.0 values only fill the columns.
    if (ellipse) {
        QCOMPARE(ellipse->major, major);
        QCOMPARE(ellipse->minor, minor);
    }
    QCOMPARE(TestDocument().State().shownFit.shown, fitted);
    // An ellipse read from a file counts as finished even when its minor axis is 0, unlike a hand
    // fit stopped after its first click.
    QVERIFY(!TestDocument().State().handFitOpen);
    QCOMPARE(FryCtl().mnuOptionsEllipse->isVisible(), fitted);
    const QString out = m_dir.filePath(QStringLiteral("out.txt"));
    m_fixture.dialogs().AnswerSave(out);
    // Save As is used because Save would write over in.txt, the file just read.
    DataCtl().mnuFileSaveAs->trigger();
    QCOMPARE(ReadAll(out), saved);
}

void TestFileIo::openHandFitSaved()
{
    // Saved between the two clicks of a new hand fit: the new major axis and direction, and the
    // minor axis the dataset held.
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("in.txt"), kWorkedExample));
    DataCtl().mnuFileOpen->trigger();
    // Sets a length of 100 at angle 0 and leaves the fit open until a minor axis is given. The
    // minor axis of 236.75 from the file stays in place meanwhile.
    TestDocument().SetMajorAxis(100, 0, 100, 0);
    QVERIFY(TestDocument().State().handFitOpen);
    const QString out = m_dir.filePath(QStringLiteral("out.txt"));
    m_fixture.dialogs().AnswerSave(out);
    DataCtl().mnuFileSaveAs->trigger();
    // The three lines are searched for as one piece, so their order and spacing are checked along
    // with the values.
    QVERIFY(ReadAll(out).contains("EllipseMajor:  100 \r\nEllipseMinor:  236.75 \r\nEllipseAngle:  0 \r\n"));
    // A press on the centre gives no axis: nothing to complete, nothing written.
    TestDocument().SetMajorAxis(0, 0, 0, 0);
    QVERIFY(!TestDocument().State().gEllipse);
    const QString none = m_dir.filePath(QStringLiteral("none.txt"));
    m_fixture.dialogs().AnswerSave(none);
    DataCtl().mnuFileSaveAs->trigger();
    QVERIFY(!ReadAll(none).contains("Ellipse"));
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestFileIo::secondFileReplacesFirstOnScreen()
{
    m_fixture.dialogs().AnswerOpen(
        WriteTestFile(m_dir, QStringLiteral("first.txt"), "100 100\r\n900 700\r\n400 300\r\n2000 1500\r\n"));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(DataDots(), 16);
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("second.txt"), "10 10\r\n"));
    DataCtl().mnuFileOpen->trigger();
    // Four dots gave 16 pixels and one gives 4, so none of the first file's dots is left.
    QCOMPARE(DataDots(), 4);
    const QPoint p = PixelOf(DataCtl().picDataPlots, 10, 10);
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(p.x() - 1, p.y() - 1), qRgb(0, 0, 0));
    // A single point forms no pair, so the Fry plot has to be empty.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
}

void TestFileIo::newDataClearsDataPlot()
{
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("first.txt"), "100 100\r\n900 700\r\n"));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(DataDots(), 8);
    // New has to redraw both plots as well as empty the document; two dots, 8 pixels, go down to
    // none.
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(DataDots(), 0);
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
}

void TestFileIo::extremeCoordinates()
{
    m_fixture.dialogs().AnswerOpen(
        WriteTestFile(m_dir, QStringLiteral("far.txt"), "2147483647 0\r\n-2147483648 0\r\n"));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    // The vector 4294967295 lies far outside any view; nothing lands near the origin.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    // The data plot is centred on the box (-0.5, 0).
    PlotSurface *plot = DataCtl().picDataPlots;
    // Left edge plus half the width is the centre: (2147483647 - 2147483648) / 2 = -0.5. Integer
    // division would give 0 here.
    QCOMPARE(plot->ScaleLeft() + plot->ScaleWidth() / 2, -0.5);
    // No zoom fits a box that wide: refused with a beep; the plot is still drawn.
    QVERIFY(m_fixture.dialogs().Beeps() > 0);
    QCOMPARE(DataCtl().txtZoom->text(), QStringLiteral("1"));
}

void TestFileIo::lastNameOfferedAgain()
{
    const QString path = WriteTestFile(m_dir, QStringLiteral("one.txt"), "1 1\r\n");
    m_fixture.dialogs().AnswerOpen(path);
    // Calls the dialog function directly: a picked path comes back unchanged, and a cancelled
    // dialog gives an empty string, not the path picked before.
    QCOMPARE(ShowOpenDialog(TestDataset()), path);
    m_fixture.dialogs().AnswerOpen(std::nullopt);
    QCOMPARE(ShowOpenDialog(TestDataset()), QString());
}


// The strokes that taught the detector, and its settings, are saved again as they were read;
// New Data forgets them.
void TestFileIo::strokesKeptWithTheDataset()
{
    // Written exactly as the program saves it, in order and spacing, because the same bytes are
    // expected back below.
    const QByteArray taught = "Tarnwick data: \r\n"
                              "Name: taught\r\n"
                              "Teaching: 37.5 60 12\r\n"
                              "Strokes: 12 6\r\n"
                              "StrokeRow: 0 0 2 1 2 1 2 5 1 2\r\n"
                              "StrokeRow: 5 11 1 2\r\n"
                              " 10  20 \r\n";
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("taught.txt"), taught));
    DataCtl().mnuFileOpen->trigger();
    QVERIFY(TestDocument().State().strokes);
    QCOMPARE(TestDocument().State().strokes->count(kStrokeGrain), int64_t(2));
    // The second number of the Teaching line.
    QCOMPARE(TestDocument().State().teaching.trees, 60);
    const QString again = m_dir.filePath(QStringLiteral("again.txt"));
    m_fixture.dialogs().AnswerSave(again);
    FryCtl().mnuSaveDataAs->trigger();
    QCOMPARE(ReadAll(again), taught);

    DataCtl().mnuFileNew->trigger();
    QVERIFY(!TestDocument().State().strokes);
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.txt"));
    m_fixture.dialogs().AnswerSave(fresh);
    FryCtl().mnuSaveDataAs->trigger();
    // "Stroke" matches both the Strokes and the StrokeRow lines, so one search covers the two.
    QVERIFY(!ReadAll(fresh).contains("Stroke"));
    QVERIFY(!ReadAll(fresh).contains("Teaching"));
}

// Supplies main() with an application object, which widgets need before they can be created. The
// include after it brings in the meta-object code for the class declared in this source file.
QTEST_MAIN(TestFileIo)
#include "tst_fileio.moc"
