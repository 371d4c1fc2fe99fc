/*
 * Turns the coordinate differences between one point and a run of partners into cell indices, in
 * two ways. DrawCells adds two table entries per partner and marks or counts that cell at once.
 * The chunk kernels map each difference to a pixel by origin and scale, append the indices that
 * fall inside the mask to a list and return its new length. SelectKernel picks among them by the
 * processor and the caller's wish. Each kernel follows the arithmetic of KernelPixel (difference
 * to float, mapping in double, halves to even), so a change to one must be made in all; only the
 * order of the list depends on the lane count.
 */
#include "core/fry/frypairkernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12 reports the deliberately undefined start registers inside the AVX-512 intrinsics as
// possibly uninitialised values; the warning points into its own header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
// Guards all the intrinsics below. Where it is not defined, the scalar loops do the whole work.
#define TARNWICK_X86_KERNELS 1
#endif

namespace fry::detail {

// Rounds halves to even in the default rounding mode: with origin 0.5 and scale 2, a difference of
// 1.75 gives 2.5 and so pixel 2.
int KernelPixel(float d, double origin, double scale)
{
    // Far outside any mask; the same saturation as the mapping's own.
    constexpr double kFar = double(1 << 29);
    const double p = (double(d) - origin) * scale;
    // Written as a negated test so that not-a-number is caught too; converting it, or a value too
    // large, to int would be undefined.
    if (!(p > -kFar && p < kFar))
        return p > 0 ? (1 << 29) : -(1 << 29);
    return int(std::nearbyint(p));
}

namespace {

// Appends the index of the dot at difference (dx, dy) when it falls inside the mask.
inline int EmitScalar(float dx, float dy, const KernelMap &map, uint32_t *out, int n)
{
    // Taking off the low edge and reading the result as unsigned folds both bounds into one
    // compare: with lo -10 and size 21, pixel -11 becomes 4294967295, which is not below 21.
    const uint32_t cx = uint32_t(KernelPixel(dx, map.x.origin, map.x.scale) - map.x.lo);
    const uint32_t cy = uint32_t(KernelPixel(dy, map.y.origin, map.y.scale) - map.y.lo);
    // The slot is written even for a dot outside the mask; n then stays put and the next dot
    // overwrites it. This avoids a branch, but the list needs a slot for a rejected dot too.
    out[n] = cy * uint32_t(map.x.size) + cx;
    return n + int(cx < uint32_t(map.x.size) && cy < uint32_t(map.y.size));
}

// Handles the partners from `from` on that do not fill a vector, continuing the list at n. Without
// the x86 kernels it handles them all.
int ScalarTail(const int32_t *xs, const int32_t *ys, int from, int count, int32_t xn, int32_t yn,
               bool opposite, const KernelMap &map, uint32_t *out, int n)
{
    for (int k = from; k < count; ++k) {
        // Wrapping difference: the caller guarantees that the true one fits in 32 bits.
        const float dx = float(int32_t(uint32_t(xn) - uint32_t(xs[k])));
        // A float holds whole numbers exactly only up to 2^24: 16777217 becomes 16777216. The
        // vector kernels round the same way, so going straight to double here could put a dot in
        // another pixel.
        const float dy = float(int32_t(uint32_t(yn) - uint32_t(ys[k])));
        n = EmitScalar(dx, dy, map, out, n);
        // With an origin other than zero the mapping is not symmetric, so the negated difference
        // is mapped afresh instead of mirroring the index.
        if (opposite)
            n = EmitScalar(-dx, -dy, map, out, n);
    }
    return n;
}

// Without vector gathers, two table loads per dot cost less than converting each difference
// to double and back in two-lane vectors; they add up to the dot's cell, spare cells included,
// so that no dot needs a compare.
template <bool Opposite, bool ClampAlong, typename Cell>
void DrawCellsWith(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn,
                   const CellTables &tables, Cell *cells)
{
    const uint32_t *const ta = tables.along;
    const uint32_t *const tc = tables.across;
    const uint32_t ra = tables.reachAlong, rc = tables.reachAcross;
    // The table index is the difference plus the reach, so 0 to 2 * reach are real entries. With
    // reach 3, an = 10 and a partner at 12, the difference -2 gives index 1.
    const uint32_t baseA = uint32_t(an) + ra, baseC = uint32_t(cn) + rc;
    // Differences beyond the table (wrapped below zero too) take the entry past its end.
    auto alongEntry = [&](uint32_t k) {
        // With reach 3, a difference of -4 wraps to 4294967295 and is cut to 7, so the table needs
        // 2 * reach + 2 entries. Without ClampAlong nothing is checked, and the caller must ensure
        // that each index, the opposite one included, lies in the table.
        if constexpr (ClampAlong)
            return ta[std::min(k, 2 * ra + 1)];
        else
            return ta[k];
    };
    auto acrossEntry = [&](uint32_t k) { return tc[std::min(k, 2 * rc + 1)]; };
    // Drawn for partners out of reach as well, so the cell array must have room for the sum of any
    // two entries, the ones past the end included. A byte cell only records that it was hit; a
    // wider one counts the hits.
    auto draw = [cells](uint32_t cell) {
        if constexpr (std::is_same_v<Cell, uint8_t>)
            cells[cell] = 1;
        else
            ++cells[cell];
    };
    int k = 0;
#ifdef TARNWICK_X86_KERNELS
    // Four partners at a time: the table indices in SSE2 lanes, the loads and stores in scalar
    // code. Unsigned compares by flipping the sign bit: an index beyond the table (or wrapped
    // below zero) takes the entry past its end.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i pastA = _mm_set1_epi32(int32_t(2 * ra + 1)), pastC = _mm_set1_epi32(int32_t(2 * rc + 1));
    const __m128i lastA = _mm_xor_si128(pastA, flip), lastC = _mm_xor_si128(pastC, flip);
    // The index of the opposite dot is 2 * reach minus the index of the dot: with reach 3, index 1
    // (difference -2) turns into 5 (difference +2).
    const __m128i spanA = _mm_set1_epi32(int32_t(2 * ra)), spanC = _mm_set1_epi32(int32_t(2 * rc));
    const __m128i vbaseA = _mm_set1_epi32(int32_t(baseA)), vbaseC = _mm_set1_epi32(int32_t(baseC));
    auto clamp = [&](__m128i index, __m128i last, __m128i past) {
        const __m128i beyond = _mm_cmpgt_epi32(_mm_xor_si128(index, flip), last);
        // SSE2 has no blend instruction, so the masks choose: `past` where the index is beyond,
        // the index itself elsewhere.
        return _mm_or_si128(_mm_andnot_si128(beyond, index), _mm_and_si128(beyond, past));
    };
    auto drawFour = [&](__m128i ia, __m128i ic) {
        // Each 64-bit move takes out two indices, the lower lane in the low half and the upper
        // lane in the high half.
        const uint64_t a01 = uint64_t(_mm_cvtsi128_si64(ia));
        const uint64_t a23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ia, ia)));
        const uint64_t c01 = uint64_t(_mm_cvtsi128_si64(ic));
        const uint64_t c23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ic, ic)));
        // The four draws run one after another, so that partners falling in the same cell are each
        // counted.
        draw(ta[uint32_t(a01)] + tc[uint32_t(c01)]);
        draw(ta[a01 >> 32] + tc[c01 >> 32]);
        draw(ta[uint32_t(a23)] + tc[uint32_t(c23)]);
        draw(ta[a23 >> 32] + tc[c23 >> 32]);
    };
    for (; k + 4 <= count; k += 4) {
        const __m128i ka =
            _mm_sub_epi32(vbaseA, _mm_loadu_si128(reinterpret_cast<const __m128i *>(along + k)));
        const __m128i kc =
            _mm_sub_epi32(vbaseC, _mm_loadu_si128(reinterpret_cast<const __m128i *>(across + k)));
        drawFour(ClampAlong ? clamp(ka, lastA, pastA) : ka, clamp(kc, lastC, pastC));
        if constexpr (Opposite) {
            const __m128i oa = _mm_sub_epi32(spanA, ka), oc = _mm_sub_epi32(spanC, kc);
            drawFour(ClampAlong ? clamp(oa, lastA, pastA) : oa, clamp(oc, lastC, pastC));
        }
    }
