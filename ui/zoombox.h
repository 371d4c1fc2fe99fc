#pragma once

#include "workflow/views.h"

#include <QObject>
#include <QString>

class QScrollBar;
class QWidget;

namespace fry {

namespace platform {
class Dialogs;
}

class FocusLineEdit;

// A window's zoom text box and spinner with their change rules: the spinner's zoom is written
// into the box, a typed zoom moves the spinner, and a zoom the spinner cannot reach is refused
// with a beep, the box going back to its text from before. While a person types, the start of
// a zoom ("0", "0.") stands until the next key, Enter or leaving the box.
class ZoomBox : public QObject, public ZoomControl
{
    Q_OBJECT
public:
    // A refused zoom beeps through `dialogs`, which outlives the box.
    ZoomBox(platform::Dialogs &dialogs, QWidget *parent);

    [[nodiscard]] FocusLineEdit *TextBox() const { return m_text; }
    [[nodiscard]] QScrollBar *Spinner() const { return m_spinner; }

    // Written as a user's edit would be: the change rules run when the value changes.
    void SetText(const QString &text) override;
    void SetSpinner(int value) override;
    [[nodiscard]] QString Text() const override;
    [[nodiscard]] int SpinnerValue() const override;
    // The text a refused zoom goes back to: the one shown now.
    void RememberText();

Q_SIGNALS:
    // A zoom taken from the spinner or accepted from the box.
    void ZoomChanged(double zoom);
    // The box accepted a zoom (typed, or written by code).
    void ZoomAccepted();
    // The spinner moved and the box shows its zoom: time to lay the plot out.
    void SpinnerMoved();

private:
    void TextChanged();
    void SpinnerChanged();
    void TypingFinished();
    void Refuse();

    FocusLineEdit *m_text;
    QScrollBar *m_spinner;
    QString m_oldText;
    platform::Dialogs &m_dialogs;
    bool m_typed = false; // the text change under way comes from a keystroke
};

} // namespace fry
