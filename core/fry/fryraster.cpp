#include "core/fry/fryraster.h"

#include "core/fry/frypairkernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <type_traits>

namespace fry {

namespace {

using detail::ChunkKernel;
using detail::KernelMap;

std::atomic<int> gForcedKernel{int(PairKernel::Best)};

ChunkKernel CurrentKernel(PairKernel *active = nullptr)
{
    detail::KernelIsa wanted = detail::KernelIsa::Avx512;
    switch (PairKernel(gForcedKernel.load(std::memory_order_relaxed))) {
    case PairKernel::Portable:
        wanted = detail::KernelIsa::Portable;
        break;
    case PairKernel::Avx2:
        wanted = detail::KernelIsa::Avx2;
        break;
    default:
        break;
    }
    detail::KernelIsa chosen = detail::KernelIsa::Portable;
    const ChunkKernel kernel = detail::SelectKernel(wanted, &chosen);
    if (active)
        *active = chosen == detail::KernelIsa::Avx512 ? PairKernel::Avx512
                  : chosen == detail::KernelIsa::Avx2 ? PairKernel::Avx2
                                                      : PairKernel::Portable;
    return kernel;
}

// Range of centres whose stamp touches 0..size-1.
struct CentreRange {
    int lo;
    int hi;

    [[nodiscard]] int size() const { return std::max(0, hi - lo + 1); }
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
    mask.width = xr.size();
    mask.height = yr.size();
    mask.bits.assign(size_t(mask.width) * size_t(mask.height), 0);
    return mask;
}

// Largest |d| whose pixel can fall in lo..hi, from the inverse mapping. The margin covers the
// half pixel of rounding and the single-precision rounding of large differences.
int64_t ReachFor(double unmapLo, double unmapHi, int64_t span)
{
    const double far = std::max(std::fabs(unmapLo), std::fabs(unmapHi));
    const double reach = far * (1 + 1.0 / (1 << 20)) + 2.0;
    return reach >= double(span) ? span : std::max<int64_t>(int64_t(std::ceil(reach)), 0);
}

KernelMap KernelMapFor(const UserPixelMap &map, CentreRange mx, CentreRange my)
{
    KernelMap km;
    km.x = {map.left(), map.pixelsPerUnitX(), mx.lo, mx.size()};
    km.y = {map.top(), map.pixelsPerUnitY(), my.lo, my.size()};
    return km;
}

// How the pair loop lays out its mask: rows of `stride` cells, `cells` in all.
struct MaskLayout {
    size_t stride = 0;
    size_t cells = 0;
};

// Per-difference tables for the portable path while they stay small next to the pairs they
// serve; none where the kernels compute each dot. Without them the mask holds just the plan's
// region; with them also a spare column and row for the dots outside it.
struct AxisTables {
    std::vector<uint32_t> along, across;
    bool alongX = true;
    detail::CellTables cells;
    MaskLayout layout;

    [[nodiscard]] bool used() const { return cells.along != nullptr; }
};

// Rows of the pair loop: row j pairs point j with points begin(j)..j-1, in one direction or
// both.
struct PairRows {
    const int32_t *xs = nullptr;
    const int32_t *ys = nullptr;
    int first = 0;
    int last = -1;
    const int32_t *begin = nullptr; // per row; null: from point 0
    bool opposite = true;