#endif
    // Takes the up to three partners left over, or all of them without SSE2.
    for (; k < count; ++k) {
        const uint32_t ka = baseA - uint32_t(along[k]);
        const uint32_t kc = baseC - uint32_t(across[k]);
        draw(alongEntry(ka) + acrossEntry(kc));
        if constexpr (Opposite)
            draw(alongEntry(2 * ra - ka) + acrossEntry(2 * rc - kc));
    }
}

// Turns the two run-time flags into template arguments once per call, so that the loops over
// partners do not test them.
template <typename Cell>
void DrawCellsAny(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn,
                  bool opposite, const CellTables &tables, Cell *cells)
{
    if (opposite) {
        if (tables.clampAlong)
            DrawCellsWith<true, true>(along, across, count, an, cn, tables, cells);
        else
            DrawCellsWith<true, false>(along, across, count, an, cn, tables, cells);
    } else {
        if (tables.clampAlong)
            DrawCellsWith<false, true>(along, across, count, an, cn, tables, cells);
        else
            DrawCellsWith<false, false>(along, across, count, an, cn, tables, cells);
    }
}

} // namespace

// Sets the cells hit to 1 and leaves the others as they are, so marks from several calls add up
// until the caller clears the array.
void DrawCells(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn, bool opposite,
               const CellTables &tables, uint8_t *cells)
{
    DrawCellsAny(along, across, count, an, cn, opposite, tables, cells);
}

