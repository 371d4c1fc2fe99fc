#include "workflow/analysisrunner.h"

#include "core/document/document.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace fry {

namespace {

// A job still running after this long shows its progress, then every 100 ms.
constexpr int kProgressDelayMs = 300;
constexpr int kProgressEveryMs = 100;

} // namespace

struct AnalysisRunner::Entry {
    quint64 id = 0;
    QPointer<QObject> owner;
    const QObject *ownerKey = nullptr; // the owner's address, to match it once it is gone
    AnalysisJob job;
    bool readsPoints = false;
    quint64 revision = 0; // of the points the work was made from
    bool silent = false;  // replaced by a newer job, or its owner gone: it ends without a word
    bool waited = false;  // it had to wait for another job
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> done = std::make_shared<std::atomic<int>>(0);
};

AnalysisRunner::AnalysisRunner(QObject *parent) : QObject(parent)
{
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, &AnalysisRunner::ShowProgress);
    connect(&m_watcher, &QFutureWatcher<AnalysisJob::HandOver>::finished, this, &AnalysisRunner::JobFinished);
}

AnalysisRunner::~AnalysisRunner()
{
    // The workers hold their own references to what they use; none may outlive the runner.
    m_queue.clear();
    if (m_running)
        m_running->cancel->store(true);
    m_watcher.waitForFinished();
}

void AnalysisRunner::Watch(const Document *document)
{
    connect(document, &Document::PointAdded, this, &AnalysisRunner::PointsChanged, Qt::UniqueConnection);
    connect(document, &Document::PointRemoved, this, &AnalysisRunner::PointsChanged, Qt::UniqueConnection);
    connect(document, &Document::PointsReplaced, this, &AnalysisRunner::PointsChanged, Qt::UniqueConnection);
    // Queued: by then the jobs' pointers to the document are empty.
    connect(document, &QObject::destroyed, this, &AnalysisRunner::PointsChanged,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

AnalysisHandle AnalysisRunner::Start(QObject *owner, AnalysisJob job)
{
    auto entry = std::make_shared<Entry>();
    entry->id = ++m_lastId;
    entry->owner = owner;
    entry->ownerKey = owner;
    entry->readsPoints = !job.points.isNull();
    if (entry->readsPoints) {
        entry->revision = job.points->State().revision;
        Watch(job.points.data());
    }
    entry->job = std::move(job);
    if (owner)
        connect(owner, &QObject::destroyed, this, &AnalysisRunner::OwnerGone, Qt::UniqueConnection);

    // The newer job of an owner and kind takes the older one's place in line.
    auto place = m_queue.end();
    const auto same = [&](const Entry &other) {
        return owner && other.ownerKey == owner && other.job.kind == entry->job.kind;
    };
    if (m_running && !m_running->silent && same(*m_running)) {
        SilenceRunning();
        place = m_queue.begin();
    } else if (auto older = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto &e) { return same(*e); });
               older != m_queue.end()) {
        place = m_queue.erase(older);
    }
    m_queue.insert(place, entry);
    StartNext();
    entry->waited = entry != m_running;
    return AnalysisHandle(entry->id);
}

void AnalysisRunner::SilenceRunning()
{
    m_running->silent = true;
    m_running->cancel->store(true);
}

void AnalysisRunner::StartNext()
{
    if (m_running || m_queue.empty())
        return;
    m_running = m_queue.front();
    m_queue.pop_front();
    // The worker holds its own references to the flags and the work, so that they outlive it.
    m_watcher.setFuture(QtConcurrent::run([work = m_running->job.work, cancel = m_running->cancel,
                                           done = m_running->done] {
        return work ? work(AnalysisControl{cancel.get(), done.get()}) : AnalysisJob::HandOver();
    }));
    // A job that waited tells its owner at once that it runs now, in place of its waiting line.
    if (m_running->waited)
        ShowProgress();
    else
        m_progressTimer.start(kProgressDelayMs);
}

