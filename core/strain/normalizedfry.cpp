/*
 * Turns grains into Fry vectors scaled by grain size, and fits a strain ellipse to them or lists
 * them for drawing. Both public functions first pass the grains through the same filter, so the
 * fit and the drawing rest on the same grains. The fit checks the grain counts, may cap the vector
 * length from the median nearest-neighbour distance, and leaves the ellipse and its region to
 * FitScaledFryVectors, whose answer it copies into a StrainMethodFit. The drawing path finds its
 * pairs with a NeighbourGrid instead. No state is kept between calls.
 */
#include "core/strain/normalizedfry.h"

#include "core/strain/neighbours.h"
#include "core/strain/objectivefit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fry {

namespace {

// The neighbours searched for each grain's nearest in normalized distance: the nearest in
// distance is usually it, and among a few it always is but for extreme sizes.
constexpr size_t kNearestCandidates = 6;

// Parallel arrays: entry i of both belongs to the same grain. Dropped grains leave no gap, so i is
// not an index into the caller's grains.
struct UsableGrains {
    std::vector<PlanePoint> centres;
    std::vector<double> radii; // sqrt(a b)
};

UsableGrains Usable(const std::vector<Grain> &grains)
{
    UsableGrains usable;
    for (const Grain &g : grains) {
        // A negative product gives NaN and an overflowing one infinity; the test below drops both,
        // and zero sizes too, so no later division by a radii sum meets zero.
        const double r = std::sqrt(g.a * g.b);
        if (std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(r) && r > 0) {
            usable.centres.push_back({g.x, g.y});
            usable.radii.push_back(r);
        }
    }
    return usable;
}

// The median over the grains of the normalized distance to their nearest neighbour.
double MedianNearestNormalized(const UsableGrains &grains)
{
    // Nearest in plain distance need not be nearest once normalized: with radius 1, a neighbour of
    // radius 1 at distance 10 scores 5, but one of radius 5 at distance 12 scores 2.
    const auto nearest = NearestNeighbours(grains.centres, kNearestCandidates);
    std::vector<double> distances;
    distances.reserve(grains.centres.size());
    for (size_t i = 0; i < nearest.size(); ++i) {
        double best = std::numeric_limits<double>::infinity();
        for (const uint32_t j : nearest[i])
            best = std::min(best, std::hypot(grains.centres[j].x - grains.centres[i].x,
                                             grains.centres[j].y - grains.centres[i].y) /
                                      (grains.radii[i] + grains.radii[j]));
        // Still infinite when a grain has no neighbour at all, as with a single grain.
        if (std::isfinite(best))
            distances.push_back(best);
    }
    if (distances.empty())
        return 0;
    // For an even count this is the upper of the two middle values: of 4 distances, index 2, the
    // third smallest.
    const auto middle = distances.begin() + std::ptrdiff_t(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    return *middle;
}

} // namespace

StrainMethodFit FitNormalizedFry(const std::vector<Grain> &grains, const StrainMethodOptions &options,
                                 bool enhanced)
{
    StrainMethodFit result;
    const UsableGrains usable = Usable(grains);
    // Counts usable grains, coincident ones included; the distinct count below only decides the
    // refusal.
    result.used = int(usable.centres.size());
    if (usable.centres.size() < size_t(kMinPointsForObjectiveFit)) {
        result.refusal = usable.centres.size() == grains.size()
                             ? QStringLiteral("Normalized Fry needs at least %1 grains; the dataset has %2.")
                                   .arg(kMinPointsForObjectiveFit)
                                   .arg(grains.size())
                             : QStringLiteral("Normalized Fry needs at least %1 grains with a size; the "
                                              "dataset has %2 of %3.")
                                   .arg(kMinPointsForObjectiveFit)
                                   .arg(usable.centres.size())
                                   .arg(grains.size());
        return result;
    }
    // Grains at one place give no vector between them: they are counted once.
    if (const int distinct = DistinctCentreCount(usable.centres); distinct < kMinPointsForObjectiveFit) {
        result.refusal = QStringLiteral("Normalized Fry needs at least %1 grains at distinct places; the dataset's %2 "
                                        "grains lie at only %3 %4.")
                             .arg(kMinPointsForObjectiveFit)
                             .arg(usable.centres.size())
                             .arg(distinct)
                             .arg(distinct == 1 ? QStringLiteral("place") : QStringLiteral("places"));
        return result;
    }
    // The sectors and passes are the Fry fit's options: normalized vectors take the defaults.
    StrainMethodOptions fitOptions = options;
    fitOptions.sectorDegrees = StrainMethodOptions().sectorDegrees;
    fitOptions.maxPasses = StrainMethodOptions().maxPasses;
    // A selection of 0 means no cap on vector length. The enhanced form also gets 0 when the
    // median is 0, as when most grains share their place with another.
    const double selection = enhanced ? kNormalizedFrySelection * MedianNearestNormalized(usable) : 0;
    const ObjectiveFit fit = FitScaledFryVectors(usable.centres, usable.radii, selection, fitOptions);
    // Tested before `ok`, since a cancelled fit has no estimate either and would otherwise be
    // reported as a refusal.
    if (fit.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (!fit.ok) {
        result.refusal =
            QStringLiteral("No ellipse fits the normalized Fry vectors (do the grains lie on one line?).");
        return result;
    }
    result.ok = true;
    result.ratio = fit.ratio;
    result.angle = fit.angle;
    result.resamplesUsed = fit.resamplesUsed;
    result.region = fit.region;
    // A section measured by normalized Fry hands the ellipsoid its intervals, not its resamples.
    result.region.deviations.clear();
    // There is one warning text, so the lattice warning displaces the one about few grains.
    if (fit.latticeWarning)
        result.warning = LatticeWarningText();
    else if (usable.centres.size() < size_t(kObjectiveFitFewPoints))
        result.warning = QStringLiteral("%1 grains: wide interval").arg(usable.centres.size());
    return result;
}

std::vector<PlanePoint> NormalizedFryVectors(const std::vector<Grain> &grains, double reach)
{
    std::vector<PlanePoint> vectors;
    const UsableGrains usable = Usable(grains);
    // The negated comparison also turns away NaN.
    if (usable.centres.size() < 2 || !(reach > 0) || !std::isfinite(reach))
        return vectors;
    // With radii 1 and 3 and a reach of 2, the search distance is 2 * 2 * 3 = 12, though that pair
    // itself counts only up to 2 * (1 + 3) = 8; the exact test follows per pair.
    const double largest = *std::max_element(usable.radii.begin(), usable.radii.end());
    // A pair within `reach` is at most reach times twice the largest radius apart.
    const double pointReach = reach * 2 * largest;
    const NeighbourGrid grid(usable.centres, pointReach);
    const int64_t cells = grid.CellsWithin(pointReach);
    for (size_t i = 0; i < usable.centres.size(); ++i)
        grid.ForEachNear(i, cells, [&](uint32_t j) {
            // The grid visits i itself and meets each pair from both ends; keeping j > i takes it
            // once.
            if (j <= i)
                return;
            const double scale = usable.radii[i] + usable.radii[j];
            const PlanePoint v{(usable.centres[j].x - usable.centres[i].x) / scale,
                               (usable.centres[j].y - usable.centres[i].y) / scale};
            if (v.x * v.x + v.y * v.y > reach * reach)
                return;
            // Opposite vectors sit side by side in the result. Coincident grains pass the test too
            // and add two vectors of zero length.
            vectors.push_back(v);
            vectors.push_back({-v.x, -v.y});
        });
    return vectors;
}

} // namespace fry
