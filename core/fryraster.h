#pragma once

#include "core/usermapping.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace fry {

// Dot centres in pixel coordinates: bits[(py - originY) * width + (px - originX)] is 1 where a
// dot is centred. The region always covers every centre whose stamp can touch the surface.
struct DotMask {
    int originX = 0;
    int originY = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    [[nodiscard]] bool empty() const { return bits.empty(); }
};

// Pixels covered by a dot `stamp` pixels across centred on p: p - stamp/2 .. p - stamp/2 + stamp - 1.
[[nodiscard]] inline int StampStart(int p, int stamp)
{
    return p - stamp / 2;
}

// An empty mask able to hold every relevant centre for a surface of the map's size.
[[nodiscard]] DotMask MakeDotMask(const UserPixelMap &map, int stamp);

// Marks the centre of a dot at user point (ux, uy) (single precision, as the surface takes it).
void MarkDot(DotMask &mask, const UserPixelMap &map, float ux, float uy);

// Colours every pixel covered by a stamp at a marked centre (copy pen).
void StampMask(QImage &image, const DotMask &mask, int stamp, QRgb colour);

// The Fry dots of points nFrom..nTo (1-based; point k is (xs[k-1], ys[k-1])): for each n and
// each i < n, a dot at (x(n) - x(i), y(n) - y(i)) and one at its opposite, each difference
// converted to single precision as the per-dot path does. Uses lookup tables over the
// visible differences, the plot's point symmetry when the mapping allows it, and up to
// `threads` threads; the result equals drawing each dot on its own.
[[nodiscard]] DotMask FryPairCentres(const int32_t *xs, const int32_t *ys, int nFrom, int nTo,
                                     const UserPixelMap &map, int stamp, int threads = 2);

} // namespace fry
