/*
 * Groups points into square blocks, draws blocks with replacement and runs the seeded loop that
 * repeats a fit over such draws. One generator passes by reference through every callback of a
 * run, so each resample continues where the last stopped. ResampledDeviations builds on
 * ForEachResample and gathers its callback's results.
 */
#include "core/strain/resampling.h"

#include <algorithm>

namespace fry {

ResampleBlocks SquareBlocks(const std::vector<PlanePoint> &points, double side)
{
    ResampleBlocks blocks;
    const NeighbourGrid grid(points, side);
    // Empty cells keep 0, which no point looks up: with cells 0 and 2 of three filled, this holds
    // 0, 0, 1.
    std::vector<uint32_t> number(grid.CellCount(), 0);
    for (size_t c = 0; c < grid.CellCount(); ++c)
        if (!grid.CellIsEmpty(c))
            number[c] = uint32_t(blocks.count++);
    blocks.blockOf.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        blocks.blockOf[i] = number[grid.CellOf(i)];
    return blocks;
}

const std::vector<uint32_t> &BlockDraws::Draw(std::mt19937_64 &random)
{
    // The counts are reused, so the next Draw overwrites what an earlier returned reference shows.
    std::fill(m_drawn.begin(), m_drawn.end(), 0);
    for (size_t k = 0; k < m_drawn.size(); ++k)
        ++m_drawn[m_pick(random)];
    return m_drawn;
}

bool ForEachResample(int count, uint64_t seed, const std::function<void(int, int)> &progress,
                     const std::atomic<bool> *cancel, const std::function<void(std::mt19937_64 &)> &each)
{
    count = std::max(count, 0);
    // 250 resamples report every 2; below 100 the quotient is 0, which the modulo cannot take.
    const int reportEvery = std::max(1, count / 100);
    std::mt19937_64 random(seed);
    for (int b = 0; b < count; ++b) {
        if (Cancelled(cancel))
            return false;
        each(random);
        if (progress && ((b + 1) % reportEvery == 0 || b + 1 == count))
            progress(b + 1, count);
    }
    return true;
}

std::optional<std::vector<PlanePoint>>
ResampledDeviations(const StrainMethodOptions &options,
                    const std::function<std::optional<PlanePoint>(std::mt19937_64 &)> &deviation)
{
    std::vector<PlanePoint> deviations;
    deviations.reserve(size_t(std::max(options.resamples, 0)));
    const bool done = ForEachResample(options.resamples, options.seed, options.progress, options.cancel,
                                      [&](std::mt19937_64 &random) {
                                          // A resample without a fit is not replaced, so the
                                          // result may be shorter than options.resamples.
                                          if (const std::optional<PlanePoint> d = deviation(random))
                                              deviations.push_back(*d);
                                      });
    if (!done)
        return std::nullopt;
    return deviations;
}

} // namespace fry
