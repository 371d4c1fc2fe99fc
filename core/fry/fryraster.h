#pragma once

#include "core/geometry/usermapping.h"
#include "core/model/datapoint.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fry {

// The x and y coordinates of the first `count` points (all of them by default), each axis in
// its own array, as the Fry raster reads them.
struct PointColumns {
    std::vector<int32_t> xs, ys;
    explicit PointColumns(const std::vector<DataPoint> &points, size_t count = SIZE_MAX)
        : xs(std::min(count, points.size())), ys(xs.size())
    {
        for (size_t k = 0; k < xs.size(); ++k) {
            xs[k] = points[k].x;
            ys[k] = points[k].y;
        }
    }
};

// Dot centres in pixel coordinates: bits[(py - originY) * width + (px - originX)] is 1 where a
// dot is centred. The region always covers every centre whose stamp can touch the surface.
struct DotMask {
    int originX = 0;
    int originY = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    [[nodiscard]] bool empty() const { return bits.empty(); }
    [[nodiscard]] bool operator==(const DotMask &other) const = default;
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

// The vector instructions of the pair loop. By default the best the processor runs, chosen at
// run time; a lower one can be forced to measure it (an unavailable one falls back).
enum class PairKernel { Best, Portable, Avx2, Avx512 };
void ForcePairKernel(PairKernel kernel);
[[nodiscard]] PairKernel ActivePairKernel(); // never Best
[[nodiscard]] const char *PairKernelName(PairKernel kernel);

// The Fry dots of points first..count-1 of the `count` points (xs[k], ys[k]): for each such n and
// each i < n, a dot at (x(n) - x(i), y(n) - y(i)) and one at its opposite, each difference
// converted to single precision as the per-dot path does. Computes each dot's pixel in vector
// arithmetic, skips pairs too far apart to land on the surface, uses the plot's point symmetry
// when the mapping allows it, and up to `threads` threads; the result equals drawing each dot
// on its own.
[[nodiscard]] DotMask FryPairCentres(const int32_t *xs, const int32_t *ys, int first, int count,
                                     const UserPixelMap &map, int stamp, int threads = 2);

// The dot centres of a Fry plot whose points change one at a time. Keeps its own copy of the
// points; after a removal it holds exactly the dots of the remaining points. The first removal
// after a rebuild counts the dots at every centre (about the cost of a rebuild); later
// removals and additions update those counts and cost about one pass over the points.
class FryRaster
{
public:
    // All dots of points (xs[k], ys[k]), k < count, drawn afresh.
    const DotMask &Rebuild(const int32_t *xs, const int32_t *ys, int count, const UserPixelMap &map,
                           int stamp, int threads = 2);
    // Appends a point; returns the centres of its own dots, to be drawn on top of the plot.
    DotMask AddPoint(int32_t x, int32_t y);
    // Removes point `index` (0-based; out of range changes nothing); returns all centres.
    const DotMask &RemovePoint(int index);
    // Counts the dots at every centre now, so that the next removal is cheap.
    void PrepareRemoval();

    [[nodiscard]] const DotMask &Centres() const { return m_centres; }
    [[nodiscard]] int PointCount() const { return int(m_xs.size()); }
    [[nodiscard]] bool IsBuiltFor(const UserPixelMap &map, int stamp) const
    {
        return m_built && m_map == map && m_stamp == stamp;
    }

private:
    void CountAll();
    template <typename Visit> void ForEachDotOf(int32_t x, int32_t y, int skip, Visit visit) const;

    std::vector<int32_t> m_xs;
    std::vector<int32_t> m_ys;
    UserPixelMap m_map;
    int m_stamp = 1;
    int m_threads = 2;
    bool m_built = false;
    DotMask m_centres;
    std::vector<uint32_t> m_counts; // dots per centre of m_centres; empty until needed
};

} // namespace fry
