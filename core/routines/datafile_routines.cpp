#include "core/routines/datafile_routines.h"

#include "core/datafile.h"
#include "core/dataset.h"
#include "core/referenceline.h"
#include "core/routines/dataset_routines.h"
#include "core/routines/plot_routines.h"
#include "core/routines/program.h"
#include "core/routines/views.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace fry {

namespace {

// The name last chosen in any Open or Save dialog; offered again next time.
QString gDialogFileName;

void ReportFileProblem(const QString &what, const QString &path, const QString &reason)
{
    platform::ShowMessage(DataWindow()->Widget(), QStringLiteral("Tarnwick"),
                          QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason),
                          platform::MessageIcon::Warning);
}

} // namespace

QString ShowOpenDialog()
{
    const auto path = platform::RunOpenDialog(DataWindow()->Widget(), gDialogFileName,
                                              platform::kHideReadOnly | platform::kFileMustExist);
    return path.value_or(QString());
}

void LoadDataFile()
{
    const QString path = ShowOpenDialog();
    // A cancelled dialog keeps the dataset in memory.
    if (path.isEmpty())
        return;
    LoadDataFromPath(path);
}

void LoadDataFromPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportFileProblem(QStringLiteral("Could not open the data file"), path, file.errorString());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray bytes = file.readAll();
    file.close();
    const DataFileContent content = ReadDataFile(bytes);

    Dataset &dataset = TheDataset();
    DataView *data = DataWindow();
    ResetData();
    dataset.ClearPoints();
    data->ShowDatasetName(content.name);
    dataset.SetEllipse(content.ellipseMajor, content.ellipseMinor, content.ellipseAngle);
    if (content.hasRefLine)
        dataset.SetRefLine(content.refSlope, content.refAngle);
    gPoints.reserve(content.points.size() + 1);
    for (const DataPoint &p : content.points)
        dataset.AppendPoint(p.x, p.y);

    data->ShowPointCount(QLatin1Char(' ') + QString::number(gNumPoints));
    if (gEllipse[0] != 0)
        ShowEllipseResult();
    data->ShowRefLineReadout(RefLineFileReadout(gRefAngle));

    // The zoom cascade lays out the data plot only when the zoom changes; the loaded points
    // must be shown in every case, and a second layout at the same zoom draws the same.
    const bool rebuilt = ZoomToData();
    data->ResizeDataArea();
    // ZoomToData rebuilt the Fry plot from all points already, unless its window is minimised.
    FryView *fry = FryWindow();
    if (gNumPoints > 1 && gFryActive && !rebuilt) {
        fry->ClearPlot();
        gEllipseDrawn = kFalse;
        PlotAllFryPairs();
    }
    PlaceRefLines();
    if (gEllipse[0] > 0)
        fry->OfferEllipseCommand();
    if (content.pointsNotRead > 0)
        ShowInfoLine(data,
                     QStringLiteral("The file holds more points than a dataset can: %1 points were not read.")
                         .arg(content.pointsNotRead));
    QApplication::restoreOverrideCursor();
}

void SaveDataFile()
{
    const auto path =
        platform::RunSaveDialog(DataWindow()->Widget(), gDialogFileName,
                                platform::kOverwritePrompt | platform::kShowHelp | platform::kPathMustExist);
    if (!path)
        return;
    std::vector<DataPoint> points;
    if (gNumPoints > 0)
        points.assign(gPoints.begin() + 1, gPoints.begin() + 1 + gNumPoints);
    const QByteArray bytes =
        WriteDataFile(TheDataset().State().name, gEllipse[0], gEllipse[1], gEllipseAngle, gRefSlope, points);

    // Written beside the target and renamed over it only when complete: a failure leaves any
    // older file as it was.
    // Unbuffered, so that a short write (disk full, file size limit) shows in write()'s count:
    // buffered, QSaveFile would commit a truncated file as complete.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ReportFileProblem(QStringLiteral("Could not save the data file"), *path, file.errorString());
        return;
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString reason =
            file.error() != QFileDevice::NoError && written < 0
                ? file.errorString()
                : QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)")
                      .arg(std::max<qint64>(written, 0))
                      .arg(bytes.size());
        file.cancelWriting(); // the temporary file goes with `file`; the target stays as it was
        ReportFileProblem(QStringLiteral("Could not save the data file"), *path, reason);
        return;
    }
    if (!file.commit())
        ReportFileProblem(QStringLiteral("Could not save the data file"), *path, file.errorString());
}

} // namespace fry
