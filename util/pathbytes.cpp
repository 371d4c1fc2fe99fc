#include "util/pathbytes.h"

#include <QDir>

namespace fry {

namespace {

constexpr char16_t kRawFirst = 0xDC80; // byte 0x80
constexpr char16_t kRawLast = 0xDCFF;  // byte 0xFF

// Whether the character at `i` carries a raw byte: a low surrogate on its own, not the second
// half of a pair.
bool IsRawAt(QStringView path, qsizetype i)
{
    const char16_t c = path[i].unicode();
    return c >= kRawFirst && c <= kRawLast && !(i > 0 && path[i - 1].isHighSurrogate());
}

// Length of the valid UTF-8 sequence that starts at `i`, or 0 when none does (shortest form
// only, no surrogates, nothing above U+10FFFF), with its code point in `code`.
int ValidSequence(QByteArrayView bytes, qsizetype i, char32_t &code)
{
    const auto at = [&](qsizetype k) { return uchar(bytes[k]); };
    const uchar lead = at(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar c = at(i + k);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString PathFromBytes(QByteArrayView bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = ValidSequence(bytes, i, code);
        if (length == 0) {
            path += QChar(char16_t(kRawFirst + (uchar(bytes[i]) - 0x80)));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

QByteArray PathBytes(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0; // first character not yet written
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!IsRawAt(path, i))
            continue;
        bytes += path.mid(start, i - start).toUtf8();
        bytes += char(0x80 + (path[i].unicode() - kRawFirst));
        start = i + 1;
    }
    bytes += path.mid(start).toUtf8();
    return bytes;
}

QString AbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

bool HasRawBytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (IsRawAt(path, i))
            return true;
    return false;
}

QString ShownName(const QString &path)
{
    if (!HasRawBytes(path))
        return path;
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (IsRawAt(path, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

} // namespace fry
