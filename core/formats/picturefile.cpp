#include "core/formats/picturefile.h"

#include "core/formats/inputfile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace fry {

namespace {

const QString kInvalidPicture = QStringLiteral("invalid picture file");

quint32 Le16(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8;
}

quint32 Le32(const QByteArray &b, qsizetype at)
{
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// A BMP file is at least as long as its header says its pixel rows are. Qt's reader fills
// the rows a short file lacks with black instead of failing. True for what it cannot judge.
bool BmpIsComplete(const QByteArray &header, qint64 fileSize)
{
    if (header.size() < 26 || !header.startsWith("BM"))
        return true;
    const qint64 offset = Le32(header, 10);
    const quint32 infoSize = Le32(header, 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    quint32 imageSize = 0;
    if (infoSize == 12) {
        width = Le16(header, 18);
        height = Le16(header, 20);
        bitsPerPixel = Le16(header, 24);
    } else if (infoSize >= 40 && header.size() >= 38) {
        width = qint32(Le32(header, 18));
        height = std::llabs(qint32(Le32(header, 22)));
        bitsPerPixel = Le16(header, 28);
        compression = Le32(header, 30);
        imageSize = Le32(header, 34);
    } else {
        return true;
    }
    const qint64 available = fileSize - offset;
    if (compression == 0 || compression == 3 || compression == 6) { // RGB, bit fields
        if (width <= 0 || bitsPerPixel == 0 || bitsPerPixel > 64)
            return true;
        const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
        return available >= 0 && height <= available / stride;
    }
    if (compression == 1 || compression == 2) // run-length coded: the header gives the length
        return imageSize == 0 || available >= qint64(imageSize);
    return true;
}

// A GIF file runs through its blocks to the trailer, or at least ends between blocks after a
// whole image. Qt's reader shows a cut-off image with the rest black. True for what it
// cannot judge.
bool GifIsComplete(const QByteArray &b)
{
    const qsizetype n = b.size();
    if (n < 13 || !(b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return true;
    qsizetype p = 13;
    const uchar screenFlags = uchar(b[10]);
    if (screenFlags & 0x80)
        p += 3 * (qsizetype(1) << ((screenFlags & 7) + 1));
    bool image = false;
    const auto skipSubBlocks = [&]() {
        while (p < n) {
            const int length = uchar(b[p++]);
            if (length == 0)
                return true;
            p += length;
        }
        return false;
    };
    while (p < n) {
        switch (uchar(b[p++])) {
        case 0x3B: // trailer
            return true;
        case 0x21: // extension: label, then sub-blocks
            if (++p > n || !skipSubBlocks())
                return false;
            break;
        case 0x2C: { // image: descriptor, local colours, code size, sub-blocks
            if (p + 9 > n)
                return false;
            const uchar flags = uchar(b[p + 8]);
            p += 9;
            if (flags & 0x80)
                p += 3 * (qsizetype(1) << ((flags & 7) + 1));
            if (++p > n || !skipSubBlocks())
                return false;
            image = true;
            break;
        }
        default: // bytes after the data: the image reader judges them
            return image;
        }
    }
    return image;
}

// A JPEG file's scans run on to the end-of-image marker. Qt's reader decodes a file cut off
// inside a scan as if it were whole, the missing part grey, and only logs a warning. Without
// the marker's last byte alone every scan is still whole. True for what it cannot judge.
bool JpegIsComplete(const QByteArray &b)
{
    const qsizetype n = b.size();
    if (n < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8)
        return true;
    qsizetype p = 2;
    bool inScan = false;
    while (p < n) {
        if (inScan) {
            // Coded data up to the next marker: FF 00 stands for a data byte, FF D0..D7 are
            // restart markers and FF FF fills.
            p = b.indexOf(char(0xFF), p);
            if (p < 0)
                return false;
            if (p + 1 == n)
                return true;
            const uchar next = uchar(b[p + 1]);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                p += 2;
                continue;
            }
            if (next == 0xFF) {
                ++p;
                continue;
            }
            inScan = false;
        }
        if (uchar(b[p]) != 0xFF) // stray bytes between segments: the image reader judges them
            return true;
        while (p < n && uchar(b[p]) == 0xFF)
            ++p;
        if (p == n)
            return false;
        const uchar marker = uchar(b[p++]);
        if (marker == 0xD9) // end of image
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) // markers without a length
            continue;
        if (p + 2 > n)
            return false;
        const qsizetype length = qsizetype(uchar(b[p])) << 8 | uchar(b[p + 1]);
        if (length < 2)
            return true;
        p += length;
        if (p > n)
            return false;
        inScan = marker == 0xDA; // start of scan: its coded data follow the header
    }
    return false;
}

// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block of every component (its DC
// code, or the first code of the block), so its file holds at least that many bits. A header
// that claims a far larger frame than its data can cover (10000 x 10000 over a 600 x 400 scan)
// would be decoded, the missing blocks grey, at the size of the claim. True for what it cannot
// judge: arithmetic coding, which may spend less.
bool JpegHasRoomForItsBlocks(const QByteArray &b)
{
    const qsizetype n = b.size();
    if (n < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8)
        return true;
    qsizetype p = 2;
    while (p + 4 <= n) {
        if (uchar(b[p]) != 0xFF)
            return true;
        while (p < n && uchar(b[p]) == 0xFF)
            ++p;
        if (p + 3 > n)
            return true;
        const uchar marker = uchar(b[p++]);
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const qsizetype length = qsizetype(uchar(b[p])) << 8 | uchar(b[p + 1]);
        if (length < 2 || marker == 0xDA || marker == 0xD9)
            return true; // the scans begin before any frame: the reader judges it
        const bool huffmanFrame = (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7);
        const bool arithmeticFrame = marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
        if (arithmeticFrame)
            return true;
        if (huffmanFrame) {
            if (p + 8 > n)
                return true;
            const qint64 height = qint64(uchar(b[p + 3])) << 8 | uchar(b[p + 4]);
            const qint64 width = qint64(uchar(b[p + 5])) << 8 | uchar(b[p + 6]);
            const int components = uchar(b[p + 7]);
            if (p + 8 + 3 * components > n || components == 0)
                return true;
            int hMax = 1, vMax = 1;
            for (int c = 0; c < components; ++c) {
                const uchar sampling = uchar(b[p + 8 + 3 * c + 1]);
                hMax = std::max(hMax, sampling >> 4);
                vMax = std::max(vMax, sampling & 15);
            }
            qint64 blocks = 0;
            for (int c = 0; c < components; ++c) {
                const uchar sampling = uchar(b[p + 8 + 3 * c + 1]);
                const int h = std::max(sampling >> 4, 1), v = std::max(sampling & 15, 1);
                const qint64 across = (width * h + hMax - 1) / hMax, down = (height * v + vMax - 1) / vMax;
                blocks += ((across + 7) / 8) * ((down + 7) / 8);
            }
            return qint64(n) * 8 >= blocks;
        }
        p += length;
    }
    return true;
}

// A whole number of a text header at `at`, after blanks, line ends and (for PNM) comments;
// capped at INT_MAX. Moves `at` past it.
std::optional<int> HeaderNumber(const QByteArray &b, qsizetype &at, bool comments)
{
    while (at < b.size()) {
        const char c = b[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++at;
        } else if (comments && c == '#') {
            while (at < b.size() && b[at] != '\n' && b[at] != '\r')
                ++at;
        } else {
            break;
        }
    }
    if (at >= b.size() || b[at] < '0' || b[at] > '9')
        return std::nullopt;
    qint64 value = 0;
    for (; at < b.size() && b[at] >= '0' && b[at] <= '9'; ++at)
        value = std::min<qint64>(value * 10 + (b[at] - '0'), std::numeric_limits<int>::max());
    return int(value);
}

// The canvas a picture's header declares, for the formats whose Qt reader refuses a canvas past
// its own bounds without telling its size (GIF, BMP, PBM/PGM/PPM, XBM, XPM): without it such a
// picture would be an "invalid picture file" rather than one too large. A GIF is decoded at its
// logical screen's size, whatever its images' sizes. Nothing for other formats.
std::optional<QSize> DeclaredCanvas(const QByteArray &head)
{
    if (head.size() >= 10 && (head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return QSize(int(Le16(head, 6)), int(Le16(head, 8)));
    if (head.size() >= 26 && head.startsWith("BM")) {
        if (Le32(head, 14) == 12)
            return QSize(int(Le16(head, 18)), int(Le16(head, 20)));
        const qint64 width = qint32(Le32(head, 18));
        const qint64 height = std::llabs(qint32(Le32(head, 22)));
        return QSize(int(std::min<qint64>(width, std::numeric_limits<int>::max())),
                     int(std::min<qint64>(height, std::numeric_limits<int>::max())));
    }
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') {
        qsizetype at = 2;
        const std::optional<int> width = HeaderNumber(head, at, true);
        const std::optional<int> height = width ? HeaderNumber(head, at, true) : std::nullopt;
        if (width && height)
            return QSize(*width, *height);
        return std::nullopt;
    }
    if (head.startsWith("#define")) {
        static const QRegularExpression width(QStringLiteral("#define\\s+\\S*width\\s+(\\d+)"));
        static const QRegularExpression height(QStringLiteral("#define\\s+\\S*height\\s+(\\d+)"));
        const QString text = QString::fromLatin1(head);
        const QRegularExpressionMatch w = width.match(text), h = height.match(text);
        // Digits alone fail to convert only past the range: capped like the others.
        const auto number = [](const QString &digits) {
            bool ok = false;
            const qint64 value = digits.toLongLong(&ok);
            return ok ? int(std::min<qint64>(value, std::numeric_limits<int>::max()))
                      : std::numeric_limits<int>::max();
        };
        if (w.hasMatch() && h.hasMatch())
            return QSize(number(w.captured(1)), number(h.captured(1)));
        return std::nullopt;
    }
    if (head.contains("/* XPM */")) {
        // The first string holds "width height colours characters-per-pixel".
        const qsizetype quote = head.indexOf('"');
        if (quote < 0)
            return std::nullopt;
        qsizetype at = quote + 1;
        const std::optional<int> width = HeaderNumber(head, at, false);
        const std::optional<int> height = width ? HeaderNumber(head, at, false) : std::nullopt;
        if (width && height)
            return QSize(*width, *height);
    }
    return std::nullopt;
}

bool OverTheLimit(QSize size)
{
    return qint64(size.width()) * size.height() > kMaxPicturePixels;
}

} // namespace

QString PictureTooLargeMessage(QSize size)
{
    return QStringLiteral("picture too large (%1 x %2 pixels; the limit is %3 megapixels)")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels / 1'000'000);
}

namespace {

// The picture as decoded, at its own format, after every check and limit.
PictureRead ReadCheckedPicture(const QString &path)
{
    PictureRead result;
    QFile file(path);
    result.error = OpenInputFile(file, InputKind::Picture);
    if (!result.error.isEmpty())
        return result;

    // A canvas over the limit is refused before anything else is read or checked.
    const QByteArray head = file.peek(4096);
    if (const std::optional<QSize> canvas = DeclaredCanvas(head); canvas && OverTheLimit(*canvas)) {
        result.error = PictureTooLargeMessage(*canvas);
        return result;
    }

    // The formats whose reader takes a short file for a whole one are checked against their own
    // structure; the readers of the others fail on it. A file read whole for its check is
    // decoded from memory, not read a second time.
    if (head.startsWith("BM") && !BmpIsComplete(head, file.size())) {
        result.error = kInvalidPicture;
        return result;
    }
    const bool gif = head.startsWith("GIF8");
    const bool jpeg = head.startsWith("\xFF\xD8");
    QByteArray whole;
    QBuffer buffer(&whole);
    QIODevice *source = &file;
    if (gif || jpeg) {
        whole = file.readAll();
        if (gif ? !GifIsComplete(whole) : !JpegIsComplete(whole) || !JpegHasRoomForItsBlocks(whole)) {
            result.error = kInvalidPicture;
            return result;
        }
        buffer.open(QIODevice::ReadOnly);
        source = &buffer;
    }

    QImageReader reader(source);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    const QSize header = reader.size();
    if (header.isValid() && OverTheLimit(header)) {
        result.error = PictureTooLargeMessage(header);
        return result;
    }

    QImage image = reader.read();
    // A decoded size other than the header's (or its transpose, for a rotated photograph)
    // is a picture the reader gave up on part way.
    const bool sizeAsHeader =
        !header.isValid() || image.size() == header || image.size() == header.transposed();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || !sizeAsHeader) {
        result.error = kInvalidPicture;
        return result;
    }
    if (OverTheLimit(image.size())) {
        result.error = PictureTooLargeMessage(image.size());
        return result;
    }
    result.image = std::move(image);
    return result;
}

// Whether a format holds more than 8 bits of each channel.
bool DeepFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

PictureRead Converted(PictureRead read, QImage::Format format)
{
    if (read.error.isEmpty()) {
        read.image = read.image.convertToFormat(format);
        if (read.image.isNull())
            read.error = kInvalidPicture;
    }
    return read;
}

} // namespace

PictureRead ReadPictureFile(const QString &path)
{
    return Converted(ReadCheckedPicture(path), QImage::Format_RGB32);
}

PictureRead ReadPictureAsStored(const QString &path)
{
    return ReadCheckedPicture(path);
}

PictureRead ReadPictureForDetection(const QString &path)
{
    PictureRead read = ReadCheckedPicture(path);
    if (!read.error.isEmpty())
        return read;
    const QImage::Format format = read.image.format();
    const bool deep = DeepFormat(format);
    // Grey files stay grey; a colour table is looked at, never every pixel.
    const bool grey = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
                      format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                      (format == QImage::Format_Indexed8 && read.image.isGrayscale());
    if (grey)
        return Converted(std::move(read), deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    return Converted(std::move(read), deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
}

} // namespace fry
