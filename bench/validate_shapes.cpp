// Validation of shapes and strain from detected grains on generated photographs: cells of rim
// blur (0.5, 1, 2 px) x grain radius (8, 15, 30 px) x strain (R 1.5, 2.4), about a quarter of
// the grains touching, initial shapes up to 1.5:1 at random orientations. Each photograph is
// detected with the default options; detections are matched to true grains by nearest centre
// within half the minor semi-axis, and grains at the border are left out. Per cell: the median
// error of ln(a/b) of the matched grains not in contact and of those in contact, the median
// rim blur read, and for the strain methods on the detected grains the median ln R error and
// how often the 95 % interval held the true R (the mean tensor and the theta-curves also with
// each grain's shape measurement error drawn into them). Photographs are worked on all cores.
//
//   validate_shapes [--photos N] [--threads N] [--cell BLUR,RADIUS,R] [--packed-only]
//                   [--photographs-only]
//
// A second table: the objective Fry fit and normalized Fry on packed grains of mixed size.

#include "core/detect/graindetector.h"
#include "core/detect/grainshape.h"
#include "core/detect/syntheticphoto.h"
#include "core/strain/normalizedfry.h"
#include "core/strain/rfphi.h"
#include "core/strain/strainmethods.h"
#include "bench/validation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace fry;
using fry::validation::Median;

