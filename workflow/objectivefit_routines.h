#pragma once

#include "workflow/analysisrunner.h"

namespace fry {

class Document;

// The objective fit of the document's points as a job for the analysis runner; its result
// goes to the document.
[[nodiscard]] AnalysisJob ObjectiveFitJob(const Document &document);

} // namespace fry
