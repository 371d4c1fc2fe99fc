// An objective fit still running when the dataset changes in any way is dropped when it ends:
// it is neither drawn nor offered as the fitted ellipse, whatever changed the points.

#include "fixture.h"
#include "workflow/import_routines.h"

#include <QSignalSpy>
#include <QUndoStack>

using namespace fry;
using namespace fry::test;

// Each row plays the same scene with another kind of change: start a fit, alter the points, wait
// for the runner, then look for any trace of the fit.
class TestStaleFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runningFitDropped_data();
    void runningFitDropped();

private:
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestStaleFit::init()
{
    m_fixture.Start();
}

void TestStaleFit::cleanup()
{
    // A failed check leaves the test early, perhaps with the fit still running, so the runner is
    // stopped before the program is taken down.
    TestRunner().StopAll();
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestStaleFit::runningFitDropped_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"add", "delete", "undo", "redo", "import", "load", "new"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void TestStaleFit::runningFitDropped()
{
    QFETCH(QString, change);
    const std::vector<DataPoint> centres = StrainedCentres(2000, 20000, 11);
    RunEdit(TestDataset(), EditKind::ImportPoints, [&centres](Document &d) { d.AppendPoints(centres); });
    RunEdit(TestDataset(), EditKind::AddPoint, [](Document &d) { d.AppendPoint(-5, -5); });
    // Undone before the fit starts, so that the redo row has an edit to bring back during it.
    if (change == QLatin1String("redo"))
        TestHistory().undo();
    // Counted after the preparing edits, so a difference later on can only come from the change
    // under test.
    const int before = int(TestDocument().State().gPoints.size());
    const QString table = WriteTestFile(m_dir, QStringLiteral("t.csv"), "x,y\n1,2\n30,40\n500,60\n");
    const QString data = WriteTestFile(m_dir, QStringLiteral("d.txt"), "Tarnwick data: \r\n 1 2 \r\n 7 9 \r\n");

    FryCtl().mnuOptionsObjectiveFit->trigger();
    // The fit must not have finished inside the trigger, or there would be no running fit to drop.
    QVERIFY(TestRunner().IsRunning());
    // The change comes while the fit runs: its result can only arrive through the event loop.
    if (change == QLatin1String("add")) {
        DataCtl().cmdAddData->setChecked(true);
        // The click adds a point because the add mode was switched on just before.
        QTest::mouseClick(DataCtl().picDataPlots, Qt::LeftButton, {}, QPoint(30, 30));
    } else if (change == QLatin1String("delete")) {
        RunEdit(TestDataset(), EditKind::DeletePoint, [](Document &d) { d.DeletePoint(0); });
    } else if (change == QLatin1String("undo")) {
        QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Z, Qt::ControlModifier);
    } else if (change == QLatin1String("redo")) {
        QTest::keyClick(DataCtl().cmdPreferences, Qt::Key_Y, Qt::ControlModifier);
    } else if (change == QLatin1String("import")) {
        // Answers are set up before the trigger that raises the dialogs: discard the unsaved
        // points, then choose the file.
        m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
        m_fixture.dialogs().AnswerOpen(table);
        DataCtl().mnuFileImportPoints->trigger();
    } else if (change == QLatin1String("load")) {
        m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
        m_fixture.dialogs().AnswerOpen(data);
        DataCtl().mnuFileOpen->trigger();
    } else {
        m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
        DataCtl().mnuFileNew->trigger();
    }
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    // Proves that the change took effect; with the points unchanged, the fit's result would still
    // belong to them.
    QVERIFY(int(TestDocument().State().gPoints.size()) != before);
    // From here on only the fit's hand-over could change the results.
    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    // Waits for the menu item as well as the idle runner, since a new fit can be asked for only
    // once it is enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(!TestRunner().IsRunning() && FryCtl().mnuOptionsObjectiveFit->isEnabled(),
                             60000);
    // Delivers what is still queued, so that a late hand-over reaches the spy before its count is
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(results.count(), 0);
    QVERIFY(!TestDocument().HasObjectiveFit());
    QVERIFY(!FryCtl().picFryPlot->HasOverlayPath());
    QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    QVERIFY2(!FryCtl().panInfoLine->text().startsWith(QStringLiteral("Objective fit")),
             qPrintable(FryCtl().panInfoLine->text()));
}

QTEST_MAIN(TestStaleFit)
#include "tst_stalefit.moc"
