// The analysis runner on its own: jobs of several owners, on the points of two documents, each
// job held on its worker until the script lets it go.

#include "core/document/document.h"
#include "workflow/analysisrunner.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace fry;

namespace {

QString OutcomeName(AnalysisOutcome outcome)
{
    switch (outcome) {
    case AnalysisOutcome::Delivered:
        return QStringLiteral("delivered");
    case AnalysisOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case AnalysisOutcome::Dropped:
        return QStringLiteral("dropped");
    case AnalysisOutcome::None:
        break;
    }
    return QStringLiteral("none");
}

QString StateName(AnalysisRunner::State state)
{
    switch (state) {
    case AnalysisRunner::State::Running:
        return QStringLiteral("running");
    case AnalysisRunner::State::Waiting:
        return QStringLiteral("waiting");
    case AnalysisRunner::State::Ended:
        break;
    }
    return QStringLiteral("ended");
}

// What the jobs of one script did and what their owners heard.
struct Log {
    QMutex mutex;
    QStringList started;  // jobs in the order their work began (on the worker)
    QStringList stopped;  // jobs whose work saw its cancel request
    QStringList heard;    // "job:outcome@owner", in the order the owners heard them
    QStringList handedOver;
    std::map<QString, QStringList> progress; // owner -> the progress lines it heard
};

class Script
{
public:
    explicit Script(AnalysisRunner &runner) : m_runner(runner)
    {
        for (const char *name : {"A", "B", "C"})
            m_owners[QLatin1String(name)] = std::make_unique<QObject>();
        for (const char *name : {"d1", "d2"}) {
            m_documents[QLatin1String(name)] = std::make_unique<Document>();
            m_documents[QLatin1String(name)]->AppendPoints({{0, 0}, {10, 5}});
        }
    }

    // Runs one step; an empty string when it held, else what went wrong.
    QString Step(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return {};
        const QString &verb = words[0];
        if (verb.startsWith(QLatin1Char('?'))) {
            // ?job=state
            const QString job = verb.mid(1).section(QLatin1Char('='), 0, 0);
            const QString want = verb.section(QLatin1Char('='), 1);
            const QString got = StateName(m_runner.StateOf(m_handles[job]));
            return got == want ? QString() : QStringLiteral("%1 is %2, not %3").arg(job, got, want);
        }
        if (verb.contains(QLatin1Char('='))) {
            // job=Owner.kind.document ("-": reads no points)
            const QString job = verb.section(QLatin1Char('='), 0, 0);
            const QStringList what = verb.section(QLatin1Char('='), 1).split(QLatin1Char('.'));
            Start(job, what[0], what[1], what[2]);
            return {};
        }
        if (verb == QLatin1String("cancel")) {
            m_runner.Cancel(m_handles[words[1]]);
        } else if (verb == QLatin1String("stop")) {
            m_runner.Stop(m_handles[words[1]]);
        } else if (verb == QLatin1String("release")) {
            Release(words[1]);
        } else if (verb == QLatin1String("add")) {
            m_documents[words[1]]->AppendPoint(3, 3);
        } else if (verb == QLatin1String("kill")) {
            m_owners.erase(words[1]);
            m_documents.erase(words[1]);
        } else if (verb == QLatin1String("wait")) {
            QTest::qWait(words[1].toInt());
        } else {
            return QStringLiteral("unknown step %1").arg(step);
        }
        return {};
    }

    // Lets every job go and waits until all have ended.
    bool Finish()
    {
        for (auto &[job, release] : m_release)
            release->store(true);
        return QTest::qWaitFor(
            [this] {
                if (m_runner.IsRunning())
                    return false;
                for (const auto &[job, handle] : m_handles)
                    if (m_runner.IsActive(handle))
                        return false;
                return true;
            },
            5000);
    }

    Log log;

private:
    void Start(const QString &job, const QString &owner, const QString &kind, const QString &document)
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        m_release[job] = release;
        AnalysisJob work;
        work.kind = kind;
        if (document != QLatin1String("-"))
            work.points = m_documents[document].get();
        work.work = [this, job, release](const AnalysisControl &control) -> AnalysisJob::HandOver {
            {
                QMutexLocker lock(&log.mutex);
                log.started << job;
            }
            while (!release->load() && !control.cancel->load()) {
                control.done->fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (control.cancel->load()) {
                QMutexLocker lock(&log.mutex);
                log.stopped << job;
            }
            return [this, job] { log.handedOver << job; };
        };
        work.progressText = [job](int) { return job; };
        work.progress = [this, owner](const QString &text) { log.progress[owner] << text; };
        work.finished = [this, job, owner](AnalysisOutcome outcome) {
            log.heard << QStringLiteral("%1:%2@%3").arg(job, OutcomeName(outcome), owner);
        };
        m_handles[job] = m_runner.Start(m_owners.at(owner).get(), std::move(work));
    }

