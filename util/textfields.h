#pragma once

#include <QString>

namespace fry {

// Text helpers of the data file reader. Positions are 1-based; the caller keeps the cursor
// between calls so that successive calls return successive fields.

// Smallest position >= start whose character is in `set`; 0 if none (or the set is empty).
[[nodiscard]] int FindFirstOf(int start, const QString &text, const QString &set);

// Next token from `pos`; `pos` is advanced past it and its separator.
[[nodiscard]] QString NextToken(int &pos, const QString &text, const QString &separators);

// Next non-empty field of `line`; empty only when the line has no more fields. An empty
// separator set means tab, comma, semicolon and blank.
void GetField(const QString &line, int &pos, QString &field, const QString &separators = QString());

// True when the text (trimmed of blanks in place) is an optionally signed plain decimal number.
// A sign or a point alone counts; exponents do not.
[[nodiscard]] bool IsNumber(QString &text);

// Degrees to radians with the program's pi; 9999 when the result overflows.
[[nodiscard]] double DegToRad(double angle);

} // namespace fry
