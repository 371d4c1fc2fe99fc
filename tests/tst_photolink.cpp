// The photograph as part of the dataset: saved with it, back in place when it is read again in
// a window of any size, a missing file offered to be located, undone as an edit; the scale;
// tables of picture pixels imported; files opened from outside; Ctrl+Y; the info line.

#include "fixture.h"
#include "core/strain/objectivefit.h"
#include "ui/scaledialog.h"
#include "workflow/session_routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageWriter>
#include <QMimeData>
#include <QUndoStack>
#include <QUrl>

#include <cmath>
#include <cstdio>

using namespace fry;
using namespace fry::test;

// Drives the whole program through its own buttons, menus and windows, with the dialogs answered
// from a queue that a test fills before the action that asks. Tests write a small photograph or
// data file into a temporary folder, load or open it, and then compare three things: the
// document's state, the pixels drawn on the data plot, and the bytes written on saving. A restart
// in the middle of a test stands for a new run, so what is found afterwards must have come from
// the file. One object runs all the tests, so the temporary folder is shared by them while the
// program is started afresh around each data row.
class TestPhotoLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void reopenedInAnotherWindowSize();
    void missingPhotographKeepsTheData_data();
    void missingPhotographKeepsTheData();
    void unreadPlaceIsPlacedAsNew_data();
    void unreadPlaceIsPlacedAsNew();
    void photographNamedByRawBytes_data();
    void photographNamedByRawBytes();
    void longPhotographNameIsShortened();
    void loadAndHideAreUndone();
    void newDataLinksKeptPictureOnSave();
    void scaleDraggedAndTyped();
    void pixelTableOnPhotograph();
    void openedFromOutside();
    void ctrlYRedoesAndOldMessagesGo();

private:
    QString Photograph(const QString &name);
    ProgramFixture m_fixture;
    // Shared by all the tests of the run: names such as rock.png and rock.txt are used by several
    // of them and simply written over.
    QTemporaryDir m_dir;
};

namespace {

// The photograph: grey, with a red square whose centre is this pixel.
constexpr QSize kPhotoSize(600, 400);
// Off centre both ways, three quarters across and a quarter down, so that a shifted or mirrored
// picture puts the square somewhere else.
constexpr QPoint kFeature(450, 100);
constexpr QRgb kRed = 0xFFFF0000u;

// A file that cannot be opened reads as empty, so a check that some text is contained in it fails
// instead of stopping the run.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the red feature shows on the data plot now: the centre of its pixels.
std::optional<QPointF> FeatureOnScreen()
{
    // Works on the plot's drawn image and not on the document, so a photograph that is loaded but
    // hidden gives no result.
    const QImage image = DataCtl().picDataPlots->Image();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The grey of 150 fails the test for red. A pixel blended half and half by scaling is
            // about (202, 75, 75) and fails on green and blue, so only the clearly red inside of
            // the square is averaged.
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    // Also keeps the division below from having a zero count.
    if (n == 0)
        return std::nullopt;
    // The mean of the matching pixels. It can fall between two pixels, so callers round it with
    // toPoint before they click.
    return QPointF(sx / n, sy / n);
}

// Data units between two neighbouring pixels of the plot and of the photograph, the larger.
double PixelWorth()
{
    // A click lands on a whole screen pixel and the square is drawn from whole photograph pixels,
    // so the coarser of the two limits how closely a position can be repeated. Magnitudes are used
    // because a scale width may be negative.
    PlotSurface *plot = DataCtl().picDataPlots;
    const double screen = std::fabs(plot->ScaleWidth()) / plot->width();
    const double photo = std::fabs(double(TestPicture().place.width)) / TestPicture().gImage.width();
    return std::max(screen, photo);
}

// The button is a toggle: it is clicked only when it is up, since a second click would end
// digitizing. Repeated calls therefore add one point after another.
void Digitize(QPoint pixel)
{
    if (!DataCtl().cmdAddData->isChecked())
        DataCtl().cmdAddData->click();
    QTest::mouseClick(DataCtl().picDataPlots, Qt::LeftButton, {}, pixel);
}

// The path is queued first, because the file dialog is asked for inside the click.
void LoadPicture(ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.AnswerOpen(path);
    DataCtl().cmdImage[0]->click();
}

// Goes through Save, not Save As. Where the dataset already has a file, the tests pass that same
// path; the raw bytes test, which wants a second file, triggers Save As itself.
void SaveAs(ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.AnswerSave(path);
    DataCtl().mnuFileSave->trigger();
}

// Queues only the answer for the file dialog. A test that expects the question about a missing
// photograph as well queues its answers itself and triggers the menu directly.
void Open(ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.AnswerOpen(path);
    DataCtl().mnuFileOpen->trigger();
}

} // namespace

