#include "workflow/edit_routines.h"

#include "workflow/document_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/program.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace fry {

namespace {

// Puts the dataset and both windows back to `target`. Each kind of edit changed the Fry
// plot's drawing in its own way, and is taken back the same way: points by rebuilding (or, an
// add redone, by plotting the new point's vectors as adding it did), the ellipse by erasing
// and drawing it; the other edits leave the drawing as it is, as they did when they were made.
void Restore(const EditSnapshot &target, EditKind kind, bool undoing)
{
    Dataset &dataset = TheDataset();
    DataView *data = DataWindow();
    FryView *fry = FryWindow();
    const bool ellipseEdit = kind == EditKind::HandFit || kind == EditKind::UseObjectiveFit;
    if (fry && ellipseEdit && gEllipseDrawn)
        fry->EraseEllipse();
    const int pointsBefore = gNumPoints;
    dataset.RestoreEdited(target.dataset);
    if (fry) {
        // A deleted point's vectors leave the plot at once, and an undone add or delete changes
        // which points the plot's dots belong to: both are drawn again from the points.
        if ((kind == EditKind::AddPoint && undoing) || kind == EditKind::DeletePoint) {
            if (fry->ResizeFryPlotArea() && target.dataset.ellipseDrawn)
                fry->DrawEllipseNow();
        } else if (kind == EditKind::AddPoint) {
            if (gNumPoints > pointsBefore && gNumPoints > 1 && gFryActive)
                PlotFryPairs(gNumPoints);
        } else if (ellipseEdit && target.dataset.ellipseDrawn) {
            fry->DrawEllipseNow();
        }
        fry->RestoreMarks(target.fry);
    }
    if (data) {
        data->ShowDatasetName(target.dataset.name);
        data->RedrawPlot();
        data->RestoreMarks(target.data);
    }
}

class EditCommand : public QUndoCommand
{
public:
    EditCommand(EditKind kind, EditSnapshot before, EditSnapshot after, bool open)
        : QUndoCommand(EditText(kind)), m_kind(kind), m_before(std::move(before)), m_after(std::move(after)),
          m_open(open)
    {}

    void undo() override { Restore(m_before, m_kind, true); }
    void redo() override
    {
        // Pushing runs redo once: the edit is already made and shown.
        if (m_made)
            Restore(m_after, m_kind, false);
        m_made = true;
    }
    [[nodiscard]] int id() const override { return int(m_kind); }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const EditCommand *>(other);
        if (!m_open && m_kind != EditKind::Rename)
            return false;
        m_after = next->m_after;
        m_open = next->m_open;
        // Typing a name and taking it back again leaves nothing to undo.
        if (m_kind == EditKind::Rename && m_after.dataset.name == m_before.dataset.name)
            setObsolete(true);
        return true;
    }

private:
    EditKind m_kind;
    EditSnapshot m_before;
    EditSnapshot m_after;
    bool m_open;
    bool m_made = false;
};

} // namespace

EditSnapshot TakeSnapshot()
{
    EditSnapshot s;
    s.dataset = TheDataset().State();
    if (DataView *data = DataWindow())
        s.data = data->Marks();
    if (FryView *fry = FryWindow())
        s.fry = fry->Marks();
    return s;
}

void RecordEdit(EditKind kind, const EditSnapshot &before, bool open)
{
    QUndoStack &stack = UndoStack();
    stack.push(new EditCommand(kind, before, TakeSnapshot(), open));
    // An edit that joined the last one and brought it back to where it began leaves nothing to
    // undo; undoing an obsolete command takes it off the stack.
    const QUndoCommand *last = stack.command(stack.index() - 1);
    if (last && last->isObsolete())
        stack.undo();
}

QString EditText(EditKind kind)
{
    switch (kind) {
    case EditKind::AddPoint:
        return QStringLiteral("Add Point");
    case EditKind::DeletePoint:
        return QStringLiteral("Delete Point");
    case EditKind::SetRefLine:
        return QStringLiteral("Set Reference Line");
    case EditKind::HideRefLine:
        return QStringLiteral("Hide Reference Line");
    case EditKind::HandFit:
        return QStringLiteral("Fit Ellipse");
    case EditKind::UseObjectiveFit:
        return QStringLiteral("Use Objective Fit");
    case EditKind::Rename:
        return QStringLiteral("Rename");
    }
    return QString();
}

} // namespace fry
