#pragma once

#include "workflow/analysisrunner.h"

#include <QString>

#include <optional>

namespace fry {

class Document;

// The objective fit of the document's points as a job for the analysis runner; its result
// goes to the document.
[[nodiscard]] AnalysisJob ObjectiveFitJob(const Document &document);

// Starts the objective fit of the document's points on the runner, which works on its own copy
// of them: nothing when it started; why not when the points cannot be fitted; "" when another
// analysis is running.
[[nodiscard]] std::optional<QString> StartObjectiveFit(const Document &document);

// The info line once an objective fit has ended with `outcome`: the fit's line, that no ellipse
// fits, or (cancelled) the line that stood before the fit, `before`; nothing when it stays.
[[nodiscard]] std::optional<QString> ObjectiveFitEndedLine(AnalysisRunner::Outcome outcome, const Document &document,
                                                           double refAngle, const QString &before);

} // namespace fry
