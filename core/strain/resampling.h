#pragma once

#include "core/strain/neighbours.h"
#include "core/strain/strainregion.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace fry {

// How the strain fits resample their data for a confidence region: blocks of points drawn with
// replacement from one random stream per fit, so that the same seed gives the same region.

// The blocks that resampling draws: the points of a block are drawn together, because
// neighbouring points share what a fit takes from them.
struct ResampleBlocks {
    std::vector<uint32_t> blockOf; // each point's block, numbered from 0
    size_t count = 0;
};
// Square blocks `side` across over the points; only the squares that hold a point are blocks.
[[nodiscard]] ResampleBlocks SquareBlocks(const std::vector<PlanePoint> &points, double side);

// The draws of one resample: as many blocks as there are, each drawn with replacement.
class BlockDraws
{
public:
    explicit BlockDraws(size_t blocks) : m_pick(0, blocks - 1), m_drawn(blocks) {}
    // A whole resample: how often each block was drawn.
    const std::vector<uint32_t> &Draw(std::mt19937_64 &random);
    // A single draw, for fits that take their blocks in the order they were drawn.
    [[nodiscard]] size_t Pick(std::mt19937_64 &random) { return m_pick(random); }

private:
    std::uniform_int_distribution<size_t> m_pick;
    std::vector<uint32_t> m_drawn;
};

// The loop of every resampled interval: `count` resamples (none below 0) from one stream seeded
// with `seed`, the cancel flag checked before each, progress (done, total) reported about a
// hundred times and after the last. `each` draws and fits one resample. False when cancelled.
bool ForEachResample(int count, uint64_t seed, const std::function<void(int, int)> &progress,
                     const std::atomic<bool> *cancel, const std::function<void(std::mt19937_64 &)> &each);

// The same for a strain method run with `options`: the deviation of each resample's strain from
// the estimate (`deviation` gives none for a resample that has no fit). Nothing when cancelled.
[[nodiscard]] std::optional<std::vector<PlanePoint>>
ResampledDeviations(const StrainMethodOptions &options,
                    const std::function<std::optional<PlanePoint>(std::mt19937_64 &)> &deviation);

} // namespace fry
