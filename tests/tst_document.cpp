#include "core/document/document.h"
#include "core/document/session.h"
#include "workflow/analysisrunner.h"
#include "workflow/commands.h"
#include "workflow/workspace.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <atomic>
#include <cmath>
#include <thread>

using namespace fry;

// The document's operations, its edits as commands, and the runner of long analyses.
class TestDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refLineTakesTwoClicks();
    void resultKeptOnlyForItsPoints();
    void editsUndoAndRedo_data();
    void editsUndoAndRedo();
    void twoClickEditsJoin();
    void renameBackLeavesNothing();
    void grainsStayWithTheirPoints();
    void centreErrorVoidsTheFit();
    void runnerDelivers();
    void runnerCancels();
    void runnerDropsStaleResult();

private:
    std::unique_ptr<Workspace> m_workspace;
    Dataset *m_dataset = nullptr;
};

namespace {

ObjectiveFit SomeFit(double ratio)
{
    ObjectiveFit fit;
    fit.ok = true;
    fit.ratio = ratio;
    fit.major = ratio * 100;
    fit.minor = 100;
    return fit;
}

// What the owner of a job heard: its progress lines and how it ended.
struct Heard {
    QStringList progress;
    std::vector<AnalysisOutcome> outcomes;
};

// A job that waits until it is cancelled or released, counting its steps, then hands over
// `value` into `target`; it reads the points of `points` when given.
AnalysisJob WaitingJob(std::shared_ptr<std::atomic<bool>> release, int *target, int value,
                       std::shared_ptr<Heard> heard, const Document *points = nullptr)
{
    AnalysisJob job;
    job.kind = QStringLiteral("waiting");
    job.points = points;
    job.work = [release, target, value](const AnalysisControl &control) -> AnalysisJob::HandOver {
        while (!control.cancel->load() && !release->load()) {
            control.done->fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return [target, value] { *target = value; };
    };
    job.progressText = [](int done) { return QString::number(done); };
    job.progress = [heard](const QString &text) { heard->progress << text; };
    job.finished = [heard](AnalysisOutcome outcome) { heard->outcomes.push_back(outcome); };
    return job;
}

// How the job ended, once its owner has heard.
AnalysisOutcome Ending(Heard &heard)
{
    if (!QTest::qWaitFor([&] { return !heard.outcomes.empty(); }, 5000))
        return AnalysisOutcome::None;
    const AnalysisOutcome outcome = heard.outcomes.front();
    heard.outcomes.erase(heard.outcomes.begin());
    return outcome;
}

} // namespace

void TestDocument::init()
{
    m_workspace = std::make_unique<Workspace>();
    m_dataset = &m_workspace->OpenDataset();
}

void TestDocument::cleanup()
{
    m_workspace->runner.StopAll();
    QCoreApplication::processEvents();
}

void TestDocument::refLineTakesTwoClicks()
{
    Document &d = m_dataset->document;
    QSignalSpy changed(&d, &Document::RefLineChanged);
    d.ClickRefLine(0, 0);
    QVERIFY(d.State().gRefLinePending);
    QVERIFY(!d.State().refLineComplete);
    d.ClickRefLine(100, 100);
    QVERIFY(!d.State().gRefLinePending);
    QVERIFY(d.State().refLineComplete && d.State().refLineShown);
    QCOMPARE(d.State().gRefSlope, std::optional<double>(1.0));
    QCOMPARE(changed.count(), 2);
    // A line of any slope is a line, -99999 too.
    d.ClickRefLine(0, 0);
    d.ClickRefLine(1, -99999);
    QCOMPARE(d.State().gRefSlope, std::optional<double>(-99999.0));
    QVERIFY(d.State().refLineComplete);
    d.ClickRefLine(0, 0);
    d.ClickRefLine(100, 100);
    // A fit shown follows the line: its angle is taken to the new line.
    d.SetEllipse(200, 100, 0);
    d.ShowEllipseResult();
    d.ClickRefLine(0, 0);
    d.ClickRefLine(100, 0);
    QCOMPARE(d.State().shownFit.angleToReference, 0.0);
    d.ClickRefLine(0, 0);
    d.ClickRefLine(0, 100);
    QVERIFY(std::abs(std::abs(d.State().shownFit.angleToReference) - M_PI / 2) < 1e-12);
    d.HideRefLine();
    QVERIFY(!d.State().refLineShown);
}

void TestDocument::resultKeptOnlyForItsPoints()
{
    Document &d = m_dataset->document;
    d.AppendPoints({{0, 0}, {10, 5}, {20, 30}});
    const quint64 made = d.State().revision;
    QVERIFY(d.TakeObjectiveFit(SomeFit(1.5), made));
    QVERIFY(d.HasObjectiveFit());
    // Other points make it void, and a result made from the old ones is refused.
    d.AppendPoint(40, 40);
    QVERIFY(!d.HasObjectiveFit());
    QVERIFY(!d.TakeObjectiveFit(SomeFit(2.0), made));
    QVERIFY(!d.HasObjectiveFit());
    // A name, a line or an ellipse are no inputs of the fit.
    QVERIFY(d.TakeObjectiveFit(SomeFit(2.5), d.State().revision));
    d.SetName(QStringLiteral("oolite"));
    d.ClickRefLine(0, 0);
    d.SetEllipse(3, 2, 1);
    QCOMPARE(d.State().objectiveFit.ratio, 2.5);
}

void TestDocument::editsUndoAndRedo_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("add point") << int(EditKind::AddPoint);
    QTest::newRow("delete point") << int(EditKind::DeletePoint);
    QTest::newRow("hide reference line") << int(EditKind::HideRefLine);
    QTest::newRow("hand fit") << int(EditKind::HandFit);
    QTest::newRow("rename") << int(EditKind::Rename);
    QTest::newRow("import points") << int(EditKind::ImportPoints);
}

