/*
 * Drives the program's two windows through their menu items, mouse presses, wheel and keys, and
 * checks what becomes of a dataset with unsaved changes: the discard question, undo and redo,
 * saving, the recent file list and the recovery of a half-written file. Dialogs and questions are
 * answered from replies queued on m_fixture.dialogs(), so a test queues its replies first, then
 * triggers the command, then reads the results. Questions() and Unanswered() show afterwards
 * whether the program asked more, or less, than it should have. The helpers in the unnamed
 * namespace turn user actions into one-line calls and take comparable snapshots of what the user
 * sees.
 */
#include "fixture.h"
#include "workedexample.h"

#include "core/formats/datafile.h"
#include "workflow/document_routines.h"
#include "workflow/session_routines.h"
#include "core/geometry/zoom.h"
#include "util/textfields.h"

#include <QCryptographicHash>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>

#include <unistd.h>

using namespace fry;
using namespace fry::test;

// Unsaved changes, undo and redo, the everyday keys and the recent data files.
class TestWorkSafe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void titleNamesFileAndMarksChanges();
    void askBeforeDiscarding_data();
    void askBeforeDiscarding();
    void saveAnswerWritesThenEmpties();
    void unmodifiedNeverAsked_data();
    void unmodifiedNeverAsked();
    void sessionEndAsksOnce();
    void undoRedo_data();
    void undoRedo();
    void undoPastSaveMarksModified();
    void undoKeyLeftToFocusedNameBox();
    void wheelZoomsAndScrolls();
    void recentFilesNewestFirst();
    void settingsOfThePartsLoadUnchanged();
    void missingRecentFileTakenOff();
    void saveProposesOwnName();
    void saveWritesOwnFile_data();
    void saveWritesOwnFile();
    void saveAsksForName_data();
    void saveAsksForName();
    void discardQuestionSavesInPlace();
    void interruptedSaveOfferedBack_data();
    void interruptedSaveOfferedBack();

private:
    ProgramFixture m_fixture;
    // One folder serves the whole run and is removed with the test object. cleanup() does not
    // empty it, so files written by one test are still there for the next.
    QTemporaryDir m_dir;
};