// Writes the picture afresh at each call and returns its full path. The name may hold folders,
// relative to the temporary one.
QString TestPhotoLink::Photograph(const QString &name)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    image.fill(qRgb(150, 150, 150));
    // Six pixels to either side, both ends included: 13 by 13, x from 444 to 456. The odd size
    // puts the centre exactly on kFeature.
    for (int y = kFeature.y() - 6; y <= kFeature.y() + 6; ++y)
        for (int x = kFeature.x() - 6; x <= kFeature.x() + 6; ++x)
            image.setPixel(x, y, kRed);
    const QString path = m_dir.filePath(name);
    // The image writer does not create folders, and a name such as "site/photos/oolite A.png"
    // needs two.
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, "png");
    // QVERIFY returns without a value and so cannot be used in a function that returns a path; a
    // failed write ends the run instead.
    if (!writer.write(image))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPhotoLink::init()
{
    m_fixture.Start();
}

void TestPhotoLink::cleanup()
{
    m_fixture.Stop();
    // Done after the stop, so that the next test does not start from these settings. Restarts
    // within a test call Stop alone.
    m_fixture.ClearSettings();
}

void TestPhotoLink::reopenedInAnotherWindowSize()
{
    // A subfolder and a space in the name, to exercise both the path relative to the data file and
    // the escaping of the link.
    const QString photo = Photograph(QStringLiteral("site/photos/oolite A.png"));
    LoadPicture(m_fixture.dialogs(), photo);
    QVERIFY(TestPicture().loaded);
    // Digitize the feature and two more grains.
    const auto seen = FeatureOnScreen();
    QVERIFY(seen);
    // The feature is clicked first, so that gPoints[0] is the position to compare with after
    // reopening. The other two clicks are offset to the left and down from it.
    Digitize(seen->toPoint());
    Digitize(seen->toPoint() + QPoint(-60, 40));
    Digitize(seen->toPoint() + QPoint(-120, 90));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    const DataPoint first = TestDocument().State().gPoints[0];
    // A copy, which outlasts the restart below and holds the place to be found again.
    const PictureState placed = TestPicture();
    QVERIFY(TestDocument().State().photographFixed);

    const QString data = m_dir.filePath(QStringLiteral("site/oolite.txt"));
    SaveAs(m_fixture.dialogs(), data);
    const QByteArray bytes = ReadAll(data);
    // The data file lies in site, so the link starts at photos, with the space written as %20. The
    // line breaks on both sides show that it is a whole line.
    QVERIFY2(bytes.contains("\r\nPhotograph: photos/oolite%20A.png\r\n"), bytes.constData());
    QVERIFY(bytes.contains("\r\nPhotographPlace: "));
    // The photograph's lines come before the points.
    QVERIFY(bytes.indexOf("Photograph") < bytes.indexOf(QByteArray::number(first.x)));

    // The next day, in a window of another size, the photograph comes back where it was.
    m_fixture.Stop();
    m_fixture.Start();
    // Wider and lower, so the plot's proportions change and not just its size. A place kept in
    // screen pixels would not survive this.
    TestDataWindow()->resize(TestDataWindow()->width() + 230, TestDataWindow()->height() - 120);
    // Lets the resize reach the plot before the file is opened.
    QCoreApplication::processEvents();
    // The new run starts without a picture, so the one found after opening was brought back by the
    // data file.
    QVERIFY(!TestPicture().loaded);
    Open(m_fixture.dialogs(), data);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QVERIFY(TestPicture().loaded);
    QCOMPARE(TestPicture().place.left, placed.place.left);
    QCOMPARE(TestPicture().place.top, placed.place.top);
    QCOMPARE(TestPicture().place.width, placed.place.width);
    QCOMPARE(TestPicture().place.height, placed.place.height);
    // The button reads "Load" while there is no photograph and "New" once there is one.
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("New"));
    // Putting the photograph back is part of reading the file, not a change to be saved.
    QVERIFY(!DocumentModified(TestDataset()));
    // The feature as the plot now shows it, clicked again: the same data point within a pixel.
    const auto again = FeatureOnScreen();
    QVERIFY(again);
    Digitize(again->toPoint());
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(4));
    const double worth = PixelWorth();
    // Both clicks were rounded to whole pixels, each in its own window, so the two points need not
    // be equal. One pixel's worth plus one data unit is allowed on each axis.
    QVERIFY2(std::abs(TestDocument().State().gPoints[3].x - first.x) <= worth + 1 &&
                 std::abs(TestDocument().State().gPoints[3].y - first.y) <= worth + 1,
             qPrintable(QStringLiteral("(%1, %2) against (%3, %4), a pixel is %5")
                            .arg(TestDocument().State().gPoints[3].x)
                            .arg(TestDocument().State().gPoints[3].y)
                            .arg(first.x)
                            .arg(first.y)
                            .arg(worth)));
}

