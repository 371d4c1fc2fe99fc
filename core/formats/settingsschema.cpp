/*
 * Turns stored setting texts into values and fits a stored window size and position to the
 * screens. The whole-number readers share one path: StoredNumber takes the number, a helper rounds
 * it or gives nothing when it does not fit, and a range test chooses between it and the default.
 * The window functions work only on the rectangles and sizes passed in and keep no state.
 */
#include "core/formats/settingsschema.h"

#include "core/geometry/firststart.h"
#include "util/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace fry {

namespace {

double StoredNumber(const QString &text)
{
    return LeadingNumber(text, true);
}

} // namespace

// "1.5" rounds to 2 and "3" gives the default 1. Text without a number reads 0, which is in range,
// so it gives 0 and not the default.
int StoredWindowState(const QString &text)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return (v && *v >= 0 && *v <= 2) ? *v : 1;
}

float StoredTwips(const QString &text, float defaultValue)
{
    // Placements beyond a few metres of screen are not something the program wrote.
    const double v = StoredNumber(text);
    // The limit also keeps the value well inside what a float can hold, so the cast below cannot
    // overflow.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e7)
        return defaultValue;
    return static_cast<float>(v);
}

int32_t StoredColour(const QString &text, int32_t defaultValue)
{
    const auto v = ToInt32HalfEven(StoredNumber(text));
    return (v && *v >= 0 && *v <= 0xFFFFFF) ? *v : defaultValue;
}

// Text without a number reads 0, which is below the range here, and so gives the default.
int StoredSize(const QString &text, int defaultValue)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return (v && *v >= 1 && *v <= 20) ? *v : defaultValue;
}

int StoredInt16(const QString &text, int defaultValue)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return v ? *v : defaultValue;
}

bool StoredFlag(const QString &text, bool defaultValue)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return v ? *v != 0 : defaultValue;
}

QString FlagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QSizeF UsableWindowSize(QSizeF stored, QSizeF defaultSize, QSizeF available)
{
    // Not-a-number compares false: such a size is below the minimum too.
    const bool usable = stored.width() >= kMinWindowTwips && stored.height() >= kMinWindowTwips;
    // One side too small replaces both. The cut comes after this choice, so on a small screen the
    // result may be below the minimum.
    QSizeF size = usable ? stored : defaultSize;
    if (available.width() > 0)
        size.setWidth(std::min(size.width(), available.width()));
    if (available.height() > 0)
        size.setHeight(std::min(size.height(), available.height()));
    return size;
}

QRectF ScreenAreaFor(QPointF topLeft, const QList<QRectF> &areas)
{
    QRectF nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const QRectF &area : areas) {
        // Half-open: a point on the right or bottom edge belongs to the next screen.
        if (topLeft.x() >= area.left() && topLeft.x() < area.right() && topLeft.y() >= area.top() &&
            topLeft.y() < area.bottom())
            return area;
        // Zero while the point is within the area's width, else the gap to the nearer side: for an
        // area from 0 to 100, x = 130 gives 30.
        const double dx = std::max({area.left() - topLeft.x(), 0.0, topLeft.x() - area.right()});
        const double dy = std::max({area.top() - topLeft.y(), 0.0, topLeft.y() - area.bottom()});
        const double distance = std::hypot(dx, dy);
        // Strictly less, so the first of equally near areas is kept.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = area;
        }
    }
    return nearest;
}

QString TwipsText(float twips)
{
    return ShortestDecimal(twips);
}

} // namespace fry