    void Release(const QString &job)
    {
        m_release[job]->store(true);
        const AnalysisHandle handle = m_handles[job];
        // A running job is waited for until its owner has heard of its end.
        if (m_runner.StateOf(handle) == AnalysisRunner::State::Running)
            (void)QTest::qWaitFor([&] { return m_runner.StateOf(handle) != AnalysisRunner::State::Running; }, 5000);
        QTest::qWait(5);
    }

    AnalysisRunner &m_runner;
    std::map<QString, std::unique_ptr<QObject>> m_owners;
    std::map<QString, std::unique_ptr<Document>> m_documents;
    std::map<QString, AnalysisHandle> m_handles;
    std::map<QString, std::shared_ptr<std::atomic<bool>>> m_release;
};

} // namespace

class TestAnalysisRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scripts_data();
    void scripts();
    void progressGoesToItsOwnerAlone();
    void handlesTellJobsApart();
};

void TestAnalysisRunner::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("started");    // the order the jobs' work began
    QTest::addColumn<QString>("heard");      // what the owners heard, in order
    QTest::addColumn<QString>("handedOver"); // whose results were handed over
    QTest::addColumn<QString>("stopped");    // whose work saw a cancel request

    // One at a time, the others wait their turn in the order they were asked for, whoever owns them.
    QTest::newRow("queue") << "a=A.fit.-; b=B.fit.-; c=C.other.d1; ?a=running; ?b=waiting; ?c=waiting; "
                              "release a; ?b=running; ?c=waiting"
                           << "a b c" << "a:delivered@A b:delivered@B c:delivered@C" << "a b c" << "";
    // A newer job of the same owner and kind takes a waiting one's place in line, silently.
    QTest::newRow("replaces a waiting job")
        << "x=A.detect.-; a=B.fit.-; c=C.fit.-; b=B.fit.-; ?a=ended; ?b=waiting" << "x b c"
        << "x:delivered@A b:delivered@B c:delivered@C" << "x b c" << "";
    // ... and stops a running one, running next, ahead of those already waiting.
    QTest::newRow("restarts a running job")
        << "a=A.preview.-; x=B.fit.-; b=A.preview.-; ?a=ended; ?b=waiting; ?x=waiting" << "a b x"
        << "b:delivered@A x:delivered@B" << "b x" << "a";
    // The same kind from another owner, or another kind from the same owner, waits as usual.
    QTest::newRow("other owner or kind queues") << "a=A.fit.-; b=B.fit.-; c=A.methods.-; ?a=running; ?b=waiting; ?c=waiting"
                                                 << "a b c" << "a:delivered@A b:delivered@B c:delivered@A"
                                                 << "a b c" << "";
    // Cancelling a waiting job takes it out of the line, and its owner hears at once.
    QTest::newRow("cancel waiting") << "a=A.fit.-; b=B.fit.-; cancel b; ?b=ended" << "a"
                                    << "b:cancelled@B a:delivered@A" << "a" << "";
    // Cancelling a running job stops its work: no result, and the next one starts.
    QTest::newRow("cancel running") << "a=A.fit.-; b=B.fit.-; cancel a; release b" << "a b"
                                    << "a:cancelled@A b:delivered@B" << "b" << "a";
    // A handle of a job that has ended cancels nothing.
    QTest::newRow("cancel ended") << "a=A.fit.-; release a; b=A.fit.-; cancel a; ?b=running" << "a b"
                                  << "a:delivered@A b:delivered@A" << "a b" << "";
    // Stop, for an owner on its way out, ends a job without a word: a running one once its
    // worker has stopped, which Stop waits for; a waiting one at once.
    QTest::newRow("stop running") << "a=A.fit.-; b=B.fit.-; stop a; ?a=ended; ?b=waiting" << "a b"
                                  << "b:delivered@B" << "b" << "a";
    QTest::newRow("stop waiting") << "a=A.fit.-; b=B.fit.-; stop b; ?b=ended" << "a" << "a:delivered@A" << "a" << "";
    // A change of a document's points stops the running job made from them, drops the waiting
    // one, and leaves the jobs on no points or on another document's points running.
    QTest::newRow("points change drops only their jobs")
        << "a=A.fit.d1; b=B.detect.-; c=C.methods.d1; d=C.other.d2; add d1; ?c=ended; ?b=waiting" << "a b d"
        << "c:dropped@C a:dropped@A b:delivered@B d:delivered@C" << "b d" << "a";
    // Detection running while points come and go runs on and delivers.
    QTest::newRow("detection survives points") << "a=A.detect.-; b=B.fit.d1; add d1; add d1; ?a=running"
                                               << "a" << "b:dropped@B a:delivered@A" << "a" << "";
    // A job made from a document that goes away is dropped.
    QTest::newRow("document gone") << "a=A.fit.d1; b=B.fit.d2; kill d1; wait 20" << "a b"
                                   << "a:dropped@A b:delivered@B" << "b" << "a";
    // A job whose owner is destroyed ends without a word; its waiting jobs go with it.
    QTest::newRow("owner gone") << "a=A.fit.-; b=A.other.-; c=B.fit.-; kill A; ?b=ended; ?c=waiting" << "a c"
                                << "c:delivered@B" << "c" << "a";
}

