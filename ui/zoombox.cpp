#include "ui/zoombox.h"

#include "core/zoom.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "util/numbers.h"

#include <QScrollBar>

namespace fry {

ZoomBox::ZoomBox(QWidget *parent)
    : QObject(parent), m_text(new FocusLineEdit(parent)), m_spinner(new QScrollBar(Qt::Horizontal, parent))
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
    connect(m_text, &QLineEdit::textChanged, this, &ZoomBox::TextChanged);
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
    const double zoom = LeadingNumber(m_text->text());
    const double s = ZoomToSpinnerExact(zoom);
    if (!(s >= m_spinner->minimum() && s <= m_spinner->maximum())) {
        platform::Beep();
        m_text->setText(m_oldText);
        return;
    }
    Q_EMIT ZoomChanged(zoom);
    Q_EMIT ZoomAccepted();
    m_spinner->setValue(int(RoundHalfEven(s)));
}

} // namespace fry
