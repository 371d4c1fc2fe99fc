#include "workflow/datafile_routines.h"

#include "core/formats/datafile.h"
#include "core/document/document.h"
#include "core/document/session.h"
#include "core/formats/filewriter.h"
#include "core/formats/inputfile.h"
#include "core/document/picturestate.h"
#include "core/document/recentfiles.h"
#include "core/geometry/referenceline.h"
#include "workflow/commands.h"
#include "workflow/dataset_routines.h"
#include "workflow/document_routines.h"
#include "workflow/picture_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace fry {

void LoadDataFile()
{
    if (!ConfirmDiscardChanges())
        return;
    const QString path = ShowOpenDialog();
    // A cancelled dialog keeps the dataset in memory.
    if (path.isEmpty())
        return;
    LoadDataFromPath(path);
}

bool ConfirmDiscardChanges()
{
    if (!DocumentModified() || ChangesAnswered())
        return true;
    const QString text =
        QStringLiteral("The dataset \"%1\" has changes that are not saved.").arg(DocumentTitle());
    switch (ProgramDialogs().AskSaveChanges(DataWindow()->Widget(), QStringLiteral("Tarnwick"), text)) {
    case platform::SaveChoice::Save:
        return SaveDataFile();
    case platform::SaveChoice::Discard:
        return true;
    case platform::SaveChoice::Cancel:
        break;
    }
    return false;
}

void OpenRecentFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        ForgetRecentFile(path);
        ProgramDialogs().ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("The data file \"%1\" is no longer there. It has been taken off "
                                             "the list of recent files.")
                                  .arg(QDir::toNativeSeparators(path)),
                              platform::MessageIcon::Warning);
        return;
    }
    if (!ConfirmDiscardChanges())
        return;
    LoadDataFromPath(path);
}

bool LoadDataFromPath(const QString &path)
{
    // Nothing of the dataset in memory changes until the file has been read and found to be
    // a data file: a pipe, a device, a huge file or a picture chosen by mistake keeps it.
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.error.isEmpty()) {
        ProgramDialogs().ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                              QStringLiteral("Could not open the data file: %1").arg(input.error),
                              platform::MessageIcon::Warning);
        return false;
    }
    DataFileContent content = ReadDataFile(input.bytes);
    DataView *data = DataWindow();
    if (!content.recognised) {
        ShowInfoLine(data, NoDataMessage(QFileInfo(path).fileName()));
        return false;
    }
    const NameCheck name = CheckName(content.name, data->NameLimit());
    if (name.tooLong) {
        ShowInfoLine(data, name.message());
        return false;
    }
    content.name = name.name;
    ShowDataset(content, path);
    return true;
}

void ShowDataset(const DataFileContent &read, const QString &path, const PointsImport *imported,
                 const PhotographLink &importedOn)
{
    DataView *data = DataWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The photograph's path as the program uses it: absolute, found from the data file's folder.
    DataFileContent content = read;
    if (content.photograph.linked())
        content.photograph.path = ResolvePhotographPath(content.photograph.path, path);
    ResetData();
    ThePicture().keptForNewDataset = false;
    TheDocument().LoadFromFile(content);
    // A file read with lines that were not taken would lose them if saved over: Save asks.
    StartDocument(path, !NotReadMessage(content).isEmpty());
    if (imported)
        RunEdit(EditKind::ImportPoints, [imported, importedOn](Document &document) {
            if (importedOn.linked())
                document.LinkPhotograph(importedOn, true);
            document.AppendPoints(imported->points, imported->grains, true);
        });

    // The Fry plot opens readable; its rebuild waits for the one ZoomToData makes.
    ZoomFryToVacancyUnlessLinked();
    // The zoom cascade lays out the data plot only when the zoom changes; the loaded points
    // must be shown in every case, and a second layout at the same zoom draws the same.
    const bool rebuilt = ZoomToData();
    data->ResizeDataArea();
    // ZoomToData rebuilt the Fry plot from all points already, unless its window is minimised.
    FryView *fry = FryWindow();
    if (gPoints.size() > 1 && gFryActive && !rebuilt) {
        fry->ClearPlot();
        PlotAllFryPairs();
    }
    PlaceRefLines();
    // A photograph the file gave no place is placed as one loaded now would be; the place then
    // belongs to the dataset and is saved with it.
    if (content.photograph.linked() && !content.photographPlaced && ThePicture().loaded)
        (void)LoadPhotograph(content.photograph.path);
    const QString notRead = NotReadMessage(content);
    if (!notRead.isEmpty())
        ShowInfoLine(data, notRead);
    if (!path.isEmpty())
        NoteRecentFile(path);
    QApplication::restoreOverrideCursor();
    CheckLinkedPhotograph();
}

namespace {

// Writes the dataset to `path`; true when it was written.
bool WriteDatasetTo(const QString &path)
{
    DataView *data = DataWindow();
    const NameCheck name = CheckName(TheDocument().State().name, data->NameLimit());
    if (name.tooLong) {
        ShowInfoLine(data, name.message());
        return false;
    }
    // The name as written, cut to its limit, is the name from now on.
    TheDocument().SetName(name.name);
    LinkKeptPicture();
    const DocumentState &s = TheDocument().State();
    DataFileExtras extras;
    extras.photograph = s.photograph;
    if (extras.photograph.linked())
        extras.photograph.path = PhotographPathForFile(s.photograph.path, path);
    extras.scale = s.scale;
    extras.centreError = s.centreError;
    extras.grains = TheDocument().PointGrains();
    if (s.strokes)
        extras.strokes = *s.strokes;
    extras.teaching = s.teaching;
    const QByteArray bytes = WriteDataFile(name.name, gEllipse[0], gEllipse[1], gEllipseAngle, gRefSlope,
                                           TheDocument().Points(), extras);
    const SaveResult result = SaveFileBytes(path, bytes, InPlaceSaveAsked(QStringLiteral("the data file")));
    if (!result.saved()) {
        ProgramDialogs().ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                              result.message(QStringLiteral("the data file")), platform::MessageIcon::Warning);
        return false;
    }
    DocumentSaved(path);
    NoteRecentFile(path);
    QStringList notes;
    if (!result.message().isEmpty())
        notes << result.message();
    if (!name.message().isEmpty())
        notes << name.message();
    if (!notes.isEmpty())
        ShowInfoLine(data, notes.join(QLatin1Char(' ')));
    return true;
}

} // namespace

bool SavesInPlace()
{
    const QString path = DocumentPath();
    if (path.isEmpty() || DocumentFileIncomplete())
        return false;
    // A file that has gone since may be written anew where its folder still is; one that is
    // there must be writable (an installed sample is not).
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    return file.dir().exists();
}

bool SaveDataFile()
{
    if (!SavesInPlace())
        return SaveDataFileAs();
    return WriteDatasetTo(DocumentPath());
}

bool SaveDataFileAs()
{
    // The dataset's own file is proposed, never the photograph it was digitized on.
    const PictureState &picture = ThePicture();
    QString proposal =
        ProposedSaveName(DocumentPath(), picture.loaded ? picture.path : QString(), DialogFileName());
    const QStringList filters = {QStringLiteral("Tarnwick data (*.txt)"), QStringLiteral("All files (*)")};
    const auto path = platform::RunSaveDialog(ProgramDialogs(), DataWindow()->Widget(), proposal,
        platform::kOverwritePrompt | platform::kShowHelp | platform::kPathMustExist, filters);
    if (!path)
        return false;
    DialogFileName() = *path;
    return WriteDatasetTo(*path);
}

} // namespace fry
