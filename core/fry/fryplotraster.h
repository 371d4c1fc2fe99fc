#pragma once

#include "core/fry/fryraster.h"

#include <cstdint>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace fry {

// The raster held beside the Fry plot: a FryRaster whose dot counts (what makes a removal
// cheap) can be prepared on a worker thread while the program waits for input. Points added
// meanwhile are replayed on the counted copy when it is taken over; a rebuild forgets it. A
// removal that comes before the counts are ready waits for the worker instead of counting
// again.
class FryPlotRaster
{
public:
    FryPlotRaster() = default;
    ~FryPlotRaster() = default; // waits for workers still counting (their futures block)
    FryPlotRaster(const FryPlotRaster &) = delete;
    FryPlotRaster &operator=(const FryPlotRaster &) = delete;

    const DotMask &Rebuild(const int32_t *xs, const int32_t *ys, int count, const UserPixelMap &map,
                           int stamp, int threads = 2);
    // Appends a point; returns the centres of its own dots.
    DotMask AddPoint(int32_t x, int32_t y);
    // Appends point `index` of `points` when the raster, built for this mapping and stamp, holds
    // exactly the points before it, and returns the centres of its dots; none when it does not
    // (the caller draws those dots another way). A raster built with no point takes the first
    // on the way, as one point has no dots.
    std::optional<DotMask> AddNextPoint(const std::vector<DataPoint> &points, size_t index, const UserPixelMap &map,
                                        int stamp);
    // Removes point `index` (0-based); returns all centres.
    const DotMask &RemovePoint(int index);
    // Starts counting the dots per centre on a worker thread, unless they are counted or being
    // counted already.
    void PrepareRemovalInBackground();
    // True when the next removal needs no count of all pairs (takes over a finished worker's
    // counts without waiting).
    [[nodiscard]] bool RemovalPrepared();

    [[nodiscard]] const DotMask &Centres() const { return m_raster.Centres(); }
    [[nodiscard]] int PointCount() const { return m_raster.PointCount(); }
    [[nodiscard]] bool IsBuiltFor(const UserPixelMap &map, int stamp) const
    {
        return m_raster.IsBuiltFor(map, stamp);
    }
    // Built for this mapping and stamp and holding exactly `points` points: a change of one point
    // can then be made to it instead of drawing every pair again.
    [[nodiscard]] bool Holds(const UserPixelMap &map, int stamp, int points) const
    {
        return IsBuiltFor(map, stamp) && PointCount() == points;
    }

private:
    void TakeOverCounts();
    void ForgetWorker();

    struct Worker {
        std::future<FryRaster> counted;
        std::vector<std::pair<int32_t, int32_t>> addedSince;
    };
    FryRaster m_raster;
    bool m_counted = false; // m_raster holds its dot counts
    std::optional<Worker> m_worker;
    // Workers whose result is no longer wanted; kept until they finish, so that dropping one
    // never waits for it.
    std::vector<std::future<FryRaster>> m_abandoned;
};

} // namespace fry
