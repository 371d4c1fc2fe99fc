/*
 * Runs the strain methods as one job and turns their stored results into table rows, a figure,
 * status texts and report entries. StrainMethodsJob copies its input and the document's revision
 * first, works on the copy, and returns a hand-over that offers the results to the document under
 * that revision. MethodFits is indexed like kStrainMethods, and an entry may be empty or hold a
 * fit that is not ok, so both are tested before its numbers are used. The table and the report
 * take their verdicts from the same pairwise comparison.
 */
#include "workflow/methods_routines.h"

#include "core/document/document.h"
#include "core/geometry/ellipsemath.h"
#include "core/output/resultsreport.h"
#include "core/strain/neighbours.h"

#include "core/strain/rfphi.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// Below this many points or grains a disagreement may come from the sample alone.
constexpr int kFewForAgreement = 50;

} // namespace

// Points, grains and centre error are copied before the job exists, so its work does not read the
// document, which may change or be deleted in the meantime. The QPointer becomes null on deletion,
// and the hand-over tests it.
AnalysisJob StrainMethodsJob(Document &document, int resamples)
{
    StrainMethodInput input;
    input.points = document.Points();
    input.grains = document.PointGrains();
    input.centreError = document.State().centreError;
    const bool grains = document.HasGrains();
    int methodsRun = 0;
    for (StrainMethod method : kStrainMethods)
        methodsRun += grains || !MethodNeedsGrains(method) ? 1 : 0;
    // Methods that need grains are not counted when the document has none, or the progress could
    // not reach its total. Two methods that can run at 500 resamples each make 1000.
    const int total = methodsRun * resamples;
    const quint64 revision = document.State().revision;

    AnalysisJob job;
    job.kind = QStringLiteral("strain methods");
    job.points = &document;
    job.work = [input = std::move(input), resamples, revision,
                target = QPointer<Document>(&document)](const AnalysisControl &control) -> AnalysisJob::HandOver {
        MethodFits fits;
        ObjectiveFit objective;
        int before = 0; // resamples of the methods already done
        for (size_t i = 0; i < kStrainMethods.size(); ++i) {
            StrainMethodOptions options;
            options.resamples = resamples;
            options.cancel = control.cancel;
            // The lambda takes `before` by value as it stands for this method. With 500 resamples
            // done earlier and 120 of the current method, it stores 620, so the count runs on
            // across the methods.
            options.progress = [done = control.done, before](int r, int) { done->store(before + r); };
            const StrainMethod method = kStrainMethods[i];
            // Only the Fry run fills the objective fit, which lets the hand-over deliver both from
            // one and the same run.
            fits[i] =
                RunStrainMethod(method, input, options, method == StrainMethod::Fry ? &objective : nullptr);
            // An empty hand-over drops the results of the methods already finished too: a
            // cancelled job stores all or nothing. The control's flag is tested as well, for a
            // cancel that the fit itself did not record.
            if (fits[i]->cancelled || (control.cancel && control.cancel->load()))
                return {};
            // A method refused for want of grain shapes was left out of the total and must not
            // advance the count. Any other method advances it by its full share, even if it used
            // fewer resamples, so the next one starts at the right place.
            if (fits[i]->refusal != NoGrainShapesText())
                before += resamples;
            control.done->store(before);
        }
        // The objective fit is offered only after the document has taken the method fits for this
        // revision, so the ellipse is not replaced when the table is turned down.
        return [fits, objective, revision, target] {
            if (target && target->TakeMethodFits(fits, revision))
                (void)target->TakeObjectiveFit(objective, revision);
        };
    };
    job.progressText = [total](int done) {
        return QStringLiteral("Strain methods: %1 of %2 resamples (Esc or Cancel stops them)")
            .arg(done)
            .arg(total);
    };
    return job;
}

// A stored fit counts even when it was refused or gave no ellipse; only empty entries do not.
bool HasMethodFits(const DocumentState &state)
{
    for (const auto &fit : state.methodFits)
        if (fit)
            return true;
    return false;
}

bool MethodFitsCurrent(const DocumentState &state)
{
    return HasMethodFits(state) && state.methodsRevision == state.revision;
}

