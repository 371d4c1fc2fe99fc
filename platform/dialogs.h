#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace fry::platform {

// Flags of the file dialogs, with the meaning of the classic common dialog.
inline constexpr int kOverwritePrompt = 2; // ask before replacing an existing file
inline constexpr int kHideReadOnly = 4;
inline constexpr int kShowHelp = 16;
inline constexpr int kPathMustExist = 2048; // the chosen folder must exist
inline constexpr int kFileMustExist = 4096; // the chosen file must exist

// The Save As dialog's answer: the chosen path and the index of the chosen file type.
struct SaveAsChoice {
    QString path;
    int filter = 0;
};

enum class MessageIcon { Information, Warning };

// The standard question before unsaved changes would be lost.
enum class SaveChoice { Save, Discard, Cancel };

// What came of the print dialog.
enum class PrinterChoice { Chosen, Cancelled, NoPrinter };

// Everything that waits for a person (the file, colour and print dialogs, message boxes,
// questions and the program's own modal dialogs) and the beep. The program reaches them only
// through this interface: the desktop's dialogs below, or an implementation that answers by
// script.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The path chosen in the Open dialog, which offers `fileName` first; nothing when cancelled.
    [[nodiscard]] virtual std::optional<QString> ChooseOpenPath(QWidget *parent, const QString &fileName,
                                                                int flags) = 0;
    // The path chosen in the Save dialog, offering the file types `filters` (none when empty).
    [[nodiscard]] virtual std::optional<QString> ChooseSavePath(QWidget *parent, const QString &fileName, int flags,
                                                                const QStringList &filters) = 0;
    // The Save As dialog offering `filters` ("SVG drawing (*.svg)", ...): the path and type chosen.
    [[nodiscard]] virtual std::optional<SaveAsChoice> ChooseSaveAs(QWidget *parent, const QString &fileName,
                                                                   int flags, const QStringList &filters) = 0;
    // A colour (0x00BBGGRR) preset to `initial`, or nothing when cancelled.
    [[nodiscard]] virtual std::optional<int32_t> ChooseColour(QWidget *parent, int32_t initial) = 0;
    virtual void ShowMessage(QWidget *parent, const QString &title, const QString &text, MessageIcon icon) = 0;
    [[nodiscard]] virtual SaveChoice AskSaveChanges(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with two answers; true for the first (`yes`). Escape and the close box answer no.
    [[nodiscard]] virtual bool AskYesNo(QWidget *parent, const QString &title, const QString &text,
                                        const QString &yes, const QString &no) = 0;
    virtual void Beep() = 0;
    // Runs one of the program's own dialogs, whose controls a person sets, modally; true when
    // it was accepted.
    [[nodiscard]] virtual bool RunModal(QDialog &dialog) = 0;
    // The print dialog: sets `printer` up as chosen; NoPrinter when none is installed.
    [[nodiscard]] virtual PrinterChoice ChoosePrinter(QWidget *parent, QPrinter &printer) = 0;
};

// The desktop's own dialogs, shown modally.
class DesktopDialogs final : public Dialogs
{
public:
    [[nodiscard]] std::optional<QString> ChooseOpenPath(QWidget *parent, const QString &fileName,
                                                        int flags) override;
    [[nodiscard]] std::optional<QString> ChooseSavePath(QWidget *parent, const QString &fileName, int flags,
                                                        const QStringList &filters) override;
    [[nodiscard]] std::optional<SaveAsChoice> ChooseSaveAs(QWidget *parent, const QString &fileName, int flags,
                                                           const QStringList &filters) override;
    [[nodiscard]] std::optional<int32_t> ChooseColour(QWidget *parent, int32_t initial) override;
    void ShowMessage(QWidget *parent, const QString &title, const QString &text, MessageIcon icon) override;
    [[nodiscard]] SaveChoice AskSaveChanges(QWidget *parent, const QString &title, const QString &text) override;
    [[nodiscard]] bool AskYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yes,
                                const QString &no) override;
    void Beep() override;
    [[nodiscard]] bool RunModal(QDialog &dialog) override;
    [[nodiscard]] PrinterChoice ChoosePrinter(QWidget *parent, QPrinter &printer) override;
};

// The file dialogs as the program uses them: each returns the chosen path, or nothing when the
// user cancels or chooses an empty name. `fileName` is offered first and takes the chosen
// name, so that the last name is offered again next time.
[[nodiscard]] std::optional<QString> RunOpenDialog(Dialogs &dialogs, QWidget *parent, QString &fileName, int flags);
[[nodiscard]] std::optional<QString> RunSaveDialog(Dialogs &dialogs, QWidget *parent, QString &fileName, int flags,
                                                   const QStringList &filters = {});
[[nodiscard]] std::optional<SaveAsChoice> RunSaveDialogWithFilters(Dialogs &dialogs, QWidget *parent,
                                                                   QString &fileName, int flags,
                                                                   const QStringList &filters);

// The patterns of a filter such as "PNG picture (*.png *.PNG)".
[[nodiscard]] QStringList FilterPatterns(const QString &filter);

} // namespace fry::platform
