#pragma once

#include "core/document/document.h"

#include <QString>
#include <QUndoCommand>

#include <functional>

namespace fry {

class Dataset;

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
    // An edit of `document`, with `ellipseShown` the mark of whether its hand ellipse shows;
    // both must outlive the command.
    DocumentCommand(Document &document, bool &ellipseShown, EditKind kind, Edit edit, bool open = false,
                    QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    [[nodiscard]] int id() const override { return int(m_kind); }
    bool mergeWith(const QUndoCommand *other) override;

private:
    struct Snapshot {
        DocumentState document;
        bool ellipseShown = false;
    };
    [[nodiscard]] Snapshot Take() const;
    void Put(const Snapshot &snapshot);

    Document &m_document;
    bool &m_ellipseShown;
    EditKind m_kind;
    Edit m_edit;
    Snapshot m_before;
    Snapshot m_after;
    bool m_open;
    bool m_made = false;
};

// Runs an edit of the dataset's document as a command on its history.
void RunEdit(Dataset &dataset, EditKind kind, DocumentCommand::Edit edit, bool open = false);

} // namespace fry