void TestPhotoLink::missingPhotographKeepsTheData_data()
{
    QTest::addColumn<bool>("locate");
    QTest::newRow("continue without it") << false;
    QTest::newRow("locate it") << true;
}

void TestPhotoLink::missingPhotographKeepsTheData()
{
    QFETCH(bool, locate);
    const QString photo = Photograph(QStringLiteral("rock.png"));
    // The row that declines to locate the file moves it to another name, so nothing called
    // moved.png is left lying about by it.
    const QString moved = m_dir.filePath(locate ? QStringLiteral("moved.png") : QStringLiteral("gone.png"));
    // QFile::rename does not replace an existing file, so a leftover target would make the move
    // below fail.
    QFile::remove(moved);
    LoadPicture(m_fixture.dialogs(), photo);
    TestDocument().AppendPoint(1000, 1000);
    TestDocument().AppendPoint(1400, 1200);
    // The angle is the arctangent of the slope, about 0.464 radians for 0.5, so the two fields
    // describe one line.
    EditState([](DocumentState &s) {
        s.gRefSlope = 0.5;
        s.gRefAngle = std::atan(0.5);
        s.refLineComplete = true;
        s.gEllipse = HandFit{300, 150, 0.25};
    });
    const QString data = m_dir.filePath(QStringLiteral("rock.txt"));
    SaveAs(m_fixture.dialogs(), data);
    const PictureState placed = TestPicture();
    // Moved only after saving, so the data file still names rock.png.
    QVERIFY(QFile::rename(photo, moved));

    // Read again in a new run, when the photograph has moved.
    m_fixture.Stop();
    m_fixture.Start();
    // Taken as a starting count, so that the check below sees only the questions asked by this
    // opening.
    const int questions = m_fixture.dialogs().Questions();
    m_fixture.dialogs().AnswerOpen(data);
    // Answers are queued in the order they are needed: the data file, whether to locate the
    // photograph and, only if so, where it is now.
    m_fixture.dialogs().AnswerYesNo(locate);
    if (locate)
        m_fixture.dialogs().AnswerOpen(moved);
    DataCtl().mnuFileOpen->trigger();
    // No answer left over means that each expected dialog did appear, including the second file
    // dialog when the photograph is located.
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QCOMPARE(m_fixture.dialogs().Questions(), questions + 1);
    QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("could not be opened")));
    QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("rock.png")));
    // Whatever the answer, the points, the reference line and the fit are there.
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    // The slope has been through text in the file, so it is compared with a tolerance; testing
    // that it is set comes first because the value is optional.
    QVERIFY(TestDocument().State().gRefSlope && std::fabs(*TestDocument().State().gRefSlope - 0.5) < 1e-6);
    // A fit that was lost becomes a default HandFit, so the comparison fails without reading an
    // empty optional.
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, 300.0);
    QCOMPARE(TestPicture().loaded, locate);
    if (locate) {
        // Found in its new place, where it lay before; the new place is a change to save.
        QCOMPARE(TestPicture().place.left, placed.place.left);
        QCOMPARE(TestPicture().place.top, placed.place.top);
        QCOMPARE(TestPicture().place.width, placed.place.width);
        QVERIFY(DocumentModified(TestDataset()));
        QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("Photograph found")));
        SaveAs(m_fixture.dialogs(), data);
        QVERIFY(ReadAll(data).contains("Photograph: moved.png\r\n"));
        QFile::rename(moved, photo);
    } else {
        QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("missing")));
        // Going on without the photograph is no edit: the dataset is as the file has it.
        QVERIFY(!DocumentModified(TestDataset()));
        // Saved again, the link is kept for when the photograph is back.
        SaveAs(m_fixture.dialogs(), data);
        QVERIFY(ReadAll(data).contains("Photograph: rock.png\r\n"));
    }
}

