/*
 * Converts design units and colours to what Qt works in, and sets up widgets and windows through
 * those conversions. Lengths go through TwipsPerPixel, which asks the primary screen on each call
 * and keeps nothing. Colours arrive as BGR integers and are converted before they reach a palette
 * or a style sheet. The window functions add or subtract a nominal frame, so that setting an outer
 * size and reading it back agree up to rounding and clamping.
 */
#include "platform/controls.h"

#include "util/numbers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace fry {

double TwipsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int TwipsToPixels(double twips)
{
    const double px = RoundHalfEven(twips / TwipsPerPixel());
    // The negated range test also catches NaN, which then gives -1000000; the bound keeps the
    // conversion to int defined. At 15 twips per pixel, 100 twips are 6.67 and give 7.
    if (!(px > -1.0e6 && px < 1.0e6))
        return px > 0 ? 1000000 : -1000000;
    return int(px);
}

double PixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel();
}

void PlaceTwips(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), std::max(0, TwipsToPixels(width)),
                        std::max(0, TwipsToPixels(height)));
}

QRgb BgrToRgb(int32_t bgr)
{
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The alpha byte is dropped: red 0x12, green 0x34 and blue 0x56 give 0x563412.
int32_t RgbToBgr(QRgb rgb)
{
    return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
}

QColor BgrColour(int32_t bgr)
{
    return QColor(BgrToRgb(bgr));
}

QFont ClassicFont(double pointSize, bool bold)
{
    // A condensed sans-serif that the install step provides: the captions and read-outs fit
    // their controls at the windows' design sizes in it.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

// One colour for the roles of a widget's palette that a classic control's colour property set.
void SetPaletteColour(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, int32_t bgr)
{
    QPalette p = widget->palette();
    for (QPalette::ColorRole role : roles)
        p.setColor(role, BgrColour(bgr));
    widget->setPalette(p);
}

} // namespace

void SetBackColour(QWidget *widget, int32_t bgr)
{
    // Which role paints the background depends on the kind of widget (plain, text entry or
    // button), so all three are set.
    SetPaletteColour(widget, {QPalette::Window, QPalette::Base, QPalette::Button}, bgr);
    // Without this a plain child widget leaves its background to the parent and the colour would
    // not show.
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget *widget, int32_t bgr)
{
    SetPaletteColour(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, bgr);
}

double OuterWidthTwips(const QWidget *window)
{
    return PixelsToTwips(window->geometry().width()) + kFrameWidthTwips;
}

double OuterHeightTwips(const QWidget *window)
{
    return PixelsToTwips(window->geometry().height()) + kFrameHeightTwips;
}

double OuterLeftTwips(const QWidget *window)
{
    return PixelsToTwips(window->frameGeometry().x());
}

double OuterTopTwips(const QWidget *window)
{
    return PixelsToTwips(window->frameGeometry().y());
}

void SetOuterSize(QWidget *window, double width, double height)
{
    // An outer width of 3120 twips less 120 for the frame is 3000, or 200 pixels at 15 twips each.
    // The minimum of 1 covers sizes smaller than the frame.
    window->resize(std::max(1, TwipsToPixels(width - kFrameWidthTwips)),
                   std::max(1, TwipsToPixels(height - kFrameHeightTwips)));
}

void SetOuterPlacement(QWidget *window, double left, double top, double width, double height)
{
    // Qt moves a window by its frame's corner, the same corner that OuterLeftTwips and
    // OuterTopTwips read.
    window->move(TwipsToPixels(left), TwipsToPixels(top));
    SetOuterSize(window, width, height);
}

int WindowStateCode(const QWidget *window)
{
    // Tested first, so a maximised window that is now minimised reports 1.
    if (window->isMinimized())
        return 1;
    if (window->isMaximized())
        return 2;
    return 0;
}

void SetWindowStateCode(QWidget *window, int state)
{
    // Only these two bits are replaced; others, such as full screen, stay. Codes other than 1 and
    // 2 leave both clear.
    Qt::WindowStates s = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1)
        s |= Qt::WindowMinimized;
    else if (state == 2)
        s |= Qt::WindowMaximized;
    window->setWindowState(s);
}

Panel::Panel(QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

RibbonToggle::RibbonToggle(QWidget *parent) : QPushButton(parent)
{
    setCheckable(true);
    // A click then leaves the keyboard focus where it was, for example in a text box.
    setFocusPolicy(Qt::NoFocus);
}

void RibbonToggle::SetBackColour(int32_t bgr)
{
    m_back = bgr;
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset #808080; }"
                                 "QPushButton:checked { border: 2px inset #404040; }")
                      .arg(BgrColour(bgr).name()));
}

FocusLineEdit::FocusLineEdit(QWidget *parent) : QLineEdit(parent) {}

void FocusLineEdit::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so a slot on gotFocus can change the selection or cursor after
    // Qt's own focus handling.
    QLineEdit::focusInEvent(event);
    Q_EMIT gotFocus();
}

} // namespace fry
