#pragma once

#include "core/document/dataset.h"
#include "workflow/views.h"

#include <QString>

namespace fry {

// The dataset and the windows' marks as they stand: what undo returns to.
struct EditSnapshot {
    DatasetState dataset;
    DataMarks data;
    FryMarks fry;
};
[[nodiscard]] EditSnapshot TakeSnapshot();

// The kinds of edit that can be undone. An edit of a kind that takes two clicks (the
// reference line, the hand fit) stays open after its first click, and the second click joins
// it, so that one undo takes back both; consecutive renames join too.
enum class EditKind { AddPoint, DeletePoint, SetRefLine, HideRefLine, HandFit, UseObjectiveFit, Rename };

// Records an edit the user has just made; `before` was taken just before it. The edit is not
// run again: it is already on screen.
void RecordEdit(EditKind kind, const EditSnapshot &before, bool open = false);
// The caption of an edit in the Undo and Redo items ("Add Point").
[[nodiscard]] QString EditText(EditKind kind);

} // namespace fry
