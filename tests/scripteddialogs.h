#pragma once

// Dialogs answered by script: tests queue the answers a person would give, and every dialog
// with no answer queued is counted and cancelled, never shown. It also keeps what the program
// asked and showed, for the tests to read back.

#include "platform/dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <deque>
#include <functional>

namespace fry::test {

class ScriptedDialogs final : public platform::Dialogs
{
public:
    using SaveChoice = platform::SaveChoice;

    // Forgets every queued answer and everything recorded.
    void Clear() { *this = ScriptedDialogs(); }

    void AnswerOpen(std::optional<QString> path) { Queue(Answer::Open, path); }
    void AnswerSave(std::optional<QString> path) { Queue(Answer::Save, path); }
    // A Save dialog answered with `path` and the file type at `filter` chosen.
    void AnswerSaveWithFilter(const QString &path, int filter)
    {
        Answer answer = Make(Answer::Save, false, path);
        answer.filter = filter;
        m_answers.push_back(answer);
    }
    void AnswerColour(std::optional<int32_t> colour)
    {
        Answer answer = Make(Answer::Colour, !colour.has_value());
        answer.colour = colour.value_or(0);
        m_answers.push_back(answer);
    }
    // Unanswered, the save question is cancelled.
    void AnswerQuestion(SaveChoice choice)
    {
        Answer answer = Make(Answer::Question, false);
        answer.choice = choice;
        m_answers.push_back(answer);
    }
    // Unanswered, a yes-or-no question is answered no.
    void AnswerYesNo(bool yes)
    {
        Answer answer = Make(Answer::YesNo, false);
        answer.choice = yes ? SaveChoice::Save : SaveChoice::Discard;
        m_answers.push_back(answer);
    }
    // The next of the program's own modal dialogs is shown and handed to `handler`, which
    // drives its controls as a person would; one it leaves open is cancelled.
    void HandleModalDialog(std::function<void(QDialog &)> handler) { m_handlers.push_back(std::move(handler)); }
    void ClearModalDialogHandlers()
    {
        m_handlers.clear();
        m_modalUnhandled = 0;
    }
    // The print dialog chooses a PDF file at `pdfPath` (empty: no printing answered).
    void PrintToFile(const QString &pdfPath) { m_printFile = pdfPath; }

    [[nodiscard]] int Questions() const { return m_questions; } // save and yes-or-no questions asked
    [[nodiscard]] QString LastQuestion() const { return m_lastQuestion; }
    [[nodiscard]] QStringList LastSaveFilters() const { return m_lastSaveFilters; }
    [[nodiscard]] QString LastSaveProposal() const { return m_lastSaveProposal; } // the name the Save dialog offered
    [[nodiscard]] int Unanswered() const { return m_unanswered; } // dialogs that found no answer queued
    [[nodiscard]] int ModalDialogsUnhandled() const { return m_modalUnhandled; }
    [[nodiscard]] int Beeps() const { return m_beeps; }
    [[nodiscard]] QString LastMessage() const { return m_lastMessage; }
    [[nodiscard]] QString LastMessageTitle() const { return m_lastTitle; }
    [[nodiscard]] int Messages() const { return m_messages; }
    [[nodiscard]] int32_t LastColourPreset() const { return m_lastColourPreset; }

