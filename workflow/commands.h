#pragma once

#include "core/document/document.h"

#include <QString>
#include <QUndoCommand>

#include <functional>

class QUndoGroup;
class QUndoStack;

namespace fry {

// The history of the document's edits.
[[nodiscard]] QUndoStack &UndoStack();
// The histories both windows' Edit menus act on: the document's, or while a tool with a
// history of its own is in use (the review of detected grains), that one's.
[[nodiscard]] QUndoGroup &EditHistories();

// The kinds of edit that can be undone. An edit of a kind that takes two clicks (the
// reference line, the hand fit) stays open after its first click, and the second click joins
// it, so that one undo takes back both; consecutive renames join too.
enum class EditKind {
    AddPoint,
    DeletePoint,
    SetRefLine,
    HideRefLine,
    HandFit,
    UseObjectiveFit,
    Rename,
    ImportPoints,
    LoadPhotograph,
    HidePhotograph,
    ShowPhotograph,
    SetScale,
    SetCentreError,
    AcceptGrains,
    RemoveGrains,
    ExcludeRegion,
    RemoveExclusions,
    PaintStrokes,
    EraseStrokes,
    ClearStrokes
};

// The caption of an edit in the Undo and Redo items ("Add Point").
[[nodiscard]] QString EditText(EditKind kind);

// An edit of the document as an undoable command: any number of the document's operations,
// taken back as one. Its first redo runs the edit; later ones put back the state the edit
// left, and undo the state it found. Whether the hand ellipse shows goes with it: an edit of
// the fit shows or hides it.
class DocumentCommand : public QUndoCommand
{
public:
    using Edit = std::function<void(Document &)>;
    DocumentCommand(EditKind kind, Edit edit, bool open = false, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    [[nodiscard]] int id() const override { return int(m_kind); }
    bool mergeWith(const QUndoCommand *other) override;

private:
    struct Snapshot {
        DocumentState document;
        bool ellipseShown = false;
    };
    static Snapshot Take();
    static void Put(const Snapshot &snapshot);

    EditKind m_kind;
    Edit m_edit;
    Snapshot m_before;
    Snapshot m_after;
    bool m_open;
    bool m_made = false;
};

// Runs an edit of the document as a command on the history.
void RunEdit(EditKind kind, DocumentCommand::Edit edit, bool open = false);

} // namespace fry
