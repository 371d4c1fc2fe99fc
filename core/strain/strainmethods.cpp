/*
 * Runs one strain method over a dataset's points and grains, and decides whether two results
 * agree. RunStrainMethod first splits off the methods that need grain shapes, which get only the
 * grains present; Delaunay and Fry work on centres taken from centroids and clicked points. Notes
 * on lattices, mixed sizes or the centre error are appended to a finished fit and don't alter its
 * estimate. CompareMethods and MethodsAgree call each other, and one shared test on the resampled
 * spreads decides which does the work.
 */
#include "core/strain/strainmethods.h"

#include "core/strain/delaunaystrain.h"
#include "core/strain/normalizedfry.h"
#include "core/strain/rfphi.h"
#include "util/angles.h"

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// The grains of the points that have one.
std::vector<Grain> PresentGrains(const StrainMethodInput &input)
{
    std::vector<Grain> grains;
    for (const auto &g : input.grains)
        if (g)
            grains.push_back(*g);
    return grains;
}

// True only for a non-empty dataset with one grain per point, so the Fry path can then dereference
// each grain unchecked.
bool EveryPointHasAGrain(const StrainMethodInput &input)
{
    if (input.grains.size() != input.points.size() || input.points.empty())
        return false;
    for (const auto &g : input.grains)
        if (!g)
            return false;
    return true;
}

// The standard deviation of ln sqrt(a b) over the grains with a size.
double SizeSpread(const StrainMethodInput &input)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (const auto &g : input.grains) {
        // A zero, negative, NaN or overflowing size is skipped, since its logarithm would spoil
        // both running sums.
        if (!g || !(g->a > 0) || !(g->b > 0) || !std::isfinite(g->a * g->b))
            continue;
        const double l = 0.5 * std::log(g->a * g->b);
        sum += l;
        squares += l * l;
        ++n;
    }
    if (n < 2)
        return 0;
    const double mean = sum / n;
    // The max stops rounding from putting a tiny negative under the root when sizes are equal.
    // Values of l of 0 and 0.5 give sqrt(0.25 - 0.125), about 0.354.
    return std::sqrt(std::max(0.0, (squares - n * mean * mean) / (n - 1)));
}

// An axis interval as a pair of turns from `from`, counter-clockwise, within one half turn.
bool AxisIntervalsMeet(double lowA, double highA, double lowB, double highB)
{
    const auto span = [](double low, double high) {
        // Axes half a turn apart are the same, so the width is taken modulo pi: 80 to -80 degrees
        // gives remainder(-160, 180) = 20 degrees.
        double s = std::remainder(high - low, kTruePi);
        if (s < 0)
            s += kTruePi;
        return s;
    };
    const auto inside = [&](double angle, double low, double high) {
        double t = std::remainder(angle - low, kTruePi);
        if (t < 0)
            t += kTruePi;
        return t <= span(low, high) + 1e-12;
    };
    // Two arcs meet when either holds the other's start, so both are tried. For 80..-80 and
    // 85..-88 degrees the first test fails at 175 against 7, and the second passes at 5 against
    // 20.
    return inside(lowA, lowB, highB) || inside(lowB, lowA, highA);
}

} // namespace

QString MethodWord(StrainMethod method)
{
    switch (method) {
    case StrainMethod::Fry:
        return QStringLiteral("fry");
    case StrainMethod::Delaunay:
        return QStringLiteral("delaunay");
    case StrainMethod::RfPhi:
        return QStringLiteral("rfphi");
    case StrainMethod::NormalizedFry:
        return QStringLiteral("nfry");
    case StrainMethod::ThetaCurves:
        return QStringLiteral("theta");
    }
    return QString();
}

// Searches kStrainMethods through MethodWord, so each word is spelled in one place. The match is
// case-sensitive, and an empty word gives nullopt.
std::optional<StrainMethod> MethodFromWord(const QString &word)
{
    for (const StrainMethod m : kStrainMethods)
        if (MethodWord(m) == word)
            return m;
    return std::nullopt;
}

