#include "workflow/commands.h"

#include "workflow/workspace.h"

#include <QUndoStack>

namespace fry {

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
    case EditKind::ImportPoints:
        return QStringLiteral("Import Points");
    case EditKind::LoadPhotograph:
        return QStringLiteral("Load Photograph");
    case EditKind::HidePhotograph:
        return QStringLiteral("Hide Photograph");
    case EditKind::ShowPhotograph:
        return QStringLiteral("Show Photograph");
    case EditKind::SetScale:
        return QStringLiteral("Set Scale");
    case EditKind::SetCentreError:
        return QStringLiteral("Set Centre Error");
    case EditKind::AcceptGrains:
        return QStringLiteral("Accept Grains");
    case EditKind::RemoveGrains:
        return QStringLiteral("Remove Grains");
    case EditKind::ExcludeRegion:
        return QStringLiteral("Exclude Region");
    case EditKind::RemoveExclusions:
        return QStringLiteral("Remove Exclusions");
    case EditKind::PaintStrokes:
        return QStringLiteral("Paint Strokes");
    case EditKind::EraseStrokes:
        return QStringLiteral("Erase Strokes");
    case EditKind::ClearStrokes:
        return QStringLiteral("Clear Strokes");
    }
    return QString();
}

DocumentCommand::DocumentCommand(Document &document, bool &ellipseShown, EditKind kind, Edit edit, bool open,
                                 QUndoCommand *parent)
    : QUndoCommand(EditText(kind), parent), m_document(document), m_ellipseShown(ellipseShown), m_kind(kind),
      m_edit(std::move(edit)), m_open(open)
{}

DocumentCommand::Snapshot DocumentCommand::Take() const
{
    return {m_document.State(), m_ellipseShown};
}

void DocumentCommand::Put(const Snapshot &snapshot)
{
    // The ellipse's mark first: the windows redraw the ellipse when the document announces it.
    m_ellipseShown = snapshot.ellipseShown;
    m_document.Restore(snapshot.document);
}

void DocumentCommand::undo()
{
    Put(m_before);
}

void DocumentCommand::redo()
{
    if (m_made) {
        Put(m_after);
        return;
    }
    m_before = Take();
    m_edit(m_document);
    // Run once: what it captured from the event that made it is gone by now.
    m_edit = nullptr;
    m_after = Take();
    m_made = true;
}

bool DocumentCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const DocumentCommand *>(other);
    if (!m_open && m_kind != EditKind::Rename)
        return false;
    m_after = next->m_after;
    m_open = next->m_open;
    // Typing a name and taking it back again leaves nothing to undo.
    if (m_kind == EditKind::Rename && m_after.document.name == m_before.document.name)
        setObsolete(true);
    return true;
}

void RunEdit(Dataset &dataset, EditKind kind, DocumentCommand::Edit edit, bool open)
{
    QUndoStack &stack = dataset.history;
    stack.push(new DocumentCommand(dataset.document, dataset.ellipseShown, kind, std::move(edit), open));
    // An edit that joined the last one and brought it back to where it began leaves nothing to
    // undo; undoing an obsolete command takes it off the stack.
    const QUndoCommand *last = stack.command(stack.index() - 1);
    if (last && last->isObsolete())
        stack.undo();
}

} // namespace fry
