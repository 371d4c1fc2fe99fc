#pragma once

#include "workflow/analysisrunner.h"

#include "core/output/methodsfigure.h"
#include "core/strain/strainmethods.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>


namespace fry {

class Document;
struct DocumentState;
struct ResultsReport;

using MethodFits = std::array<std::optional<StrainMethodFit>, kStrainMethods.size()>;

// The strain methods on the document's points, grains and centre error as one job for the
// analysis runner, `resamples` each; the methods that need grains refuse a dataset without them.
// Its hand-over stores the four results and gives the Fry result to the objective fit, so that
// the fitted ellipse and the table agree.
[[nodiscard]] AnalysisJob StrainMethodsJob(Document &document,
                                           int resamples = StrainMethodOptions().resamples);

// The stored results were made from the points and centre error as they are now.
[[nodiscard]] bool MethodFitsCurrent(const DocumentState &state);
// Results there are, made for these very points, stale only because the centre error changed.
[[nodiscard]] bool MethodFitsStaleByCentreError(const DocumentState &state);
[[nodiscard]] bool HasMethodFits(const DocumentState &state);

// Whether method i's result agrees with every other method that gave one (none when it gave
// none itself, or no other method gave one).
[[nodiscard]] std::optional<bool> MethodAgreesWithOthers(const MethodFits &fits, size_t i);
// Whether all the methods that gave a result agree pairwise (none when fewer than two did).
[[nodiscard]] std::optional<bool> AllMethodsAgree(const MethodFits &fits);

// Which methods disagree and why that may be, for the table's status line: "" when every pair
// of results agrees.
[[nodiscard]] QString MethodsDisagreementText(const MethodFits &fits);
// The resamples the methods that gave a result used: "500 resamples each", or each method's
// count when they differ or only one gave a result ("resamples: Fry 480, Rf/φ 500"); "" when
// none gave a result.
[[nodiscard]] QString MethodsResamplesText(const MethodFits &fits);

// One row of the methods table as text: method, R, R 95 %, angle to the reference line,
// angle 95 %, points or grains used, agrees, note.
// The long axis is given to the reference line (`toRefLine`) or, without one, to the x axis.
[[nodiscard]] QStringList MethodsTableHeader(bool toRefLine = true);
[[nodiscard]] std::vector<QStringList> MethodsTableRows(const MethodFits &fits, double refAngle);
// The table as tab-separated lines (the header first), for the clipboard.
// The methods picture of the table's rows, in the same order (a method added to the table
// shows up in it), with the hand fit of the document marked when there is one.
[[nodiscard]] MethodsFigure MethodsFigureOf(const DocumentState &state);
[[nodiscard]] QString MethodsTableText(const std::vector<QStringList> &rows, bool toRefLine = true);

// The report's other methods (Delaunay, Rf/phi, normalized Fry) and whether the methods agree,
// from the document's results while they are current; left empty otherwise.
void FillOtherMethods(ResultsReport &report, const DocumentState &state);

// The mean distance from each point to its nearest neighbour, in data units (0 below two points).
[[nodiscard]] double MeanNearestPointDistance(const std::vector<DataPoint> &points);

} // namespace fry