void TestDocument::editsUndoAndRedo()
{
    QFETCH(int, kind);
    Document &d = m_dataset->document;
    d.AppendPoints({{0, 0}, {10, 5}, {20, 30}});
    d.ClickRefLine(0, 0);
    d.ClickRefLine(50, 20);
    QVERIFY(d.TakeObjectiveFit(SomeFit(1.5), d.State().revision));
    const DocumentState before = d.State();
    const auto edit = [this, kind](Document &doc) {
        switch (EditKind(kind)) {
        case EditKind::AddPoint:
            doc.AppendPoint(-7, 9);
            break;
        case EditKind::DeletePoint:
            doc.DeletePoint(1);
            break;
        case EditKind::HideRefLine:
            doc.HideRefLine();
            break;
        case EditKind::HandFit:
            m_dataset->ellipseShown = true;
            doc.SetEllipse(30, 10, 0.5);
            doc.ShowEllipseResult();
            break;
        case EditKind::Rename:
            doc.SetName(QStringLiteral("gneiss"));
            break;
        default:
            // Several operations, one edit.
            doc.SetName(QStringLiteral("many"));
            doc.AppendPoints({{1, 1}, {2, 2}}, true);
            break;
        }
    };
    RunEdit(*m_dataset, EditKind(kind), edit);
    const DocumentState after = d.State();
    const bool shownAfter = m_dataset->ellipseShown;
    QCOMPARE(m_dataset->history.count(), 1);
    const auto same = [](const DocumentState &a, const DocumentState &b) {
        return std::equal(a.gPoints.begin(), a.gPoints.end(), b.gPoints.begin(), b.gPoints.end(),
                          [](DataPoint p, DataPoint q) { return p.x == q.x && p.y == q.y; }) &&
               a.box == b.box && a.refLineShown == b.refLineShown &&
               a.gRefSlope == b.gRefSlope && a.gEllipse == b.gEllipse &&
               a.shownFit.shown == b.shownFit.shown && a.name == b.name &&
               a.objectiveFit.ok == b.objectiveFit.ok && a.revision == b.revision;
    };
    QVERIFY(!same(before, after));
    m_dataset->history.undo();
    QVERIFY(same(d.State(), before));
    QCOMPARE(m_dataset->ellipseShown, false);
    // The result made for the points before the edit is valid again for them.
    QVERIFY(d.HasObjectiveFit());
    m_dataset->history.redo();
    QVERIFY(same(d.State(), after));
    QCOMPARE(m_dataset->ellipseShown, shownAfter);
}

