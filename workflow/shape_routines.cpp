/*
 * Turns a dataset's grains into the normalized Fry plot and the Rf/phi results. For the plot,
 * grain sizes give both a scale and a cut-off distance; the vectors within the cut-off are scaled
 * to data units and then marked as dots through a pixel map. For Rf/phi, a job fits a copy of the
 * grains and hands back one result, which the line functions format with the document's reference
 * angle. The figure export works on its own copy of the figure and returns the line to show.
 */
#include "workflow/shape_routines.h"
#include "workflow/workspace.h"

#include "core/document/document.h"
#include "core/formats/filewriter.h"
#include "core/geometry/usermapping.h"
#include "core/strain/normalizedfry.h"
#include "workflow/document_routines.h"
#include "workflow/figurefile_routines.h"
#include "platform/dialogs.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fry {

namespace {

// sqrt(a b) of the grains with a finite, positive size and centre: what the normalized Fry
// vectors divide by.
std::vector<double> UsableRadii(const std::vector<Grain> &grains, std::vector<PlanePoint> *centres = nullptr)
{
    std::vector<double> radii;
    for (const Grain &g : grains) {
        const double r = std::sqrt(g.a * g.b);
        // A negative product a b gives a NaN root, which the finite test drops. Radius and centre
        // are pushed in the same pass, so index i means the same grain in both lists.
        if (std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(r) && r > 0) {
            radii.push_back(r);
            if (centres)
                centres->push_back({g.x, g.y});
        }
    }
    return radii;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // With an even count this picks the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives 3. The vector is taken by value because nth_element reorders it.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median over the grains of the normalized distance to the nearest neighbour, the enhanced
// plot's measure of "near". Grains are sorted by x so that the search stops once the gap in x
// alone is larger than the best normalized distance could allow.
double MedianNearestNormalized(const std::vector<Grain> &grains)
{
    std::vector<PlanePoint> centres;
    const std::vector<double> radii = UsableRadii(grains, &centres);
    const size_t n = centres.size();
    if (n < 2)
        return 0;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centres[a].x < centres[b].x; });
    const double largest = *std::max_element(radii.begin(), radii.end());
    std::vector<double> nearest;
    nearest.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        // Starting from infinity means the first neighbour visited is never cut off by the gap
        // test.
        double best = std::numeric_limits<double>::infinity();
        auto visit = [&](size_t m) {
            const size_t j = order[m];
            // Dividing by the largest radius gives the lowest normalized distance a gap in x
            // permits. With best 1.5, radius 2 and largest 4, the scan goes on up to a gap of 9.
            const double gap = std::fabs(centres[j].x - centres[i].x);
            // Beyond this gap no grain can be nearer, however large it is.
            if (gap > best * (radii[i] + largest))
                return false;
            best = std::min(best, std::hypot(centres[j].x - centres[i].x, centres[j].y - centres[i].y) /
                                      (radii[i] + radii[j]));
            return true;
        };
        for (size_t m = k + 1; m < n && visit(m); ++m) {
        }
        // The leftward scan keeps the best value from the rightward one, so it usually stops
        // sooner. Testing m before decrementing it ends the loop at index 0 without unsigned
        // wrap-around.
        for (size_t m = k; m-- > 0 && visit(m);) {
        }
        if (std::isfinite(best))
            nearest.push_back(best);
    }
    return Median(std::move(nearest));
}

} // namespace

double NormalizedFryUnit(const std::vector<Grain> &grains)
{
    // Radii 1, 2 and 5 give a unit of 4; an empty list gives 0, which callers must test for.
    return 2 * Median(UsableRadii(grains));
}

