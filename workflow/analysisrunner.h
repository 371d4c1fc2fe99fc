#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace fry {

class Document;

// What a running analysis reads and writes from its worker: a cancel request to honour and a
// count of the steps it has done.
struct AnalysisControl {
    const std::atomic<bool> *cancel = nullptr;
    std::atomic<int> *done = nullptr;
};

// How a job ended: its result handed over (Delivered), stopped on request (Cancelled), or
// stopped and its result thrown away because the points it read changed (Dropped).
enum class AnalysisOutcome { None, Delivered, Cancelled, Dropped };

// One long analysis: `work` runs on a worker thread on values it owns and returns the hand-over,
// which runs on the program's thread if the job was neither cancelled nor dropped.
struct AnalysisJob {
    using HandOver = std::function<void()>;
    std::function<HandOver(const AnalysisControl &)> work;
    // The progress line for `done` steps ("Objective fit: 12 of 200 resamples ...").
    std::function<QString(int done)> progressText;
    // What the job does for its owner ("objective fit"): a newer job of the same owner and kind
    // takes this one's place.
    QString kind;
    // The document whose points the work was made from, or none: a change of those points, or
    // the document's end, stops the job and drops its result. Jobs that do not read the points
    // (grain detection, a sample's sections) leave it empty and run on through such changes.
    QPointer<const Document> points;
    // To the owner alone, on the program's thread: the progress line while the job runs, and the
    // job's end (never for a job replaced by a newer one of its owner, nor once the owner is gone).
    std::function<void(const QString &text)> progress;
    std::function<void(AnalysisOutcome outcome)> finished;
};

// A job on the runner as its owner holds it: to ask its state, cancel it, or tell it from
// another. A default handle names no job.
class AnalysisHandle
{
public:
    AnalysisHandle() = default;
    [[nodiscard]] bool IsNull() const { return m_id == 0; }
    friend bool operator==(AnalysisHandle, AnalysisHandle) = default;

private:
    friend class AnalysisRunner;
    explicit AnalysisHandle(quint64 id) : m_id(id) {}
    quint64 m_id = 0;
};

// The runner of long analyses. One job runs at a time, on a worker, and uses the cores it
// likes; the others wait in a queue and start in the order they were asked for. The rules:
// - A job belongs to its owner: its progress and its end go to that owner alone, and it ends,
//   silently, when its owner is destroyed.
// - A newer job of the same owner and kind replaces the older one: a waiting one leaves the
//   queue and the newer takes its place; a running one is stopped and the newer runs next.
//   Either way the older one ends without a word (its owner asked for the newer).
// - A job made from a document's points is stopped, or leaves the queue, when those points
//   change, and its result is dropped even if it comes; other jobs run on.
// - The owner of a waiting job hears at once when it is cancelled or dropped; a running job's
//   end comes once its worker has stopped. A job stopped (Stop, StopAll) ends without a word.
// - A running job that has run for a moment reports its progress, then every 100 ms; one that
//   had to wait reports it as soon as it starts.
class AnalysisRunner : public QObject
{
    Q_OBJECT
public:
    using Outcome = AnalysisOutcome;
    enum class State { Ended, Waiting, Running };

    explicit AnalysisRunner(QObject *parent = nullptr);
    ~AnalysisRunner() override;

    // Starts `job` for `owner` (a window, a review), or queues it behind the running one.
    AnalysisHandle Start(QObject *owner, AnalysisJob job);
    // Ended for a job that has ended or never was.
    [[nodiscard]] State StateOf(AnalysisHandle handle) const;
    [[nodiscard]] bool IsActive(AnalysisHandle handle) const { return StateOf(handle) != State::Ended; }
    // Whether a job's worker is at work.
    [[nodiscard]] bool IsRunning() const { return m_watcher.isRunning(); }
    // Cancels the job: a waiting one leaves the queue (its owner hears it at once), a running one
    // is asked to stop (its owner hears it when it has).
    void Cancel(AnalysisHandle handle);
    // Cancels the job without a word to its owner and, if it runs, waits for its worker: for an
    // owner that closes or goes, and must not be called back on its way.
    void Stop(AnalysisHandle handle);
    // The same for every job (the program's end).
    void StopAll();

private:
    struct Entry;
    void StartNext();
    // Asks the running job to stop and to end without a word to its owner.
    void SilenceRunning();
    void ShowProgress();
    void JobFinished();
    void PointsChanged();
    void OwnerGone(QObject *owner);
    // Ends a job that never ran and tells its owner at once.
    void EndWaiting(std::shared_ptr<Entry> entry, Outcome outcome);
    [[nodiscard]] bool Stale(const Entry &entry) const;
    void Watch(const Document *document);

    QFutureWatcher<AnalysisJob::HandOver> m_watcher;
    QTimer m_progressTimer;
    std::shared_ptr<Entry> m_running;
    std::deque<std::shared_ptr<Entry>> m_queue;
    quint64 m_lastId = 0;
};

} // namespace fry
