#pragma once

#include "core/plotstyles.h"

#include <QString>

#include <array>
#include <cstdint>

namespace fry {

// Stored texts to values. Every reader takes the text's leading number (no number reads 0),
// rounds halves to even, and falls back to the key's default for a value the program never
// writes (out of range for the target, or not finite).
[[nodiscard]] int16_t StoredWindowState(const QString &text); // 0, 1 or 2; default 1
[[nodiscard]] float StoredTwips(const QString &text, float defaultValue);
[[nodiscard]] int32_t StoredColour(const QString &text, int32_t defaultValue);
[[nodiscard]] int16_t StoredSize(const QString &text, int16_t defaultValue); // 1..20
[[nodiscard]] int16_t StoredInt16(const QString &text, int16_t defaultValue);

// The shortest decimal of a single-precision placement ("1440", "1234.5").
[[nodiscard]] QString TwipsText(float twips);

} // namespace fry
