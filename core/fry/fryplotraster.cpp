/*
 * Keeps a Fry raster usable while the pair counts that a removal needs are made on another thread.
 * The worker counts on a copy; points added meanwhile are drawn in the current raster and also
 * logged. TakeOverCounts replays the log on the counted copy and puts it in place of the raster.
 * Rebuild lets go of a running count, which belongs to the old points.
 */
#include "core/fry/fryplotraster.h"

#include <algorithm>
#include <chrono>

namespace fry {

namespace {

bool IsReady(const std::future<FryRaster> &f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

const DotMask &FryPlotRaster::Rebuild(const int32_t *xs, const int32_t *ys, int count,
                                      const UserPixelMap &map, int stamp, int threads)
{
    ForgetWorker();
    m_counted = false;
    return m_raster.Rebuild(xs, ys, count, map, stamp, threads);
}

DotMask FryPlotRaster::AddPoint(int32_t x, int32_t y)
{
    if (m_worker)
        m_worker->addedSince.emplace_back(x, y);
    return m_raster.AddPoint(x, y);
}

std::optional<DotMask> FryPlotRaster::AddNextPoint(const std::vector<DataPoint> &points, size_t index,
                                                  const UserPixelMap &map, int stamp)
{
    if (index >= points.size())
        return std::nullopt;
    // When the raster is still empty at the second point, the first goes in before it; a lone
    // point has no pair, so its mask is not passed on.
    if (index == 1 && Holds(map, stamp, 0))
        AddPoint(points[0].x, points[0].y);
    if (!Holds(map, stamp, int(index)))
        return std::nullopt;
    return AddPoint(points[index].x, points[index].y);
}

const DotMask &FryPlotRaster::RemovePoint(int index)
{
    // Waits here if the worker is still counting.
    if (m_worker)
        TakeOverCounts();
    // FryRaster counts all pairs itself when it has no counts yet.
    m_counted = true;
    return m_raster.RemovePoint(index);
}

void FryPlotRaster::PrepareRemovalInBackground()
{
    if (m_counted || m_worker)
        return;
    Worker worker;
    // The copy is captured by value, so the worker shares no raster with this thread; mutable lets
    // it be changed.
    worker.counted = std::async(std::launch::async, [copy = m_raster]() mutable {
        copy.PrepareRemoval();
        return copy;
    });
    m_worker = std::move(worker);
}

bool FryPlotRaster::RemovalPrepared()
{
    if (m_worker && IsReady(m_worker->counted))
        TakeOverCounts();
    return m_counted;
}

void FryPlotRaster::TakeOverCounts()
{
    FryRaster counted = m_worker->counted.get();
    for (const auto &[x, y] : m_worker->addedSince)
        counted.AddPoint(x, y);
    m_worker.reset();
    m_raster = std::move(counted);
    m_counted = true;
}

// A future from std::async waits for its task when destroyed, so a running one is parked in
// m_abandoned and erased on a later call, once it is ready.
void FryPlotRaster::ForgetWorker()
{
    m_abandoned.erase(std::remove_if(m_abandoned.begin(), m_abandoned.end(), IsReady), m_abandoned.end());
    if (m_worker) {
        m_abandoned.push_back(std::move(m_worker->counted));
        m_worker.reset();
    }
}

} // namespace fry