// Fits made at revision 7 with points revision 5 pass here once the document is at 8 with its
// points still at 5. If the points have moved on as well, the result is false.
bool MethodFitsStaleByCentreError(const DocumentState &state)
{
    return HasMethodFits(state) && !MethodFitsCurrent(state) && state.methodsPointsRevision == state.pointsRevision;
}

// Three answers: false at the first method that disagrees, true when at least one was compared and
// none disagreed, and none when there was nothing to compare. Callers must not read none as
// disagreement.
std::optional<bool> MethodAgreesWithOthers(const MethodFits &fits, size_t i)
{
    if (i >= fits.size() || !fits[i] || !fits[i]->ok)
        return std::nullopt;
    bool any = false;
    for (size_t j = 0; j < fits.size(); ++j) {
        if (j == i || !fits[j] || !fits[j]->ok)
            continue;
        any = true;
        if (!MethodsAgree(*fits[i], *fits[j]))
            return false;
    }
    return any ? std::optional<bool>(true) : std::nullopt;
}

std::optional<bool> AllMethodsAgree(const MethodFits &fits)
{
    int results = 0;
    for (size_t i = 0; i < fits.size(); ++i) {
        if (!fits[i] || !fits[i]->ok)
            continue;
        ++results;
        // Comparing the optional with false is true only for a real disagreement; an empty
        // optional does not equal false, so a lone result passes on to the count below.
        if (MethodAgreesWithOthers(fits, i) == false)
            return false;
    }
    return results >= 2 ? std::optional<bool>(true) : std::nullopt;
}

// Each pair is taken once, with j above i. The reasons are flags raised over all the disagreeing
// pairs, so each is given at most once however many pairs raise it. A text may read "Disagree: Fry
// and Rf/φ (R 2.3 σ apart). That may be few grains or points."
QString MethodsDisagreementText(const MethodFits &fits)
{
    const auto fromShapes = [](StrainMethod m) { return m == StrainMethod::RfPhi || m == StrainMethod::ThetaCurves; };
    QStringList pairs;
    bool shapesAndCentres = false, few = false, notRandom = false;
    for (size_t i = 0; i < fits.size(); ++i) {
        for (size_t j = i + 1; j < fits.size(); ++j) {
            if (!fits[i] || !fits[j] || !fits[i]->ok || !fits[j]->ok)
                continue;
            const MethodComparison c = CompareMethods(*fits[i], *fits[j]);
            if (c.agree)
                continue;
            QString what;
            // Without a measured distance there are no sigmas to print. In the branches below, a
            // measured disagreement that is not in R is put down to the axis.
            if (!c.measured)
                what = QStringLiteral("their intervals do not meet");
            else if (c.ratioApart && c.angleApart)
                what = QStringLiteral("R %1 σ, axis %2 σ apart").arg(c.ratioSigmas, 0, 'f', 1).arg(c.angleSigmas, 0, 'f', 1);
            else if (c.ratioApart)
                what = QStringLiteral("R %1 σ apart").arg(c.ratioSigmas, 0, 'f', 1);
            else
                what = QStringLiteral("axis %1 σ apart").arg(c.angleSigmas, 0, 'f', 1);
            pairs << QStringLiteral("%1 and %2 (%3)")
                         .arg(MethodTitle(kStrainMethods[i]), MethodTitle(kStrainMethods[j]), what);
            // True only when one method of the pair works from shapes and the other does not; two
            // shape methods that disagree do not raise this reason.
            shapesAndCentres = shapesAndCentres || fromShapes(kStrainMethods[i]) != fromShapes(kStrainMethods[j]);
            // The smaller sample of the pair decides: 49 against 300 raises the flag, 50 against
            // 300 does not.
            few = few || std::min(fits[i]->used, fits[j]->used) < kFewForAgreement;
            // Searched for rather than compared, since a warning may hold other text besides.
            notRandom = notRandom || fits[i]->warning.contains(NotRandomWarningText()) ||
                        fits[j]->warning.contains(NotRandomWarningText());
        }
    }
    if (pairs.isEmpty())
        return QString();
    QStringList reasons;
    if (shapesAndCentres)
        reasons << QStringLiteral("shapes and centres record strain differently where grains and matrix "
                                  "deformed unequally");
    if (few)
        reasons << QStringLiteral("few grains or points");
    if (notRandom)
        reasons << QStringLiteral("a fabric that was not random before the strain");
    QString text = QStringLiteral("Disagree: %1.").arg(pairs.join(QStringLiteral("; ")));
    if (!reasons.isEmpty())
        text += QStringLiteral(" That may be %1.").arg(reasons.join(QStringLiteral(", or ")));
    return text;
}

