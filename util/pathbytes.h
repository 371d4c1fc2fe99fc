#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace fry {

// File names are bytes. Most are UTF-8, but a name written under another locale ("caf\xE9.png"
// in Latin-1) is not, and Qt's own conversion turns such bytes into U+FFFD for good. These two
// carry any name through a QString without loss: valid UTF-8 decodes as usual, and each byte
// that is not part of a valid sequence becomes the lone surrogate U+DC80 + (byte - 0x80), which
// no valid UTF-8 decodes to, so the mapping goes back exactly.
[[nodiscard]] QString PathFromBytes(QByteArrayView bytes);
[[nodiscard]] QByteArray PathBytes(QStringView path);

// The path made absolute (against the working folder) and cleaned, keeping bytes that are not
// UTF-8: QFileInfo::absoluteFilePath() loses them for a relative path.
[[nodiscard]] QString AbsolutePath(const QString &path);

// True when the name holds bytes that are not UTF-8 (carried as above).
[[nodiscard]] bool HasRawBytes(QStringView path);

// The name as a person reads it: each byte that is not UTF-8 shown as U+FFFD.
[[nodiscard]] QString ShownName(const QString &path);

} // namespace fry
