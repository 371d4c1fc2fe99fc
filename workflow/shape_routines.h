#pragma once

#include "core/formats/datafile.h"
#include "core/fry/fryraster.h"
#include "core/output/figure.h"
#include "core/output/rfphifigure.h"
#include "core/strain/rfphi.h"
#include "core/strain/strainregion.h"
#include "workflow/analysisrunner.h"

#include <QSizeF>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace fry {

class Dataset;
class Document;
class UserPixelMap;

// Normalized Fry on the Fry plot: distance 1 (touching grains) is drawn at the grains' median
// radii sum (twice the median of sqrt(a b)) in data units, so the plot's zoom and axes read as
// in the ordinary plot. Zero without usable grains.
[[nodiscard]] double NormalizedFryUnit(const std::vector<Grain> &grains);
// The dots of the enhanced normalized Fry plot (the vectors up to the fit's selection of nearer
// neighbours), times NormalizedFryUnit: in user units, and as centres on a surface of `map`.
[[nodiscard]] std::vector<QPointF> NormalizedFryPlotPoints(const std::vector<Grain> &grains);
[[nodiscard]] DotMask NormalizedFryDots(const std::vector<Grain> &grains, const UserPixelMap &map, int stamp);

// The Rf/phi fit of a dataset's grains, with the test of the initial orientations it implies.
struct RfPhiResult {
    std::vector<Grain> grains;
    StrainMethodFit fit;
    OrientationTest test;
    StrainMethodFit theta; // the theta-curve estimate beside the mean tensor
};
// The fit of `document`'s grains on the analysis runner; `deliver` receives it on the program's
// thread when the points have not changed meanwhile.
[[nodiscard]] AnalysisJob RfPhiJob(const Document &document,
                                   std::function<void(const RfPhiResult &)> deliver);
// The fit's line, its angles to the document's reference line when there is one; the same for
// the theta-curve estimate.
[[nodiscard]] QString RfPhiResultLine(const RfPhiResult &result, const Document &document);
[[nodiscard]] QString ThetaResultLine(const RfPhiResult &result, const Document &document);

// The Rf/phi view's figure with `options` chosen (a size of 0 mm: `screenSize` in figure units;
// the fit's line when the legend is asked for, tick labels and titles with the axes): the Save
// dialog over `window`, then the file written. Returns the line to show: what was written, or
// why not; "" when the Save dialog was cancelled.
[[nodiscard]] QString ExportRfPhiFigure(const Dataset &dataset, QWidget *window, RfPhiFigure figure,
                                        const FigureOptions &options, const QSizeF &screenSize);

} // namespace fry