void TestDocument::twoClickEditsJoin()
{
    Document &d = m_dataset->document;
    RunEdit(
        *m_dataset, EditKind::SetRefLine, [](Document &doc) { doc.ClickRefLine(0, 0); }, true);
    RunEdit(
        *m_dataset, EditKind::SetRefLine, [](Document &doc) { doc.ClickRefLine(10, 10); }, false);
    QCOMPARE(m_dataset->history.count(), 1);
    QCOMPARE(m_dataset->history.undoText(), QStringLiteral("Set Reference Line"));
    m_dataset->history.undo();
    QVERIFY(!d.State().gRefSlope);
    QVERIFY(!d.State().gRefLinePending);
    // A closed edit takes no more.
    m_dataset->history.redo();
    RunEdit(
        *m_dataset, EditKind::SetRefLine, [](Document &doc) { doc.ClickRefLine(5, 0); }, true);
    QCOMPARE(m_dataset->history.count(), 2);
}

void TestDocument::renameBackLeavesNothing()
{
    RunEdit(*m_dataset, EditKind::Rename, [](Document &doc) { doc.SetName(QStringLiteral("q")); });
    RunEdit(*m_dataset, EditKind::Rename, [](Document &doc) { doc.SetName(QStringLiteral("qz")); });
    QCOMPARE(m_dataset->history.count(), 1);
    RunEdit(*m_dataset, EditKind::Rename, [](Document &doc) { doc.SetName(kUnnamedDataset); });
    QCOMPARE(m_dataset->history.count(), 0);
    QCOMPARE(m_dataset->document.State().name, kUnnamedDataset);
}

void TestDocument::grainsStayWithTheirPoints()
{
    Document &d = m_dataset->document;
    const Grain g1{0.25, -0.5, 30, 20, 0.5, 1885};
    const Grain g3{20.125, 30, 12, 4, -1.25, 151};
    // Whoever hears of the points finds their grains with them.
    size_t grainsHeard = 0;
    const auto heard = connect(&d, &Document::PointsReplaced, this, [&] { grainsHeard = d.Grains().size(); });
    d.AppendPoints({{0, 0}, {10, 5}, {20, 30}}, {g1, std::nullopt, g3});
    disconnect(heard);
    QCOMPARE(grainsHeard, size_t(2));
    QVERIFY(d.HasGrains());
    QCOMPARE(d.Grains().size(), size_t(2));
    // A point clicked by hand has no grain; deleting one takes its grain with it.
    RunEdit(*m_dataset, EditKind::AddPoint, [](Document &doc) { doc.AppendPoint(40, 40); });
    RunEdit(*m_dataset, EditKind::DeletePoint, [](Document &doc) { doc.DeletePoint(0); });
    auto grains = d.PointGrains();
    QCOMPARE(grains.size(), size_t(3));
    QVERIFY(!grains[0] && grains[1] && !grains[2]);
    QCOMPARE(*grains[1], g3);
    // Undo brings the grain back with its point, in its place.
    m_dataset->history.undo();
    grains = d.PointGrains();
    QCOMPARE(grains.size(), size_t(4));
    QVERIFY(grains[0] && *grains[0] == g1 && !grains[1] && grains[2] && *grains[2] == g3 && !grains[3]);
    // Points imported without grains join with none; the last grain gone leaves no list.
    d.AppendPoints({{5, 5}}, true);
    QCOMPARE(d.PointGrains().size(), size_t(5));
    d.DeletePoint(2);
    d.DeletePoint(0);
    QVERIFY(!d.HasGrains());
    QVERIFY(d.PointGrains().empty());
    // Through a file and back, as saved.
    DataFileExtras extras;
    extras.grains = {g1, std::nullopt, g3};
    const DataFileContent read =
        ReadDataFile(WriteDataFile(QStringLiteral("g"), 0, 0, 0, std::nullopt, {{0, 0}, {10, 5}, {20, 30}}, extras));
    d.LoadFromFile(read);
    QCOMPARE(d.PointGrains(), extras.grains);
}

