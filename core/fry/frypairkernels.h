#pragma once

// Kernels of the Fry pair loop: the mask indices of the dots of one point with a run of
// partner points, computed lane by lane with the mapping's own formula. One portable kernel
// and, on x86-64, AVX2 and AVX-512 kernels chosen at run time.

#include <cstdint>

namespace fry::detail {

// One axis of the mapping in mask coordinates: the pixel of a difference d is
// rint((double(float(d)) - origin) * scale) (halves to even), its mask column that pixel - lo.
struct KernelAxis {
    double origin = 0;
    double scale = 0;
    int lo = 0;
    int size = 0;
};

struct KernelMap {
    KernelAxis x;
    KernelAxis y;
};

// Per-difference tables for the portable path, for a mask laid out with one spare column per
// row and one spare row: rows of width + 1 cells, height + 1 rows. For the two axes of a pair
// loop, `along` the one its rows are clipped along and `across` the other, entry [d + reach]
// holds the mask column of difference d on one axis and its row times (width + 1) on the
// other, so that the two entries of a dot add up to its cell. A difference off the mask takes
// the spare column or row, so dots outside the mask land in spare cells, which the caller
// ignores. Differences beyond the reach take entry [2 * reach + 1], which holds the same;
// along, only with `clampAlong`: without it every difference along lies within its reach.
// Filled from the mapping's own formula.
struct CellTables {
    const uint32_t *along = nullptr;
    const uint32_t *across = nullptr;
    uint32_t reachAlong = 0;
    uint32_t reachAcross = 0;
    bool clampAlong = true;
};

// Draws the dots of (an - along[k], cn - across[k]) (axes in the tables' order), k < count, and
// with `opposite` also their opposites, straight into the mask: a byte set to 1 or a count
// incremented per dot.
void DrawCells(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn, bool opposite,
               const CellTables &tables, uint8_t *cells);
void DrawCells(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn, bool opposite,
               const CellTables &tables, uint32_t *cells);

// Partners handed to one kernel call at most; `out` must hold 2 * kKernelChunk + 16 indices
// (the vector kernels store whole vectors past the last index they keep).
constexpr int kKernelChunk = 256;
constexpr int kKernelOutCapacity = 2 * kKernelChunk + 16;

// Writes the mask index (row * x.size + column) of every dot (xn - xs[k], yn - ys[k]),
// k < count, that falls inside the mask, and with `opposite` also of (xs[k] - xn, ys[k] - yn);
// returns how many it wrote. The differences must fit in 32 bits.
using ChunkKernel = int (*)(const int32_t *xs, const int32_t *ys, int count, int32_t xn, int32_t yn,
                            bool opposite, const KernelMap &map, uint32_t *out);

enum class KernelIsa { Portable, Avx2, Avx512 };

// The kernel for `wanted`, or the best one below it that this processor runs.
[[nodiscard]] ChunkKernel SelectKernel(KernelIsa wanted, KernelIsa *chosen = nullptr);

// The pixel of one difference by the kernels' formula, saturated far outside any mask.
[[nodiscard]] int KernelPixel(float d, double origin, double scale);

} // namespace fry::detail
