/*
 * Turns a set of sections, each with its own dataset file, into one strain ellipsoid. FitSample
 * reads each section's file, runs that section's 2-D strain method on it and has
 * ReadingFromMethodFit turn the result into ratios and rakes on the section's plane. The ellipsoid
 * is fitted from these readings only when every section gave one; otherwise the first section's
 * error is returned with all the measurements. Cancelling ends the work early, and one running
 * step count spans both stages.
 */
#include "core/sample/samplefit.h"

#include "core/formats/datafile.h"
#include "core/formats/inputfile.h"
#include "util/angles.h"

#include <QFileInfo>

#include <cmath>

namespace fry {

namespace {

constexpr double kDegrees = 180 / kTruePi;

double RakeOf(double angle, double refAngle, const SampleSection &section)
{
    // Radians go in and degrees come out: an angle of pi/3 with a reference line at pi/12 passes
    // 45 to the rake conversion.
    return RakeFromPhotoAngle(section.refRake, (angle - refAngle) * kDegrees, section.side);
}

} // namespace

SectionReading ReadingFromMethodFit(const StrainMethodFit &fit, double refAngle, const SampleSection &section)
{
    SectionReading r;
    r.name = section.dataset;
    r.plane = {section.dipDirection, section.dip};
    r.ratio = fit.ratio;
    r.rake = RakeOf(fit.angle, refAngle, section);
    const PlanePoint estimate = StrainPlanePoint(fit.ratio, fit.angle);
    r.resampled.reserve(fit.region.deviations.size());
    // The deviations are offsets in the strain plane, so each is added to the estimate there and
    // only then read back as a ratio and an angle. Adding to the angle itself would go wrong where
    // directions wrap round.
    for (const PlanePoint &d : fit.region.deviations) {
        const PlanePoint z{estimate.x + d.x, estimate.y + d.y};
        r.resampled.push_back(ReadingPoint(StrainRatioOf(z), RakeOf(StrainAngleOf(z), refAngle, section)));
    }
    // Without a region the interval fields keep the defaults of SectionReading.
    if (fit.region.ok) {
        r.ratioLow = fit.region.ratioLow;
        r.ratioHigh = fit.region.ratioHigh;
        // Seen from the upper side the photograph's counter-clockwise turn lowers the rake, so
        // the interval's ends swap.
        const double a = RakeOf(fit.region.angleLow, refAngle, section);
        const double b = RakeOf(fit.region.angleHigh, refAngle, section);
        r.rakeLow = section.side == ViewingSide::Upper ? b : a;
        r.rakeHigh = section.side == ViewingSide::Upper ? a : b;
    }
    return r;
}

int SampleFitSteps(int sections, const SampleFitOptions &options)
{
    // Negative counts are taken as 0. Three sections at 500 resamples and 1000 for the ellipsoid
    // give 3 * 500 + 1000 = 2500.
    return sections * std::max(options.sectionResamples, 0) + std::max(options.ellipsoidResamples, 0);
}

SampleFit FitSample(const std::vector<SampleSection> &sections, const QString &samplePath,
                    const SampleFitOptions &options)
{
    SampleFit out;
    int before = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const SampleSection &section = sections[i];
        SectionMeasurement m;
        m.file = ResolvePhotographPath(section.dataset, samplePath);
        const InputBytes input = ReadDataFileBytes(m.file);
        const QString label = QStringLiteral("section %1 (%2)").arg(i + 1).arg(QFileInfo(section.dataset).fileName());
        if (!input.reason.isEmpty()) {
            m.error = QStringLiteral("cannot read the file: %1").arg(input.reason);
        } else {
            const DataFileContent content = ReadDataFile(input.bytes);
            if (!content.recognised) {
                m.error = QStringLiteral("not a Tarnwick data file");
            } else {
                m.name = content.name;
                const StrainMethodInput dataset{content.points, content.grains, content.centreError};
                StrainMethodOptions methodOptions;
                methodOptions.resamples = options.sectionResamples;
                // A seed of its own for each section keeps their random draws from being the same,
                // yet repeatable.
                methodOptions.seed = options.seed + i;
                methodOptions.cancel = options.cancel;
                // `before` is captured by value: at 500 resamples the second section reports from
                // 500 on.
                if (options.progress)
                    methodOptions.progress = [&, before](int done, int) {
                        options.progress(before + done, SampleFitSteps(int(sections.size()), options));
                    };
                m.fit = RunStrainMethod(section.method, dataset, methodOptions);
                // The section being measured is dropped on cancelling; those finished earlier stay
                // in the result.
                if (m.fit.cancelled || Cancelled(options.cancel)) {
                    out.cancelled = true;
                    return out;
                }
                if (!m.fit.ok) {
                    m.error = m.fit.refusal.isEmpty() ? QStringLiteral("no estimate") : m.fit.refusal;
                } else {
                    if (!content.refSlope)
                        m.note = QStringLiteral("no reference line: angles from the data plot's x axis");
                    m.reading = ReadingFromMethodFit(m.fit, content.refSlope ? content.refAngle : 0.0, section);
                    m.ok = true;
                }
            }
        }
        // Advances for a failed section too, so that later steps still add up to the total.
        before += std::max(options.sectionResamples, 0);
        // Only the first error is kept here, but the loop goes on so that each bad section gets
        // its own.
        if (!m.ok && out.error.isEmpty())
            out.error = QStringLiteral("%1: %2").arg(label, m.error);
        out.sections.push_back(std::move(m));
    }
    if (!out.error.isEmpty())
        return out;
    // Past the check above every section has a reading, in the order given.
    std::vector<SectionReading> readings;
    for (const SectionMeasurement &m : out.sections)
        readings.push_back(m.reading);
    EllipsoidFitOptions fitOptions;
    fitOptions.resamples = options.ellipsoidResamples;
    fitOptions.seed = options.seed;
    fitOptions.cancel = options.cancel;
    if (options.progress)
        fitOptions.progress = [&, before](int done, int) {
            options.progress(before + done, SampleFitSteps(int(sections.size()), options));
        };
    out.ellipsoid = FitStrainEllipsoid(readings, fitOptions);
    if (out.ellipsoid.cancelled) {
        out.cancelled = true;
        return out;
    }
    if (!out.ellipsoid.ok)
        out.error = out.ellipsoid.error;
    return out;
}

} // namespace fry