void TestPhotoLink::unreadPlaceIsPlacedAsNew_data()
{
    QTest::addColumn<QByteArray>("place");
    QTest::addColumn<QString>("message");
    const QString unplaced = QStringLiteral("The photograph's place was not read: it is placed as a newly loaded "
                                            "photograph.");
    // Each of the first three rows has a place line that is present but unusable, for a different
    // reason: not a number, no size, or too few values. Such a line is counted in the message.
    QTest::newRow("nan") << QByteArray("PhotographPlace: nan 0 100 100\r\n")
                         << QStringLiteral("1 line was not read. ") + unplaced;
    QTest::newRow("zero size") << QByteArray("PhotographPlace: 0 0 0 0\r\n")
                               << QStringLiteral("1 line was not read. ") + unplaced;
    QTest::newRow("three numbers") << QByteArray("PhotographPlace: 0 10 20\r\n")
                                   << QStringLiteral("1 line was not read. ") + unplaced;
    // With no place line there is nothing to count as unread, so the message is the second
    // sentence alone.
    QTest::newRow("none at all") << QByteArray() << unplaced;
}

void TestPhotoLink::unreadPlaceIsPlacedAsNew()
{
    QFETCH(QByteArray, place);
    QFETCH(QString, message);
    Photograph(QStringLiteral("rock.png"));
    const QString data = m_dir.filePath(QStringLiteral("rock.txt"));
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The place goes between the photograph's name and two ordinary points, which must be read
    // whatever the place line holds.
    file.write("Tarnwick data: \r\nName: rock\r\nPhotograph: rock.png\r\n" + place + " 100 200 \r\n 400 300 \r\n");
    file.close();
    Open(m_fixture.dialogs(), data);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    QVERIFY(TestPicture().loaded);
    // Where a photograph loaded now would lie: a picture of its own shape, not of no size.
    QVERIFY(TestPicture().place.width > 0 && TestPicture().place.height > 0);
    // The photograph is 600 by 400, so its width is 1.5 times its height.
    QVERIFY(std::fabs(double(TestPicture().place.width) / TestPicture().place.height - 1.5) < 0.01);
    QCOMPARE(DataCtl().panInfoLine->text(), message);
    // Saved, the place is one the reader takes back.
    SaveAs(m_fixture.dialogs(), data);
    // The saved bytes are parsed directly, without the window, so the counts below are those of
    // the reader alone.
    const DataFileContent back = ReadDataFile(ReadAll(data));
    QCOMPARE(back.linesNotRead, 0);
    QVERIFY(back.photographPlaced);
    QCOMPARE(back.photograph.place.width, double(TestPicture().place.width));
    // A file read in full gives an empty message.
    QCOMPARE(NotReadMessage(back), QString());
}

void TestPhotoLink::photographNamedByRawBytes_data()
{
    QTest::addColumn<QByteArray>("name"); // the file's name as bytes
    QTest::addColumn<bool>("present");
    // 0xE9 is an accented e in Latin-1, but in UTF-8 it opens a sequence of three bytes, and the
    // full stop after it breaks that sequence.
    QTest::newRow("latin-1") << QByteArray("caf\xE9.png") << true;
    // Neither byte can occur anywhere in UTF-8.
    QTest::newRow("FF FE") << QByteArray("\xFF\xFE.png") << true;
    QTest::newRow("latin-1, missing") << QByteArray("caf\xE9.png") << false;
}