    [[nodiscard]] int Begin(int j) const { return begin ? begin[j] : 0; }
};

struct SetByte {
    uint8_t *cells;
    void operator()(const uint32_t *index, int n) const
    {
        for (int k = 0; k < n; ++k)
            cells[index[k]] = 1;
    }
};

struct AddOne {
    uint32_t *cells;
    void operator()(const uint32_t *index, int n) const
    {
        for (int k = 0; k < n; ++k)
            ++cells[index[k]];
    }
};

template <typename Cell, typename Sink>
void RunRows(const PairRows &rows, int jFrom, int jTo, const KernelMap &km, const AxisTables &tables,
             ChunkKernel kernel, Cell *cells)
{
    if (tables.used()) {
        const int32_t *along = tables.alongX ? rows.xs : rows.ys;
        const int32_t *across = tables.alongX ? rows.ys : rows.xs;
        for (int j = jFrom; j <= jTo; ++j) {
            const int begin = rows.Begin(j);
            detail::DrawCells(along + begin, across + begin, j - begin, along[j], across[j], rows.opposite,
                              tables.cells, cells);
        }
        return;
    }
    const Sink sink{cells};
    alignas(64) uint32_t out[detail::kKernelOutCapacity];
    for (int j = jFrom; j <= jTo; ++j) {
        const int32_t xn = rows.xs[j];
        const int32_t yn = rows.ys[j];
        for (int i0 = rows.Begin(j); i0 < j; i0 += detail::kKernelChunk) {
            const int count = std::min(detail::kKernelChunk, j - i0);
            sink(out, kernel(rows.xs + i0, rows.ys + i0, count, xn, yn, rows.opposite, km, out));
        }
    }
}

// Runs the rows on up to `threads` threads, each into its own zeroed array of the layout's cells,
// taking blocks of rows from a shared counter so that a slower thread takes fewer.
template <typename Cell, typename Sink>
std::vector<std::vector<Cell>> RunParallel(const PairRows &rows, const KernelMap &km,
                                           const AxisTables &tables, int threads)
{
    const ChunkKernel kernel = CurrentKernel();
    std::vector<int> blockStart;
    int64_t work = 0;
    int64_t total = 0;
    constexpr int64_t kBlockWork = 1 << 16;
    for (int j = rows.first; j <= rows.last; ++j) {
        if (blockStart.empty() || work >= kBlockWork) {
            blockStart.push_back(j);
            work = 0;
        }
        const int64_t w = j - rows.Begin(j) + 8;
        work += w;
        total += w;
    }
    blockStart.push_back(rows.last + 1);
    const int blocks = int(blockStart.size()) - 1;
    threads = std::clamp(threads, 1, std::max(1, blocks));
    if (total < (int64_t(1) << 20))
        threads = 1;

    std::vector<std::vector<Cell>> result(static_cast<size_t>(threads));
    std::atomic<int> next{0};
    auto worker = [&](int t) {
        result[size_t(t)].assign(tables.layout.cells, Cell(0));
        for (int b = next.fetch_add(1); b < blocks; b = next.fetch_add(1))
            RunRows<Cell, Sink>(rows, blockStart[size_t(b)], blockStart[size_t(b) + 1] - 1, km, tables,
                                kernel, result[size_t(t)].data());
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(worker, t);
    worker(0);
    for (std::thread &helper : helpers)
        helper.join();
    return result;
}

// Where and how the pair loop draws for one mapping and one set of points.
struct PairPlan {
    CentreRange xr, yr; // centres that can touch the surface: the result's region
    CentreRange mx, my; // the region the loop draws into
    bool symmetric = false;
    int cx = 0, cy = 0;   // twice the centre of symmetry
    bool fits32 = false;  // every difference fits in 32 bits
    bool sortByY = false; // which axis pairs are clipped along
    int64_t reachX = 0, reachY = 0;
};

// Whether MapX(-d) mirrors MapX(d) about one centre for 0 <= d <= reach.
template <typename MapFn> bool IsPointSymmetric(int64_t reach, int centre, MapFn map)
{
    for (int64_t d = 1; d <= reach; ++d)
        if (map(float(d)) + map(float(-d)) != centre)
            return false;
    return true;
}

PairPlan PlanPairs(const int32_t *xs, const int32_t *ys, int count, const UserPixelMap &map, int stamp,
                   bool tryMirror)
{
    PairPlan plan;
    plan.xr = RelevantCentres(map.pixelWidth(), stamp);
    plan.yr = RelevantCentres(map.pixelHeight(), stamp);
    plan.mx = plan.xr;
    plan.my = plan.yr;

    int64_t minX = std::numeric_limits<int64_t>::max(), maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = minX, maxY = maxX;
    for (int k = 0; k < count; ++k) {
        minX = std::min<int64_t>(minX, xs[k]);
        maxX = std::max<int64_t>(maxX, xs[k]);
        minY = std::min<int64_t>(minY, ys[k]);
        maxY = std::max<int64_t>(maxY, ys[k]);
    }
    // No points leave the extremes at their starting values: no span then.
    const int64_t spanX = count > 0 ? maxX - minX : 0;
    const int64_t spanY = count > 0 ? maxY - minY : 0;
    plan.fits32 = spanX < (int64_t(1) << 31) && spanY < (int64_t(1) << 31);
    auto reaches = [&] {
        plan.reachX = ReachFor(map.UnmapX(plan.mx.lo - 1), map.UnmapX(plan.mx.hi + 1), spanX);
        plan.reachY = ReachFor(map.UnmapY(plan.my.lo - 1), map.UnmapY(plan.my.hi + 1), spanY);
    };
    reaches();

    // With a point-symmetric mapping the opposite of every dot is its 180-degree rotation
    // about (cx/2, cy/2): draw one dot per pair and add the rotated mask afterwards. The region
    // grows to hold the rotation of the surface; a centre far off the surface is not worth it.
    const auto mapX = [&](float d) { return map.MapX(double(d)); };
    const auto mapY = [&](float d) { return map.MapY(double(d)); };
    plan.cx = 2 * mapX(0.0f);
    plan.cy = 2 * mapY(0.0f);
    const CentreRange &xr = plan.xr, &yr = plan.yr;
    if (tryMirror && plan.fits32 && std::abs(plan.cx - (xr.lo + xr.hi)) <= xr.hi - xr.lo &&
        std::abs(plan.cy - (yr.lo + yr.hi)) <= yr.hi - yr.lo) {
        plan.mx = {std::min(xr.lo, plan.cx - xr.hi), std::max(xr.hi, plan.cx - xr.lo)};
        plan.my = {std::min(yr.lo, plan.cy - yr.hi), std::max(yr.hi, plan.cy - yr.lo)};
        reaches();
        plan.symmetric =
            IsPointSymmetric(plan.reachX, plan.cx, mapX) && IsPointSymmetric(plan.reachY, plan.cy, mapY);
        if (!plan.symmetric) {
            plan.mx = plan.xr;
            plan.my = plan.yr;
            reaches();
        }
    }
    // Clip pairs along the axis where fewer of them come near enough.
    plan.sortByY = double(plan.reachY) * double(std::max<int64_t>(spanX, 1)) <
                   double(plan.reachX) * double(std::max<int64_t>(spanY, 1));
    return plan;
}

// Tables over differences -reach..reach on both axes. With rows clipped along one axis
// (`sorted`), the tables take that axis along and need no clamp there.
AxisTables MakeTables(const KernelMap &km, const UserPixelMap &map, const PairPlan &plan, bool sorted,
                      int64_t pairs)
{
    const size_t width = size_t(km.x.size), height = size_t(km.y.size);
    AxisTables tables;
    tables.layout = {width, width * height};
    PairKernel active = PairKernel::Portable;
    (void)CurrentKernel(&active);
    constexpr int64_t kMaxReach = int64_t(1) << 21;
    if (active != PairKernel::Portable || plan.reachX > kMaxReach || plan.reachY > kMaxReach ||
        4 * (plan.reachX + plan.reachY) > pairs)
        return tables;
    tables.alongX = !(sorted && plan.sortByY);
    const int64_t reachAlong = tables.alongX ? plan.reachX : plan.reachY;
    const int64_t reachAcross = tables.alongX ? plan.reachY : plan.reachX;

    tables.layout = {width + 1, (width + 1) * (height + 1)};
    // Entry k is the column, or the row times the stride, of difference k - reach.
    auto fill = [](std::vector<uint32_t> &table, int64_t reach, const detail::KernelAxis &axis, size_t unit,
                   auto pixel) {
        table.resize(size_t(2 * reach + 2));
        const uint32_t spare = uint32_t(size_t(axis.size) * unit);
        for (int64_t k = 0; k <= 2 * reach; ++k) {
            const int64_t line = int64_t(pixel(float(k - reach))) - axis.lo;
            table[size_t(k)] = line >= 0 && line < axis.size ? uint32_t(size_t(line) * unit) : spare;
        }
        table.back() = spare;
    };
    const auto mapX = [&](float d) { return map.MapX(double(d)); };
    const auto mapY = [&](float d) { return map.MapY(double(d)); };
    if (tables.alongX) {
        fill(tables.along, reachAlong, km.x, 1, mapX);
        fill(tables.across, reachAcross, km.y, width + 1, mapY);
    } else {
        fill(tables.along, reachAlong, km.y, width + 1, mapY);
        fill(tables.across, reachAcross, km.x, 1, mapX);
    }
    tables.cells = {tables.along.data(), tables.across.data(), uint32_t(reachAlong), uint32_t(reachAcross),
                    !sorted};
    return tables;
}

// Points in order of one axis, and for each the first partner within reach along that axis.
struct SortedPoints {
    std::vector<int32_t> xs, ys, begin;
};

SortedPoints SortForClipping(const int32_t *xs, const int32_t *ys, int count, const PairPlan &plan)
{
    const int32_t *key = plan.sortByY ? ys : xs;
    const int64_t reach = plan.sortByY ? plan.reachY : plan.reachX;
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [key](int32_t a, int32_t b) { return key[a] < key[b]; });
    SortedPoints sorted;
    sorted.xs.resize(size_t(count));
    sorted.ys.resize(size_t(count));
    sorted.begin.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        sorted.xs[size_t(k)] = xs[order[size_t(k)]];
        sorted.ys[size_t(k)] = ys[order[size_t(k)]];
    }
    const std::vector<int32_t> &skey = plan.sortByY ? sorted.ys : sorted.xs;
    int b = 0;
    for (int j = 0; j < count; ++j) {
        while (int64_t(skey[size_t(j)]) - skey[size_t(b)] > reach)
            ++b;
        sorted.begin[size_t(j)] = b;
    }
    return sorted;
}

// Adds the per-thread results over the result's region, with their 180-degree rotation when
// only one dot of each pair was drawn. Bytes combine by or, counts by sum.
template <typename Cell> Cell Merged(Cell a, Cell b)
{
    if constexpr (std::is_same_v<Cell, uint8_t>)
        return Cell(a | b);
    else
        return Cell(a + b);
}

template <typename Cell>
void Combine(const std::vector<std::vector<Cell>> &parts, const PairPlan &plan, size_t stride, Cell *dst)
{
    const int w = plan.xr.size();
    for (int y = plan.yr.lo; y <= plan.yr.hi; ++y, dst += w) {
        for (const std::vector<Cell> &part : parts) {
            const Cell *src = part.data() + size_t(y - plan.my.lo) * stride + size_t(plan.xr.lo - plan.mx.lo);
            for (int x = 0; x < w; ++x)
                dst[x] = Merged(dst[x], src[x]);
            if (!plan.symmetric)
                continue;
            // The pixel x of this row mirrors (cx - x, cy - y).
            const Cell *rot = part.data() + size_t(plan.cy - y - plan.my.lo) * stride +
                              size_t(plan.cx - plan.xr.lo - plan.mx.lo);
            for (int x = 0; x < w; ++x)
                dst[x] = Merged(dst[x], rot[-x]);
        }
    }
}

// Every dot of the points, each on its own with 64-bit differences: for coordinates so far
// apart that their differences do not fit in 32 bits.
template <typename Visit>
void ForEachDotDirect(const int32_t *xs, const int32_t *ys, int jFrom, int jTo, const UserPixelMap &map,
                      CentreRange xr, CentreRange yr, Visit visit)
{
    const int w = xr.size();
    auto one = [&](float dx, float dy) {
        const int cx = map.MapX(double(dx)) - xr.lo;
        const int cy = map.MapY(double(dy)) - yr.lo;
        if (cx >= 0 && cx < w && cy >= 0 && cy < yr.size())
            visit(size_t(cy) * size_t(w) + size_t(cx));
    };
    for (int j = jFrom; j <= jTo; ++j)
        for (int i = 0; i < j; ++i) {
            const float dx = static_cast<float>(int64_t(xs[j]) - xs[i]);
            const float dy = static_cast<float>(int64_t(ys[j]) - ys[i]);
            one(dx, dy);
            one(-dx, -dy);
        }
}

// The dots of all pairs of points 0..count-1, as bytes (set where a dot is centred) or as
// counts of dots per centre, over the region of the plan's xr, yr.
template <typename Cell, typename Sink>
std::vector<Cell> AllPairs(const int32_t *xs, const int32_t *ys, int count, const UserPixelMap &map,
                           int stamp, int threads, CentreRange *xr, CentreRange *yr)
{
    // The mirror saves half the pair loop; below a few thousand pairs its check costs more.
    const int64_t pairs = int64_t(count) * (count - 1) / 2;
    const PairPlan plan = PlanPairs(xs, ys, count, map, stamp, pairs > 20'000);
    *xr = plan.xr;
    *yr = plan.yr;
    std::vector<Cell> cells(size_t(plan.xr.size()) * size_t(plan.yr.size()), Cell(0));
    if (count < 2)
        return cells;
    if (!plan.fits32) {
        ForEachDotDirect(xs, ys, 1, count - 1, map, plan.xr, plan.yr, [&](size_t index) {
            if constexpr (std::is_same_v<Cell, uint8_t>)
                cells[index] = 1;
            else
                ++cells[index];
        });
        return cells;
    }
    const SortedPoints sorted = SortForClipping(xs, ys, count, plan);
    PairRows rows;
    rows.xs = sorted.xs.data();
    rows.ys = sorted.ys.data();
    rows.first = 1;
    rows.last = count - 1;
    rows.begin = sorted.begin.data();
    rows.opposite = !plan.symmetric;
    const KernelMap km = KernelMapFor(map, plan.mx, plan.my);
    const AxisTables tables = MakeTables(km, map, plan, true, pairs);
    const auto parts = RunParallel<Cell, Sink>(rows, km, tables, threads);
    Combine(parts, plan, tables.layout.stride, cells.data());
    return cells;
}

} // namespace

void ForcePairKernel(PairKernel kernel)
{
    gForcedKernel.store(int(kernel), std::memory_order_relaxed);
}

PairKernel ActivePairKernel()
{
    PairKernel active = PairKernel::Portable;
    (void)CurrentKernel(&active);
    return active;
}

const char *PairKernelName(PairKernel kernel)
{
    switch (kernel) {
    case PairKernel::Portable:
        return "portable";
    case PairKernel::Avx2:
        return "AVX2";
    case PairKernel::Avx512:
        return "AVX-512";
    default:
        return "best";
    }
}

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

DotMask FryPairCentres(const int32_t *xs, const int32_t *ys, int first, int count, const UserPixelMap &map,
                       int stamp, int threads)
{
    // The first point has no earlier one to pair with.
    first = std::max(first, 1);
    if (!map.isValid() || count <= first || stamp < 1)
        return MakeDotMask(map, std::max(stamp, 1));

    if (first == 1) {
        CentreRange xr{}, yr{};
        std::vector<uint8_t> bits = AllPairs<uint8_t, SetByte>(xs, ys, count, map, stamp, threads, &xr, &yr);
        DotMask mask;
        mask.originX = xr.lo;
        mask.originY = yr.lo;
        mask.width = xr.size();
        mask.height = yr.size();
        mask.bits = std::move(bits);
        return mask;
    }

    // The dots of the last few points with every earlier one: both directions, no mirror.
    const PairPlan plan = PlanPairs(xs, ys, count, map, stamp, false);
    DotMask mask = MaskFor(plan.xr, plan.yr);
    if (!plan.fits32) {
        ForEachDotDirect(xs, ys, first, count - 1, map, plan.xr, plan.yr,
                         [&](size_t index) { mask.bits[index] = 1; });
        return mask;
    }
    PairRows rows;
    rows.xs = xs;
    rows.ys = ys;
    rows.first = first;
    rows.last = count - 1;
    const KernelMap km = KernelMapFor(map, plan.xr, plan.yr);
    const AxisTables tables =
        MakeTables(km, map, plan, false, (int64_t(count) * (count - 1) - int64_t(first) * (first - 1)) / 2);
    const auto parts = RunParallel<uint8_t, SetByte>(rows, km, tables, threads);
    Combine(parts, plan, tables.layout.stride, mask.bits.data());
    return mask;
}

const DotMask &FryRaster::Rebuild(const int32_t *xs, const int32_t *ys, int count, const UserPixelMap &map,
                                  int stamp, int threads)
{
    count = std::max(count, 0);
    m_xs.assign(xs, xs + count);
    m_ys.assign(ys, ys + count);
    m_map = map;
    m_stamp = std::max(stamp, 1);
    m_threads = threads;
    m_built = true;
    m_counts.clear();
    m_centres = FryPairCentres(m_xs.data(), m_ys.data(), 0, count, m_map, m_stamp, m_threads);
    return m_centres;
}

// Calls visit(mask index) for every dot of point (x, y) with each stored point but `skip`, in
// both directions, that lands in the centres' region.
template <typename Visit> void FryRaster::ForEachDotOf(int32_t x, int32_t y, int skip, Visit visit) const
{
    const int n = PointCount();
    const CentreRange xr{m_centres.originX, m_centres.originX + m_centres.width - 1};
    const CentreRange yr{m_centres.originY, m_centres.originY + m_centres.height - 1};
    if (!m_map.isValid() || m_centres.empty())
        return;
    bool fits32 = true;
    for (int k = 0; k < n && fits32; ++k)
        fits32 = std::llabs(int64_t(x) - m_xs[size_t(k)]) < (int64_t(1) << 31) &&
                 std::llabs(int64_t(y) - m_ys[size_t(k)]) < (int64_t(1) << 31);
    if (!fits32) {
        for (int k = 0; k < n; ++k) {
            if (k == skip)
                continue;
            const float dx = static_cast<float>(int64_t(x) - m_xs[size_t(k)]);
            const float dy = static_cast<float>(int64_t(y) - m_ys[size_t(k)]);
            for (const float sign : {1.0f, -1.0f}) {
                const int cx = m_map.MapX(double(sign * dx)) - xr.lo;
                const int cy = m_map.MapY(double(sign * dy)) - yr.lo;
                if (cx >= 0 && cx < xr.size() && cy >= 0 && cy < yr.size())
                    visit(size_t(cy) * size_t(xr.size()) + size_t(cx));
            }
        }
        return;
    }
    const ChunkKernel kernel = CurrentKernel();
    const KernelMap km = KernelMapFor(m_map, xr, yr);
    alignas(64) uint32_t out[detail::kKernelOutCapacity];
    auto run = [&](int from, int to) {
        for (int i0 = from; i0 < to; i0 += detail::kKernelChunk) {
            const int count = std::min(detail::kKernelChunk, to - i0);
            const int kept = kernel(m_xs.data() + i0, m_ys.data() + i0, count, x, y, true, km, out);
            for (int k = 0; k < kept; ++k)
                visit(size_t(out[k]));
        }
    };
    const int cut = skip >= 0 && skip < n ? skip : n;
    run(0, cut);
    run(cut + 1, n);
}

DotMask FryRaster::AddPoint(int32_t x, int32_t y)
{
    m_xs.push_back(x);
    m_ys.push_back(y);
    if (!m_built)
        return {};
    const int n = PointCount();
    if (m_counts.empty()) {
        DotMask added = FryPairCentres(m_xs.data(), m_ys.data(), n - 1, n, m_map, m_stamp, 1);
        if (added.bits.size() == m_centres.bits.size())
            for (size_t k = 0; k < added.bits.size(); ++k)
                m_centres.bits[k] |= added.bits[k];
        return added;
    }
    DotMask added = m_centres;
    std::fill(added.bits.begin(), added.bits.end(), uint8_t(0));
    ForEachDotOf(x, y, n - 1, [&](size_t index) {
        ++m_counts[index];
        m_centres.bits[index] = 1;
        added.bits[index] = 1;
    });
    return added;
}

const DotMask &FryRaster::RemovePoint(int index)
{
    if (index < 0 || index >= PointCount())
        return m_centres;
    const int32_t x = m_xs[size_t(index)];
    const int32_t y = m_ys[size_t(index)];
    if (m_built && !m_counts.empty()) {
        ForEachDotOf(x, y, index, [&](size_t cell) {
            if (--m_counts[cell] == 0)
                m_centres.bits[cell] = 0;
        });
    }
    m_xs.erase(m_xs.begin() + index);
    m_ys.erase(m_ys.begin() + index);
    if (m_built && m_counts.empty())
        CountAll();
    return m_centres;
}

void FryRaster::PrepareRemoval()
{
    if (m_built && m_counts.empty())
        CountAll();
}

// Dots per centre of all pairs (at most 32767 * 32766, which fits in 32 bits).
void FryRaster::CountAll()
{
    if (!m_map.isValid()) {
        m_centres = MakeDotMask(m_map, m_stamp);
        m_counts.assign(m_centres.bits.size(), 0);
        return;
    }
    CentreRange xr{}, yr{};
    m_counts = AllPairs<uint32_t, AddOne>(m_xs.data(), m_ys.data(), PointCount(), m_map, m_stamp, m_threads,
                                          &xr, &yr);
    m_centres = MaskFor(xr, yr);
    for (size_t k = 0; k < m_counts.size(); ++k)
        m_centres.bits[k] = m_counts[k] != 0;
}

} // namespace fry
