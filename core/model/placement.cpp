#include "core/model/placement.h"

#include <cmath>
#include <cstdint>

namespace fry {

namespace {

// A value rounded to single precision and back. Out of line: GCC 12's vectorizer folds the round
// trip of two neighbouring fields into nothing, and the place would keep its double precision.
[[gnu::noinline]] double SinglePrecision(double value)
{
    return static_cast<float>(value);
}

} // namespace

PicturePlacement PicturePlacement::AsShown() const
{
    PicturePlacement p = *this;
    p.left = SinglePrecision(left);
    p.top = SinglePrecision(top);
    p.width = SinglePrecision(width);
    p.height = double(int32_t(std::lround(height)));
    return p;
}

} // namespace fry