QString MethodsResamplesText(const MethodFits &fits)
{
    QStringList each;
    std::optional<int> same;
    bool allSame = true;
    for (size_t i = 0; i < kStrainMethods.size(); ++i) {
        if (!fits[i] || !fits[i]->ok)
            continue;
        each << QStringLiteral("%1 %2").arg(MethodTitle(kStrainMethods[i])).arg(fits[i]->resamplesUsed);
        // Each count is compared with the one before it. For 500, 480, 500 the flag falls at 480
        // and stays down, although the last count equals the first.
        if (same && *same != fits[i]->resamplesUsed)
            allSame = false;
        same = fits[i]->resamplesUsed;
    }
    if (!same)
        return QString();
    if (allSame && each.size() > 1)
        return QStringLiteral("%1 resamples each").arg(*same);
    return QStringLiteral("resamples: %1").arg(each.join(QStringLiteral(", ")));
}

// MethodsTableRows fills its cells by position, 0 to 7 in this order, so a column added or moved
// here needs the same change there.
QStringList MethodsTableHeader(bool toRefLine)
{
    return {QStringLiteral("Method"),
            QStringLiteral("R"),
            QStringLiteral("R 95 %"),
            toRefLine ? QStringLiteral("Long axis to ref. line (deg)") : QStringLiteral("Long axis to x axis (deg)"),
            QStringLiteral("Angle 95 %"), QStringLiteral("Points or grains"),
            QStringLiteral("Agrees"),     QStringLiteral("Note")};
}

std::vector<QStringList> MethodsTableRows(const MethodFits &fits, double refAngle)
{
    std::vector<QStringList> rows;
    for (size_t i = 0; i < kStrainMethods.size(); ++i) {
        // Sized from the header, so a cell that is never set stays as an empty column and the
        // later ones keep their place. A method without a stored fit gets a row with its title
        // alone.
        QStringList row(MethodsTableHeader().size());
        row[0] = MethodTitle(kStrainMethods[i]);
        if (!fits[i]) {
            rows.push_back(row);
            continue;
        }
        const StrainMethodFit &fit = *fits[i];
        QStringList notes;
        if (fit.ok) {
            const ConfidenceRegion &region = fit.region;
            row[1] = FixedDecimals(fit.ratio, 2);
            // With no strain detected the long axis has no direction: its cell stays empty.
            if (!(region.ok && region.noStrain))
                row[3] = DegreesText(AngleToReference(fit.angle, refAngle));
            if (region.ok) {
                row[2] = QStringLiteral("%1–%2").arg(FixedDecimals(region.ratioLow, 2), FixedDecimals(region.ratioHigh, 2));
                if (!region.noStrain) {
                    // Each end is turned to the reference line on its own, which can put the low
                    // end above the high one: 80 and -85 degrees describe the 15 degrees through
                    // 90, not the 165 between them.
                    const double low = AngleToReference(region.angleLow, refAngle);
                    const double high = AngleToReference(region.angleHigh, refAngle);
                    // An interval across +-90 degrees runs from its low end up through 90.
                    row[4] = low <= high
                                 ? QStringLiteral("%1 to %2").arg(DegreesText(low), DegreesText(high))
                                 : QStringLiteral("%1 to %2 through 90").arg(DegreesText(low), DegreesText(high));
                } else {
                    row[4] = QStringLiteral("any");
                    notes << QStringLiteral("no strain detected");
                }
            } else {
                // Without an interval the ratio and the axis still show; the two 95 % cells stay
                // empty and the note tells why.
                notes << NoIntervalText(fit.resamplesUsed);
            }
            row[5] = QString::number(fit.used);
            if (const std::optional<bool> agrees = MethodAgreesWithOthers(fits, i))
                row[6] = *agrees ? QStringLiteral("yes") : QStringLiteral("no");
        } else if (fit.cancelled) {
            notes << QStringLiteral("cancelled");
        }
        // Outside the branches above, so that a method without a result still gives its reason and
        // a good fit still shows its warning.
        if (!fit.refusal.isEmpty())
            notes << fit.refusal;
        if (!fit.warning.isEmpty())
            notes << fit.warning;
        row[7] = notes.join(QStringLiteral("; "));
        rows.push_back(row);
    }
    return rows;
}

