// Program states side by side: two workspaces in one process, and two datasets open in one
// workspace, each loaded, edited, undone and fitted without touching the other.

#include "fixture.h"
#include "core/formats/datafile.h"
#include "workflow/workspace.h"

#include <QUndoStack>

#include <cmath>

using namespace fry;
using namespace fry::test;

namespace {

// A dataset file of `points` centres strained by pure shear of `ratio` at `angle`.
QString WriteDataset(const QTemporaryDir &dir, const QString &name, int points, uint64_t seed, double ratio,
                     double angle)
{
    const std::vector<DataPoint> centres = StrainedCentres(points, 3000, seed, ratio, angle);
    return WriteTestFile(dir, name + QStringLiteral(".txt"),
                         WriteDataFile(name, 0, 0, 0, std::nullopt, centres));
}

using Centres = std::vector<std::pair<int32_t, int32_t>>;

Centres CentresOf(const Document &document)
{
    Centres centres;
    for (const DataPoint &p : document.State().gPoints)
        centres.emplace_back(p.x, p.y);
    return centres;
}

// The dataset as a user sees it and as it would be saved: its name, points, history and title.
struct Seen {
    QString name;
    Centres points;
    int edits = 0;
    QString counter;
    bool modified = false;

    bool operator==(const Seen &) const = default;
};

Seen SeenOf(const DatasetWindows &windows)
{
    const Dataset &dataset = *windows.dataset;
    return {dataset.document.State().name, CentresOf(dataset.document), dataset.history.count(),
            DataCtl(windows.data).panNumData->text(), windows.data->isWindowModified()};
}

void AddPoint(Dataset &dataset, int32_t x, int32_t y)
{
    RunEdit(dataset, EditKind::AddPoint, [x, y](Document &document) { document.AppendPoint(x, y); });
}

// Starts the objective fit from the Fry plot window's menu, as a user does.
void StartFit(const DatasetWindows &windows)
{
    QAction *fit = FryCtl(windows.plot).mnuOptionsObjectiveFit;
    QVERIFY(fit->isEnabled());
    fit->trigger();
}

// The window has heard that its fit ended (its menu item is enabled again).
bool FitEnded(const DatasetWindows &windows)
{
    return !windows.dataset->runner.IsRunning() && FryCtl(windows.plot).mnuOptionsObjectiveFit->isEnabled();
}

} // namespace

class TestWorkspaces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoWorkspacesKeepApart();
    void twoDatasetsInOneWorkspace();

private:
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestWorkspaces::twoWorkspacesKeepApart()
{
    const QString quartzite = WriteDataset(m_dir, QStringLiteral("quartzite"), 90, 11, 2.0, 0.5);
    const QString oolite = WriteDataset(m_dir, QStringLiteral("oolite"), 70, 12, 3.0, -0.4);
    ScriptedDialogs otherDialogs;
    Workspace first;
    Workspace second;
    const std::unique_ptr<ProgramWindows> firstWindows = StartProgram(first, m_fixture.dialogs());
    const std::unique_ptr<ProgramWindows> secondWindows = StartProgram(second, otherDialogs);
    const DatasetWindows &a = firstWindows->First();
    const DatasetWindows &b = secondWindows->First();
    QVERIFY(a.dataset != b.dataset && a.data != b.data && a.plot != b.plot);

    QVERIFY(LoadDataFromPath(*a.dataset, quartzite));
    const Seen bEmpty = SeenOf(b);
    QCOMPARE(bEmpty.points.size(), size_t(0));
    QVERIFY(LoadDataFromPath(*b.dataset, oolite));
    const Centres aLoaded = CentresOf(a.dataset->document);
    QCOMPARE(a.dataset->document.State().name, QStringLiteral("quartzite"));
    QCOMPARE(b.dataset->document.State().name, QStringLiteral("oolite"));
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(90));
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(70));
    QCOMPARE(DataCtl(a.data).panNumData->text().trimmed(), QStringLiteral("90"));
    QCOMPARE(DataCtl(b.data).panNumData->text().trimmed(), QStringLiteral("70"));

    // An edit in one: the other's document, history, counter and title stay as they were.
    const Seen bLoaded = SeenOf(b);
    AddPoint(*a.dataset, 5, 7);
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(91));
    QCOMPARE(a.dataset->history.count(), 1);
    QVERIFY(a.data->isWindowModified());
    QCOMPARE(SeenOf(b), bLoaded);

    const Seen aEdited = SeenOf(a);
    RunEdit(*b.dataset, EditKind::Rename,
            [](Document &document) { document.SetName(QStringLiteral("ooid")); });
    QCOMPARE(b.dataset->document.State().name, QStringLiteral("ooid"));
    QCOMPARE(SeenOf(a), aEdited);

    // Undo takes back the edit of its own workspace only.
    const Seen bRenamed = SeenOf(b);
    a.data->findChild<QAction *>(QStringLiteral("mnuEditUndo"))->trigger();
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(90));
    QVERIFY(!a.data->isWindowModified());
    QCOMPARE(SeenOf(b), bRenamed);
    b.dataset->history.undo();
    QCOMPARE(b.dataset->document.State().name, QStringLiteral("oolite"));
    QCOMPARE(CentresOf(a.dataset->document), aLoaded);

    // Both fit at once, each on its own runner, each result to its own document.
    StartFit(a);
    StartFit(b);
    QVERIFY(!FryCtl(a.plot).mnuOptionsObjectiveFit->isEnabled());
    QVERIFY(!FryCtl(b.plot).mnuOptionsObjectiveFit->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(FitEnded(a) && FitEnded(b), 60000);
    QVERIFY2(a.dataset->document.HasObjectiveFit(), qPrintable(FryCtl(a.plot).panInfoLine->text()));
    QVERIFY(b.dataset->document.HasObjectiveFit());
    const double ratioA = a.dataset->document.State().objectiveFit.ratio;
    const double ratioB = b.dataset->document.State().objectiveFit.ratio;
    // Each fit measured its own dataset's strain (2 and 3), not the other's.
    QVERIFY2(std::abs(ratioA - 2.0) < std::abs(ratioA - 3.0), qPrintable(QString::number(ratioA)));
    QVERIFY2(std::abs(ratioB - 3.0) < std::abs(ratioB - 2.0), qPrintable(QString::number(ratioB)));
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(90));
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(70));
}

