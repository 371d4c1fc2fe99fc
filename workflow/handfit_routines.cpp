/*
 * Sets the dataset's ellipse, either from two clicks or by adopting the objective fit. The first
 * click stores the major axis and hides the ellipse; the second is refused without that axis, and
 * otherwise adds the minor one and shows the result. Each change goes through RunEdit, the first
 * click's with a final true.
 */
#include "workflow/handfit_routines.h"

#include "core/document/document.h"
#include "core/geometry/ellipsemath.h"
#include "workflow/commands.h"
#include "workflow/workspace.h"

namespace fry {

void ClickMajorAxis(Dataset &dataset, float x, float y)
{
    const MajorAxis axis = MajorAxisFromPress(x, y);
    RunEdit(
        dataset, EditKind::HandFit,
        [&](Document &document) {
            dataset.ellipseShown = false;
            document.SetMajorAxis(axis.length, axis.angle, x, y);
        },
        true);
}

bool ClickMinorAxis(Dataset &dataset, float x, float y)
{
    const std::optional<HandFit> &ellipse = dataset.document.State().gEllipse;
    if (!ellipse)
        return false;
    // Worked out before the edit starts, because `ellipse` refers into the state that SetEllipse
    // changes.
    const HandFit fit = OrderHandFit(ellipse->major, MinorSemiAxis(x, y, ellipse->angle), ellipse->angle);
    RunEdit(dataset, EditKind::HandFit, [&](Document &document) {
        dataset.ellipseShown = true;
        document.SetEllipse(fit.major, fit.minor, fit.angle);
        document.ShowEllipseResult();
    });
    return true;
}

bool UseObjectiveFit(Dataset &dataset)
{
    if (!dataset.document.HasObjectiveFit())
        return false;
    const ObjectiveFit e = dataset.document.State().objectiveFit;
    RunEdit(dataset, EditKind::UseObjectiveFit, [&](Document &edited) {
        dataset.ellipseShown = true;
        edited.SetEllipse(e.major, e.minor, e.angle);
        edited.ShowEllipseResult();
    });
    return true;
}

} // namespace fry