namespace {

// The data tables carry these as plain int, which QFETCH handles without registering a type; the
// tests cast them back with Command(command).
enum Command { NewDataCmd, LoadCmd, CloseDataCmd, CloseFryCmd, QuitCmd };

// Callers check the outcome as soon as this returns, so replies to the dialogs a command may raise
// have to be queued before the call.
void Run(Command command)
{
    switch (command) {
    case NewDataCmd:
        DataCtl().mnuFileNew->trigger();
        break;
    case LoadCmd:
        DataCtl().mnuFileOpen->trigger();
        break;
    case CloseDataCmd:
        // close() sends a close event that the window may refuse, so a test must look at
        // isVisible() to learn whether it really closed.
        TestDataWindow()->close();
        break;
    case CloseFryCmd:
        TestFryWindow()->close();
        break;
    case QuitCmd:
        FryCtl().mnuFileQuit->trigger();
        break;
    }
}

// Switches the add-data button on before the press. Setting an already checked button changes
// nothing, so repeated clicks need no preparation. The coordinates reach DataPress() unconverted.
void Click(int button, int shift, float x, float y)
{
    DataCtl().cmdAddData->setChecked(true);
    DataPress(button, shift, x, y);
}

// Enters each point by its own click, the way a user would, so each becomes an undo step of its
// own: after kFour, one undo leaves three points.
void AddPoints(const std::vector<DataPoint> &points)
{
    for (const DataPoint &p : points)
        Click(int(MouseButton::Left), 0, float(p.x), float(p.y));
}

// Tests that need just one unsaved change use kFour[0].
const std::vector<DataPoint> kFour = {{400, 300}, {900, 1200}, {1600, 700}, {2300, 1500}};

// What a user sees of the dataset: its values, the read-outs, the marks and both drawings.
struct Seen {
    std::vector<DataPoint> points;
    // Kept as an optional so that "no reference line" stays distinct from a line of slope zero.
    std::optional<double> refSlope;
    double refAngle, major, minor, direction;
    bool ellipseDrawn;
    QString name, count, refText, ratio, angle, ellipseCommand;
    bool dataRef, fryRef, axes, ellipseOffered;
    QImage dataImage, fryImage;
};

// Gathers document state, control texts and rendered images in one value, so that undoRedo() can
// compare the whole visible result of an edit and not just the point list.
Seen Look()
{
    Seen s;
    s.points = TestDocument().State().gPoints;
    s.refSlope = TestDocument().State().gRefSlope;
    s.refAngle = TestDocument().State().gRefAngle;
    // Without a hand fit the numbers come from a default HandFit, so both sides of a comparison
    // still have values. ellipseDrawn is recorded separately because these three cannot show
    // whether an ellipse is on the screen.
    s.major = TestDocument().State().gEllipse.value_or(HandFit{}).major;
    s.minor = TestDocument().State().gEllipse.value_or(HandFit{}).minor;
    s.direction = TestDocument().State().gEllipse.value_or(HandFit{}).angle;
    s.ellipseDrawn = TestDataset().ellipseShown;
    s.name = DataCtl().txtName->text();
    s.count = DataCtl().panNumData->text();
    s.refText = DataCtl().txtRefLine->text();
    s.ratio = FryCtl().txtAxialRatio[0]->text();
    s.angle = FryCtl().txtAxialRatio[1]->text();
    s.ellipseCommand = FryCtl().mnuOptionsEllipse->text();
    s.dataRef = DataCtl().RefLine->Visible();
    s.fryRef = FryCtl().RefLine->Visible();
    s.axes = FryCtl().AxisLine[0]->Visible();
    s.ellipseOffered = FryCtl().mnuOptionsEllipse->isVisible();
    // copy() makes a deep copy, so painting into the picture later cannot alter a snapshot already
    // taken.
    s.dataImage = DataCtl().picDataPlots->Image().copy();
    s.fryImage = FryCtl().picFryPlot->Image().copy();
    return s;
}

// A failing QCOMPARE or QVERIFY returns from this helper only, not from the test that called it.
// The caller therefore has to look at QTest::currentTestFailed() before it goes on.
void ExpectSame(const Seen &got, const Seen &want)
{
    // The sizes are compared first because the loop indexes want.points by the length of
    // got.points.
    QCOMPARE(got.points.size(), want.points.size());
    for (size_t i = 0; i < got.points.size(); ++i) {
        QCOMPARE(got.points[i].x, want.points[i].x);
        QCOMPARE(got.points[i].y, want.points[i].y);
    }
    // A mismatch returns here, so once want.refSlope is known to be set, got.refSlope is set too
    // and both can be dereferenced.
    QCOMPARE(got.refSlope.has_value(), want.refSlope.has_value());
    if (want.refSlope)
        QCOMPARE(*got.refSlope, *want.refSlope);
    QCOMPARE(got.refAngle, want.refAngle);
    QCOMPARE(got.major, want.major);
    QCOMPARE(got.minor, want.minor);
    QCOMPARE(got.direction, want.direction);
    QCOMPARE(got.ellipseDrawn, want.ellipseDrawn);
    QCOMPARE(got.name, want.name);
    QCOMPARE(got.count, want.count);
    QCOMPARE(got.refText, want.refText);
    QCOMPARE(got.ratio, want.ratio);
    QCOMPARE(got.angle, want.angle);
    QCOMPARE(got.ellipseCommand, want.ellipseCommand);
    QCOMPARE(got.dataRef, want.dataRef);
    QCOMPARE(got.fryRef, want.fryRef);
    QCOMPARE(got.axes, want.axes);
    QCOMPARE(got.ellipseOffered, want.ellipseOffered);
    // The images are compared by content, which catches a stale drawing even when every value and
    // text above agrees.
    QVERIFY(got.dataImage == want.dataImage);
    QVERIFY(got.fryImage == want.fryImage);
}

// A file that cannot be opened gives an empty array, the same as an empty file. Checks for
// expected content still fail on it, but they do not say which of the two it was.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// k counts from 0, while the caption and the stored key count from 1: Recent(0) is the item shown
// as "&1 ..." and stored under " 1".
QAction *Recent(int k)
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuFileRecent%1").arg(k));
}

// The item's text carries the name of the edit it would take back, which undoRedo() compares with
// its table.
QAction *UndoItem()
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditUndo"));
}

QAction *RedoItem()
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditRedo"));
}

// dy is in eighths of a degree, Qt's unit for wheel angles, so 120 is one notch away from the user
// and -120 one notch back. The pixel delta is left empty, as with an ordinary mouse wheel.
// sendEvent() delivers at once, so the event can live on the stack.
void SendWheel(QWidget *target, int dy, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

// Qt Test calls this before each test function and again before each data row, so no row inherits
// points, history or queued replies from the row before.
void TestWorkSafe::init()
{
    m_fixture.Start();
}

// Also runs after a failed row. Stopping comes before clearing, so settings written while the
// program stops would be cleared as well. Tests that expect no settings file at the outset rely on
// this.
void TestWorkSafe::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestWorkSafe::titleNamesFileAndMarksChanges()
{
    // windowTitle() returns the literal "[*]" placeholder. Qt shows it as the modified mark or
    // hides it according to isWindowModified(), which is why the two are checked separately.
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("untitled[*] - Data Window"));
    QVERIFY(!TestDataWindow()->isWindowModified() && !TestFryWindow()->isWindowModified());
    AddPoints({kFour[0]});
    QVERIFY(TestDataWindow()->isWindowModified() && TestFryWindow()->isWindowModified());
    // Zoom, scroll and styles are not changes of the dataset.
    NewData(TestDataset(), false);
    // NewData() has just cleared the mark, so if it were set below, it could only come from these
    // two changes of view.
    DataCtl().spnZoom->setValue(60);
    DataCtl().scrlHorz->setValue(55);
    QVERIFY(!TestDataWindow()->isWindowModified());

    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("quartzite-A.txt"), kWorkedExample));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("quartzite-A.txt[*] - Data Window"));
    QVERIFY(!TestDataWindow()->isWindowModified());
    // setText() emits textChanged but not textEdited, so a rename has to be noticed without
    // relying on the latter.
    DataCtl().txtName->setText(QStringLiteral("quartzite B"));
    QVERIFY(TestDataWindow()->isWindowModified() && TestFryWindow()->isWindowModified());
}

