#pragma once

#include "core/fry/fryraster.h"

#include <vector>

namespace fry::test {

// The reference for every fast Fry raster: the centres of every dot of every pair of points,
// marked one by one with the mapping.
inline DotMask DirectCentres(const std::vector<int32_t> &xs, const std::vector<int32_t> &ys,
                             const UserPixelMap &map, int stamp)
{
    DotMask mask = MakeDotMask(map, stamp);
    for (size_t n = 1; n < xs.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            const float dx = float(int64_t(xs[n]) - xs[i]);
            const float dy = float(int64_t(ys[n]) - ys[i]);
            MarkDot(mask, map, dx, dy);
            MarkDot(mask, map, -dx, -dy);
        }
    return mask;
}

} // namespace fry::test