MethodsFigure MethodsFigureOf(const DocumentState &state)
{
    MethodsFigure figure;
    // The reference line's presence changes only the caption; the angles are measured from
    // gRefAngle either way.
    const bool refLine = state.gRefSlope.has_value();
    const double ref = state.gRefAngle;
    const auto degrees = [ref](double angle) { return AngleToReference(angle, ref) * 180 / kTruePi; };
    figure.axisCaption = refLine ? QStringLiteral("Long axis to ref. line (°)") : QStringLiteral("Long axis to x axis (°)");
    for (size_t i = 0; i < kStrainMethods.size(); ++i) {
        MethodsFigureRow row;
        row.title = MethodTitle(kStrainMethods[i]);
        if (state.methodFits[i] && state.methodFits[i]->ok) {
            const StrainMethodFit &fit = *state.methodFits[i];
            row.ratio = fit.ratio;
            if (fit.region.ok) {
                row.ratioLow = fit.region.ratioLow;
                row.ratioHigh = fit.region.ratioHigh;
            }
            // Without strain the long axis has no direction.
            if (!fit.region.noStrain) {
                row.axis = degrees(fit.angle);
                if (fit.region.ok) {
                    // As in the table, an interval across 90 degrees has its low end above its
                    // high end here. It is passed on like that, and the figure's drawing has to
                    // expect it.
                    row.axisLow = degrees(fit.region.angleLow);
                    row.axisHigh = degrees(fit.region.angleHigh);
                }
            }
        }
        figure.rows.push_back(row);
    }
    // A minor axis of 0 gives no mark. The names follow the clicks, not the lengths: major 2 and
    // minor 5 at 30 degrees give a ratio of 2.5 and a long axis at 120 degrees, before the turn to
    // the reference line.
    if (const std::optional<HandFit> &e = state.gEllipse; e && e->minor > 0) {
        figure.handRatio = std::max(e->major, e->minor) / std::min(e->major, e->minor);
        // The long axis is the longer of the two the hand fit set.
        figure.handAxis = degrees(e->major >= e->minor ? e->angle : e->angle + kTruePi / 2);
    }
    return figure;
}

QString MethodsTableText(const std::vector<QStringList> &rows, bool toRefLine)
{
    QString text = MethodsTableHeader(toRefLine).join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList &row : rows)
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

// The loop starts at 1 and shifts down by one, so methodFits[1] goes to otherMethods[0]. This
// relies on Fry being first in kStrainMethods. The verdict on agreement still includes the Fry
// fit.
void FillOtherMethods(ResultsReport &report, const DocumentState &state)
{
    if (!MethodFitsCurrent(state))
        return;
    // The report's other methods follow the table's rows after the Fry fit.
    for (size_t i = 1; i < kStrainMethods.size(); ++i)
        report.otherMethods[i - 1] = state.methodFits[i];
    report.methodsAgree = AllMethodsAgree(state.methodFits);
}

// Grains play no part here: only the points' coordinates, widened to double, are measured.
double MeanNearestPointDistance(const std::vector<DataPoint> &points)
{
    std::vector<PlanePoint> centres;
    centres.reserve(points.size());
    for (const DataPoint &p : points)
        centres.push_back({double(p.x), double(p.y)});
    return MeanNearestNeighbourDistance(centres);
}

} // namespace fry
