#include "workflow/analysisrunner.h"

#include "core/document/document.h"

#include <QtConcurrent/QtConcurrentRun>

namespace fry {

namespace {

// A job still running after this long shows its progress, then every 100 ms.
constexpr int kProgressDelayMs = 300;
constexpr int kProgressEveryMs = 100;

} // namespace

AnalysisRunner &AnalysisRunner::The()
{
    static AnalysisRunner runner;
    return runner;
}

AnalysisRunner::AnalysisRunner()
{
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, &AnalysisRunner::ShowProgress);
    connect(&m_watcher, &QFutureWatcher<AnalysisJob::HandOver>::finished, this, &AnalysisRunner::JobFinished);
    Document &document = TheDocument();
    connect(&document, &Document::PointAdded, this, &AnalysisRunner::PointsChanged);
    connect(&document, &Document::PointRemoved, this, &AnalysisRunner::PointsChanged);
    connect(&document, &Document::PointsReplaced, this, &AnalysisRunner::PointsChanged);
}

bool AnalysisRunner::Start(AnalysisJob job)
{
    if (IsRunning())
        return false;
    m_job = std::move(job);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_done = std::make_shared<std::atomic<int>>(0);
    m_revision = TheDocument().State().revision;
    // The worker holds its own references to the flags and the work, so that they outlive it.
    m_watcher.setFuture(QtConcurrent::run([work = m_job.work, cancel = m_cancel, done = m_done] {
        return work(AnalysisControl{cancel.get(), done.get()});
    }));
    m_progressTimer.start(kProgressDelayMs);
    return true;
}

void AnalysisRunner::Cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

void AnalysisRunner::Stop()
{
    Cancel();
    m_watcher.waitForFinished();
}

void AnalysisRunner::ShowProgress()
{
    if (!IsRunning())
        return;
    if (m_job.progressText)
        Q_EMIT Progress(m_job.progressText(m_done->load()));
    m_progressTimer.start(kProgressEveryMs);
}

void AnalysisRunner::PointsChanged()
{
    // A job running on points that are no longer there is of no use: it stops, and whatever
    // it returns is dropped.
    if (IsRunning() && TheDocument().State().revision != m_revision)
        Cancel();
}

void AnalysisRunner::JobFinished()
{
    m_progressTimer.stop();
    const AnalysisJob::HandOver handOver = m_watcher.result();
    Outcome outcome = Outcome::Delivered;
    if (TheDocument().State().revision != m_revision)
        outcome = Outcome::Dropped;
    else if (m_cancel->load())
        outcome = Outcome::Cancelled;
    if (outcome == Outcome::Delivered && handOver)
        handOver();
    Q_EMIT Finished(outcome);
}

} // namespace fry
