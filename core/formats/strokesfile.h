#pragma once

#include "core/detect/teachingstrokes.h"

#include <QString>

namespace fry {

// Strokes for teaching the detector from a file: a lossless 8-bit grey picture (PNG or TIFF)
// whose values are read exactly (0 nothing painted, 1 grain, 2 not grain), or a data file whose
// strokes and classifier settings are read.
struct StrokesFile {
    TeachingStrokes strokes;
    PixelClassifierSettings settings; // a data file's own; the defaults for a picture
    bool fromDataFile = false;
    QString error; // set when no strokes could be taken, with what to do about it
};

[[nodiscard]] StrokesFile ReadStrokesFile(const QString &path);

} // namespace fry