void TestAnalysisRunner::scripts()
{
    QFETCH(QString, script);
    QFETCH(QString, started);
    QFETCH(QString, heard);
    QFETCH(QString, handedOver);
    QFETCH(QString, stopped);

    AnalysisRunner runner;
    Script run(runner);
    for (const QString &step : script.split(QLatin1Char(';'))) {
        const QString failed = run.Step(step.trimmed());
        if (!failed.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(step.trimmed(), failed)));
    }
    QVERIFY(run.Finish());
    QCOMPARE(run.log.started.join(QLatin1Char(' ')), started);
    QCOMPARE(run.log.heard.join(QLatin1Char(' ')), heard);
    QCOMPARE(run.log.handedOver.join(QLatin1Char(' ')), handedOver);
    QCOMPARE(run.log.stopped.join(QLatin1Char(' ')), stopped);
}

void TestAnalysisRunner::progressGoesToItsOwnerAlone()
{
    AnalysisRunner runner;
    Script run(runner);
    QVERIFY(run.Step(QStringLiteral("a=A.fit.-")).isEmpty());
    QVERIFY(run.Step(QStringLiteral("b=B.fit.-")).isEmpty());
    // A job that has run for a while reports its progress, to its owner only.
    QVERIFY(QTest::qWaitFor([&] { return run.log.progress[QStringLiteral("A")].size() >= 2; }, 3000));
    QVERIFY(run.log.progress[QStringLiteral("B")].isEmpty());
    QVERIFY(run.Step(QStringLiteral("release a")).isEmpty());
    // A job that waited says so as soon as it starts, not a moment later.
    QVERIFY(!run.log.progress[QStringLiteral("B")].isEmpty());
    QVERIFY(run.Finish());
    QCOMPARE(run.log.progress[QStringLiteral("A")].count(QStringLiteral("a")),
             run.log.progress[QStringLiteral("A")].size());
    QCOMPARE(run.log.progress[QStringLiteral("B")].count(QStringLiteral("b")),
             run.log.progress[QStringLiteral("B")].size());
}

void TestAnalysisRunner::handlesTellJobsApart()
{
    AnalysisRunner runner;
    QObject owner;
    const auto job = [](const QString &kind) {
        AnalysisJob j;
        j.kind = kind;
        j.work = [](const AnalysisControl &control) -> AnalysisJob::HandOver {
            while (!control.cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return {};
        };
        return j;
    };
    const AnalysisHandle first = runner.Start(&owner, job(QStringLiteral("one")));
    const AnalysisHandle second = runner.Start(&owner, job(QStringLiteral("two")));
    QVERIFY(!first.IsNull() && !second.IsNull());
    QVERIFY(!(first == second));
    QVERIFY(AnalysisHandle().IsNull());
    QCOMPARE(runner.StateOf(AnalysisHandle()), AnalysisRunner::State::Ended);
    // Stop waits for the running job's worker; the waiting one is untouched.
    runner.Stop(first);
    QCOMPARE(runner.StateOf(second), AnalysisRunner::State::Waiting);
    QVERIFY(QTest::qWaitFor([&] { return runner.StateOf(second) == AnalysisRunner::State::Running; }, 3000));
    // StopAll takes the waiting ones out at once and the running one when its worker has stopped.
    const AnalysisHandle third = runner.Start(&owner, job(QStringLiteral("three")));
    QCOMPARE(runner.StateOf(third), AnalysisRunner::State::Waiting);
    runner.StopAll();
    QVERIFY(!runner.IsActive(third));
    QVERIFY(!runner.IsRunning());
    QVERIFY(QTest::qWaitFor([&] { return !runner.IsActive(second); }, 3000));
    QVERIFY(!runner.IsActive(first));
}

QTEST_GUILESS_MAIN(TestAnalysisRunner)
#include "tst_analysisrunner.moc"
