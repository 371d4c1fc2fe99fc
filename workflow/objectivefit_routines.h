#pragma once

#include "workflow/analysisrunner.h"

#include <QString>

#include <optional>

namespace fry {

class Document;

// The objective fit of the document's points as a job for the analysis runner, made from its
// points; its result goes to the document.
[[nodiscard]] AnalysisJob ObjectiveFitJob(Document &document);

// Starts the objective fit of the document's points on `runner` for `owner`, which hears of it
// through `callbacks`' progress and finished; the job works on its own copy of the points and
// may wait for another analysis to end. Why not when the points cannot be fitted (no job then);
// else "" and the job's handle in `started`.
[[nodiscard]] QString StartObjectiveFit(AnalysisRunner &runner, Document &document, QObject *owner,
                                        AnalysisJob callbacks, AnalysisHandle *started);

// The Fry window's line while its objective fit waits for another analysis to end.
[[nodiscard]] QString ObjectiveFitWaitingLine();

// The Fry window's line for the document's objective fit, its angles to the reference line at
// `refAngle`: the fit's line, which says so when the points or the centre error have changed
// since the fit (a stale fit); "" without a fit.
[[nodiscard]] QString ObjectiveFitLine(const Document &document, double refAngle);

// The info line once an objective fit has ended with `outcome`: the fit's line, that no ellipse
// fits, or (cancelled) the line that stood before the fit, `before`; nothing when it stays.
[[nodiscard]] std::optional<QString> ObjectiveFitEndedLine(AnalysisRunner::Outcome outcome, const Document &document,
                                                           double refAngle, const QString &before);

} // namespace fry