std::vector<QPointF> NormalizedFryPlotPoints(const std::vector<Grain> &grains)
{
    std::vector<QPointF> points;
    const double unit = NormalizedFryUnit(grains);
    const double reach = kNormalizedFrySelection * MedianNearestNormalized(grains);
    // Written as negated comparisons so that NaN, as well as zero, leads to an empty plot.
    if (!(unit > 0) || !(reach > 0))
        return points;
    const std::vector<PlanePoint> vectors = NormalizedFryVectors(grains, reach);
    points.reserve(vectors.size());
    // Normalized vectors are pure ratios; with a unit of 4, a vector of length 1 lands 4 data
    // units from the origin.
    for (const PlanePoint &v : vectors)
        points.emplace_back(v.x * unit, v.y * unit);
    return points;
}

DotMask NormalizedFryDots(const std::vector<Grain> &grains, const UserPixelMap &map, int stamp)
{
    DotMask mask = MakeDotMask(map, stamp);
    for (const QPointF &p : NormalizedFryPlotPoints(grains))
        MarkDot(mask, map, float(p.x()), float(p.y()));
    return mask;
}

AnalysisJob RfPhiJob(const Document &document, std::function<void(const RfPhiResult &)> deliver)
{
    AnalysisJob job;
    job.kind = QStringLiteral("Rf/phi fit");
    job.points = &document;
    // The grains are captured by value, so the fit does not read the document while it runs.
    job.work = [grains = document.Grains(),
                deliver = std::move(deliver)](const AnalysisControl &control) -> AnalysisJob::HandOver {
        StrainMethodOptions options;
        options.cancel = control.cancel;
        options.progress = [done = control.done](int resamples, int) { done->store(resamples); };
        RfPhiResult result;
        result.fit = FitRfPhi(grains, options);
        // A cancelled fit returns an empty hand-over, so no partial result reaches `deliver`.
        if (result.fit.cancelled)
            return {};
        // The test needs the fitted ratio and angle; after a failed fit it keeps its default
        // value, while the theta curves are still fitted.
        if (result.fit.ok)
            result.test = InitialOrientationTest(grains, result.fit.ratio, result.fit.angle);
        // Separate options without a progress callback, so the second fit leaves the resample
        // count shown for the first one untouched.
        StrainMethodOptions thetaOptions;
        thetaOptions.cancel = control.cancel;
        result.theta = FitThetaCurves(grains, thetaOptions);
        if (result.theta.cancelled)
            return {};
        result.grains = grains;
        return [result = std::move(result), deliver] { deliver(result); };
    };
    job.progressText = [](int done) {
        // The total comes from default options, which matches the fit only while the job leaves
        // `resamples` at its default.
        return QStringLiteral("Rf/φ fit: %1 of %2 resamples").arg(done).arg(StrainMethodOptions().resamples);
    };
    return job;
}

namespace {

std::optional<double> RefAngleOf(const DocumentState &state)
{
    // An empty optional keeps "no reference line" distinct from a line at angle 0.
    return state.gRefSlope ? std::optional<double>(state.gRefAngle) : std::nullopt;
}

} // namespace

QString RfPhiResultLine(const RfPhiResult &result, const Document &document)
{
    return RfPhiFitLine(result.fit, result.test, RefAngleOf(document.State()));
}

QString ThetaResultLine(const RfPhiResult &result, const Document &document)
{
    return ThetaCurvesLine(result.theta, RefAngleOf(document.State()));
}

QString ExportRfPhiFigure(const Dataset &dataset, QWidget *window, RfPhiFigure figure,
                          const FigureOptions &options, const QSizeF &screenSize)
{
    // `figure` is a by-value copy, so dropping its lines leaves the caller's figure intact.
    if (!options.legend)
        figure.lines.clear();
    figure.style.labels = options.axes;
    const QString what = QStringLiteral("the Rf/φ figure");
    return FigureExportLine(
        ExportFigureFile(
            dataset, window,
            FigureFileName(DatasetBaseName(dataset), QStringLiteral("tarnwick"), QStringLiteral("-rfphi"),
                           options.format),
            options, [&] { return RfPhiFigureDrawing(figure, FigureSizeOnPaper(options, screenSize)); },
            what),
        what);
}

} // namespace fry