// Qt Test pairs this with askBeforeDiscarding() by the _data suffix. Each row joins one command
// with one answer to the question and states what must survive.
void TestWorkSafe::askBeforeDiscarding_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("saveTo"); // "" cancels the Save dialog
    QTest::addColumn<bool>("kept");      // the four points and the Fry plot are still there
    QTest::addColumn<bool>("open");      // both windows still open
    QTest::addColumn<int>("settingsWrites");
    using C = platform::SaveChoice;
    QTest::newRow("new data, cancel") << int(NewDataCmd) << int(C::Cancel) << "" << true << true << 0;
    QTest::newRow("new data, discard") << int(NewDataCmd) << int(C::Discard) << "" << false << true << 0;
    QTest::newRow("new data, save dialog cancelled")
        << int(NewDataCmd) << int(C::Save) << "" << true << true << 0;
    // The folder does not exist inside m_dir, so opening the file for writing fails. The slash in
    // the path is also how the test recognises this row.
    QTest::newRow("new data, save fails")
        << int(NewDataCmd) << int(C::Save) << "no/such/folder/a.txt" << true << true << 0;
    QTest::newRow("load data, cancel") << int(LoadCmd) << int(C::Cancel) << "" << true << true << 0;
    QTest::newRow("close data window, cancel")
        << int(CloseDataCmd) << int(C::Cancel) << "" << true << true << 0;
    QTest::newRow("close Fry plot window, cancel")
        << int(CloseFryCmd) << int(C::Cancel) << "" << true << true << 0;
    // Discarding on close shuts both windows but does not empty the dataset in memory, so kept is
    // true while open is false. Closing writes the settings; quitting, in the last row, does not.
    QTest::newRow("close Fry plot window, discard")
        << int(CloseFryCmd) << int(C::Discard) << "" << true << false << 1;
    QTest::newRow("quit, cancel") << int(QuitCmd) << int(C::Cancel) << "" << true << true << 0;
    QTest::newRow("quit, discard") << int(QuitCmd) << int(C::Discard) << "" << true << false << 0;
}

// Starts from four unsaved points, answers the question as the row says, and then checks points,
// drawings, windows and settings file. The branches on kept and open are needed because a closed
// window has no picture worth comparing and an emptied dataset must also show as empty.
void TestWorkSafe::askBeforeDiscarding()
{
    QFETCH(int, command);
    QFETCH(int, choice);
    QFETCH(QString, saveTo);
    QFETCH(bool, kept);
    QFETCH(bool, open);
    QFETCH(int, settingsWrites);
    AddPoints(kFour);
    const QImage fry = FryCtl().picFryPlot->Image().copy();
    // The settings are written when the file appears: none is there before.
    QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice(choice));
    // A Save reply is queued only where the answer is Save. An empty saveTo becomes nullopt, the
    // reply of a user who cancels the file dialog.
    if (choice == int(platform::SaveChoice::Save))
        m_fixture.dialogs().AnswerSave(saveTo.isEmpty() ? std::nullopt
                                                      : std::optional<QString>(m_dir.filePath(saveTo)));
    Run(Command(command));
    QCOMPARE(m_fixture.dialogs().Questions(), 1);
    QCOMPARE(m_fixture.dialogs().LastQuestion(),
             QStringLiteral("The dataset \"untitled\" has changes that are not saved."));
    // A cancelled question never goes on to the Open dialog.
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(kept ? 4 : 0));
    if (kept && open) {
        QVERIFY(FryCtl().picFryPlot->Image() == fry);
        QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("4"));
        QVERIFY(TestDataWindow()->isWindowModified());
    }
    if (!kept) {
        QCOMPARE(DataCtl().panNumData->text(), QStringLiteral("0"));
        // Counting pixels in the colour of the Fry points shows that the plot was really redrawn
        // empty and not merely that the point list was cleared.
        QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), TestSession().styles.colour[kStyleFryPoints]), 0);
        QVERIFY(!TestDataWindow()->isWindowModified());
    }
    QCOMPARE(TestDataWindow()->isVisible(), open);
    QCOMPARE(TestFryWindow()->isVisible(), open);
    // Only the existence of the file is checked, so a settingsWrites of 1 stands for "at least
    // once", not for an exact number.
    QCOMPARE(QFile::exists(m_fixture.settingsFile()), settingsWrites > 0);
    if (command == QuitCmd && !open) {
        QVERIFY(TestWorkspace().ended);
        QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    }
    // Only the failing path contains a slash. The second check makes sure the failure is worded
    // once and not wrapped in a second message of the same kind.
    if (saveTo.contains(QLatin1Char('/'))) {
        QVERIFY(m_fixture.dialogs().LastMessage().startsWith(QStringLiteral("Could not save the data file")));
        QCOMPARE(m_fixture.dialogs().LastMessage().count(QStringLiteral("Could not save")), 1);
    }
}

