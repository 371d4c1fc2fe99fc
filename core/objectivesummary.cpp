/*
 * Words the result of an objective fit as one line, or the message for a dataset with too few
 * points.
 */
#include "core/objectivesummary.h"

#include "core/ellipsemath.h"

namespace fry {

QString ObjectiveFitSummary(const ObjectiveFit &fit, double refAngle)
{
    const EllipseEstimate &e = fit.estimate;
    // The estimate and both interval ends are taken against the same reference line.
    const double toRef = AngleToReference(e.angle, refAngle);
    const double lowRef = AngleToReference(fit.angleLow, refAngle);
    const double highRef = AngleToReference(fit.angleHigh, refAngle);
    // The six strings fill %1 to %6 in one call; the count then takes %7, the lowest marker left.
    return QStringLiteral("Objective fit: R = %1 (%2 to %3), angle to ref. line %4 (%5 to %6), %7 resamples")
        .arg(QString::number(e.ratio, 'f', 2), QString::number(fit.ratioLow, 'f', 2),
             QString::number(fit.ratioHigh, 'f', 2), AngleText(toRef), AngleText(lowRef), AngleText(highRef))
        .arg(fit.resamplesUsed);
}

QString ObjectiveFitTooFewText(int points)
{
    return QStringLiteral("The objective fit needs at least %1 points; the dataset has %2.")
        .arg(kMinPointsForObjectiveFit)
        .arg(points);
}

} // namespace fry
