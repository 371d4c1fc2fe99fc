#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace fry {

// What a running analysis reads and writes from its worker: a cancel request to honour and a
// count of the steps it has done.
struct AnalysisControl {
    const std::atomic<bool> *cancel = nullptr;
    std::atomic<int> *done = nullptr;
};

// One long analysis: `work` runs on a worker thread on values it owns and returns the hand-over,
// which runs on the program's thread if the document still holds the points it was made from.
struct AnalysisJob {
    using HandOver = std::function<void()>;
    std::function<HandOver(const AnalysisControl &)> work;
    // The progress line for `done` steps ("Objective fit: 12 of 200 resamples ...").
    std::function<QString(int done)> progressText;
};

// The one runner of long analyses. It starts a job on a worker (one at a time), reports its
// progress once it has run for a moment, cancels it on request or when the document's points
// change, and hands its result to the document only when they have not changed since it began.
class AnalysisRunner : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { None, Delivered, Cancelled, Dropped };
    Q_ENUM(Outcome)

    static AnalysisRunner &The();

    // False when a job is running already.
    bool Start(AnalysisJob job);
    [[nodiscard]] bool IsRunning() const { return m_watcher.isRunning(); }
    void Cancel();
    // Cancels a running job and waits for its worker (a closing window, the program's end).
    void Stop();

Q_SIGNALS:
    // The job has run for a while: its progress line, repeated as it goes on.
    void Progress(const QString &text);
    // The job has ended: its result handed over (Delivered), or not.
    void Finished(fry::AnalysisRunner::Outcome outcome);

private:
    AnalysisRunner();
    void ShowProgress();
    void JobFinished();
    void PointsChanged();

    QFutureWatcher<AnalysisJob::HandOver> m_watcher;
    QTimer m_progressTimer;
    AnalysisJob m_job;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<std::atomic<int>> m_done;
    quint64 m_revision = 0;
};

} // namespace fry