// Adds to the counts already in the cells; the caller clears them before a new plot.
void DrawCells(const int32_t *along, const int32_t *across, int count, int32_t an, int32_t cn, bool opposite,
               const CellTables &tables, uint32_t *cells)
{
    DrawCellsAny(along, across, count, an, cn, opposite, tables, cells);
}

namespace {

int PortableKernel(const int32_t *xs, const int32_t *ys, int count, int32_t xn, int32_t yn, bool opposite,
                   const KernelMap &map, uint32_t *out)
{
#ifdef TARNWICK_X86_KERNELS
    // The x86-64 baseline (SSE2): two lanes of double per conversion, the index arithmetic and
    // the keep-or-drop step in scalar code without branches.
    const __m128i vxn = _mm_set1_epi32(xn);
    const __m128i vyn = _mm_set1_epi32(yn);
    const __m128d ox = _mm_set1_pd(map.x.origin), sx = _mm_set1_pd(map.x.scale);
    const __m128d oy = _mm_set1_pd(map.y.origin), sy = _mm_set1_pd(map.y.scale);
    // Negative zero has only its sign bit set, so an exclusive or with it negates a float.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const uint32_t w = uint32_t(map.x.size), h = uint32_t(map.y.size);
    const uint32_t lox = uint32_t(map.x.lo), loy = uint32_t(map.y.lo);
    // The aligned stores below need addresses divisible by 16.
    alignas(16) int32_t px[4], py[4];
    int n = 0;
    auto emit = [&](__m128 fx, __m128 fy) {
        // Rounds in the current mode, as nearbyint does. A value beyond 32 bits gives INT32_MIN
        // instead of the saturated pixel, which is just as far outside a mask of ordinary size and
        // position.
        const __m128i x01 = _mm_cvtpd_epi32(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(fx), ox), sx));
        // The widening reads only the two lower floats, so the upper two are moved down first.
        const __m128i x23 =
            _mm_cvtpd_epi32(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(fx, fx)), ox), sx));
        const __m128i y01 = _mm_cvtpd_epi32(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(fy), oy), sy));
        const __m128i y23 =
            _mm_cvtpd_epi32(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(fy, fy)), oy), sy));
        // Each conversion leaves two pixels in its lower half; joining the halves restores the
        // order of the partners.
        _mm_store_si128(reinterpret_cast<__m128i *>(px), _mm_unpacklo_epi64(x01, x23));
        _mm_store_si128(reinterpret_cast<__m128i *>(py), _mm_unpacklo_epi64(y01, y23));
        for (int l = 0; l < 4; ++l) {
            const uint32_t cx = uint32_t(px[l]) - lox;
            const uint32_t cy = uint32_t(py[l]) - loy;
            out[n] = cy * w + cx;
            n += int(cx < w && cy < h);
        }
    };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i dx = _mm_sub_epi32(vxn, _mm_loadu_si128(reinterpret_cast<const __m128i *>(xs + k)));
        const __m128i dy = _mm_sub_epi32(vyn, _mm_loadu_si128(reinterpret_cast<const __m128i *>(ys + k)));
        const __m128 fx = _mm_cvtepi32_ps(dx);
        const __m128 fy = _mm_cvtepi32_ps(dy);
        emit(fx, fy);
        if (opposite)
            emit(_mm_xor_ps(fx, sign), _mm_xor_ps(fy, sign));
    }
    return ScalarTail(xs, ys, k, count, xn, yn, opposite, map, out, n);
#else
    return ScalarTail(xs, ys, 0, count, xn, yn, opposite, map, out, 0);