// Rebuilds by hand the dataset that kWorkedExample describes, saves it by way of the discard
// question and compares the file byte for byte. A change of number format, line order or line
// ending shows up here.
void TestWorkSafe::saveAnswerWritesThenEmpties()
{
    DataCtl().txtName->setText(QStringLiteral("quartzite A"));
    AddPoints({{1520, 2340}, {1875, 2012}, {2210, 2466}});
    TestDocument().SetEllipse(412.5, 236.75, DegToRad(-31.5));
    // Angle and slope are set together in one edit because the slope is derived from the angle:
    // tan(12.5 degrees) is about 0.2217.
    EditState([](DocumentState &s) {
        s.gRefAngle = DegToRad(12.5);
        s.gRefSlope = std::tan(s.gRefAngle);
    });
    const QString path = m_dir.filePath(QStringLiteral("saved.txt"));
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Save);
    m_fixture.dialogs().AnswerSave(path);
    DataCtl().mnuFileNew->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kWorkedExample);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    // The two defaults differ on purpose in this check: an empty dataset is "unnamed" in the name
    // box, while the window without a file is "untitled".
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("unnamed"));
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("untitled[*] - Data Window"));
}

void TestWorkSafe::unmodifiedNeverAsked_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("new data") << int(NewDataCmd);
    QTest::newRow("load data") << int(LoadCmd);
    QTest::newRow("close data window") << int(CloseDataCmd);
    QTest::newRow("close Fry plot window") << int(CloseFryCmd);
    QTest::newRow("quit") << int(QuitCmd);
}

// The dataset is loaded, changed and saved back to its file first, so the row covers a dataset
// that has had changes and not just one that was never touched.
void TestWorkSafe::unmodifiedNeverAsked()
{
    QFETCH(int, command);
    // Read from a file, then edited and saved: nothing is unsaved.
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("a.txt"), kWorkedExample));
    DataCtl().mnuFileOpen->trigger();
    AddPoints({kFour[0]});
    DataCtl().mnuFileSave->trigger();
    QVERIFY(!TestDataWindow()->isWindowModified());
    // Needed by the load row: with no question in the way, Load goes straight to its Open dialog,
    // which gets no path here. The other rows leave the reply unused.
    m_fixture.dialogs().AnswerOpen(std::nullopt);
    Run(Command(command));
    QCOMPARE(m_fixture.dialogs().Questions(), 0);
}

// Cancel must make CommitSessionData() return false and leave the settings unwritten; Discard must
// return true and write them.
void TestWorkSafe::sessionEndAsksOnce()
{
    AddPoints(kFour);
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Cancel);
    QVERIFY(!CommitSessionData(TestDataset(), true));
    QVERIFY(!QFile::exists(m_fixture.settingsFile()));
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    QVERIFY(CommitSessionData(TestDataset(), true));
    QVERIFY(QFile::exists(m_fixture.settingsFile()));
    // The windows then close without a second question about the same changes.
    TestDataWindow()->close();
    QVERIFY(!TestDataWindow()->isVisible());
    // Two is the number of replies queued above, one for each CommitSessionData() call, so closing
    // the window added none.
    QCOMPARE(m_fixture.dialogs().Questions(), 2);
}

void TestWorkSafe::undoRedo_data()
{
    // The number selects the case in the switch of undoRedo(), so a new edit needs both a row here
    // and a case there.
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("add point") << 0 << "&Undo Add Point";
    QTest::newRow("delete point") << 1 << "&Undo Delete Point";
    QTest::newRow("set reference line") << 2 << "&Undo Set Reference Line";
    QTest::newRow("hide reference line") << 3 << "&Undo Hide Reference Line";
    QTest::newRow("hand fit") << 4 << "&Undo Fit Ellipse";
    QTest::newRow("use objective fit") << 5 << "&Undo Use Objective Fit";
    QTest::newRow("rename") << 6 << "&Undo Rename";
}

