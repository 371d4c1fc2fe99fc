/*
 * Carries out the Sample window's work on section lists, files and the ellipsoid fit, without
 * touching widgets. Typed angles are checked here before they become part of an edit, and
 * SampleEdit swaps whole section lists through a callback. Files are read into a result that
 * carries either content or a message. The fit is packed as a job that owns its input, and its
 * result feeds the text and figure functions.
 */
#include "workflow/sample_routines.h"

#include "core/document/recentfiles.h"
#include "core/formats/datafile.h"
#include "core/formats/inputfile.h"
#include "platform/settingsstore.h"

#include <QFileInfo>

#include <array>
#include <cmath>

namespace fry {

namespace {

const QString kSettingsApp = QStringLiteral("Tarnwick");
const QString kRecentSection = QStringLiteral("SampleFileMenu");

std::array<QString, 5> StoredRecent()
{
    platform::SettingsStore store(kSettingsApp);
    std::array<QString, 5> array;
    for (size_t k = 0; k < array.size(); ++k)
        array[k] = store.Get(kRecentSection, QStringLiteral("Item%1").arg(k), k == 0 ? QStringLiteral("0") : QString());
    return array;
}

} // namespace

// Both lists are held whole, so undo needs no reverse calculation. QUndoStack calls redo on push,
// so pushing the command already applies `after`.
SampleEdit::SampleEdit(const QString &caption, std::vector<SampleSection> before, std::vector<SampleSection> after,
                       std::function<void(const std::vector<SampleSection> &)> apply)
    : QUndoCommand(caption), m_before(std::move(before)), m_after(std::move(after)), m_apply(std::move(apply))
{
}

SectionAngleChange ChangeSectionAngle(SampleSection &section, SectionAngle angle, const QString &text)
{
    bool ok = false;
    const QString typed = text.trimmed();
    const double value = typed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e6)
        return {{}, QStringLiteral("\"%1\" is not a number of degrees.").arg(typed.left(40))};
    switch (angle) {
    case SectionAngle::DipDirection:
        // The inner fmod keeps the sign, so a turn is added and the result reduced again: -30
        // becomes 330, and 725 becomes 5.
        section.dipDirection = std::fmod(std::fmod(value, 360.0) + 360.0, 360.0);
        return {QStringLiteral("Set Dip Direction"), {}};
    case SectionAngle::Dip:
        // A dip is refused outside its range, not wrapped as a direction is.
        if (value < 0 || value > 90)
            return {{}, QStringLiteral("A dip is 0 to 90 degrees.")};
        section.dip = value;
        return {QStringLiteral("Set Dip"), {}};
    case SectionAngle::RefRake:
        section.refRake = FoldRake(value);
        return {QStringLiteral("Set Reference Rake"), {}};
    }
    return {};
}

SampleFileRead ReadSampleAt(const QString &path)
{
    SampleFileRead read;
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.error.isEmpty()) {
        read.error = input.error;
        return read;
    }
    read.content = ReadSampleFile(input.bytes);
    // The content stays filled in beside the error, so callers must look at `error` first.
    if (!read.content.recognised)
        read.error = QStringLiteral("%1 is not a Tarnwick sample file.").arg(QFileInfo(path).fileName());
    return read;
}

std::vector<SampleSection> SectionsForPlace(std::vector<SampleSection> sections, const QString &fromSample,
                                            const QString &toSample)
{
    // A relative path means something only against the sample it was stored in, so it is resolved
    // there before being rewritten for the new place.
    for (SampleSection &s : sections)
        s.dataset = PhotographPathForFile(ResolvePhotographPath(s.dataset, fromSample), toSample);
    return sections;
}

QStringList RecentSampleFiles()
{
    return RecentFiles(StoredRecent());
}

void RememberSampleFile(const QString &path)
{
    std::array<QString, 5> array = StoredRecent();
    // Made absolute, so that the entry does not depend on the working directory. All five items
    // are then written, because a new first entry shifts the others.
    SetRecentFiles(array, WithRecentFile(RecentFiles(array), QFileInfo(path).absoluteFilePath()));
    platform::SettingsStore store(kSettingsApp);
    for (size_t k = 0; k < array.size(); ++k)
        store.Save(kRecentSection, QStringLiteral("Item%1").arg(k), array[k]);
}

QString SampleResultText(const std::optional<SampleFit> &result, bool current)
{
    // No result means nothing was computed yet; a failed fit is a result with an error, and either
    // kind can be out of date.
    if (!result)
        return QStringLiteral("Add three or more sections and press Compute.");
    QStringList lines;
    if (!result->error.isEmpty())
        lines << QStringLiteral("No ellipsoid: %1.").arg(result->error);
    else
        lines << EllipsoidResultLines(result->ellipsoid);
    if (!current)
        lines << QStringLiteral("The sections have changed since this result: press Compute.");
    return lines.join(QLatin1Char('\n'));
}

EllipsoidFigure SampleFigure(EllipsoidPlot plot, const std::optional<SampleFit> &result, bool current,
                             const std::vector<SampleSection> &sections, const QString &samplePath)
{
    EllipsoidFigure figure;
    figure.plot = plot;
    // An outdated or failed fit is left out, while the section planes below are still drawn.
    const bool fitted = current && result && result->ok();
    if (fitted) {
        figure.fit = result->ellipsoid;
        figure.lines = EllipsoidResultLines(result->ellipsoid);
    }
    for (const SampleSection &s : sections)
        figure.planes.push_back({s.dipDirection, s.dip});
    figure.title = QStringLiteral("%1 of %2").arg(EllipsoidPlotTitle(plot), samplePath.isEmpty()
                                                                              ? QStringLiteral("untitled sample")
                                                                              : QFileInfo(samplePath).completeBaseName());
    return figure;
}

AnalysisJob SampleFitJob(const std::vector<SampleSection> &sections, const QString &samplePath,
                         std::function<void(SampleFit)> done)
{
    const SampleFitOptions options;
    const int total = SampleFitSteps(int(sections.size()), options);
    AnalysisJob job;
    job.kind = QStringLiteral("sample fit");
    // Sections, path and options are captured by value, so edits made in the window while the job
    // runs do not reach the fit.
    job.work = [sections, samplePath, options, done = std::move(done)](const AnalysisControl &control) -> AnalysisJob::HandOver {
        SampleFitOptions o = options;
        o.cancel = control.cancel;
        o.progress = [steps = control.done](int n, int) { steps->store(n); };
        SampleFit fit = FitSample(sections, samplePath, o);
        // An empty hand-over means `done` is not called for a cancelled fit.
        if (fit.cancelled)
            return {};
        // `mutable` lets the fit be moved out to `done`, so the hand-over is good for one call.
        return [done, fit = std::move(fit)]() mutable { done(std::move(fit)); };
    };
    // The total comes from the same options as the fit; 40 steps of 200 read "40 of 200
    // resamples".
    job.progressText = [total](int steps) {
        return QStringLiteral("Ellipsoid: %1 of %2 resamples (Esc or Cancel stops it)").arg(steps).arg(total);
    };
    return job;
}

} // namespace fry