// A photograph whose name is not UTF-8 is found by its bytes, and saved under the same escapes.
void TestPhotoLink::photographNamedByRawBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, present);
    // The path is put together as bytes, since a QString cannot be relied on to carry these names
    // unchanged.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + '/';
    // Clears what an earlier row may have left. The first and third rows share a name, and the
    // third needs the file to be absent.
    std::remove((folder + name).constData());
    if (present)
        QCOMPARE(::rename(QFile::encodeName(Photograph(QStringLiteral("plain.png"))).constData(),
                          (folder + name).constData()),
                 0);
    // Each byte outside the plain characters becomes its own escape: the first name is written
    // caf%E9.png and the second %FF%FE.png.
    const QByteArray escaped = "Photograph: " + name.toPercentEncoding() + "\r\n";
    const QString data = m_dir.filePath(QStringLiteral("rock.txt"));
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Tarnwick data: \r\nName: rock\r\n" + escaped + "PhotographPlace: 0 10 20 30\r\n 1 2 \r\n");
    file.close();
    const int questions = m_fixture.dialogs().Questions();
    m_fixture.dialogs().AnswerOpen(data);
    // The question is asked only when the file is absent. An answer queued without need would
    // remain and fail the check for unanswered ones.
    if (!present)
        m_fixture.dialogs().AnswerYesNo(false);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QCOMPARE(TestPicture().loaded, present);
    QCOMPARE(m_fixture.dialogs().Questions(), questions + (present ? 0 : 1));
    if (present) {
        QCOMPARE(TestPicture().gImage.size(), kPhotoSize);
        // Found and placed as the file says, so there is nothing to report.
        QCOMPARE(DataCtl().panInfoLine->text(), QString());
    } else {
        // Said to be missing, in readable text: each stray byte shown as U+FFFD.
        QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("the file is not there")));
        QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("caf\uFFFD.png")));
        QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("missing: caf\uFFFD.png")));
    }
    // Saved again under the same escapes, not as U+FFFD.
    const QString again = m_dir.filePath(QStringLiteral("again.txt"));
    m_fixture.dialogs().AnswerSave(again);
    DataCtl().mnuFileSaveAs->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    const QByteArray written = ReadAll(again);
    QVERIFY2(written.contains("\r\n" + escaped), qPrintable(written + DataCtl().panInfoLine->text()));
    // These are the escapes of U+FFFD in UTF-8. They would show that the name had been turned into
    // text, losing the byte, and encoded again from that.
    QVERIFY(!written.contains("%EF%BF%BD"));
    // Removed by its bytes: the temporary folder's own clean-up reads names through Qt.
    std::remove((folder + name).constData());
}

// A photograph named by 20 000 characters: the question and the info line keep its start and end
// and stay narrower than the screen.
void TestPhotoLink::longPhotographNameIsShortened()
{
    // Far longer than common file systems allow for a name, so no such photograph is created and
    // the missing file question is certain to come.
    const QString name = QString(20000, QLatin1Char('x')) + QStringLiteral(".png");
    const QString data = m_dir.filePath(QStringLiteral("long.txt"));
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Tarnwick data: \r\nName: long\r\nPhotograph: " + name.toLatin1() +
               "\r\nPhotographPlace: 0 10 20 30\r\n 1 2 \r\n");
    file.close();
    m_fixture.dialogs().AnswerOpen(data);
    m_fixture.dialogs().AnswerYesNo(false);
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    const QString question = m_fixture.dialogs().LastQuestion();
    QVERIFY2(question.size() < 600, qPrintable(QString::number(question.size())));
    QVERIFY(question.contains(QStringLiteral("xxxx.png\", could not be opened")));
    // The ellipsis character marks where the middle of the name was cut out.
    QVERIFY(question.contains(QChar(0x2026)));
    QVERIFY(DataCtl().panInfoLine->text().size() < 300);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    // The link itself keeps the whole name.
    QCOMPARE(QFileInfo(TestDocument().State().photograph.path).fileName(), name);
}

void TestPhotoLink::loadAndHideAreUndone()
{
    const QString photo = Photograph(QStringLiteral("rock.png"));
    LoadPicture(m_fixture.dialogs(), photo);
    QVERIFY(FeatureOnScreen());
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Load Photograph"));
    // The second picture button switches between hiding and showing, and its text names what the
    // next click will do.
    DataCtl().cmdImage[1]->click();
    QVERIFY(!FeatureOnScreen());
    QVERIFY(TestDocument().State().photograph.hidden);
    // The stack holds two edits, the load and the hiding above it, so the first undo shows the
    // photograph and the second removes it.
    TestHistory().undo(); // shown again
    QVERIFY(FeatureOnScreen());
    QCOMPARE(DataCtl().cmdImage[1]->text(), QStringLiteral("Hide"));
    TestHistory().undo(); // no photograph
    QVERIFY(!TestPicture().loaded);
    QVERIFY(!FeatureOnScreen());
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("Load"));
    // Redone in the order they were made: loaded and visible first, then hidden.
    TestHistory().redo();
    QVERIFY(TestPicture().loaded);
    QVERIFY(FeatureOnScreen());
    TestHistory().redo();
    QVERIFY(!FeatureOnScreen());
    QCOMPARE(DataCtl().cmdImage[1]->text(), QStringLiteral("Show"));

    // Hidden is saved, and read back hidden.
    const QString data = m_dir.filePath(QStringLiteral("hidden.txt"));
    TestDocument().AppendPoint(10, 10);
    SaveAs(m_fixture.dialogs(), data);
    QVERIFY(ReadAll(data).contains(" hidden\r\n"));
    // Empties the document first, so that the hidden state checked below is the one read from the
    // file.
    TestDocument().Reset();
    Open(m_fixture.dialogs(), data);
    QVERIFY(TestPicture().loaded);
    // Hidden is not the same as absent: the picture is loaded but not drawn.
    QVERIFY(!TestPicture().shown);
    QVERIFY(!FeatureOnScreen());
}

