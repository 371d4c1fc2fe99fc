#include "core/fryraster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace fry {

namespace {

// Range of centres whose stamp touches 0..size-1.
struct CentreRange {
    int lo;
    int hi;
};

CentreRange RelevantCentres(int size, int stamp)
{
    const int a = stamp / 2;
    return {a - stamp + 1, size - 1 + a};
}

DotMask MaskFor(CentreRange xr, CentreRange yr)
{
    DotMask mask;
    mask.originX = xr.lo;
    mask.originY = yr.lo;
    mask.width = std::max(0, xr.hi - xr.lo + 1);
    mask.height = std::max(0, yr.hi - yr.lo + 1);
    mask.bits.assign(size_t(mask.width) * size_t(mask.height), 0);
    return mask;
}

// Per-axis lookup of a coordinate difference d in [-reach, reach] to a mask column (or row
// offset), -1 where the centre falls outside the mask.
struct AxisTable {
    int64_t reach = 0;
    std::vector<int32_t> index;
    std::vector<int32_t> pixel; // raw pixel of each difference, for the symmetry test
};

template <typename MapFn> AxisTable BuildPixels(int64_t reach, MapFn map)
{
    AxisTable table;
    table.reach = reach;
    const size_t n = size_t(2 * reach + 1);
    table.pixel.resize(n);
    for (size_t k = 0; k < n; ++k)
        table.pixel[k] = map(static_cast<float>(int64_t(k) - reach));
    return table;
}

bool IsPointSymmetric(const AxisTable &table, int &centre)
{
    centre = 2 * table.pixel[size_t(table.reach)];
    const size_t n = table.pixel.size();
    for (size_t k = 0; k < n; ++k)
        if (table.pixel[k] != centre - table.pixel[n - 1 - k])
            return false;
    return true;
}

// Table entries of differences that miss the mask point past every real index, so that the
// index sum of any dot off the surface reaches the spare byte after clamping: no branches in
// the pair loop, whose range tests would otherwise be mispredicted half the time.
constexpr int32_t kMissing = int32_t(1) << 29;

// Column (or row offset) of each difference in the mask; kMissing where it misses the mask,
// and one more kMissing entry past the end for the clamped out-of-reach differences.
void FillIndex(AxisTable &table, int lo, int hi, int32_t scale)
{
    table.index.resize(table.pixel.size() + 1);
    for (size_t k = 0; k < table.pixel.size(); ++k) {
        const int p = table.pixel[k];
        table.index[k] = (p >= lo && p <= hi) ? int32_t(p - lo) * scale : kMissing;
    }
    table.index.back() = kMissing;
}

// Differences that can map to a centre in lo..hi, from the inverse mapping with a margin.
int64_t ReachFor(double unmapLo, double unmapHi, int64_t span)
{
    const double far = std::max(std::fabs(unmapLo), std::fabs(unmapHi)) + 2.0;
    const int64_t reach = far >= double(span) ? span : int64_t(std::ceil(far));
    return std::max<int64_t>(reach, 0);
}

struct PairTask {
    const int32_t *xs;
    const int32_t *ys;
    const AxisTable *tx;
    const AxisTable *ty;
    bool bothDirections;
    uint32_t trash; // index of the mask's spare byte that takes every dot off the surface
};

constexpr int kChunk = 256;

// Mask indices of the dots of point (xn, yn) with points xs[0..count-1]: one plain loop over
// arrays that the compiler turns into vector code (with gathers where the processor has them).
[[gnu::target_clones("avx2", "default")]] void
ChunkIndices(const int32_t *__restrict xs, const int32_t *__restrict ys, int count, int32_t xn, int32_t yn,
             const int32_t *__restrict ix, const int32_t *__restrict iy, uint32_t rx, uint32_t ry,
             uint32_t trash, bool opposite, uint32_t *__restrict out)
{
    const uint32_t spanX = 2 * rx;
    const uint32_t spanY = 2 * ry;
    for (int k = 0; k < count; ++k) {
        // Differences fit in 32 bits here (the caller checked the coordinates' span).
        uint32_t kx = uint32_t(xn - xs[k]) + rx;
        uint32_t ky = uint32_t(yn - ys[k]) + ry;
        if (opposite) {
            kx = spanX - kx;
            ky = spanY - ky;
        }
        kx = kx < spanX + 1 ? kx : spanX + 1;
        ky = ky < spanY + 1 ? ky : spanY + 1;
        const uint32_t sum = uint32_t(ix[kx]) + uint32_t(iy[ky]);
        out[k] = sum < trash ? sum : trash;
    }
}

void RunPairs32(const PairTask &task, int nFrom, int nTo, uint8_t *bits)
{
    const uint32_t rx = uint32_t(task.tx->reach);
    const uint32_t ry = uint32_t(task.ty->reach);
    const int32_t *ix = task.tx->index.data();
    const int32_t *iy = task.ty->index.data();
    uint32_t indices[kChunk];
    for (int n = nFrom; n <= nTo; ++n) {
        const int32_t xn = task.xs[n - 1];
        const int32_t yn = task.ys[n - 1];
        for (int i0 = 0; i0 < n - 1; i0 += kChunk) {
            const int count = std::min(kChunk, n - 1 - i0);
            for (int pass = 0; pass < (task.bothDirections ? 2 : 1); ++pass) {
                ChunkIndices(task.xs + i0, task.ys + i0, count, xn, yn, ix, iy, rx, ry, task.trash, pass == 1,
                             indices);
                for (int k = 0; k < count; ++k)
                    bits[indices[k]] = 1;
            }
        }
    }
}

// Coordinates whose differences do not fit in 32 bits: the same in 64-bit arithmetic.
void RunPairs64(const PairTask &task, int nFrom, int nTo, uint8_t *bits)
{
    const int64_t rx = task.tx->reach;
    const int64_t ry = task.ty->reach;
    const uint64_t spanX = uint64_t(2 * rx);
    const uint64_t spanY = uint64_t(2 * ry);
    const int32_t *ix = task.tx->index.data();
    const int32_t *iy = task.ty->index.data();
    for (int n = nFrom; n <= nTo; ++n) {
        const int64_t xn = task.xs[n - 1];
        const int64_t yn = task.ys[n - 1];
        for (int i = 0; i < n - 1; ++i) {
            uint64_t kx = uint64_t(xn - task.xs[i] + rx);
            uint64_t ky = uint64_t(yn - task.ys[i] + ry);
            for (int pass = 0; pass < (task.bothDirections ? 2 : 1); ++pass) {
                if (pass == 1) {
                    kx = spanX - kx;
                    ky = spanY - ky;
                }
                if (kx > spanX || ky > spanY)
                    continue;
                const uint32_t sum = uint32_t(ix[kx]) + uint32_t(iy[ky]);
                bits[sum < task.trash ? sum : task.trash] = 1;
            }
        }
    }
}

// Splits nFrom..nTo into two runs holding about the same number of pairs.
int BalancedSplit(int nFrom, int nTo)
{
    auto pairsUpTo = [](int64_t n) { return n * (n - 1) / 2; };
    const int64_t total = pairsUpTo(nTo) - pairsUpTo(nFrom - 1);
    int lo = nFrom;
    int hi = nTo;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (2 * (pairsUpTo(mid) - pairsUpTo(nFrom - 1)) < total)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void MarkDirect(DotMask &mask, const UserPixelMap &map, const int32_t *xs, const int32_t *ys, int nFrom,
                int nTo)
{
    for (int n = nFrom; n <= nTo; ++n)
        for (int i = 0; i < n - 1; ++i) {
            const float dx = static_cast<float>(int64_t(xs[n - 1]) - xs[i]);
            const float dy = static_cast<float>(int64_t(ys[n - 1]) - ys[i]);
            MarkDot(mask, map, dx, dy);
            MarkDot(mask, map, -dx, -dy);
        }
}

} // namespace

DotMask MakeDotMask(const UserPixelMap &map, int stamp)
{
    return MaskFor(RelevantCentres(map.pixelWidth(), stamp), RelevantCentres(map.pixelHeight(), stamp));
}

void MarkDot(DotMask &mask, const UserPixelMap &map, float ux, float uy)
{
    const int cx = map.MapX(double(ux)) - mask.originX;
    const int cy = map.MapY(double(uy)) - mask.originY;
    if (cx >= 0 && cx < mask.width && cy >= 0 && cy < mask.height)
        mask.bits[size_t(cy) * size_t(mask.width) + size_t(cx)] = 1;
}

void StampMask(QImage &image, const DotMask &mask, int stamp, QRgb colour)
{
    if (mask.empty() || stamp < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int a = stamp / 2;
    // Horizontal dilation of every mask row into image columns, then vertical into image rows.
    std::vector<uint8_t> rows(size_t(mask.height) * size_t(std::max(w, 0)), 0);
    std::vector<uint8_t> rowHasDots(size_t(mask.height), 0);
    for (int r = 0; r < mask.height; ++r) {
        const uint8_t *src = mask.bits.data() + size_t(r) * size_t(mask.width);
        if (std::find(src, src + mask.width, uint8_t(1)) == src + mask.width)
            continue;
        rowHasDots[size_t(r)] = 1;
        uint8_t *dst = rows.data() + size_t(r) * size_t(w);
        for (int k = 0; k < stamp; ++k) {
            // Pixel X is covered by a centre at X + a - k.
            const int offset = a - k - mask.originX;
            const int x0 = std::max(0, -offset);
            const int x1 = std::min(w, mask.width - offset);
            for (int x = x0; x < x1; ++x)
                dst[x] |= src[x + offset];
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int k = 0; k < stamp; ++k) {
            const int r = y + a - k - mask.originY;
            if (r < 0 || r >= mask.height || !rowHasDots[size_t(r)])
                continue;
            const uint8_t *src = rows.data() + size_t(r) * size_t(w);
            for (int x = 0; x < w; ++x)
                if (src[x])
                    line[x] = colour;
        }
    }
}

DotMask FryPairCentres(const int32_t *xs, const int32_t *ys, int nFrom, int nTo, const UserPixelMap &map,
                       int stamp, int threads)
{
    nFrom = std::max(nFrom, 2);
    if (!map.isValid() || nTo < nFrom || stamp < 1)
        return MakeDotMask(map, std::max(stamp, 1));

    const CentreRange xr = RelevantCentres(map.pixelWidth(), stamp);
    const CentreRange yr = RelevantCentres(map.pixelHeight(), stamp);

    int64_t minX = std::numeric_limits<int64_t>::max(), maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = minX, maxY = maxX;
    for (int k = 0; k < nTo; ++k) {
        minX = std::min<int64_t>(minX, xs[k]);
        maxX = std::max<int64_t>(maxX, xs[k]);
        minY = std::min<int64_t>(minY, ys[k]);
        maxY = std::max<int64_t>(maxY, ys[k]);
    }
    // Tables cover +-reach, which holds every difference (and its opposite) that can land
    // on the surface.
    const int64_t reachX = ReachFor(map.UnmapX(xr.lo - 1), map.UnmapX(xr.hi + 1), maxX - minX);
    const int64_t reachY = ReachFor(map.UnmapY(yr.lo - 1), map.UnmapY(yr.hi + 1), maxY - minY);

    const int64_t pairs = (int64_t(nTo) * (nTo - 1) - int64_t(nFrom - 1) * (nFrom - 2)) / 2;
    const int64_t tableCost = 2 * (reachX + reachY + 2);
    constexpr int64_t kMaxTable = int64_t(1) << 25;
    const int64_t maskArea = int64_t(xr.hi - xr.lo + 1) * int64_t(yr.hi - yr.lo + 1);
    if (pairs < tableCost || 2 * reachX + 1 > kMaxTable || 2 * reachY + 1 > kMaxTable ||
        maskArea >= kMaxTable) {
        DotMask mask = MaskFor(xr, yr);
        MarkDirect(mask, map, xs, ys, nFrom, nTo);
        return mask;
    }

    AxisTable tx = BuildPixels(reachX, [&](float d) { return map.MapX(double(d)); });
    AxisTable ty = BuildPixels(reachY, [&](float d) { return map.MapY(double(d)); });
    int cx = 0;
    int cy = 0;
    bool symmetric = IsPointSymmetric(tx, cx) && IsPointSymmetric(ty, cy);
    // A centre of symmetry far off the surface would make the rotated mask needlessly large.
    if (symmetric &&
        (std::abs(cx - (xr.lo + xr.hi)) > xr.hi - xr.lo || std::abs(cy - (yr.lo + yr.hi)) > yr.hi - yr.lo))
        symmetric = false;

    // With a point-symmetric mapping the opposite of every dot is its 180-degree rotation
    // about (cx, cy): draw one dot per pair and add the rotated mask afterwards.
    CentreRange mx = xr;
    CentreRange my = yr;
    if (symmetric) {
        mx = {std::min(xr.lo, cx - xr.hi), std::max(xr.hi, cx - xr.lo)};
        my = {std::min(yr.lo, cy - yr.hi), std::max(yr.hi, cy - yr.lo)};
    }
    DotMask mask = MaskFor(mx, my);
    FillIndex(tx, mx.lo, mx.hi, 1);
    FillIndex(ty, my.lo, my.hi, mask.width);
    const size_t maskBytes = mask.bits.size();
    mask.bits.push_back(0); // the spare byte

    const PairTask task{xs, ys, &tx, &ty, !symmetric, uint32_t(maskBytes)};
    // 32-bit differences (plus the reach) must not overflow for the vector loop.
    const bool fits32 =
        (maxX - minX) + reachX < (int64_t(1) << 31) - 1 && (maxY - minY) + reachY < (int64_t(1) << 31) - 1;
    auto RunPairs = fits32 ? RunPairs32 : RunPairs64;
    if (threads > 1 && pairs > 1'000'000) {
        const int split = BalancedSplit(nFrom, nTo);
        std::vector<uint8_t> second(mask.bits.size(), 0);
        std::thread worker([&] { RunPairs(task, split, nTo, second.data()); });
        RunPairs(task, nFrom, split - 1, mask.bits.data());
        worker.join();
        uint8_t *dst = mask.bits.data();
        const uint8_t *src = second.data();
        for (size_t k = 0; k < maskBytes; ++k)
            dst[k] |= src[k];
    } else {
        RunPairs(task, nFrom, nTo, mask.bits.data());
    }
    mask.bits.resize(maskBytes);

    if (symmetric) {
        uint8_t *bits = mask.bits.data();
        const size_t n = mask.bits.size();
        for (size_t k = 0; k < n / 2; ++k) {
            const uint8_t both = bits[k] | bits[n - 1 - k];
            bits[k] = both;
            bits[n - 1 - k] = both;
        }
    }
    return mask;
}

} // namespace fry
