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

} // namespace fry
