#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

class QWidget;

namespace fry {

// Twips per pixel from the screen's logical resolution (15 at 96 dpi).
[[nodiscard]] double TwipsPerPixel();
[[nodiscard]] int TwipsToPixels(double twips);
[[nodiscard]] double PixelsToTwips(int pixels);

// Places a child control at a design placement given in twips.
void PlaceTwips(QWidget *widget, double left, double top, double width, double height);

// Colours are 0x00BBGGRR.
[[nodiscard]] QRgb BgrToRgb(int32_t bgr);
[[nodiscard]] int32_t RgbToBgr(QRgb rgb);
[[nodiscard]] QColor BgrColour(int32_t bgr);

// The windows' font: DejaVu Sans Condensed (Debian's fonts-dejavu-extra), else the system's
// sans-serif.
[[nodiscard]] QFont ClassicFont(double pointSize, bool bold);

void SetBackColour(QWidget *widget, int32_t bgr);
void SetTextColour(QWidget *widget, int32_t bgr);

// A window's outer size in twips is its geometry plus a nominal frame: the layout constants
// of both main windows are measured from that outer size, whatever the window manager adds.
inline constexpr int kFrameWidthTwips = 120;  // both side borders
inline constexpr int kFrameHeightTwips = 375; // title bar and bottom border
[[nodiscard]] double OuterWidthTwips(const QWidget *window);
[[nodiscard]] double OuterHeightTwips(const QWidget *window);
[[nodiscard]] double OuterLeftTwips(const QWidget *window);
[[nodiscard]] double OuterTopTwips(const QWidget *window);
void SetOuterPlacement(QWidget *window, double left, double top, double width, double height);
void SetOuterSize(QWidget *window, double width, double height);

// Window state as the settings store keeps it: 0 normal, 1 minimised, 2 maximised.
[[nodiscard]] int WindowStateCode(const QWidget *window);
void SetWindowStateCode(QWidget *window, int state);

// A 3-D panel with a caption (status panels, the point counter).
class Panel : public QLabel
{
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);
};

// A two-state button whose background colour the program sets; its click handler receives
// the new state (connect to toggled).
class RibbonToggle : public QPushButton
{
    Q_OBJECT
public:
    explicit RibbonToggle(QWidget *parent = nullptr);
    void SetBackColour(int32_t bgr);
    [[nodiscard]] int32_t backColour() const { return m_back; }

private:
    int32_t m_back = 0xC0C0C0;
};

// A text box that reports when it receives the focus.
class FocusLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FocusLineEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void gotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace fry