QString MethodTitle(StrainMethod method)
{
    switch (method) {
    case StrainMethod::Fry:
        return QStringLiteral("Fry");
    case StrainMethod::Delaunay:
        return QStringLiteral("Delaunay");
    case StrainMethod::RfPhi:
        return QStringLiteral("Rf/\u03C6");
    case StrainMethod::NormalizedFry:
        return QStringLiteral("Normalized Fry");
    case StrainMethod::ThetaCurves:
        return QStringLiteral("Rf/\u03C6 \u03B8-curves");
    }
    return QString();
}

bool MethodNeedsGrains(StrainMethod method)
{
    return method == StrainMethod::RfPhi || method == StrainMethod::NormalizedFry ||
           method == StrainMethod::ThetaCurves;
}

QString NoGrainShapesText()
{
    return QStringLiteral("no grain shapes");
}

QString MixedSizesWarningText()
{
    return QStringLiteral("grains of mixed size: normalized Fry reads their centres better");
}

StrainMethodFit RunStrainMethod(StrainMethod method, const StrainMethodInput &input,
                                const StrainMethodOptions &options, ObjectiveFit *objective)
{
    if (MethodNeedsGrains(method)) {
        const std::vector<Grain> grains = PresentGrains(input);
        if (grains.empty()) {
            StrainMethodFit none;
            none.refusal = NoGrainShapesText();
            return none;
        }
        switch (method) {
        case StrainMethod::RfPhi:
            return FitRfPhi(grains, options);
        case StrainMethod::ThetaCurves:
            return FitThetaCurves(grains, options);
        default:
            return FitNormalizedFry(grains, options);
        }
    }
    // Grain centroids are exact; hand-clicked points are whole units.
    const bool exact = EveryPointHasAGrain(input);
    if (method == StrainMethod::Delaunay) {
        std::vector<PlanePoint> centres;
        centres.reserve(input.points.size());
        for (size_t i = 0; i < input.points.size(); ++i) {
            // The grain list may be shorter than the points. The conditional makes a temporary
            // optional, which the reference keeps alive for this iteration.
            const auto &g = i < input.grains.size() ? input.grains[i] : std::nullopt;
            centres.push_back(g ? PlanePoint{g->x, g->y} : PlanePoint{double(input.points[i].x), double(input.points[i].y)});
        }
        StrainMethodFit fit = FitDelaunayStrain(centres, options);
        // The natural neighbours of a lattice lie in its few directions whatever the strain: the
        // same check as the Fry fit's, on the same centres.
        if (fit.ok && LooksLikeLattice(centres, fit.ratio, fit.angle))
            AddWarning(fit.warning, LatticeWarningText());
        return fit;
    }
    StrainMethodOptions fitOptions = options;
    fitOptions.centreError = input.centreError;
    ObjectiveFit fit;
    const bool someGrains = std::any_of(input.grains.begin(), input.grains.end(), [](const auto &g) { return g.has_value(); });
    // With 3 points, 2 grains lead to the mixed fit, 3 grains to the fit of centroids alone, and
    // no grains to the fit of whole-unit points.
    if (!exact && someGrains) {
        // Clicked points and grains together: each centre is taken as what it is.
        std::vector<PlanePoint> centres;
        std::vector<char> measured;
        centres.reserve(input.points.size());
        measured.reserve(input.points.size());
        for (size_t i = 0; i < input.points.size(); ++i) {
            const auto &g = i < input.grains.size() ? input.grains[i] : std::nullopt;
            centres.push_back(g ? PlanePoint{g->x, g->y} : PlanePoint{double(input.points[i].x), double(input.points[i].y)});
            measured.push_back(g ? 1 : 0);
        }
        fit = FitMixedCentres(centres, measured, fitOptions);
    } else if (exact) {
        std::vector<PlanePoint> centres;
        centres.reserve(input.grains.size());
        for (const auto &g : input.grains)
            centres.push_back({g->x, g->y});
        // Half a unit each: the vectors keep their lengths.
        fit = FitScaledFryVectors(centres, std::vector<double>(centres.size(), 0.5), 0, fitOptions);
    } else {
        fit = FitObjectiveEllipseWithConfidence(input.points, fitOptions);
    }
    // Copied before the notes below are added, so the caller's objective holds only the warning
    // the fit itself gave. The other methods return earlier and leave it untouched.
    if (objective)
        *objective = fit;
    StrainMethodFit out = fit;
    if (const QString note = CentreErrorNote(input); !note.isEmpty())
        AddWarning(out.warning, note);
    if (exact && out.ok && SizeSpread(input) >= kMixedSizeSpread)
        AddWarning(out.warning, MixedSizesWarningText());
    return out;
}