#endif
}

#ifdef TARNWICK_X86_KERNELS

// For each 8-bit lane mask, the lanes to keep moved to the front (AVX2 has no compress).
constexpr std::array<uint64_t, 256> MakeCompressTable()
{
    std::array<uint64_t, 256> table{};
    for (int mask = 0; mask < 256; ++mask) {
        uint64_t entry = 0;
        int slot = 0;
        for (int lane = 0; lane < 8; ++lane)
            if (mask & (1 << lane))
                entry |= uint64_t(lane) << (8 * slot++);
        // For mask 0b00100101 (lanes 0, 2 and 5) the entry is 0x050200, lowest byte first. The
        // unused bytes stay 0 and repeat lane 0 behind the kept ones, where the count ignores
        // them.
        table[size_t(mask)] = entry;
    }
    return table;
}
constexpr std::array<uint64_t, 256> kCompress = MakeCompressTable();

// Everything up to the matching pop is compiled for AVX2; it runs only where SelectKernel found it.
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")

inline __m256i PixelsAvx2(__m256 f, __m256d origin, __m256d scale)
{
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(f));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1));
    // The conversion rounds halves to even (the default rounding mode), as nearbyint does.
    const __m128i a = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_sub_pd(lo, origin), scale));
    const __m128i b = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_sub_pd(hi, origin), scale));
    // The upper half comes first in the argument list, so b before a keeps the lanes in order.
    return _mm256_set_m128i(b, a);
}

int Avx2Kernel(const int32_t *xs, const int32_t *ys, int count, int32_t xn, int32_t yn, bool opposite,
               const KernelMap &map, uint32_t *out)
{
    const __m256i vxn = _mm256_set1_epi32(xn);
    const __m256i vyn = _mm256_set1_epi32(yn);
    const __m256d ox = _mm256_set1_pd(map.x.origin), sx = _mm256_set1_pd(map.x.scale);
    const __m256d oy = _mm256_set1_pd(map.y.origin), sy = _mm256_set1_pd(map.y.scale);
    const __m256i lox = _mm256_set1_epi32(map.x.lo), loy = _mm256_set1_epi32(map.y.lo);
    // AVX2 compares integers only as signed, so the test below uses the unsigned minimum with the
    // last valid pixel. The sizes must be at least 1: for 0, the last pixel would wrap to
    // 0xFFFFFFFF and let everything through.
    const __m256i lastX = _mm256_set1_epi32(map.x.size - 1), lastY = _mm256_set1_epi32(map.y.size - 1);
    const __m256i stride = _mm256_set1_epi32(map.x.size);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    int n = 0;
    auto emit = [&](__m256 fx, __m256 fy) {
        const __m256i cx = _mm256_sub_epi32(PixelsAvx2(fx, ox, sx), lox);
        const __m256i cy = _mm256_sub_epi32(PixelsAvx2(fy, oy, sy), loy);
        // Unsigned c <= last, i.e. inside the mask; pixels far off (saturated) fall outside.
        const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(cx, lastX), cx),
                                                _mm256_cmpeq_epi32(_mm256_min_epu32(cy, lastY), cy));
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(cy, stride), cx);
        const unsigned keep = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(inside)));
        // Widens the eight bytes of the table entry to the 32-bit lane numbers that the
        // permutation takes.
        const __m256i order =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kCompress[keep])));
        // Stores all eight lanes, though only the kept ones count. Since n never exceeds the dots
        // already handled, the store stays within a list that has one slot per dot, opposite dots
        // included.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + n), _mm256_permutevar8x32_epi32(index, order));
        n += __builtin_popcount(keep);
    };
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i dx =
            _mm256_sub_epi32(vxn, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(xs + k)));
        const __m256i dy =
            _mm256_sub_epi32(vyn, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ys + k)));
        const __m256 fx = _mm256_cvtepi32_ps(dx);
        const __m256 fy = _mm256_cvtepi32_ps(dy);
        emit(fx, fy);
        if (opposite)
            emit(_mm256_xor_ps(fx, sign), _mm256_xor_ps(fy, sign));
    }
    return ScalarTail(xs, ys, k, count, xn, yn, opposite, map, out, n);
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,popcnt")