// Takes a snapshot before and after one edit, then walks undo, redo and undo, expecting exactly
// before, after and before again. An edit that restores its values but forgets a read-out, a menu
// text or a redraw fails here.
void TestWorkSafe::undoRedo()
{
    QFETCH(int, edit);
    QFETCH(QString, undoText);
    AddPoints(StrainedCentres(60, 3000, 5));
    Click(int(MouseButton::Right), 0, 0, 0);
    Click(int(MouseButton::Right), 0, 1000, 500);
    FryCtl().mnuOptionsReference->trigger();
    // A drawn hand fit, so that the ellipse edits have one to take off and put back.
    FryCtl().cmdEllipse->setChecked(true);
    FryPress(int(MouseButton::Left), 0, 300, 150);
    FryPress(int(MouseButton::Right), 0, -40, 120);
    // Switched off again so that case 4 begins its own fit by switching the button on. Were it
    // still on, that setChecked(true) would do nothing.
    FryCtl().cmdEllipse->setChecked(false);
    if (edit == 5) {
        FryCtl().mnuOptionsObjectiveFit->trigger();
        // Runs the event loop for up to 30 seconds until the item is enabled again, which is taken
        // as the end of the fit. Going on sooner could find no result to use.
        QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 30000);
        QVERIFY(FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    }
    // Taken only after the setup and any objective fit are finished, so that what those changed
    // belongs to the starting picture and is not blamed on the edit under test.
    const Seen before = Look();
    switch (edit) {
    case 0:
        Click(int(MouseButton::Left), 0, 1234, 876);
        break;
    case 1:
        // A Shift click at the exact coordinates of the thirtieth point deletes that point. One
        // from the middle of the list is chosen, so undo has to put it back in its old position
        // for the ordered comparison to succeed.
        Click(int(MouseButton::Left), kShiftKey, float(TestDocument().State().gPoints[29].x),
              float(TestDocument().State().gPoints[29].y));
        break;
    case 2:
        // The line takes two right clicks, but a single undo must return to the starting line, so
        // both together count as one edit.
        Click(int(MouseButton::Right), 0, 200, 100);
        Click(int(MouseButton::Right), 0, 900, 1400);
        break;
    case 3:
        Click(int(MouseButton::Right), kShiftKey, 0, 0);
        break;
    case 4:
        FryCtl().cmdEllipse->setChecked(true);
        FryPress(int(MouseButton::Left), 0, -200, 260);
        FryPress(int(MouseButton::Right), 0, 90, 70);
        break;
    case 5:
        FryCtl().mnuOptionsUseObjectiveFit->trigger();
        break;
    case 6:
        // Two changes of the name in a row, as when typing. One undo has to lead back to the
        // original name and not to "q".
        DataCtl().txtName->setText(QStringLiteral("q"));
        DataCtl().txtName->setText(QStringLiteral("qz"));
        break;
    }
    const Seen after = Look();
    QVERIFY(TestDataWindow()->isWindowModified());
    QCOMPARE(UndoItem()->text(), undoText);

    UndoItem()->trigger();
    ExpectSame(Look(), before);
    // ExpectSame() cannot end this test by itself. Without this return, later steps would run from
    // a wrong state and bury the first failure under others.
    if (QTest::currentTestFailed())
        return;
    RedoItem()->trigger();
    ExpectSame(Look(), after);
    if (QTest::currentTestFailed())
        return;
    // And back once more: the same edit undone twice over gives the same picture.
    UndoItem()->trigger();
    ExpectSame(Look(), before);
}

// The mark follows the distance from the saved state, not the last action: four points were saved,
// so undoing to three sets it and redoing to four clears it again.
void TestWorkSafe::undoPastSaveMarksModified()
{
    AddPoints(kFour);
    m_fixture.dialogs().AnswerSave(m_dir.filePath(QStringLiteral("four.txt")));
    FryCtl().mnuSaveData->trigger();
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("four.txt[*] - Data Window"));
    QVERIFY(!TestDataWindow()->isWindowModified());
    UndoItem()->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QVERIFY(TestDataWindow()->isWindowModified() && TestFryWindow()->isWindowModified());
    RedoItem()->trigger();
    QVERIFY(!TestDataWindow()->isWindowModified());
    // New Data and Load data begin a new history.
    NewData(TestDataset(), false);
    QVERIFY(!UndoItem()->isEnabled());
}

void TestWorkSafe::undoKeyLeftToFocusedNameBox()
{
    TestDataWindow()->activateWindow();
    // Key shortcuts and focus need an active window, so the test waits for activation before it
    // sends keys.
    QVERIFY(QTest::qWaitForWindowActive(TestDataWindow()));
    AddPoints({kFour[0]});
    QLineEdit *name = DataCtl().txtName;
    name->setFocus();
    // With the whole name selected, the first key replaces it, so the box ends up holding just the
    // typed word.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("gneiss"));
    QCOMPARE(TestDocument().State().name, QStringLiteral("gneiss"));
    // In the name box the undo key takes back the typing, not the point.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(name->text(), QStringLiteral("unnamed"));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    // The typing and its undoing leave no step behind: the history holds the added point alone.
    QCOMPARE(TestHistory().count(), 1);
    // Elsewhere in the window it undoes the last edit.
    DataCtl().cmdPreferences->setFocus();
    QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
}

// With Ctrl the wheel moves the zoom spinner by one step; without it the wheel scrolls the
// picture.
void TestWorkSafe::wheelZoomsAndScrolls()
{
    AddPoints(kFour);
    QScrollBar *spinner = DataCtl().spnZoom;
    const int step = spinner->singleStep();
    const int spinnerBefore = spinner->value();
    SendWheel(DataCtl().picDataPlots, 120, Qt::ControlModifier);
    QCOMPARE(spinner->value(), spinnerBefore + step);
    QCOMPARE(TestSession().gDataZoom, SpinnerToZoom(spinnerBefore + step));
    // 50 is where the vertical scroll bar stood, so zooming must not scroll as well.
    QCOMPARE(DataCtl().scrlVert->value(), 50);

    const double top = DataCtl().picDataPlots->ScaleTop();
    SendWheel(DataCtl().picDataPlots, -120, Qt::NoModifier);
    // One notch scrolls as many lines as the system setting asks for. With 3 lines and a single
    // step of 1, for example, the bar goes from 50 to 53.
    QCOMPARE(DataCtl().scrlVert->value(),
             50 + QApplication::wheelScrollLines() * DataCtl().scrlVert->singleStep());
    QVERIFY(DataCtl().picDataPlots->ScaleTop() != top);

    const int fryBefore = FryCtl().spnZoom->value();
    const int fryStep = FryCtl().spnZoom->singleStep();
    SendWheel(FryCtl().picFryPlot, -120, Qt::ControlModifier);
    QCOMPARE(FryCtl().spnZoom->value(), fryBefore - fryStep);
}