QString CentreErrorNote(const StrainMethodInput &input)
{
    if (input.centreError > 0 && EveryPointHasAGrain(input))
        return QStringLiteral("grain centroids are taken as exact: the stated centre error applies to clicked "
                              "points only, and this dataset has none");
    return QString();
}

MethodComparison CompareMethods(const StrainMethodFit &a, const StrainMethodFit &b)
{
    MethodComparison c;
    if (!a.ok || !b.ok)
        return c;
    const ConfidenceRegion &p = a.region, &q = b.region;
    c.measured = p.ok && q.ok && p.lnRatioSd > 0 && q.lnRatioSd > 0;
    if (!c.measured) {
        // MethodsAgree calls back only when both spreads are measured, which has just been ruled
        // out, so the two don't recurse endlessly. Its condition must stay the same as this one.
        c.agree = MethodsAgree(a, b);
        return c;
    }
    // Ratios 2 and 2.5 with spreads 0.08 and 0.06 differ by 0.223 over 0.1, about 2.23 sigmas, and
    // so count as apart.
    c.ratioSigmas = std::abs(std::log(a.ratio) - std::log(b.ratio)) / std::hypot(p.lnRatioSd, q.lnRatioSd);
    c.ratioApart = c.ratioSigmas > kAgreementSigmas;
    // An axis is compared only when both methods see one: R = 1 has every axis.
    if (!p.noStrain && !q.noStrain && std::isfinite(p.doubledAngleSd) && std::isfinite(q.doubledAngleSd) &&
        p.doubledAngleSd > 0 && q.doubledAngleSd > 0) {
        // Doubling makes t and t + pi one direction, and the remainder takes the shorter way
        // round: axes at 85 and -85 degrees give 340, which becomes -20, a doubled turn of 20
        // degrees.
        const double turn = std::abs(std::remainder(2 * (a.angle - b.angle), 2 * kTruePi));
        c.angleSigmas = turn / std::hypot(p.doubledAngleSd, q.doubledAngleSd);
        c.angleApart = c.angleSigmas > kAgreementSigmas;
    }
    c.agree = !c.ratioApart && !c.angleApart;
    return c;
}

bool MethodsAgree(const StrainMethodFit &a, const StrainMethodFit &b)
{
    if (!a.ok || !b.ok)
        return false;
    const ConfidenceRegion &p = a.region, &q = b.region;
    if (p.ok && q.ok && p.lnRatioSd > 0 && q.lnRatioSd > 0)
        return CompareMethods(a, b).agree;
    // Intervals that only touch still count as overlapping: 1.5..2.0 and 2.0..2.4 pass.
    if (p.ratioHigh < q.ratioLow || q.ratioHigh < p.ratioLow)
        return false;
    if (p.noStrain || q.noStrain)
        return true;
    return AxisIntervalsMeet(p.angleLow, p.angleHigh, q.angleLow, q.angleHigh);
}

} // namespace fry
