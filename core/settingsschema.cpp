/*
 * Turns stored setting texts into bounded values, and placements back into text. The readers share
 * StoredNumber for parsing; a range check then picks the value or the default.
 */
#include "core/settingsschema.h"

#include "util/numbers.h"

#include <charconv>
#include <cmath>

namespace fry {

namespace {

double StoredNumber(const QString &text)
{
    return LeadingNumber(text, true);
}

} // namespace

int16_t StoredWindowState(const QString &text)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return (v && *v >= 0 && *v <= 2) ? *v : int16_t(1);
}

float StoredTwips(const QString &text, float defaultValue)
{
    // Placements beyond a few metres of screen are not something the program wrote.
    const double v = StoredNumber(text);
    // NaN compares false with the limit, so it needs the isfinite test of its own.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e7)
        return defaultValue;
    return static_cast<float>(v);
}

int32_t StoredColour(const QString &text, int32_t defaultValue)
{
    const auto v = ToInt32HalfEven(StoredNumber(text));
    return (v && *v >= 0 && *v <= 0xFFFFFF) ? *v : defaultValue;
}

int16_t StoredSize(const QString &text, int16_t defaultValue)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    // Rounding comes before the range check: 20.5 becomes 20 and is kept, 0.5 becomes 0 and gives
    // the default.
    return (v && *v >= 1 && *v <= 20) ? *v : defaultValue;
}

int16_t StoredInt16(const QString &text, int16_t defaultValue)
{
    const auto v = ToInt16HalfEven(StoredNumber(text));
    return v ? *v : defaultValue;
}

QString TwipsText(float twips)
{
    return ShortestDecimal(twips);
}

} // namespace fry
