/*
 * Computes where a background picture sits in a view, and scroll steps of a fiftieth of the view.
 */
#include "core/imageplacement.h"

#include "util/numbers.h"

#include <cmath>

namespace fry {

namespace {

int32_t ClampedRound(double v)
{
    const auto r = ToInt32HalfEven(v);
    if (r)
        return *r;
    // Without an int32 result, a positive value saturates; NaN or a negative one gives 0.
    return v > 0 ? INT32_MAX : 0;
}

} // namespace

ImagePlacement PlaceImageIn(double aspect, double sw, double sh)
{
    ImagePlacement p;
    const double absW = std::fabs(sw);
    const double absH = std::fabs(sh);
    p.left = 0;
    p.top = static_cast<float>(absH);
    // In a 100 by 80 view, aspect 2 gives 100 by 50, while 0.5 gives 100 by 200 and overruns the
    // height.
    const bool fitWidth =
        aspect >= 1 ? float(absH) >= float(absW / aspect) : float(absW) >= float(absH * aspect);
    if (fitWidth) {
        p.width = static_cast<float>(sw);
        p.height = ClampedRound(sw / aspect);
    } else {
        p.height = ClampedRound(absH);
        p.width = static_cast<float>(double(p.height) * aspect);
    }
    p.scrollStepX = absW / 50;
    p.scrollStepY = absH / 50;
    return p;
}

} // namespace fry
