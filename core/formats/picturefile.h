#pragma once

#include <QImage>
#include <QString>

namespace fry {

// Largest background picture, in pixels: a 100-megapixel photograph (11648 x 8736) fits with
// room to spare. At four bytes a pixel the decoded picture takes up to 480 MB, and the
// halving pyramid of the data plot a third more.
inline constexpr qint64 kMaxPicturePixels = 120'000'000;

// Qt's own decode limit, in MB: above what kMaxPicturePixels needs even at eight bytes a
// pixel (16-bit PNG or TIFF), so that the pixel count above is the limit that applies.
inline constexpr int kPictureAllocationLimitMB = 1024;

struct PictureRead {
    QImage image; // Format_RGB32 (for detection, see ReadPictureForDetection); null when `error` is set
    QString error;
};

// Reads a background picture from a regular file through Qt's image readers. Refuses what is
// not a regular file, a picture over kMaxPicturePixels ("picture too large (W x H pixels;
// the limit is ...)"), and anything that is not a whole picture, truncated files of every
// format included ("invalid picture file"). Sets nothing process-wide, so pictures may be read
// on worker threads.
[[nodiscard]] PictureRead ReadPictureFile(const QString &path);

// The same picture, with the same checks and limits, for the grain detector, which works in
// colour and at full depth: grey files in Format_Grayscale16 when they hold more than 8 bits
// (16-bit PNG, TIFF, PGM) and in Format_Grayscale8 otherwise; colour files in Format_RGBX64
// when deep and in Format_RGB32 otherwise.
[[nodiscard]] PictureRead ReadPictureForDetection(const QString &path);

// The picture at the format its reader decodes it to (Format_Grayscale8 for an 8-bit grey PNG
// or TIFF), with the same checks and limits: for pictures whose values are data, not colour.
[[nodiscard]] PictureRead ReadPictureAsStored(const QString &path);

// The message for a picture over the limit.
[[nodiscard]] QString PictureTooLargeMessage(QSize size);

} // namespace fry