void TestDocument::centreErrorVoidsTheFit()
{
    Document &d = m_dataset->document;
    d.AppendPoints({{0, 0}, {10, 5}, {20, 30}});
    QVERIFY(d.TakeObjectiveFit(SomeFit(1.5), d.State().revision));
    const quint64 made = d.State().revision;
    QSignalSpy changed(&d, &Document::CentreErrorChanged);
    RunEdit(*m_dataset, EditKind::SetCentreError, [](Document &doc) { doc.SetCentreError(2.5); });
    QCOMPARE(d.State().centreError, 2.5);
    QCOMPARE(changed.count(), 1);
    // The fit was made for another error, and so is one still running.
    QVERIFY(!d.HasObjectiveFit());
    QVERIFY(!d.TakeObjectiveFit(SomeFit(1.6), made));
    m_dataset->history.undo();
    QCOMPARE(d.State().centreError, 0.0);
    QCOMPARE(changed.count(), 2);
    QVERIFY(d.HasObjectiveFit());
    // Nonsense reads as no stated error.
    d.SetCentreError(std::nan(""));
    QCOMPARE(d.State().centreError, 0.0);
    d.SetCentreError(-1);
    QCOMPARE(d.State().centreError, 0.0);
}

void TestDocument::runnerDelivers()
{
    AnalysisRunner &runner = m_workspace->runner;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto heard = std::make_shared<Heard>();
    auto heardOther = std::make_shared<Heard>();
    int target = 0;
    int other = 0;
    QObject owner;
    QObject otherOwner;
    const AnalysisHandle first = runner.Start(&owner, WaitingJob(release, &target, 42, heard));
    QCOMPARE(runner.StateOf(first), AnalysisRunner::State::Running);
    // One job at a time: another owner's job waits for it.
    const AnalysisHandle second = runner.Start(&otherOwner, WaitingJob(release, &other, 7, heardOther));
    QCOMPARE(runner.StateOf(second), AnalysisRunner::State::Waiting);
    // A job running for a while reports its progress.
    QVERIFY(QTest::qWaitFor([&] { return !heard->progress.isEmpty(); }, 3000));
    QVERIFY(heard->progress.last().toInt() > 0);
    release->store(true);
    QCOMPARE(Ending(*heard), AnalysisOutcome::Delivered);
    QCOMPARE(target, 42);
    QCOMPARE(Ending(*heardOther), AnalysisOutcome::Delivered);
    QCOMPARE(other, 7);
}

void TestDocument::runnerCancels()
{
    AnalysisRunner &runner = m_workspace->runner;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto heard = std::make_shared<Heard>();
    int target = 0;
    QObject owner;
    const AnalysisHandle job = runner.Start(&owner, WaitingJob(release, &target, 42, heard));
    runner.Cancel(job);
    QCOMPARE(Ending(*heard), AnalysisOutcome::Cancelled);
    QCOMPARE(target, 0);
}

void TestDocument::runnerDropsStaleResult()
{
    AnalysisRunner &runner = m_workspace->runner;
    Document &d = m_dataset->document;
    d.AppendPoints({{0, 0}, {10, 5}});
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto heard = std::make_shared<Heard>();
    int target = 0;
    QObject owner;
    (void)runner.Start(&owner, WaitingJob(release, &target, 42, heard, &d));
    // The points change while it runs: it is stopped and what it returns is dropped.
    d.AppendPoint(3, 3);
    QCOMPARE(Ending(*heard), AnalysisOutcome::Dropped);
    QCOMPARE(target, 0);
    // A result that arrives for points changed since is dropped too, even from a job that never
    // looks at its cancel flag.
    AnalysisJob deaf;
    deaf.points = &d;
    deaf.work = [this, release](const AnalysisControl &) -> AnalysisJob::HandOver {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return [this] { m_dataset->document.SetName(QStringLiteral("should not happen")); };
    };
    deaf.finished = [heard](AnalysisOutcome outcome) { heard->outcomes.push_back(outcome); };
    (void)runner.Start(&owner, deaf);
    d.DeletePoint(0);
    release->store(true);
    QCOMPARE(Ending(*heard), AnalysisOutcome::Dropped);
    QCOMPARE(d.State().name, kUnnamedDataset);
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