AnalysisRunner::State AnalysisRunner::StateOf(AnalysisHandle handle) const
{
    if (handle.IsNull())
        return State::Ended;
    if (m_running && m_running->id == handle.m_id && !m_running->silent)
        return State::Running;
    const bool waiting = std::any_of(m_queue.begin(), m_queue.end(), [&](const auto &e) { return e->id == handle.m_id; });
    return waiting ? State::Waiting : State::Ended;
}

void AnalysisRunner::EndWaiting(std::shared_ptr<Entry> entry, Outcome outcome)
{
    // Out of the queue before its owner hears, as the owner may start another job from here;
    // `entry` is a copy, so it outlives the queue's.
    std::erase(m_queue, entry);
    if (entry->owner && entry->job.finished)
        entry->job.finished(outcome);
}

void AnalysisRunner::Cancel(AnalysisHandle handle)
{
    if (handle.IsNull())
        return;
    if (m_running && m_running->id == handle.m_id) {
        m_running->cancel->store(true);
        return;
    }
    if (auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto &e) { return e->id == handle.m_id; });
        it != m_queue.end())
        EndWaiting(*it, Outcome::Cancelled);
}

void AnalysisRunner::Stop(AnalysisHandle handle)
{
    if (handle.IsNull())
        return;
    std::erase_if(m_queue, [&](const auto &e) { return e->id == handle.m_id; });
    if (m_running && m_running->id == handle.m_id) {
        SilenceRunning();
        m_watcher.waitForFinished();
    }
}

void AnalysisRunner::StopAll()
{
    m_queue.clear();
    if (m_running) {
        SilenceRunning();
        m_watcher.waitForFinished();
    }
}

void AnalysisRunner::ShowProgress()
{
    if (!m_running)
        return;
    const Entry &entry = *m_running;
    if (!entry.silent && entry.owner && entry.job.progress && entry.job.progressText)
        entry.job.progress(entry.job.progressText(entry.done->load()));
    m_progressTimer.start(kProgressEveryMs);
}

bool AnalysisRunner::Stale(const Entry &entry) const
{
    return entry.readsPoints && (entry.job.points.isNull() || entry.job.points->State().revision != entry.revision);
}

void AnalysisRunner::PointsChanged()
{
    // A job made from points that are no longer there is of no use: it stops, or never starts,
    // and whatever it returns is dropped.
    if (m_running && Stale(*m_running))
        m_running->cancel->store(true);
    std::vector<std::shared_ptr<Entry>> stale;
    std::copy_if(m_queue.begin(), m_queue.end(), std::back_inserter(stale), [this](const auto &e) { return Stale(*e); });
    for (const auto &entry : stale)
        EndWaiting(entry, Outcome::Dropped);
}

void AnalysisRunner::OwnerGone(QObject *owner)
{
    if (m_running && m_running->ownerKey == owner)
        SilenceRunning();
    std::erase_if(m_queue, [owner](const auto &e) { return e->ownerKey == owner; });
}

void AnalysisRunner::JobFinished()
{
    m_progressTimer.stop();
    const std::shared_ptr<Entry> entry = std::exchange(m_running, nullptr);
    if (!entry)
        return;
    const AnalysisJob::HandOver handOver = m_watcher.result();
    const bool ownerGone = entry->ownerKey && !entry->owner;
    if (!entry->silent && !ownerGone) {
        Outcome outcome = Outcome::Delivered;
        if (Stale(*entry))
            outcome = Outcome::Dropped;
        else if (entry->cancel->load())
            outcome = Outcome::Cancelled;
        if (outcome == Outcome::Delivered && handOver)
            handOver();
        // The owner may start its next job from here: it queues behind those already waiting.
        if (entry->job.finished && entry->owner)
            entry->job.finished(outcome);
    }
    StartNext();
}

} // namespace fry
