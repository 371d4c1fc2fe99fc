#include "workflow/session_routines.h"

#include "workflow/datafile_routines.h"
#include "workflow/document_routines.h"
#include "workflow/program.h"
#include "workflow/settings_routines.h"

namespace fry {

void QuitProgram()
{
    if (ConfirmDiscardChanges())
        EndProgram();
}

bool CommitSessionData(bool interactionAllowed)
{
    if (interactionAllowed && !ConfirmDiscardChanges())
        return false;
    // The windows may be closed after this without another question about the same changes.
    NoteChangesAnswered();
    SaveSettings();
    return true;
}

} // namespace fry