    std::optional<QString> ChooseOpenPath(QWidget *, const QString &, int) override
    {
        const Answer a = Take(Answer::Open);
        return a.cancelled ? std::nullopt : std::optional<QString>(a.path);
    }
    std::optional<QString> ChooseSavePath(QWidget *, const QString &fileName, int,
                                          const QStringList &filters) override
    {
        m_lastSaveFilters = filters;
        m_lastSaveProposal = fileName;
        const Answer a = Take(Answer::Save);
        return a.cancelled ? std::nullopt : std::optional<QString>(a.path);
    }
    // The file type is the one answered, or else the first whose pattern matches the path.
    std::optional<platform::SaveAsChoice> ChooseSaveAs(QWidget *, const QString &fileName, int,
                                                       const QStringList &filters) override
    {
        m_lastSaveFilters = filters;
        m_lastSaveProposal = fileName;
        const Answer a = Take(Answer::Save);
        if (a.cancelled || a.path.isEmpty())
            return std::nullopt;
        const int filter = a.filter >= 0 && a.filter < filters.size() ? a.filter : FilterForPath(filters, a.path);
        return platform::SaveAsChoice{a.path, filter};
    }
    std::optional<int32_t> ChooseColour(QWidget *, int32_t initial) override
    {
        m_lastColourPreset = initial;
        const Answer a = Take(Answer::Colour);
        return a.cancelled ? std::nullopt : std::optional<int32_t>(a.colour);
    }
    void ShowMessage(QWidget *, const QString &title, const QString &text, platform::MessageIcon) override
    {
        ++m_messages;
        m_lastMessage = text;
        m_lastTitle = title;
    }
    SaveChoice AskSaveChanges(QWidget *, const QString &, const QString &text) override
    {
        ++m_questions;
        m_lastQuestion = text;
        return Take(Answer::Question).choice;
    }
    bool AskYesNo(QWidget *, const QString &, const QString &text, const QString &, const QString &) override
    {
        ++m_questions;
        m_lastQuestion = text;
        const Answer a = Take(Answer::YesNo);
        return !a.cancelled && a.choice == SaveChoice::Save;
    }
    void Beep() override { ++m_beeps; }
    bool RunModal(QDialog &dialog) override
    {
        if (m_handlers.empty()) {
            ++m_modalUnhandled;
            return false;
        }
        const auto handler = std::move(m_handlers.front());
        m_handlers.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        handler(dialog);
        // A handler that leaves the dialog open has cancelled it.
        if (dialog.isVisible()) {
            dialog.reject();
            return false;
        }
        return dialog.result() == QDialog::Accepted;
    }
    // A PDF file when one is answered; else the machine's own case: no printer installed, or a
    // print dialog that tests never let print for real.
    platform::PrinterChoice ChoosePrinter(QWidget *, QPrinter &printer) override
    {
        if (!m_printFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_printFile);
            return platform::PrinterChoice::Chosen;
        }
        if (QPrinterInfo::availablePrinters().isEmpty())
            return platform::PrinterChoice::NoPrinter;
        return platform::PrinterChoice::Cancelled;
    }

private:
    struct Answer {
        enum Kind { Open, Save, Colour, Question, YesNo } kind = Open;
        bool cancelled = true;
        QString path;
        int32_t colour = 0;
        SaveChoice choice = SaveChoice::Cancel;
        int filter = -1; // the Save dialog's file type chosen; -1: the first matching the path
    };

    void Queue(Answer::Kind kind, const std::optional<QString> &path)
    {
        m_answers.push_back(Make(kind, !path.has_value(), path.value_or(QString())));
    }

    static Answer Make(Answer::Kind kind, bool cancelled, const QString &path = QString())
    {
        Answer answer;
        answer.kind = kind;
        answer.cancelled = cancelled;
        answer.path = path;
        return answer;
    }

    // The next queued answer of this kind; a cancel when none is queued.
    Answer Take(Answer::Kind kind)
    {
        if (!m_answers.empty() && m_answers.front().kind == kind) {
            Answer a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        ++m_unanswered;
        return Make(kind, true);
    }

    static int FilterForPath(const QStringList &filters, const QString &path)
    {
        for (int k = 0; k < filters.size(); ++k)
            for (const QString &pattern : platform::FilterPatterns(filters[k]))
                if (QDir::match(pattern, QFileInfo(path).fileName()))
                    return k;
        return 0;
    }

    std::deque<Answer> m_answers;
    std::deque<std::function<void(QDialog &)>> m_handlers;
    QString m_printFile;
    int m_unanswered = 0;
    int m_modalUnhandled = 0;
    int m_beeps = 0;
    int m_messages = 0;
    QString m_lastMessage;
    QString m_lastTitle;
    int32_t m_lastColourPreset = -1;
    int m_questions = 0;
    QString m_lastQuestion;
    QStringList m_lastSaveFilters;
    QString m_lastSaveProposal;
};

} // namespace fry::test
