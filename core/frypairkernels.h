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

// Optional per-axis tables for the portable kernel: column[d + reach] is the mask column (or
// row) of difference d, kOffMask where it falls outside. Filled from the same formula.
struct KernelTable {
    const int32_t *column = nullptr;
    uint32_t reach = 0;
};

constexpr int32_t kOffMask = int32_t(1) << 30;

struct KernelMap {
    KernelAxis x;
    KernelAxis y;
    KernelTable tx;
    KernelTable ty;
};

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