namespace {

struct CellSpec {
    double blur, radius, ratio;
};

struct MethodScore {
    std::vector<double> lnErrors, halfWidths;
    int fits = 0, covered = 0, refused = 0;
    void Add(const StrainMethodFit &fit, double trueRatio)
    {
        if (!fit.ok) {
            ++refused;
            return;
        }
        ++fits;
        lnErrors.push_back(std::log(fit.ratio) - std::log(trueRatio));
        if (fit.region.ok)
            halfWidths.push_back(std::log(fit.region.ratioHigh / fit.region.ratioLow) / 2);
        if (fit.region.ok && fit.region.ratioLow <= trueRatio && trueRatio <= fit.region.ratioHigh)
            ++covered;
    }
};

struct CellResult {
    std::vector<double> apart, touching, blur, grainSd, blurSd, blurShift;
    MethodScore meanTensor, meanTensorErrors, thetaCurves, thetaCurvesErrors, normalizedFry;
    int photos = 0;
    long grains = 0;
};

// The photograph's size for a grain radius: about 150 grains at a quarter of the area.
SyntheticPhotoOptions PhotoFor(const CellSpec &cell, int index)
{
    SyntheticPhotoOptions o;
    const double side = std::sqrt(150 * std::numbers::pi * cell.radius * cell.radius / 0.25);
    o.width = int(side * 1.15);
    o.height = int(side / 1.15);
    o.grains = 150;
    o.radius = cell.radius;
    o.radiusSpread = 0.1;
    o.initialRatio = 1.5;
    o.strainRatio = cell.ratio;
    o.strainAngle = 0.35 + 0.1 * (index % 7);
    o.touching = 0.08; // in pairs: about a quarter of the grains touch another
    o.gap = std::max(3.0, 3 * cell.blur);
    o.rimBlur = cell.blur;
    o.seed = 0x5a17 + 7919ull * uint64_t(index) + uint64_t(cell.blur * 10) * 101 + uint64_t(cell.radius) * 13 +
             uint64_t(cell.ratio * 10);
    return o;
}

void WorkPhoto(const CellSpec &cell, int index, CellResult &out, std::mutex &lock)
{
    const SyntheticPhoto photo = MakeSyntheticPhoto(PhotoFor(cell, index));
    GrainDetectionOptions options;
    options.threads = 1;
    const GrainDetection found = DetectGrains(photo.image, options);
    std::vector<double> apart, touching;
    std::vector<Grain> grains;
    // Each grain's measurement error, for the mean tensor's second run.
    GrainShapeErrors errors;
    std::vector<GreyMoments> readings;
    for (const DetectedGrain &d : found.grains)
        readings.push_back(d.grey);
    const double blurVariance = found.rimBlur * found.rimBlur;
    errors.blurVarianceSd = PictureRimVarianceError(readings);
    for (const DetectedGrain &d : found.grains) {
        if (d.edge)
            continue;
        grains.push_back({d.x, -d.y, d.a, d.b, d.angle, d.area});
        ShapeEllipse e;
        e.ok = true;
        e.a = std::max(d.a, d.b);
        e.b = std::min(d.a, d.b);
        errors.grains.push_back(ShapeErrorOf(d.grey, e, blurVariance));
    }
    for (const SyntheticGrain &t : photo.grains) {
        if (t.edge)
            continue;
        const DetectedGrain *best = nullptr;
        double nearest = 0.5 * t.b;
        for (const DetectedGrain &d : found.grains) {
            const double distance = std::hypot(d.x - t.x, d.y - t.y);
            if (distance <= nearest) {
                nearest = distance;
                best = &d;
            }
        }
        if (!best || best->edge)
            continue;
        const double error = std::log(best->a / best->b) - std::log(t.a / t.b);
        (t.touching ? touching : apart).push_back(error);
    }
    StrainMethodOptions fitOptions;
    fitOptions.resamples = 500;
    fitOptions.seed = uint64_t(index) + 1;
    const StrainMethodFit tensor = FitRfPhi(grains, fitOptions);
    const StrainMethodFit tensorErrors = FitRfPhi(grains, fitOptions, errors);
    const StrainMethodFit theta = FitThetaCurves(grains, fitOptions);
    const StrainMethodFit thetaErrors = FitThetaCurves(grains, fitOptions, errors);
    const StrainMethodFit nfry = FitNormalizedFry(grains, fitOptions);

    std::lock_guard guard(lock);
    ++out.photos;
    out.grains += long(grains.size());
    out.blurSd.push_back(errors.blurVarianceSd);
    for (const GrainShapeError &e : errors.grains) {
        out.grainSd.push_back(e.logShapeSd);
        out.blurShift.push_back(LnRatioWithBlurError(e, errors.blurVarianceSd) - LnRatioWithBlurError(e, 0));
    }
    out.apart.insert(out.apart.end(), apart.begin(), apart.end());
    out.touching.insert(out.touching.end(), touching.begin(), touching.end());
    out.blur.push_back(found.rimBlur);
    out.meanTensor.Add(tensor, cell.ratio);
    out.meanTensorErrors.Add(tensorErrors, cell.ratio);
    out.thetaCurves.Add(theta, cell.ratio);
    out.thetaCurvesErrors.Add(thetaErrors, cell.ratio);
    out.normalizedFry.Add(nfry, cell.ratio);
}

// Packed grains of mixed size (radius spread 0.3, as many as fit, a quarter placed in contact):
// the objective Fry fit and normalized Fry on the true centres and shapes of the generator's
// grains, not cut by the border.
struct PackedResult {
    MethodScore fry, normalizedFry;
    std::vector<std::string> fryWarnings;
    int photos = 0;
    long grains = 0;
};

void WorkPacked(double ratio, int index, PackedResult &out, std::mutex &lock)
{
    SyntheticPhotoOptions o;
    o.width = 900;
    o.height = 700;
    o.grains = 2000;
    o.radius = 10;
    o.radiusSpread = 0.3;
    o.initialRatio = 1.5;
    o.strainRatio = ratio;
    o.strainAngle = 0.35 + 0.1 * (index % 7);
    o.touching = 0.15;
    o.gap = 1.5;
    o.seed = 0x9ac + 7919ull * uint64_t(index) + uint64_t(ratio * 100);
    const SyntheticPhoto photo = MakeSyntheticPhoto(o);
    StrainMethodInput input;
    std::vector<Grain> grains;
    for (const SyntheticGrain &t : photo.grains) {
        if (t.edge)
            continue;
        const Grain g{t.x, -t.y, t.a, t.b, t.angle, 3.14159265358979 * t.a * t.b};
        grains.push_back(g);
        input.points.push_back({int(std::lround(g.x)), int(std::lround(g.y))});
        input.grains.push_back(g);
    }
    StrainMethodOptions options;
    options.resamples = 500;
    options.seed = uint64_t(index) + 7;
    const StrainMethodFit fry = RunStrainMethod(StrainMethod::Fry, input, options);
    const StrainMethodFit nfry = RunStrainMethod(StrainMethod::NormalizedFry, input, options);
    std::lock_guard guard(lock);
    ++out.photos;
    out.grains += long(grains.size());
    out.fry.Add(fry, ratio);
    out.normalizedFry.Add(nfry, ratio);
    if (!fry.warning.isEmpty())
        out.fryWarnings.push_back(fry.warning.toStdString());
}

void PrintMethod(const char *name, const MethodScore &s)
{
    std::printf("  %-16s med dlnR %+8.4f  med |dlnR| %7.4f  coverage %5.1f %%  half width %6.4f  refused %d\n", name,
                Median(s.lnErrors), Median([&] {
                    std::vector<double> a;
                    for (double e : s.lnErrors)
                        a.push_back(std::abs(e));
                    return a;
                }()),
                s.fits ? 100.0 * s.covered / s.fits : 0.0, Median(std::vector<double>(s.halfWidths)), s.refused);
}

// Runs work(index) for every index below `count`, on `threads` threads taking the next index
// as they finish.
template <typename Work>
void RunIndices(int threads, int count, const Work &work)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int index; (index = next.fetch_add(1)) < count;)
                work(index);
        });
    for (std::thread &t : pool)
        t.join();
}

} // namespace

