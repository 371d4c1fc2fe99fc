#include "core/datafile.h"
#include "core/frycore.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "util/angles.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>

#include <cmath>

namespace fry {

namespace {

// The name last chosen in any Open or Save dialog; offered again next time.
QString gDialogFileName;

// "Refline = " with at most one decimal, halves away from zero, and a point always shown.
QString RefLineReadout(double refAngle)
{
    const double degrees = RadToDeg(refAngle);
    const double tenths = std::round(degrees * 10.0) / 10.0;
    QString text = QString::number(tenths, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(1);
    if (text == QLatin1String("-0."))
        text = QStringLiteral("0.");
    return QStringLiteral("Refline = ") + text;
}

void ReportFileProblem(const QString &what, const QString &path, const QString &reason)
{
    platform::ShowMessage(frmData, QStringLiteral("Tarnwick"),
                          QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason),
                          platform::MessageIcon::Warning);
}

} // namespace

QString ShowOpenDialog()
{
    const auto path =
        platform::RunOpenDialog(frmData, gDialogFileName, platform::kHideReadOnly | platform::kFileMustExist);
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

    ResetData();
    gPoints.assign(1, DataPoint{0, 0});
    frmData->txtName->setText(content.name);
    gEllipse[0] = content.ellipseMajor;
    gEllipse[1] = content.ellipseMinor;
    gEllipseAngle = content.ellipseAngle;
    if (content.hasRefLine) {
        gRefAngle = content.refAngle;
        gRefSlope = content.refSlope;
    }
    gPoints.reserve(content.points.size() + 1);
    for (const DataPoint &p : content.points)
        AppendPoint(p.x, p.y);

    frmData->panNumData->setText(QLatin1Char(' ') + QString::number(gNumPoints));
    if (gEllipse[0] != 0)
        ShowEllipseResult();
    frmData->txtRefLine->setText(RefLineReadout(gRefAngle));

    // The zoom cascade lays out and redraws the data plot only when the zoom changes; the
    // loaded points must be shown in every case, so lay it out once more if it did not.
    const int layoutsBefore = frmData->mLayoutCount;
    const int rebuildsBefore = frmPlot->mRebuildCount;
    ZoomToData();
    if (frmData->mLayoutCount == layoutsBefore)
        frmData->ResizeDataArea();
    // ZoomToData rebuilt the Fry plot from all points already; a second identical rebuild
    // is only needed when that one did not happen (a minimised window).
    const bool rebuilt = frmPlot->mRebuildCount != rebuildsBefore;
    if (gNumPoints > 1 && gFryActive && !rebuilt) {
        frmPlot->picFryPlot->Cls();
        gEllipseDrawn = kFalse;
        PlotAllFryPairs();
    }
    PlaceRefLines();
    if (gEllipse[0] > 0)
        frmPlot->mnuOptionsEllipse->setVisible(true);
    if (content.pointsNotRead > 0)
        ShowInfoLine(frmData,
                     QStringLiteral("The file holds more points than a dataset can: %1 points were not read.")
                         .arg(content.pointsNotRead));
    QApplication::restoreOverrideCursor();
}

void SaveDataFile()
{
    const auto path =
        platform::RunSaveDialog(frmData, gDialogFileName,
                                platform::kOverwritePrompt | platform::kShowHelp | platform::kPathMustExist);
    if (!path)
        return;
    std::vector<DataPoint> points;
    if (gNumPoints > 0)
        points.assign(gPoints.begin() + 1, gPoints.begin() + 1 + gNumPoints);
    const QByteArray bytes =
        WriteDataFile(frmData->txtName->text(), gEllipse[0], gEllipse[1], gEllipseAngle, gRefSlope, points);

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
