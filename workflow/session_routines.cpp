#include "workflow/session_routines.h"
#include "workflow/workspace.h"

#include "workflow/datafile_routines.h"
#include "workflow/document_routines.h"
#include "workflow/picture_routines.h"
#include "workflow/program.h"
#include "workflow/settings_routines.h"

#include <QFileInfo>
#include <QImageReader>

namespace fry {

void QuitProgram(Dataset &dataset)
{
    if (ConfirmDiscardChanges(dataset))
        EndProgram(dataset.workspace);
}

bool CommitSessionData(Dataset &dataset, bool interactionAllowed)
{
    if (interactionAllowed && !ConfirmDiscardChanges(dataset))
        return false;
    // The windows may be closed after this without another question about the same changes.
    NoteChangesAnswered(dataset);
    SaveSettings(dataset);
    return true;
}

void OpenFromOutside(Dataset &dataset, const QString &path)
{
    // Only a regular file is probed for a picture: reading from a pipe or device could block.
    const QFileInfo info(path);
    const bool picture = info.isFile() && info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0 &&
                         !QImageReader::imageFormat(path).isEmpty();
    if (picture) {
        (void)LoadPhotograph(dataset, path);
        return;
    }
    if (ConfirmDiscardChanges(dataset))
        (void)LoadDataFromPath(dataset, path);
}

} // namespace fry
