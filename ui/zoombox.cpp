#include "ui/zoombox.h"

#include "core/geometry/zoom.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "util/numbers.h"

#include <QScrollBar>

#include <utility>

namespace fry {

ZoomBox::ZoomBox(platform::Dialogs &dialogs, QWidget *parent)
    : QObject(parent), m_text(new FocusLineEdit(parent)), m_spinner(new QScrollBar(Qt::Horizontal, parent)),
      m_dialogs(dialogs)
{
    m_text->setObjectName(QStringLiteral("txtZoom"));
    m_text->setText(QStringLiteral("1"));
    SetBackColour(m_text, 0xC0C0C0);
    SetTextColour(m_text, 0x800000);
    m_spinner->setObjectName(QStringLiteral("spnZoom"));
    m_spinner->setRange(kSpinnerMin, kSpinnerMax);
    m_spinner->setSingleStep(1);
    m_spinner->setPageStep(10);
    m_spinner->setValue(kSpinnerAtZoomOne);
    m_oldText = m_text->text();
    connect(m_text, &FocusLineEdit::gotFocus, this, &ZoomBox::RememberText);
    // A person's keystroke raises textEdited just before textChanged; a write from code only
    // the latter.
    connect(m_text, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_text, &QLineEdit::textChanged, this, &ZoomBox::TextChanged);
    connect(m_text, &QLineEdit::editingFinished, this, &ZoomBox::TypingFinished);
    connect(m_spinner, &QScrollBar::valueChanged, this, &ZoomBox::SpinnerChanged);
}

void ZoomBox::SetText(const QString &text)
{
    m_text->setText(text);
}

void ZoomBox::SetSpinner(int value)
{
    m_spinner->setValue(value);
}

QString ZoomBox::Text() const
{
    return m_text->text();
}

int ZoomBox::SpinnerValue() const
{
    return m_spinner->value();
}

void ZoomBox::RememberText()
{
    m_oldText = m_text->text();
}

void ZoomBox::SpinnerChanged()
{
    const int v = m_spinner->value();
    const double zoom = SpinnerToZoom(v);
    Q_EMIT ZoomChanged(zoom);
    // Runs the box's own change rule, nested, when the text differs.
    m_text->setText(ZoomText(zoom));
    const SpinnerSteps steps = StepsForSpinner(v);
    m_spinner->setSingleStep(steps.small);
    m_spinner->setPageStep(steps.large);
    Q_EMIT SpinnerMoved();
}

void ZoomBox::TextChanged()
{
    // Typed key by key, "0.5" passes through "0" and "0.": such a start of a zoom waits for the
    // next key without a beep and without changing the zoom. Text written from code is complete.
    const bool typed = std::exchange(m_typed, false);
    const ZoomTextState state = ClassifyZoomText(m_text->text());
    if (state == ZoomTextState::Incomplete && typed)
        return;
    if (state != ZoomTextState::Acceptable) {
        Refuse();
        return;
    }
    const double zoom = LeadingNumber(m_text->text());
    const double s = ZoomToSpinnerExact(zoom);
    Q_EMIT ZoomChanged(zoom);
    Q_EMIT ZoomAccepted();
    m_spinner->setValue(int(RoundHalfEven(s)));
}

void ZoomBox::TypingFinished()
{
    // Enter, or the focus leaving the box: a start of a zoom left standing is refused now.
    if (ClassifyZoomText(m_text->text()) != ZoomTextState::Acceptable)
        Refuse();
}

void ZoomBox::Refuse()
{
    m_dialogs.Beep();
    m_text->setText(m_oldText);
}

} // namespace fry
