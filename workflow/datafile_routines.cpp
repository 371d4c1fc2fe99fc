#include "workflow/datafile_routines.h"
#include "workflow/workspace.h"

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
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace fry {

void LoadDataFile(Dataset &dataset)
{
    if (!ConfirmDiscardChanges(dataset))
        return;
    const QString path = ShowOpenDialog(dataset);
    // A cancelled dialog keeps the dataset in memory.
    if (path.isEmpty())
        return;
    LoadDataFromPath(dataset, path);
}

bool ConfirmDiscardChanges(Dataset &dataset)
{
    if (!DocumentModified(dataset) || ChangesAnswered(dataset))
        return true;
    const QString text =
        QStringLiteral("The dataset \"%1\" has changes that are not saved.").arg(DocumentTitle(dataset));
    switch (
        dataset.Dialogs().AskSaveChanges(dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"), text)) {
    case platform::SaveChoice::Save:
        return SaveDataFile(dataset);
    case platform::SaveChoice::Discard:
        return true;
    case platform::SaveChoice::Cancel:
        break;
    }
    return false;
}

void OpenRecentFile(Dataset &dataset, const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        ForgetRecentFile(dataset, path);
        dataset.Dialogs().ShowMessage(
            dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
            QStringLiteral("The data file \"%1\" is no longer there. It has been taken off "
                           "the list of recent files.")
                .arg(QDir::toNativeSeparators(path)),
            platform::MessageIcon::Warning);
        return;
    }
    if (!ConfirmDiscardChanges(dataset))
        return;
    LoadDataFromPath(dataset, path);
}

bool LoadDataFromPath(Dataset &dataset, const QString &path)
{
    // Nothing of the dataset in memory changes until the file has been read and found to be
    // a data file: a pipe, a device, a huge file or a picture chosen by mistake keeps it.
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.error.isEmpty()) {
        dataset.Dialogs().ShowMessage(dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                                      QStringLiteral("Could not open the data file: %1").arg(input.error),
                                      platform::MessageIcon::Warning);
        return false;
    }
    DataFileContent content = ReadDataFile(input.bytes);
    DataView *data = dataset.DataWindow();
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
    ShowDataset(dataset, content, path);
    return true;
}

void ShowDataset(Dataset &dataset, const DataFileContent &read, const QString &path,
                 const PointsImport *imported, const PhotographLink &importedOn)
{
    DataView *data = dataset.DataWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The photograph's path as the program uses it: absolute, found from the data file's folder.
    DataFileContent content = read;
    if (content.photograph.linked())
        content.photograph.path = ResolvePhotographPath(content.photograph.path, path);
    ResetData(dataset);
    dataset.picture.keptForNewDataset = false;
    dataset.document.LoadFromFile(content);
    // A file read with lines that were not taken would lose them if saved over: Save asks.
    StartDocument(dataset, path, !NotReadMessage(content).isEmpty());
    if (imported)
        RunEdit(dataset, EditKind::ImportPoints, [imported, importedOn](Document &document) {
            if (importedOn.linked())
                document.LinkPhotograph(importedOn, true);
            document.AppendPoints(imported->points, imported->grains, true);
        });

    // The Fry plot opens readable; its rebuild waits for the one ZoomToData makes.
    ZoomFryToVacancyUnlessLinked(dataset);
    // The zoom cascade lays out the data plot only when the zoom changes; the loaded points
    // must be shown in every case, and a second layout at the same zoom draws the same.
    const bool rebuilt = ZoomToData(dataset);
    data->ResizeDataArea();
    // ZoomToData rebuilt the Fry plot from all points already, unless its window is minimised.
    FryView *fry = dataset.FryWindow();
    if (dataset.document.State().gPoints.size() > 1 && dataset.session.gFryActive && !rebuilt) {
        fry->ClearPlot();
        PlotAllFryPairs(dataset);
    }
    PlaceRefLines(dataset);
    // A photograph the file gave no place is placed as one loaded now would be; the place then
    // belongs to the dataset and is saved with it.
    if (content.photograph.linked() && !content.photographPlaced && dataset.picture.loaded)
        (void)LoadPhotograph(dataset, content.photograph.path);
    const QString notRead = NotReadMessage(content);
    if (!notRead.isEmpty())
        ShowInfoLine(data, notRead);
    if (!path.isEmpty())
        NoteRecentFile(dataset, path);
    QApplication::restoreOverrideCursor();
    CheckLinkedPhotograph(dataset);
}

namespace {

// Writes the dataset to `path`; true when it was written.
bool WriteDatasetTo(Dataset &dataset, const QString &path)
{
    DataView *data = dataset.DataWindow();
    const NameCheck name = CheckName(dataset.document.State().name, data->NameLimit());
    if (name.tooLong) {
        ShowInfoLine(data, name.message());
        return false;
    }
    // The name as written, cut to its limit, is the name from now on.
    dataset.document.SetName(name.name);
    LinkKeptPicture(dataset);
    const DocumentState &s = dataset.document.State();
    DataFileExtras extras;
    extras.photograph = s.photograph;
    if (extras.photograph.linked())
        extras.photograph.path = PhotographPathForFile(s.photograph.path, path);
    extras.scale = s.scale;
    extras.centreError = s.centreError;
    extras.grains = dataset.document.PointGrains();
    if (s.strokes)
        extras.strokes = *s.strokes;
    extras.teaching = s.teaching;
    // The file gives a major axis of 0 for no ellipse, and then writes no ellipse lines.
    const HandFit ellipse = s.gEllipse.value_or(HandFit{});
    const QByteArray bytes = WriteDataFile(name.name, ellipse.major, ellipse.minor, ellipse.angle, s.gRefSlope,
                                           dataset.document.Points(), extras);
    const SaveResult result =
        SaveFileBytes(path, bytes, InPlaceSaveAsked(dataset, QStringLiteral("the data file")));
    if (!result.saved()) {
        dataset.Dialogs().ShowMessage(dataset.DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                                      result.message(QStringLiteral("the data file")),
                                      platform::MessageIcon::Warning);
        return false;
    }
    DocumentSaved(dataset, path);
    NoteRecentFile(dataset, path);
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

bool SavesInPlace(Dataset &dataset)
{
    const QString path = DocumentPath(dataset);
    if (path.isEmpty() || DocumentFileIncomplete(dataset))
        return false;
    // A file that has gone since may be written anew where its folder still is; one that is
    // there must be writable (an installed sample is not).
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    return file.dir().exists();
}

bool SaveDataFile(Dataset &dataset)
{
    if (!SavesInPlace(dataset))
        return SaveDataFileAs(dataset);
    return WriteDatasetTo(dataset, DocumentPath(dataset));
}

bool SaveDataFileAs(Dataset &dataset)
{
    // The dataset's own file is proposed, never the photograph it was digitized on.
    const PictureState &picture = dataset.picture;
    QString proposal = ProposedSaveName(DocumentPath(dataset), picture.loaded ? picture.path : QString(),
                                        dataset.workspace.dialogFileName);
    const QStringList filters = {QStringLiteral("Tarnwick data (*.txt)"), QStringLiteral("All files (*)")};
    const auto path = platform::RunSaveDialog(
        dataset.Dialogs(), dataset.DataWindow()->Widget(), proposal,
        platform::kOverwritePrompt | platform::kShowHelp | platform::kPathMustExist, filters);
    if (!path)
        return false;
    dataset.workspace.dialogFileName = *path;
    return WriteDatasetTo(dataset, *path);
}

} // namespace fry
