#include "util/numbers.h"

#include "util/angles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace fry {

double RoundHalfEven(double v)
{
    // nearbyint honours the default rounding mode, which rounds halves to even.
    return std::nearbyint(v);
}

std::optional<int32_t> ToInt32HalfEven(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = RoundHalfEven(v);
    // Both limits are exact as doubles, so a value that passes fits the cast below.
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(r);
}

std::optional<int16_t> ToInt16HalfEven(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = RoundHalfEven(v);
    // Tested after rounding: 32767.4 becomes 32767 and fits, while 32767.5 goes to the even 32768
    // and is refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<int16_t>(r);
}

double LeadingNumber(const QString &text, bool allowExponent)
{
    const QByteArray bytes = text.toLatin1();
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    std::string number;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        number += bytes[i++];
    bool digits = false;
    bool point = false;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone, as in "-.", is no number.
    if (!digits)
        return 0.0;
    // An exponent counts only with a digit of its own: "2e+" reads as 2, "2e3" as 2000.
    if (allowExponent && i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < bytes.size() && (bytes[j] == '+' || bytes[j] == '-'))
            exponent += bytes[j++];
        const qsizetype firstDigit = j;
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9')
            exponent += bytes[j++];
        if (j > firstDigit)
            number += exponent;
    }
    // strtod in the C locale: "." is always the decimal point.
    return std::strtod(number.c_str(), nullptr);
}

QString PlainDecimal(double value, int significant)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0.0)
        return QStringLiteral("0");
    // Round to the wanted significant digits first, then lay the digits out without exponent.
    char buf[64];
    // The precision of %e counts the digits after the first, hence significant - 1. Rounding can
    // carry into the exponent: 9.996 at 3 digits prints 1.00e+01 and ends as "10".
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
    const std::string s(buf);
    const auto ePos = s.find('e');
    std::string mantissa = s.substr(0, ePos);
    const int exponent = std::stoi(s.substr(ePos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    const int pointAfter = exponent + 1; // digits before the decimal point
    // 0.05 has exponent -2, so pointAfter is -1 and one zero follows the point: ".05".
    if (pointAfter <= 0) {
        out = "." + std::string(size_t(-pointAfter), '0') + digits;
    } else if (size_t(pointAfter) >= digits.size()) {
        // Puts back the dropped zeros that stand before the point: 1500 has digits "15" and
        // pointAfter 4.
        out = digits + std::string(size_t(pointAfter) - digits.size(), '0');
    } else {
        out = digits.substr(0, size_t(pointAfter)) + "." + digits.substr(size_t(pointAfter));
    }
    if (value < 0)
        out = "-" + out;
    return QString::fromLatin1(out.c_str());
}

QString GeneralSingle(float value)
{
    QString s = PlainDecimal(value, 7);
    // The general format keeps the leading zero: 0.5 shows as "0.5".
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, QLatin1Char('0'));
    return s;
}

namespace {

// T stays float for a float, since the shortest digits depend on the type: 0.1f gives "0.1", but
// widened to double it would give "0.10000000149011612".
template <typename T> QString ShortestFixed(T value)
{
    // Fixed notation of a double needs at most 309 integer digits and the shortest fraction.
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value), 'g', 15);
    return QString::fromLatin1(buf, result.ptr - buf);
}

} // namespace

QString ShortestDecimal(double value)
{
    return ShortestFixed(value);
}

QString ShortestDecimal(float value)
{
    return ShortestFixed(value);
}

QString FixedDecimals(double value, int decimals)
{
    const double unit = std::pow(10.0, decimals);
    const double scaled = value * unit;
    // Past the range of exact whole numbers there is nothing left to round.
    if (!std::isfinite(scaled) || std::abs(scaled) >= 0x1p52)
        return QString::number(value, 'f', decimals);
    const double rounded = std::round(scaled) / unit;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

QString DegreesText(double radians)
{
    // Tenths of a degree straight from radians: one rounding step fewer than through degrees.
    return FixedDecimals(std::round(radians * 1800 / kTruePi) / 10, 1);
}

QString DegreesLabel(double radians)
{
    return DegreesText(radians) + QStringLiteral("°");
}

} // namespace fry
