#pragma once

#include "core/model/plotstyles.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>

namespace fry {

// Stored texts to values. Every reader takes the text's leading number (no number reads 0),
// rounds halves to even, and falls back to the key's default for a value the program never
// writes (out of range for the target, or not finite).
[[nodiscard]] int StoredWindowState(const QString &text); // 0, 1 or 2; default 1
[[nodiscard]] float StoredTwips(const QString &text, float defaultValue);
[[nodiscard]] int32_t StoredColour(const QString &text, int32_t defaultValue);
[[nodiscard]] int StoredSize(const QString &text, int defaultValue); // 1..20
// A whole number the store holds in 16 bits; one outside that range is `defaultValue`.
[[nodiscard]] int StoredInt16(const QString &text, int defaultValue);
// A stored on/off setting: a number that rounds to a 16-bit whole number other than 0 is on
// ("1" as written, "-1" alike), one that rounds to 0 or no number is off, and one outside the
// 16-bit range is `defaultValue`.
[[nodiscard]] bool StoredFlag(const QString &text, bool defaultValue);
// The text an on/off setting is stored as: "1" or "0".
[[nodiscard]] QString FlagText(bool on);

// A stored outer window size made usable on the screen it opens on, all in one unit (twips):
// below kMinWindowTwips in either direction the default size is used instead, and a size
// larger than the screen's available area is cut to that area. An empty area cuts nothing.
[[nodiscard]] QSizeF UsableWindowSize(QSizeF stored, QSizeF defaultSize, QSizeF available);

// Of the screens' available areas, the one a window placed at `topLeft` opens on: the area
// holding that point, else the one nearest to it. An empty rectangle when there is none.
[[nodiscard]] QRectF ScreenAreaFor(QPointF topLeft, const QList<QRectF> &areas);

// The shortest decimal of a single-precision placement ("1440", "1234.5").
[[nodiscard]] QString TwipsText(float twips);

} // namespace fry
