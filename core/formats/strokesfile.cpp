/*
 * Loads teaching strokes from a file, choosing the reader by the file's first bytes and not by its
 * name. ReadStrokesFile reads the head and KindOf sorts it: PNG and TIFF go to FromPicture, other
 * known pictures are refused with a reason, and anything else is tried as a data file. Failures
 * come back in the error text of the returned value, not as exceptions thrown here.
 */
#include "core/formats/strokesfile.h"

#include "core/formats/datafile.h"
#include "core/formats/inputfile.h"
#include "core/formats/picturefile.h"

#include <QFile>

namespace fry {

namespace {

enum class Kind { Png, Tiff, LossyPicture, OtherPicture, Text };

// The kind of file by its first bytes.
Kind KindOf(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    // The lengths are given because these signatures contain a zero byte, at which a plain C
    // string would end.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return Kind::Tiff;
    // RIFF is a container for other formats too, so the name at byte 8 must also match.
    if (head.startsWith("\xFF\xD8") || (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP"))
        return Kind::LossyPicture;
    if (head.startsWith("GIF8") || head.startsWith("BM") || head.startsWith("P5") || head.startsWith("P2") ||
        head.startsWith("P6") || head.startsWith("P3"))
        return Kind::OtherPicture;
    // Also the answer for an empty head.
    return Kind::Text;
}

const QString kWhatStrokesAre =
    QStringLiteral("strokes are an 8-bit grey PNG or TIFF picture (0 nothing, 1 grain, 2 not grain) or a "
                   "Tarnwick data file with strokes");

StrokesFile FromPicture(const QString &path)
{
    StrokesFile out;
    const PictureRead read = ReadPictureAsStored(path);
    if (!read.error.isEmpty()) {
        out.error = read.error;
        return out;
    }
    const QImage &image = read.image;
    // In this format each byte of a row is the stored value itself, so the loop below can read it
    // without a conversion that might change it.
    if (image.format() != QImage::Format_Grayscale8) {
        out.error = QStringLiteral("the stroke picture is not 8-bit grey: %1").arg(kWhatStrokesAre);
        return out;
    }
    TeachingStrokes &s = out.strokes;
    s.width = image.width();
    s.height = image.height();
    // Widened before multiplying, so that a large picture does not overflow int.
    s.classes.resize(size_t(s.width) * size_t(s.height));
    for (int y = 0; y < s.height; ++y) {
        // QImage pads its rows to a multiple of 4 bytes while classes has no padding, so each row
        // needs its own pointer: at width 5 a row takes 8 bytes in the image and 5 in classes.
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < s.width; ++x) {
            if (row[x] > kStrokeNotGrain) {
                out.error = QStringLiteral("the stroke picture holds the value %1 at pixel (%2, %3): %4")
                                .arg(row[x])
                                .arg(x)
                                .arg(y)
                                .arg(kWhatStrokesAre);
                // Drops the pixels copied so far, so that an error never comes with part of the
                // strokes.
                out.strokes = {};
                return out;
            }
            s.classes[size_t(y) * size_t(s.width) + size_t(x)] = row[x];
        }
    }
    return out;
}

StrokesFile FromDataFile(const QString &path)
{
    StrokesFile out;
    const InputBytes input = ReadDataFileBytes(path);
    if (!input.error.isEmpty()) {
        out.error = input.reason;
        return out;
    }
    const DataFileContent content = ReadDataFile(input.bytes);
    if (!content.recognised) {
        out.error = QStringLiteral("neither a stroke picture nor a data file: %1").arg(kWhatStrokesAre);
        return out;
    }
    if (content.strokes.empty()) {
        out.error = QStringLiteral("the data file holds no strokes");
        return out;
    }
    out.strokes = content.strokes;
    out.settings = content.teaching;
    out.fromDataFile = true;
    return out;
}

} // namespace

StrokesFile ReadStrokesFile(const QString &path)
{
    QByteArray head;
    {
        // The inner block closes the file before a reader opens the path again. If the check or
        // the opening fails, head stays empty and the path goes on to FromDataFile. The 16 bytes
        // cover the longest test in KindOf, which ends at byte 12.
        QFile file(path);
        if (CheckInputFile(path, InputKind::Picture).isEmpty() && file.open(QIODevice::ReadOnly))
            head = file.read(16);
    }
    switch (KindOf(head)) {
    case Kind::Png:
    case Kind::Tiff:
        return FromPicture(path);
    case Kind::LossyPicture: {
        StrokesFile out;
        out.error = QStringLiteral("the stroke picture is in a lossy format, whose values are not kept "
                                   "exactly: %1")
                        .arg(kWhatStrokesAre);
        return out;
    }
    case Kind::OtherPicture: {
        StrokesFile out;
        out.error = QStringLiteral("the stroke picture is neither PNG nor TIFF: %1").arg(kWhatStrokesAre);
        return out;
    }
    case Kind::Text:
        break;
    }
    return FromDataFile(path);
}

} // namespace fry
