#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <optional>

class QWidget;

namespace fry::platform {

// Flags of the file dialogs, with the meaning of the classic common dialog.
inline constexpr int kOverwritePrompt = 2; // ask before replacing an existing file
inline constexpr int kHideReadOnly = 4;
inline constexpr int kShowHelp = 16;
inline constexpr int kPathMustExist = 2048; // the chosen folder must exist
inline constexpr int kFileMustExist = 4096; // the chosen file must exist

// Each returns the chosen path, or nothing when the user cancels. `fileName` is offered first
// and takes the chosen name, so that the last name is offered again next time.
[[nodiscard]] std::optional<QString> RunOpenDialog(QWidget *parent, QString &fileName, int flags);
// `filters` are the Save dialog's file types ("Tarnwick data (*.txt)"); none when empty.
[[nodiscard]] std::optional<QString> RunSaveDialog(QWidget *parent, QString &fileName, int flags,
                                                   const QStringList &filters = {});
// The Save As dialog offering `filters` ("SVG drawing (*.svg)", ...): the chosen path and the
// index of the chosen filter. A scripted answer picks the first filter whose pattern matches
// the answered path's ending.
struct SaveAsChoice {
    QString path;
    int filter = 0;
};
[[nodiscard]] std::optional<SaveAsChoice> RunSaveDialogWithFilters(QWidget *parent, QString &fileName,
                                                                   int flags, const QStringList &filters);
// A colour (0x00BBGGRR) preset to `initial`, or nothing when cancelled.
[[nodiscard]] std::optional<int32_t> RunColourDialog(QWidget *parent, int32_t initial);

enum class MessageIcon { Information, Warning };
void ShowMessage(QWidget *parent, const QString &title, const QString &text, MessageIcon icon);

// The standard question before unsaved changes would be lost.
enum class SaveChoice { Save, Discard, Cancel };
[[nodiscard]] SaveChoice AskSaveChanges(QWidget *parent, const QString &title, const QString &text);

// A question with two answers; true for the first (`yes`). Escape and the close box answer no.
[[nodiscard]] bool AskYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yes,
                            const QString &no);

void Beep();

// Tests answer the dialogs that would wait for a person through this script instead. While
// scripting is on, a dialog with no answer queued is recorded and cancelled, never shown.
namespace script {
struct Answer {
    enum Kind { Open, Save, Colour, Question, YesNo } kind = Open;
    bool cancelled = true;
    QString path;
    int32_t colour = 0;
    SaveChoice choice = SaveChoice::Cancel;
    int filter = -1; // the Save dialog's file type chosen; -1: the first matching the path
};
void Enable(bool on);
[[nodiscard]] bool Enabled();
void Clear();
void AnswerOpen(std::optional<QString> path);
void AnswerSave(std::optional<QString> path);
// A Save dialog answered with `path` and the file type at `filter` chosen.
void AnswerSaveWithFilter(const QString &path, int filter);
void AnswerColour(std::optional<int32_t> colour);
// Unanswered, the save question is cancelled.
void AnswerQuestion(SaveChoice choice);
// Unanswered, a yes-or-no question is answered no.
void AnswerYesNo(bool yes);
[[nodiscard]] int Questions(); // save and yes-or-no questions asked
[[nodiscard]] QString LastQuestion();
[[nodiscard]] QStringList LastSaveFilters();
[[nodiscard]] QString LastSaveProposal(); // the file name the Save dialog offered
[[nodiscard]] int Unanswered();           // dialogs that found no answer queued
[[nodiscard]] int Beeps();
[[nodiscard]] QString LastMessage();
[[nodiscard]] QString LastMessageTitle();
[[nodiscard]] int Messages();
[[nodiscard]] int32_t LastColourPreset();
} // namespace script

} // namespace fry::platform
