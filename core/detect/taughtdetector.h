#pragma once

#include "core/detect/graindetector.h"
#include "core/detect/pixelclassifier.h"

#include <QImage>
#include <QString>

namespace fry {

// Grains found by a detector taught with brush strokes: the pixel classifier trained on one
// photograph's strokes maps the probability of grain and of boundary on any photograph of the
// same kind, and the grains are segmented from those maps by the detector's own rules for packed
// grains (markers in the interiors, a watershed of the boundaries, weak boundaries merged,
// implausible shapes left out), then measured as every detected grain is.

struct TaughtDetector {
    PixelClassifier classifier;
    double grainRadius = 0; // photograph pixels, as trained
    QString error;          // why nothing was trained (strokes of the wrong size, a class missing)
    bool cancelled = false;
    [[nodiscard]] bool ready() const { return classifier.trained(); }
};

// Trains on `photo` (any format; colour is kept) and its strokes.
[[nodiscard]] TaughtDetector TeachDetector(const QImage &photo, const TeachingStrokes &strokes,
                                           const PixelClassifierSettings &settings, const ClassifierRun &run = {});

// The grains of `photo` by a taught detector. options.grainSize (a typical diameter), the
// threads and the cancel flag are used as the automatic detector uses them; with no grain size
// given, 1.5 times the trained radius (see DetectTaughtGrains).
[[nodiscard]] GrainDetection DetectTaughtGrains(const QImage &photo, const TaughtDetector &detector,
                                                const GrainDetectionOptions &options = {});

} // namespace fry