void TestPhotoLink::newDataLinksKeptPictureOnSave()
{
    LoadPicture(m_fixture.dialogs(), Photograph(QStringLiteral("rock.png")));
    // Loading a photograph left an unsaved change, so New asks before it goes on.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    DataCtl().mnuFileNew->trigger();
    // The new dataset starts without a link; it is the save below that writes the name of the
    // picture kept from before.
    QVERIFY(!TestDocument().State().photograph.linked());
    TestDocument().AppendPoint(500, 500);
    const QString data = m_dir.filePath(QStringLiteral("new.txt"));
    SaveAs(m_fixture.dialogs(), data);
    QVERIFY(ReadAll(data).contains("Photograph: rock.png\r\n"));

    // A dataset read from a file that names no photograph does not take the old one.
    const QString plain = WriteTestFile(m_dir, QStringLiteral("plain.txt"), "Tarnwick data: \r\n 1 2 \r\n");
    Open(m_fixture.dialogs(), plain);
    SaveAs(m_fixture.dialogs(), plain);
    // Unlike a dataset begun with New, one read from a file keeps to what the file says, even when
    // it is saved again.
    QVERIFY(!ReadAll(plain).contains("Photograph"));
}

void TestPhotoLink::scaleDraggedAndTyped()
{
    LoadPicture(m_fixture.dialogs(), Photograph(QStringLiteral("rock.png")));
    Find<QAction>(TestDataWindow(), QStringLiteral("mnuOptionsScale"))->trigger();
    auto *dialog = TestDataWindow()->findChild<ScaleDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    // Nothing has been measured or typed yet, so there is no scale to accept.
    QVERIFY(!ScaleCtl(dialog).cmdOK->isEnabled());
    // Drag 200 screen pixels along the plot.
    PlotSurface *plot = DataCtl().picDataPlots;
    // Halfway down the plot and level throughout, so only the horizontal scale counts in the
    // length.
    const QPoint from(40, plot->height() / 2);
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from + QPoint(100, 0));
    QTest::mouseMove(plot, from + QPoint(200, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(200, 0));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0)); // measuring adds no point
    QVERIFY(plot->Overlay(1)->Visible());
    // Data units per screen pixel times the 200 pixels dragged. If a plot 500 pixels wide showed
    // 1000 units, this would be 400, and 2.5 mm would make 160 units per millimetre.
    const double dataLength = std::fabs(plot->ScaleWidth()) / plot->width() * 200;
    ScaleCtl(dialog).txtLength->setText(QStringLiteral("2.5"));
    ScaleCtl(dialog).cboUnit->setCurrentIndex(1); // mm
    QVERIFY(ScaleCtl(dialog).cmdOK->isEnabled());
    ScaleCtl(dialog).cmdOK->click();
    const LengthScale scale = TestDocument().State().scale;
    QVERIFY(scale.valid());
    QCOMPARE(scale.unit, LengthUnit::Millimetre);
    // Two per cent of the length is 4 of the 200 pixels, which leaves room for the rounding of the
    // drag's ends.
    QVERIFY2(std::fabs(scale.dataUnitsPerUnit - dataLength / 2.5) < 0.02 * dataLength / 2.5,
             qPrintable(QString::number(scale.dataUnitsPerUnit)));
    QVERIFY(DataCtl().panInfoLine->text().startsWith(QStringLiteral("Scale: 1 mm = ")));
    QVERIFY(!dialog->isVisible());
    QVERIFY(!plot->Overlay(1)->Visible());
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Set Scale"));

    // Saved and read back; undone, it is gone.
    const QString data = m_dir.filePath(QStringLiteral("scaled.txt"));
    SaveAs(m_fixture.dialogs(), data);
    QVERIFY(ReadAll(data).contains("\r\nScale: "));
    TestDocument().Reset();
    Open(m_fixture.dialogs(), data);
    QCOMPARE(TestDocument().State().scale, scale);
    // Pushing a command onto the undo stack also carries it out, so the scale is gone at once and
    // the undo below must bring it back.
    TestHistory().push(new DocumentCommand(TestDocument(), TestDataset().ellipseShown, EditKind::SetScale,
                                           [](Document &d) { d.SetScale({}); }));
    QVERIFY(!TestDocument().State().scale.valid());
    TestHistory().undo();
    QCOMPARE(TestDocument().State().scale, scale);

    // Cancelled after a drag: the scale stays and the measured line goes.
    Find<QAction>(TestDataWindow(), QStringLiteral("mnuOptionsScale"))->trigger();
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from + QPoint(50, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(50, 0));
    // The line of this second drag must go, and the scale set earlier must stay as it was.
    ScaleCtl(dialog).cmdCancel->click();
    QVERIFY(!plot->Overlay(1)->Visible());
    QCOMPARE(TestDocument().State().scale, scale);

    // Pixels per unit of the photograph instead: 600 pixels across its placed width.
    Find<QAction>(TestDataWindow(), QStringLiteral("mnuOptionsScale"))->trigger();
    // Typed in place of a drag: 120 photograph pixels to the centimetre.
    ScaleCtl(dialog).txtPixels->setText(QStringLiteral("120"));
    ScaleCtl(dialog).cboUnit->setCurrentIndex(2); // cm
    ScaleCtl(dialog).cmdOK->click();
    // Data units per photograph pixel. A photograph placed 1200 units wide would give 1200 / 600 =
    // 2, and so 240 units per centimetre.
    const double perPixel = std::fabs(double(TestPicture().place.width)) / kPhotoSize.width();
    QCOMPARE(TestDocument().State().scale.unit, LengthUnit::Centimetre);
    // No mouse position enters here, so the tolerance covers only the arithmetic.
    QVERIFY(std::fabs(TestDocument().State().scale.dataUnitsPerUnit - 120 * perPixel) <
            1e-6 * 120 * perPixel);
}