// Traces the order: reading a, b and c gives c b a, reading b again gives b c a, and saving d puts
// it in front for d b c a.
void TestWorkSafe::recentFilesNewestFirst()
{
    QStringList read;
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        read << WriteTestFile(m_dir, QLatin1String(name), kWorkedExample);
        m_fixture.dialogs().AnswerOpen(read.back());
        DataCtl().mnuFileOpen->trigger();
    }
    // b again moves it to the top instead of listing it twice.
    m_fixture.dialogs().AnswerOpen(read[1]);
    DataCtl().mnuFileOpen->trigger();
    const QString saved = m_dir.filePath(QStringLiteral("d & e.txt"));
    m_fixture.dialogs().AnswerSave(saved);
    DataCtl().mnuFileSaveAs->trigger();

    // An ampersand in a file name is doubled so that the menu shows it instead of taking it for a
    // shortcut letter; the single one before the digit is the shortcut.
    const QStringList captions = {"&1 d && e.txt", "&2 b.txt", "&3 c.txt", "&4 a.txt"};
    const QStringList paths = {saved, read[1], read[2], read[0]};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(Recent(k)->text(), captions[k]);
        QVERIFY(Recent(k)->isVisible());
    }
    TestDataWindow()->close();
    // The settings keep full paths under keys with a leading space, " 1" to " 4", while the menu
    // shows only the file names.
    for (int k = 0; k < 4; ++k)
        QCOMPARE(m_fixture.Stored(QStringLiteral("FileMenuArray"), QStringLiteral(" %1").arg(k + 1)),
                 paths[k]);

    // The next run offers them again, and choosing one reads it.
    m_fixture.Stop();
    m_fixture.Start();
    QCOMPARE(Recent(2)->text(), QStringLiteral("&3 c.txt"));
    Recent(2)->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("c.txt[*] - Data Window"));
    QCOMPARE(Recent(0)->text(), QStringLiteral("&1 c.txt"));
}

void TestWorkSafe::settingsOfThePartsLoadUnchanged()
{
    // init() has already started the program, so it is stopped before the entries are stored and
    // started again to read them.
    m_fixture.Stop();
    const QString section = QStringLiteral("FileMenuArray");
    const QStringList stored = {"C:\\DATA\\OOIDS.TXT", "notes", "third", "fourth", "fifth", "sixth"};
    for (int k = 0; k < stored.size(); ++k)
        m_fixture.Store(section, QStringLiteral(" %1").arg(k + 1), stored[k]);
    m_fixture.Start();
    // Six entries are stored but four are taken into the list. The fifth and sixth must still be
    // in the settings after closing, so writing the list back may not clear what lies beyond it.
    QCOMPARE(TestSession().recentFiles.size(), 4);
    QCOMPARE(Recent(0)->text(), QStringLiteral("&1 C:\\DATA\\OOIDS.TXT"));
    QCOMPARE(Recent(3)->text(), QStringLiteral("&4 fourth"));
    TestDataWindow()->close();
    for (int k = 0; k < stored.size(); ++k)
        QCOMPARE(m_fixture.Stored(section, QStringLiteral(" %1").arg(k + 1)), stored[k]);
}

void TestWorkSafe::missingRecentFileTakenOff()
{
    m_fixture.Stop();
    const QString section = QStringLiteral("FileMenuArray");
    const QString there = WriteTestFile(m_dir, QStringLiteral("there.txt"), kWorkedExample);
    const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));
    m_fixture.Store(section, QStringLiteral(" 1"), gone);
    m_fixture.Store(section, QStringLiteral(" 2"), there);
    m_fixture.Start();
    // An unsaved point makes the dataset one that would be asked about. That no question comes
    // shows that the missing file is noticed before anything is put at risk.
    AddPoints({kFour[0]});
    Recent(0)->trigger();
    QVERIFY(m_fixture.dialogs().LastMessage().contains(QStringLiteral("is no longer there")));
    // Nothing was read or asked, and the list lost the missing file.
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    QCOMPARE(m_fixture.dialogs().Questions(), 0);
    QCOMPARE(Recent(0)->text(), QStringLiteral("&1 there.txt"));
    QVERIFY(!Recent(1)->isVisible());
    // Closing does ask, since the added point is still unsaved.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    TestDataWindow()->close();
    QCOMPARE(m_fixture.Stored(section, QStringLiteral(" 1")), there);
    // The old second entry is ended, so that the list reads back as one file.
    QCOMPARE(m_fixture.Stored(section, QStringLiteral(" 2")), QString());
    m_fixture.Stop();
    m_fixture.Start();
    QCOMPARE(TestSession().recentFiles.size(), 1);
    QVERIFY(!Recent(1)->isVisible());
}

