#pragma once

#include "core/objectivefit.h"

#include <QString>

namespace fry {

// The Fry plot window's line of objective-fit results: the ratio and the angle to the
// reference line (`refAngle`, radians), each with its 95 % interval, and the resamples used.
[[nodiscard]] QString ObjectiveFitSummary(const ObjectiveFit &fit, double refAngle);

// Why no fit was made for a dataset of `points` points.
[[nodiscard]] QString ObjectiveFitTooFewText(int points);

} // namespace fry
