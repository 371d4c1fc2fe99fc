#include "workflow/objectivefit_routines.h"

#include "core/document/document.h"
#include "core/strain/objectivefit.h"
#include "core/strain/strainmethods.h"

namespace fry {

AnalysisJob ObjectiveFitJob(Document &document)
{
    AnalysisJob job;
    job.kind = QStringLiteral("objective fit");
    job.points = &document;
    const quint64 revision = document.State().revision;
    // Grain centroids where the points have them, and the centres' stated error.
    job.work = [dataset = StrainMethodInput{document.Points(), document.PointGrains(), document.State().centreError},
                revision, target = QPointer<Document>(&document)](const AnalysisControl &control) -> AnalysisJob::HandOver {
        StrainMethodOptions options;
        options.cancel = control.cancel;
        options.progress = [done = control.done](int resamples, int) { done->store(resamples); };
        ObjectiveFit fit;
        (void)RunStrainMethod(StrainMethod::Fry, dataset, options, &fit);
        if (fit.cancelled)
            return {};
        // A fit that found no ellipse takes the previous one away too.
        return [fit, revision, target] {
            if (target)
                (void)target->TakeObjectiveFit(fit, revision);
        };
    };
    job.progressText = [](int done) {
        return QStringLiteral("Objective fit: %1 of %2 resamples (Esc or Cancel stops it)")
            .arg(done)
            .arg(StrainMethodOptions().resamples);
    };
    return job;
}

QString StartObjectiveFit(AnalysisRunner &runner, Document &document, QObject *owner, AnalysisJob callbacks,
                          AnalysisHandle *started)
{
    // Counted on distinct centres: a hundred points on one spot are one centre.
    if (QString refusal = ObjectiveFitRefusal(document.Points()); !refusal.isEmpty())
        return refusal;
    AnalysisJob job = ObjectiveFitJob(document);
    job.progress = std::move(callbacks.progress);
    job.finished = std::move(callbacks.finished);
    *started = runner.Start(owner, std::move(job));
    return QString();
}

QString ObjectiveFitWaitingLine()
{
    return QStringLiteral("Objective fit: waiting for another analysis to end (Esc or Cancel stops it)");
}

QString ObjectiveFitLine(const Document &document, double refAngle)
{
    const DocumentState &state = document.State();
    if (!state.objectiveFit.ok)
        return QString();
    const QString line = ObjectiveFitText(state.objectiveFit, refAngle);
    if (!document.HasStaleObjectiveFit())
        return line;
    // The points' own revision is newer than the fit when they changed, not only their error.
    const bool pointsChanged = state.pointsRevision > state.objectiveRevision;
    return line + (pointsChanged ? QStringLiteral(". Stale: the points have changed since this fit.")
                                 : QStringLiteral(". Stale: the centre error has changed since this fit."));
}

std::optional<QString> ObjectiveFitEndedLine(AnalysisRunner::Outcome outcome, const Document &document,
                                             double refAngle, const QString &before)
{
    if (outcome == AnalysisRunner::Outcome::Delivered)
        return document.HasObjectiveFit() ? ObjectiveFitText(document.State().objectiveFit, refAngle)
                                          : QStringLiteral("No ellipse fits these points (do they lie on one line?).");
    // A cancelled fit leaves the previous results as they were.
    if (outcome == AnalysisRunner::Outcome::Cancelled)
        return before;
    return std::nullopt;
}

} // namespace fry