void TestWorkSafe::saveProposesOwnName()
{
    const QStringList filters = {"Tarnwick data (*.txt)", "All files (*)"};
    // A cancelled dialog still records what it proposed but writes nothing, so the dataset has no
    // file of its own in the next step either.
    m_fixture.dialogs().AnswerSave(std::nullopt);
    DataCtl().mnuFileSave->trigger();
    QCOMPARE(QFileInfo(m_fixture.dialogs().LastSaveProposal()).fileName(), QStringLiteral("untitled.txt"));
    QCOMPARE(m_fixture.dialogs().LastSaveFilters(), filters);

    // With a photograph under the points: its base name with .txt, never the photograph.
    const QString photo = m_dir.filePath(QStringLiteral("IMG_0042.jpg"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // A real JPEG is written because the picture has to load for its name to be used in the
    // proposal.
    QVERIFY(image.save(photo, "JPG"));
    m_fixture.dialogs().AnswerOpen(photo);
    DataCtl().cmdImage[0]->click();
    QVERIFY(TestPicture().loaded);
    m_fixture.dialogs().AnswerSave(std::nullopt);
    DataCtl().mnuFileSave->trigger();
    QCOMPARE(m_fixture.dialogs().LastSaveProposal(), m_dir.filePath(QStringLiteral("IMG_0042.txt")));

    const QString data = WriteTestFile(m_dir, QStringLiteral("quartzite-A.txt"), kWorkedExample);
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard); // the photograph's link
    m_fixture.dialogs().AnswerOpen(data);
    DataCtl().mnuFileOpen->trigger();
    m_fixture.dialogs().AnswerSave(std::nullopt);
    FryCtl().mnuSaveDataAs->trigger();
    QCOMPARE(m_fixture.dialogs().LastSaveProposal(), data);
}

void TestWorkSafe::saveWritesOwnFile_data()
{
    QTest::addColumn<int>("way"); // 0 the data window's item, 1 the Fry plot window's, 2 Ctrl+S
    QTest::newRow("data window") << 0;
    QTest::newRow("Fry plot window") << 1;
    QTest::newRow("Ctrl+S") << 2;
}

// All three ways of saving must rewrite the file the dataset was read from, without a dialog.
void TestWorkSafe::saveWritesOwnFile()
{
    QFETCH(int, way);
    const QString data = WriteTestFile(m_dir, QStringLiteral("own.txt"), kWorkedExample);
    m_fixture.dialogs().AnswerOpen(data);
    DataCtl().mnuFileOpen->trigger();
    AddPoints({{3000, 1000}});
    QVERIFY(TestDataWindow()->isWindowModified());
    // No Save answer is queued: a dialog would find none and be counted.
    if (way == 0) {
        DataCtl().mnuFileSave->trigger();
    } else if (way == 1) {
        FryCtl().mnuSaveData->trigger();
    } else {
        TestDataWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(TestDataWindow()));
        QTest::keyClick(TestDataWindow(), Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    const QByteArray bytes = ReadAll(data);
    QVERIFY(bytes != kWorkedExample);
    // The old content is an unchanged prefix, so saving adds the new point at the end and alters
    // no earlier byte.
    QVERIFY(bytes.startsWith(kWorkedExample));
    QVERIFY(bytes.endsWith(" 3000  1000 \r\n"));
    QVERIFY(!TestDataWindow()->isWindowModified());
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("own.txt[*] - Data Window"));
    QCOMPARE(Recent(0)->data().toString(), QFileInfo(data).absoluteFilePath());
}

void TestWorkSafe::saveAsksForName_data()
{
    QTest::addColumn<QString>("source");   // how the dataset came
    QTest::addColumn<bool>("viaSaveAs");   // the Save As item rather than Save
    QTest::newRow("never saved") << "none" << false;
    QTest::newRow("imported table") << "table" << false;
    QTest::newRow("file with lines not read") << "notread" << false;
    QTest::newRow("file that cannot be written") << "readonly" << false;
    QTest::newRow("Save As on its own file") << "file" << true;
}

// Covers datasets for which Save must not write to the source file, and Save As, which asks even
// when the dataset has a file. In each case the source must stay byte for byte as it was.
void TestWorkSafe::saveAsksForName()
{
    QFETCH(QString, source);
    QFETCH(bool, viaSaveAs);
    QString own;
    QByteArray ownBytes = kWorkedExample;
    if (source == QLatin1String("table")) {
        own = WriteTestFile(m_dir, QStringLiteral("table.csv"), "x,y\r\n1,2\r\n30,40\r\n");
        ownBytes = ReadAll(own);
        m_fixture.dialogs().AnswerOpen(own);
        DataCtl().mnuFileImportPoints->trigger();
        QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    } else if (source != QLatin1String("none")) {
        // The added line has no number as its value. The three points still load, but Save then
        // has to ask for a name instead of replacing this file.
        if (source == QLatin1String("notread"))
            ownBytes += "EllipseMajor: x\r\n";
        own = WriteTestFile(m_dir, QStringLiteral("own.txt"), ownBytes);
        if (source == QLatin1String("readonly")) {
            // Permission bits do not stop root from writing, so the row could not show anything
            // and is skipped.
            if (geteuid() == 0)
                QSKIP("root may write any file");
            QVERIFY(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        }
        m_fixture.dialogs().AnswerOpen(own);
        DataCtl().mnuFileOpen->trigger();
        QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    }
    AddPoints({{3000, 1000}});
    const QString other = m_dir.filePath(QStringLiteral("other.txt"));
    m_fixture.dialogs().AnswerSave(other);
    if (viaSaveAs)
        FryCtl().mnuSaveDataAs->trigger();
    else
        DataCtl().mnuFileSave->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QVERIFY(ReadAll(other).endsWith(" 3000  1000 \r\n"));
    // own is empty only in the "none" row, where there is no source file to compare.
    if (!own.isEmpty())
        QCOMPARE(ReadAll(own), ownBytes);
    // The file written is the dataset's own from now on: the next Save goes there.
    QCOMPARE(TestDataWindow()->windowTitle(), QStringLiteral("other.txt[*] - Data Window"));
    AddPoints({{3100, 1100}});
    DataCtl().mnuFileSave->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QVERIFY(ReadAll(other).endsWith(" 3100  1100 \r\n"));
}

// Answering Save to the discard question writes to the dataset's own file. No path is queued, so
// an Unanswered() of 0 shows that no Save dialog came up.
void TestWorkSafe::discardQuestionSavesInPlace()
{
    const QString data = WriteTestFile(m_dir, QStringLiteral("own.txt"), kWorkedExample);
    m_fixture.dialogs().AnswerOpen(data);
    DataCtl().mnuFileOpen->trigger();
    AddPoints({{3000, 1000}});
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Save);
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(m_fixture.dialogs().Questions(), 1);
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QVERIFY(ReadAll(data).endsWith(" 3000  1000 \r\n"));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
}

void TestWorkSafe::interruptedSaveOfferedBack_data()
{
    QTest::addColumn<bool>("putBack");
    QTest::newRow("put back") << true;
    QTest::newRow("kept as it is") << false;
}

void TestWorkSafe::interruptedSaveOfferedBack()
{
    QFETCH(bool, putBack);
    // The leftovers have to be on disk before the program starts, because it looks for them while
    // starting.
    m_fixture.Stop();
    // What a save in place leaves when it is killed halfway: the file cut, the old bytes kept
    // in the program's own folder with a note naming them.
    const QString target = WriteTestFile(m_dir, QStringLiteral("cut.txt"), " 1  2 \r\n 3 ");
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("unfinished-saves"));
    QVERIFY(QDir().mkpath(folder));
    // SHA-256 as hex text, the form in which the note names file contents.
    const auto digest = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
    QFile copy(QDir(folder).filePath(QStringLiteral("x-1.old")));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(kWorkedExample) == kWorkedExample.size());
    // Closing flushes the bytes to disk, so the program finds the full copy when it looks.
    copy.close();
    QFile note(QDir(folder).filePath(QStringLiteral("x-1.note")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    // Three lines: the path of the file being saved, the digest of the old bytes in the copy, and
    // a second digest. The cut file matches neither digest, which marks it as neither the old
    // content nor a finished save.
    note.write(target.toUtf8() + '\n' + digest(kWorkedExample) + '\n' + digest("anything else") + '\n');
    note.close();

    m_fixture.dialogs().Clear();
    // Queued before the start, because the question is put while the program is starting up.
    m_fixture.dialogs().AnswerYesNo(putBack);
    StartRunningProgram(m_fixture.dialogs());
    QCOMPARE(m_fixture.dialogs().Questions(), 1);
    QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("interrupted")));
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Yes restores the complete old bytes; No leaves the cut file exactly as found.
    QCOMPARE(result.readAll(), putBack ? kWorkedExample : QByteArray(" 1  2 \r\n 3 "));
    // The note goes with either answer, so the question is not repeated. The copy stays only after
    // No, when it is the last whole version, and the message then tells the user where it is.
    QVERIFY(!note.exists());
    QCOMPARE(copy.exists(), !putBack);
    if (!putBack)
        QVERIFY(m_fixture.dialogs().LastMessage().contains(QDir::toNativeSeparators(copy.fileName())));
    // After No the copy would stay in the application's data folder beyond this test. After Yes it
    // is already gone and the call merely returns false.
    QFile::remove(copy.fileName());
    // Settled: the next start asks nothing.
    m_fixture.Stop();
    m_fixture.Start();
    QCOMPARE(m_fixture.dialogs().Questions(), 0);
}

// Supplies a main() with a QApplication, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWorkSafe)
#include "tst_worksafe.moc"