void TestWorkspaces::twoDatasetsInOneWorkspace()
{
    const QString quartzite = WriteDataset(m_dir, QStringLiteral("section-a"), 90, 21, 2.0, 0.3);
    const QString oolite = WriteDataset(m_dir, QStringLiteral("section-b"), 60, 22, 1.5, 1.0);
    Workspace workspace;
    const std::unique_ptr<ProgramWindows> windows = StartProgram(workspace, m_fixture.dialogs());
    const DatasetWindows &a = windows->First();
    const DatasetWindows &b = windows->OpenDataset();
    QCOMPARE(workspace.Datasets().size(), size_t(2));
    QVERIFY(a.dataset != b.dataset && a.data != b.data);
    QVERIFY(b.plot != nullptr && b.plot != a.plot);
    // One session and one runner, shared by the workspace's datasets.
    QCOMPARE(&a.dataset->session, &b.dataset->session);
    QCOMPARE(&a.dataset->runner, &b.dataset->runner);

    QVERIFY(LoadDataFromPath(*a.dataset, quartzite));
    QVERIFY(LoadDataFromPath(*b.dataset, oolite));
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(90));
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(60));

    // Each edited and undone on its own.
    AddPoint(*a.dataset, 1, 2);
    AddPoint(*a.dataset, 3, 4);
    const Seen aTwoAdded = SeenOf(a);
    AddPoint(*b.dataset, 9, 9);
    QCOMPARE(SeenOf(a), aTwoAdded);
    QCOMPARE(b.dataset->history.count(), 1);
    a.dataset->history.undo();
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(91));
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(61));
    b.dataset->history.undo();
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(60));
    QCOMPARE(a.dataset->document.State().gPoints.size(), size_t(91));
    QCOMPARE(a.dataset->history.index(), 1);

    // A fit of one while the other's points change: the change is not the fit's, so it runs
    // on and its result goes to its own dataset alone.
    const Centres aPoints = CentresOf(a.dataset->document);
    StartFit(a);
    // Not ended yet: its end and its result come through the event loop.
    QVERIFY(!FryCtl(a.plot).mnuOptionsObjectiveFit->isEnabled());
    AddPoint(*b.dataset, 20, 30);
    RunEdit(*b.dataset, EditKind::DeletePoint, [](Document &document) { document.DeletePoint(0); });
    // The other's points changed before the fit's result was handed over.
    QVERIFY(!a.dataset->document.HasObjectiveFit());
    QVERIFY(!FryCtl(a.plot).mnuOptionsObjectiveFit->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(FitEnded(a), 60000);
    QVERIFY(a.dataset->document.HasObjectiveFit());
    QVERIFY(!b.dataset->document.HasObjectiveFit());
    QCOMPARE(CentresOf(a.dataset->document), aPoints);
    QCOMPARE(b.dataset->document.State().gPoints.size(), size_t(60));
    QCOMPARE(b.dataset->history.count(), 2);
}

QTEST_MAIN(TestWorkspaces)
#include "tst_workspaces.moc"
