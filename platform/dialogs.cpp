#include "platform/dialogs.h"

#include "platform/controls.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace fry::platform {

namespace {

struct ScriptState {
    bool enabled = false;
    std::deque<script::Answer> answers;
    int unanswered = 0;
    int beeps = 0;
    int messages = 0;
    QString lastMessage;
    QString lastTitle;
    int32_t lastColourPreset = -1;
    int questions = 0;
    QString lastQuestion;
    QStringList lastSaveFilters;
    QString lastSaveProposal;
};

ScriptState &State()
{
    static ScriptState state;
    return state;
}

// The next queued answer of this kind; a cancel when none is queued.
script::Answer TakeAnswer(script::Answer::Kind kind)
{
    ScriptState &s = State();
    if (!s.answers.empty() && s.answers.front().kind == kind) {
        script::Answer a = s.answers.front();
        s.answers.pop_front();
        return a;
    }
    ++s.unanswered;
    return script::Answer{kind, true, QString(), 0};
}

} // namespace

std::optional<QString> RunOpenDialog(QWidget *parent, QString &fileName, int flags)
{
    std::optional<QString> chosen;
    if (State().enabled) {
        const script::Answer a = TakeAnswer(script::Answer::Open);
        if (!a.cancelled)
            chosen = a.path;
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((flags & kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::ReadOnly, (flags & kHideReadOnly) == 0);
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen && chosen->isEmpty())
        chosen.reset();
    if (chosen)
        fileName = *chosen;
    return chosen;
}

namespace {

// The patterns of a filter such as "PNG picture (*.png *.PNG)".
QStringList FilterPatterns(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int FilterForPath(const QStringList &filters, const QString &path)
{
    for (int k = 0; k < filters.size(); ++k)
        for (const QString &pattern : FilterPatterns(filters[k]))
            if (QDir::match(pattern, QFileInfo(path).fileName()))
                return k;
    return 0;
}

} // namespace

std::optional<SaveAsChoice> RunSaveDialogWithFilters(QWidget *parent, QString &fileName, int flags,
                                                     const QStringList &filters)
{
    std::optional<SaveAsChoice> chosen;
    State().lastSaveFilters = filters;
    State().lastSaveProposal = fileName;
    if (State().enabled) {
        const script::Answer a = TakeAnswer(script::Answer::Save);
        if (!a.cancelled && !a.path.isEmpty())
            chosen = SaveAsChoice{a.path, a.filter >= 0 && a.filter < filters.size() ? a.filter
                                                                                         : FilterForPath(filters, a.path)};
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QString path = dialog.selectedFiles().constFirst();
            const int filter = std::max<int>(0, int(filters.indexOf(dialog.selectedNameFilter())));
            // A name typed without an ending takes the chosen filter's.
            const QStringList patterns = FilterPatterns(filters.value(filter));
            if (QFileInfo(path).suffix().isEmpty() && !patterns.isEmpty() &&
                patterns[0].startsWith(QLatin1String("*.")))
                path += patterns[0].mid(1);
            if (!path.isEmpty())
                chosen = SaveAsChoice{path, filter};
        }
    }
    if (chosen)
        fileName = chosen->path;
    return chosen;
}

std::optional<QString> RunSaveDialog(QWidget *parent, QString &fileName, int flags,
                                     const QStringList &filters)
{
    std::optional<QString> chosen;
    State().lastSaveFilters = filters;
    State().lastSaveProposal = fileName;
    if (State().enabled) {
        const script::Answer a = TakeAnswer(script::Answer::Save);
        if (!a.cancelled)
            chosen = a.path;
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QString path = dialog.selectedFiles().constFirst();
            if ((flags & kPathMustExist) && !QFileInfo(path).absoluteDir().exists()) {
                QMessageBox::warning(&dialog, QApplication::applicationName(),
                                     QStringLiteral("The folder of \"%1\" does not exist.").arg(path));
                continue;
            }
            chosen = path;
            break;
        }
    }
    if (chosen && chosen->isEmpty())
        chosen.reset();
    if (chosen)
        fileName = *chosen;
    return chosen;
}

std::optional<int32_t> RunColourDialog(QWidget *parent, int32_t initial)
{
    State().lastColourPreset = initial;
    if (State().enabled) {
        const script::Answer a = TakeAnswer(script::Answer::Colour);
        if (a.cancelled)
            return std::nullopt;
        return a.colour;
    }
    QColorDialog dialog(BgrColour(initial), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return RgbToBgr(dialog.selectedColor().rgb());
}

void ShowMessage(QWidget *parent, const QString &title, const QString &text, MessageIcon icon)
{
    ScriptState &s = State();
    ++s.messages;
    s.lastMessage = text;
    s.lastTitle = title;
    if (s.enabled)
        return;
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, title,
                    text, QMessageBox::Ok, parent);
    box.exec();
}

SaveChoice AskSaveChanges(QWidget *parent, const QString &title, const QString &text)
{
    ScriptState &s = State();
    ++s.questions;
    s.lastQuestion = text;
    if (s.enabled)
        return TakeAnswer(script::Answer::Question).choice;
    QMessageBox box(QMessageBox::Warning, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Do you want to save your changes?"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool AskYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yes, const QString &no)
{
    ScriptState &s = State();
    ++s.questions;
    s.lastQuestion = text;
    if (s.enabled) {
        const script::Answer a = TakeAnswer(script::Answer::YesNo);
        return !a.cancelled && a.choice == SaveChoice::Save;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(yesButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

void Beep()
{
    ++State().beeps;
    if (!State().enabled)
        QApplication::beep();
}

namespace script {
void Enable(bool on)
{
    State().enabled = on;
}
bool Enabled()
{
    return State().enabled;
}
void Clear()
{
    const bool on = State().enabled;
    State() = ScriptState();
    State().enabled = on;
}
void AnswerOpen(std::optional<QString> path)
{
    State().answers.push_back({Answer::Open, !path.has_value(), path.value_or(QString()), 0});
}
void AnswerSave(std::optional<QString> path)
{
    State().answers.push_back({Answer::Save, !path.has_value(), path.value_or(QString()), 0});
}
void AnswerSaveWithFilter(const QString &path, int filter)
{
    Answer answer{Answer::Save, false, path, 0};
    answer.filter = filter;
    State().answers.push_back(answer);
}
void AnswerColour(std::optional<int32_t> colour)
{
    State().answers.push_back({Answer::Colour, !colour.has_value(), QString(), colour.value_or(0)});
}
void AnswerQuestion(SaveChoice choice)
{
    State().answers.push_back({Answer::Question, false, QString(), 0, choice});
}
void AnswerYesNo(bool yes)
{
    State().answers.push_back({Answer::YesNo, false, QString(), 0, yes ? SaveChoice::Save : SaveChoice::Discard});
}
int Questions()
{
    return State().questions;
}
QString LastQuestion()
{
    return State().lastQuestion;
}
QStringList LastSaveFilters()
{
    return State().lastSaveFilters;
}
QString LastSaveProposal()
{
    return State().lastSaveProposal;
}
int Unanswered()
{
    return State().unanswered;
}
int Beeps()
{
    return State().beeps;
}
QString LastMessage()
{
    return State().lastMessage;
}
QString LastMessageTitle()
{
    return State().lastTitle;
}
int Messages()
{
    return State().messages;
}
int32_t LastColourPreset()
{
    return State().lastColourPreset;
}
} // namespace script

} // namespace fry::platform
