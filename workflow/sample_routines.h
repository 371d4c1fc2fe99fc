#pragma once

#include "core/formats/filewriter.h"
#include "core/formats/samplefile.h"
#include "core/output/ellipsoidplots.h"
#include "core/sample/samplefit.h"
#include "workflow/analysisrunner.h"

#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <functional>
#include <optional>
#include <vector>

namespace fry {

// What the Sample window does with a sample, apart from showing it: its edits as undoable
// commands, typed angles checked, its files read and written, its recent list, and the fit
// as a job for the analysis runner.

// One edit of the sample: the sections before and after it, put in place by `apply`.
class SampleEdit : public QUndoCommand
{
public:
    SampleEdit(const QString &caption, std::vector<SampleSection> before, std::vector<SampleSection> after,
               std::function<void(const std::vector<SampleSection> &)> apply);
    void redo() override { m_apply(m_after); }
    void undo() override { m_apply(m_before); }

private:
    std::vector<SampleSection> m_before, m_after;
    std::function<void(const std::vector<SampleSection> &)> m_apply;
};

// The angles of a section that are typed in the table.
enum class SectionAngle { DipDirection, Dip, RefRake };

// A typed angle taken into `section`: the edit's caption, or why the text was refused (then
// `section` may hold the refused value and is not to be kept).
struct SectionAngleChange {
    QString caption;
    QString refusal;
};
[[nodiscard]] SectionAngleChange ChangeSectionAngle(SampleSection &section, SectionAngle angle, const QString &text);

// The sample file at `path` read: its content, or the message to show when it could not be
// read or is no sample.
struct SampleFileRead {
    SampleContent content;
    QString error;
};
[[nodiscard]] SampleFileRead ReadSampleAt(const QString &path);

// The sections as the sample moved from `fromSample` to `toSample` holds them: each dataset's
// path relative to the new place where it lies beside or below it.
[[nodiscard]] std::vector<SampleSection> SectionsForPlace(std::vector<SampleSection> sections,
                                                          const QString &fromSample, const QString &toSample);

// The sample files' own recent list (not the datasets'), newest first.
[[nodiscard]] QStringList RecentSampleFiles();
void RememberSampleFile(const QString &path);

// The result line under the table: the fit (or why there is none), and whether the sections
// changed since; what to do while there is none.
[[nodiscard]] QString SampleResultText(const std::optional<SampleFit> &result, bool current);
// The chosen plot of the sample at `samplePath` ("" while unsaved): its section planes, and the
// fit when `result` is current and holds one.
[[nodiscard]] EllipsoidFigure SampleFigure(EllipsoidPlot plot, const std::optional<SampleFit> &result, bool current,
                                           const std::vector<SampleSection> &sections, const QString &samplePath);

// Compute: every section measured from its file and the ellipsoid fitted, on the runner; `done`
// gets the fit on the window's thread unless it was cancelled.
[[nodiscard]] AnalysisJob SampleFitJob(const std::vector<SampleSection> &sections, const QString &samplePath,
                                       std::function<void(SampleFit)> done);

} // namespace fry
