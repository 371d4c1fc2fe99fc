/*
 * Shows the file, colour, message and print dialogs through Qt and turns their outcomes into the
 * small answer types of the interface. The Run functions sit above that interface: they hand on
 * the last file name, treat an empty answer as a cancel and store an accepted name for the next
 * call. The DesktopDialogs methods translate the caller's flags into Qt options and block until
 * the user has answered. Nothing is kept here between calls; the remembered name belongs to the
 * caller.
 */
#include "platform/dialogs.h"

#include "platform/controls.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <algorithm>

namespace fry::platform {

QStringList FilterPatterns(const QString &filter)
{
    // The last brackets count, so "Text (old) (*.txt)" gives "*.txt" alone.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    // A bracket that is not found has index -1: a missing "(" fails the first test, a missing ")"
    // the second.
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::optional<QString> RunOpenDialog(Dialogs &dialogs, QWidget *parent, QString &fileName, int flags)
{
    std::optional<QString> chosen = dialogs.ChooseOpenPath(parent, fileName, flags);
    // An empty path becomes a cancel, so the caller has one case to test and the remembered name
    // is not replaced by an empty one.
    if (chosen && chosen->isEmpty())
        chosen.reset();
    if (chosen)
        fileName = *chosen;
    return chosen;
}

std::optional<QString> RunSaveDialog(Dialogs &dialogs, QWidget *parent, QString &fileName, int flags,
                                     const QStringList &filters)
{
    std::optional<QString> chosen = dialogs.ChooseSavePath(parent, fileName, flags, filters);
    if (chosen && chosen->isEmpty())
        chosen.reset();
    if (chosen)
        fileName = *chosen;
    return chosen;
}

std::optional<SaveAsChoice> RunSaveDialogWithFilters(Dialogs &dialogs, QWidget *parent, QString &fileName,
                                                     int flags, const QStringList &filters)
{
    std::optional<SaveAsChoice> chosen = dialogs.ChooseSaveAs(parent, fileName, flags, filters);
    // An empty path drops the filter index with it.
    if (chosen && chosen->path.isEmpty())
        chosen.reset();
    if (chosen)
        fileName = chosen->path;
    return chosen;
}

std::optional<QString> DesktopDialogs::ChooseOpenPath(QWidget *parent, const QString &fileName, int flags)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without kFileMustExist a typed name that matches no file can come back too, so the caller
    // must expect opening it to fail.
    dialog.setFileMode((flags & kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, (flags & kHideReadOnly) == 0);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return std::nullopt;
}

std::optional<SaveAsChoice> DesktopDialogs::ChooseSaveAs(QWidget *parent, const QString &fileName, int flags,
                                                         const QStringList &filters)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    // indexOf gives -1 for a filter that is not in the list; the first type (0) then stands in.
    // With an empty list, value() yields an empty string, which has no patterns, and the path
    // stays as chosen.
    const int filter = std::max<int>(0, int(filters.indexOf(dialog.selectedNameFilter())));
    // A name typed without an ending takes the chosen filter's.
    const QStringList patterns = FilterPatterns(filters.value(filter));
    // With "SVG drawing (*.svg)" chosen, "plate" becomes "plate.svg", as mid(1) drops just the
    // star. "plate.v2" already has the suffix "v2" and is left alone.
    if (QFileInfo(path).suffix().isEmpty() && !patterns.isEmpty() && patterns[0].startsWith(QLatin1String("*.")))
        path += patterns[0].mid(1);
    return SaveAsChoice{path, filter};
}

std::optional<QString> DesktopDialogs::ChooseSavePath(QWidget *parent, const QString &fileName, int flags,
                                                      const QStringList &filters)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before replacing a file unless this option is set, hence the inverted test: flags
    // 2050 (2048 + 2) ask, 2048 alone does not.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // The loop runs the same dialog object again after a refused folder, so the user can correct
    // the choice instead of starting over. Cancelling leaves the loop and returns nothing.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().constFirst();
        if ((flags & kPathMustExist) && !QFileInfo(path).absoluteDir().exists()) {
            QMessageBox::warning(&dialog, QApplication::applicationName(),
                                 QStringLiteral("The folder of \"%1\" does not exist.").arg(path));
            continue;
        }
        return path;
    }
    return std::nullopt;
}

std::optional<int32_t> DesktopDialogs::ChooseColour(QWidget *parent, int32_t initial)
{
    QColorDialog dialog(BgrColour(initial), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // rgb() carries no transparency worth keeping: the answer has the three colour bytes, red
    // lowest, so pure red is 0x0000FF.
    return RgbToBgr(dialog.selectedColor().rgb());
}

void DesktopDialogs::ShowMessage(QWidget *parent, const QString &title, const QString &text, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

SaveChoice DesktopDialogs::AskSaveChanges(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent);
    box.setInformativeText(QStringLiteral("Do you want to save your changes?"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Every answer other than Save or Discard, Escape included, falls to Cancel, so closing the
    // box does not discard the changes.
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool DesktopDialogs::AskYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yes,
                              const QString &no)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(yesButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Both buttons are custom ones, for which exec() returns no standard button code; the clicked
    // button itself has to be compared.
    return box.clickedButton() == yesButton;
}

void DesktopDialogs::Beep()
{
    QApplication::beep();
}

bool DesktopDialogs::RunModal(QDialog &dialog)
{
    // The dialog stays the caller's, who can still read its controls after this returns.
    return dialog.exec() == QDialog::Accepted;
}

PrinterChoice DesktopDialogs::ChoosePrinter(QWidget *parent, QPrinter &printer)
{
    // Asked first, so that a system without printers gets its own answer and no print dialog
    // appears.
    if (QPrinterInfo::availablePrinters().isEmpty())
        return PrinterChoice::NoPrinter;
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted ? PrinterChoice::Chosen : PrinterChoice::Cancelled;
}

} // namespace fry::platform
