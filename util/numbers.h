#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace fry {

// Nearest integer with halves going to the even neighbour (the rounding of every
// floating-point to integer conversion in the program).
[[nodiscard]] double RoundHalfEven(double v);

// RoundHalfEven into a 32-bit integer; empty when the value is not finite or out of range.
[[nodiscard]] std::optional<int32_t> ToInt32HalfEven(double v);
[[nodiscard]] std::optional<int16_t> ToInt16HalfEven(double v);

// The text's leading number: blanks skipped, optional sign, digits with an optional point
// ("." only) and, when allowExponent, an optional exponent. No number reads as 0.
[[nodiscard]] double LeadingNumber(const QString &text, bool allowExponent = false);

// A value in plain decimal with at most `significant` significant digits: no exponent,
// trailing zeros dropped, no "0" before the point below 1 (".5"), "-" for negatives.
[[nodiscard]] QString PlainDecimal(double value, int significant);

// The general format of a single-precision value (up to 7 significant digits), as the
// position read-out and the reference-angle box show it: "45", "-26.56505", "0.5".
[[nodiscard]] QString GeneralSingle(float value);

// Shortest plain decimal (no exponent) that reads back to the same value: "0.98", "1.6",
// "23". The float overload is shortest for single precision ("1234.5" for a float twips value).
[[nodiscard]] QString ShortestDecimal(double value);
[[nodiscard]] QString ShortestDecimal(float value);

// `value` rounded to `decimals` places, halves away from zero as the decimal reads ("0.2" for
// 0.15, "180.0" for 179.95), in fixed notation. A value that rounds to zero prints without a
// sign: "0.0", never "-0.0".
[[nodiscard]] QString FixedDecimals(double value, int decimals);

// An angle in radians as degrees to one decimal, the way results, tables and figures show
// angles: "30.0", "-12.5", "0.0". DegreesLabel adds the degree sign: "30.0°".
[[nodiscard]] QString DegreesText(double radians);
[[nodiscard]] QString DegreesLabel(double radians);

} // namespace fry