inline __m512i PixelsAvx512(__m512 f, __m512d origin, __m512d scale)
{
    const __m512d lo = _mm512_cvtps_pd(_mm512_castps512_ps256(f));
    // Goes through the double-precision extract because the one for eight floats belongs to
    // AVX512DQ, and only AVX512F is enabled here.
    const __m512d hi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(f), 1)));
    const __m256i a = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_sub_pd(lo, origin), scale));
    const __m256i b = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_sub_pd(hi, origin), scale));
    return _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
}

int Avx512Kernel(const int32_t *xs, const int32_t *ys, int count, int32_t xn, int32_t yn, bool opposite,
                 const KernelMap &map, uint32_t *out)
{
    const __m512i vxn = _mm512_set1_epi32(xn);
    const __m512i vyn = _mm512_set1_epi32(yn);
    const __m512d ox = _mm512_set1_pd(map.x.origin), sx = _mm512_set1_pd(map.x.scale);
    const __m512d oy = _mm512_set1_pd(map.y.origin), sy = _mm512_set1_pd(map.y.scale);
    const __m512i lox = _mm512_set1_epi32(map.x.lo), loy = _mm512_set1_epi32(map.y.lo);
    // AVX-512 has unsigned compares, so the sizes are used as they are; w is also the row stride
    // of the index.
    const __m512i w = _mm512_set1_epi32(map.x.size), h = _mm512_set1_epi32(map.y.size);
    const __m512 sign = _mm512_set1_ps(-0.0f);
    int n = 0;
    auto emit = [&](__m512 fx, __m512 fy, __mmask16 lanes) {
        const __m512i cx = _mm512_sub_epi32(PixelsAvx512(fx, ox, sx), lox);
        const __m512i cy = _mm512_sub_epi32(PixelsAvx512(fy, oy, sy), loy);
        // Lanes not loaded hold zero coordinates and could land inside the mask by chance, so they
        // must be taken out with `lanes`.
        const __mmask16 keep = _mm512_mask_cmplt_epu32_mask(_mm512_cmplt_epu32_mask(cx, w) & lanes, cy, h);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(cy, w), cx);
        // Compress in a register and store the whole vector: a compressing store to memory
        // is slow on some of these processors.
        _mm512_storeu_si512(out + n, _mm512_maskz_compress_epi32(keep, index));
        // The store above wrote 16 entries whatever was kept. In a partly filled last block it can
        // reach 15 entries past one slot per dot, so the list needs that much spare room.
        n += __builtin_popcount(unsigned(keep));
    };
    for (int k = 0; k < count; k += 16) {
        // The last block is masked instead of passed to ScalarTail: with 5 partners left, (1 << 5)
        // - 1 = 31 selects lanes 0 to 4. The masked loads do not touch memory beyond the arrays.
        const __mmask16 lanes = count - k >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - k)) - 1);
        const __m512i dx = _mm512_sub_epi32(vxn, _mm512_maskz_loadu_epi32(lanes, xs + k));
        const __m512i dy = _mm512_sub_epi32(vyn, _mm512_maskz_loadu_epi32(lanes, ys + k));
        const __m512 fx = _mm512_cvtepi32_ps(dx);
        const __m512 fy = _mm512_cvtepi32_ps(dy);
        emit(fx, fy, lanes);
        // The sign is flipped through integer registers, since the 512-bit exclusive or on floats
        // needs AVX512DQ.
        if (opposite)
            emit(_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(fx), _mm512_castps_si512(sign))),
                 _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(fy), _mm512_castps_si512(sign))),
                 lanes);
    }
    return n;
}

#pragma GCC pop_options

#endif

} // namespace

// `wanted` is an upper limit, not a demand: the result falls back to what the processor supports,
// and `chosen`, which may be null, tells which kernel it was.
ChunkKernel SelectKernel(KernelIsa wanted, KernelIsa *chosen)
{
    KernelIsa isa = KernelIsa::Portable;
    ChunkKernel kernel = PortableKernel;
#ifdef TARNWICK_X86_KERNELS
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    // AVX2 and popcnt are required too, because the AVX-512 kernel is compiled with both enabled.
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    // When AVX-512 is wanted but not supported, the next branch still gives AVX2 where it can.
    if (wanted == KernelIsa::Avx512 && avx512) {
        isa = KernelIsa::Avx512;
        kernel = Avx512Kernel;
    } else if (wanted != KernelIsa::Portable && avx2) {
        isa = KernelIsa::Avx2;
        kernel = Avx2Kernel;
    }
#else
    (void)wanted;
#endif
    if (chosen)
        *chosen = isa;
    return kernel;
}

} // namespace fry::detail