void TestPhotoLink::pixelTableOnPhotograph()
{
    LoadPicture(m_fixture.dialogs(), Photograph(QStringLiteral("rock.png")));
    // Centres strained at +35 degrees, measured in pixels of the photograph (y down).
    SyntheticOptions options;
    options.points = 400;
    options.width = options.height = 340;
    options.seed = 7;
    // A known strain: the points are spread apart and then sheared with ratio 2 along +35 degrees,
    // the angle the fit must find again.
    const std::vector<DataPoint> centres = PureShear(HardCorePoints(options), 2.0, 35 * M_PI / 180);
    QByteArray table(" ,Area,Mean,X,Y\n");
    int row = 1;
    // The data origin goes to the photograph's centre (300, 200), lengths are halved and y is
    // turned to point down: a point at (100, 40) is written as 350, 180.
    for (const DataPoint &p : centres)
        table += QByteArray::number(row++) + ",12,90," + QByteArray::number(300 + p.x * 0.5) + ',' +
                 QByteArray::number(200 - p.y * 0.5) + '\n';
    const QString path = WriteTestFile(m_dir, QStringLiteral("results.csv"), table);
    // The loaded photograph is an unsaved change, so the import asks about it before the file
    // dialog opens.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    m_fixture.dialogs().AnswerOpen(path);
    bool proposedDown = false, proposedOn = false;
    // Runs while the import dialog is open. It only reads the proposed settings and accepts them
    // with Return, so the import uses the program's own choices; the results are kept for checking
    // after the trigger returns.
    m_fixture.dialogs().HandleModalDialog([&](QDialog &dialog) {
        proposedDown = Find<QCheckBox>(&dialog, QStringLiteral("chkYDown"))->isChecked();
        proposedOn = Find<QCheckBox>(&dialog, QStringLiteral("chkOnPhotograph"))->isChecked();
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    DataCtl().mnuFileImportPoints->trigger();
    QVERIFY(proposedDown);
    QVERIFY(proposedOn);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(centres.size()));
    const EllipseEstimate e = FitObjectiveEllipse(TestDocument().Points());
    QVERIFY(e.ok);
    // The sign matters: with y left pointing down the angle would come out near -35. Four degrees
    // are allowed because the fit rests on a sample of 400 points.
    QVERIFY2(std::fabs(e.angle * 180 / M_PI - 35) < 4, qPrintable(QString::number(e.angle * 180 / M_PI)));
    // The photograph stays linked under the points, and the view frames them.
    QVERIFY(TestPicture().loaded);
    QVERIFY(TestDocument().State().photograph.linked());
    const PlotSurface *plot = DataCtl().picDataPlots;
    // Width and height of the scale may be negative when an axis runs the other way, so the ends
    // are sorted before the box is compared with them.
    const double x0 = std::min(plot->ScaleLeft(), plot->ScaleLeft() + plot->ScaleWidth());
    const double x1 = std::max(plot->ScaleLeft(), plot->ScaleLeft() + plot->ScaleWidth());
    const double y0 = std::min(plot->ScaleTop(), plot->ScaleTop() + plot->ScaleHeight());
    const double y1 = std::max(plot->ScaleTop(), plot->ScaleTop() + plot->ScaleHeight());
    const std::optional<DataBox> &box = TestDocument().State().box;
    QVERIFY(box && box->minX >= x0 && box->maxX <= x1 && box->minY >= y0 && box->maxY <= y1);
    QCOMPARE(DataCtl().panInfoLine->text(),
             QStringLiteral("Imported %1 points from results.csv (y axis pointing down, placed on the photograph).")
                 .arg(centres.size()));
}

void TestPhotoLink::openedFromOutside()
{
    const QString photo = Photograph(QStringLiteral("outcrop.png"));
    const QString data = WriteTestFile(m_dir, QStringLiteral("set.txt"), "Tarnwick data: \r\nName: set\r\n 5 6 \r\n 9 9 \r\n");
    OpenFromOutside(TestDataset(), data);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    QCOMPARE(DocumentPath(TestDataset()), data);
    OpenFromOutside(TestDataset(), photo);
    QVERIFY(TestPicture().loaded);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2)); // a photograph keeps the dataset

    // Dropped on the Fry plot window with unsaved changes: the question first, then the file.
    TestDocument().AppendPoint(1, 1);
    RunEdit(TestDataset(), EditKind::AddPoint, [](Document &d) { d.AppendPoint(2, 2); });
    const int questions = m_fixture.dialogs().Questions();
    // Cancelling must leave both the points and the open file alone, although the drop has been
    // delivered.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Cancel);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(data)});
    // In real use Qt delivers a drop only after the drag was accepted. Here both events are sent
    // by hand, so acceptance is checked on its own.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(TestFryWindow(), &enter);
    QVERIFY(enter.isAccepted());
    // Each drop gets an event of its own, since handling one changes its accepted state.
    QDropEvent cancelled(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(TestFryWindow(), &cancelled);
    QCOMPARE(m_fixture.dialogs().Questions(), questions + 1);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(4));
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    QCoreApplication::sendEvent(TestFryWindow(), &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(TestFryWindow(), &dropped);
    // The file's two points have replaced the four: discarding lets the drop go through.
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
}

void TestPhotoLink::ctrlYRedoesAndOldMessagesGo()
{
    DataCtl().cmdAddData->click();
    // Remembered so that it can be recognised when it comes back after the passing message.
    const QString help = DataCtl().panInfoLine->text();
    QVERIFY(!help.isEmpty());
    const QPoint p(60, DataCtl().picDataPlots->height() / 2);
    QTest::mouseClick(DataCtl().picDataPlots, Qt::LeftButton, {}, p);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    // An older message goes with the next edit; the digitizing help stays.
    TestDataWindow()->ShowInfo(QStringLiteral("Wrote figure to somewhere"));
    // Sent to an ordinary button and not to the plot, so the shortcut has to work wherever the
    // keyboard focus is in the window.
    QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(DataCtl().panInfoLine->text(), help);
    QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is the other way to redo: the point taken back by the line above returns.
    QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    // The print's document name has no placeholder of the modified mark.
    QCOMPARE(PrintableTitle(TestFryWindow()->windowTitle()), QStringLiteral("Tarnwick FryPlot Window"));
}

// Supplies the main function with an application object. The generated file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPhotoLink)
#include "tst_photolink.moc"