int main(int argc, char *argv[])
{
    int photos = 100;
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<CellSpec> cells;
    bool packed = true, photographs = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--packed-only") == 0)
            photographs = false;
        if (std::strcmp(argv[i], "--photographs-only") == 0)
            packed = false;
        if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc)
            photos = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cell") == 0 && i + 1 < argc) {
            CellSpec c{};
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &c.blur, &c.radius, &c.ratio) == 3)
                cells.push_back(c);
        }
    }
    if (cells.empty() && photographs)
        for (const double blur : {0.5, 1.0, 2.0})
            for (const double radius : {8.0, 15.0, 30.0})
                for (const double ratio : {1.5, 2.4})
                    cells.push_back({blur, radius, ratio});

    std::printf("Detected grains on generated photographs, %d photographs per cell, %d threads\n", photos,
                threads);
    for (const CellSpec &cell : cells) {
        CellResult result;
        std::mutex lock;
        RunIndices(threads, photos, [&](int index) { WorkPhoto(cell, index, result, lock); });
        const double limit = cell.radius >= 8 * cell.blur ? 0.005 : 0.01;
        std::printf("blur %.1f radius %2.0f R %.1f: %d photos, %.0f grains each, rim blur read %.2f px\n", cell.blur,
                    cell.radius, cell.ratio, result.photos, double(result.grains) / std::max(1, result.photos),
                    Median(result.blur));
        std::printf("  shapes: med d ln(a/b) apart %+8.4f (%zu), touching %+8.4f (%zu), all %+8.4f  [target +-%.3f]\n",
                    Median(result.apart), result.apart.size(), Median(result.touching), result.touching.size(),
                    Median([&] {
                        std::vector<double> all = result.apart;
                        all.insert(all.end(), result.touching.begin(), result.touching.end());
                        return all;
                    }()),
                    limit);
        std::printf("  stated errors: med per grain %.4f, blur reading sd %.3f px^2, its med shift of ln(a/b) %.4f\n",
                    Median(result.grainSd), Median(result.blurSd), Median(result.blurShift));
        PrintMethod("Rf/phi tensor", result.meanTensor);
        PrintMethod("  + shape errors", result.meanTensorErrors);
        PrintMethod("Rf/phi theta", result.thetaCurves);
        PrintMethod("  + shape errors", result.thetaCurvesErrors);
        PrintMethod("normalized Fry", result.normalizedFry);
        std::fflush(stdout);
    }

    if (!packed)
        return 0;
    std::printf("\nPacked grains of mixed size (radius spread 0.3), exact centres and shapes, %d datasets per R\n",
                photos);
    for (const double ratio : {1.5, 2.0, 2.4, 3.0}) {
        PackedResult result;
        std::mutex lock;
        RunIndices(threads, photos, [&](int index) { WorkPacked(ratio, index, result, lock); });
        std::printf("R %.1f: %.0f grains each, Fry fit warned on %zu\n", ratio,
                    double(result.grains) / std::max(1, result.photos), result.fryWarnings.size());
        if (!result.fryWarnings.empty())
            std::printf("  e.g. \"%s\"\n", result.fryWarnings.front().c_str());
        PrintMethod("objective Fry", result.fry);
        PrintMethod("normalized Fry", result.normalizedFry);
        std::fflush(stdout);
    }
    return 0;
}
