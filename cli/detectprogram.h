#pragma once

// tarnwick-detect's command line and its run: the grains of photographs, one CSV row per grain,
// or one photograph's grains as a data file.

#include "cli/console.h"
#include "core/detect/graindetector.h"
#include "core/detect/grainedit.h"
#include "core/detect/taughtdetector.h"
#include "core/formats/strokesfile.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace fry::cli {

inline constexpr char kDetectProgram[] = "tarnwick-detect";
inline constexpr int kDetectExitRead = 0;
inline constexpr int kDetectExitUnreadable = 1;
inline constexpr int kDetectExitNoGrain = 4;

struct DetectSettings {
    GrainDetectionOptions detection;
    std::vector<PictureRegion> exclusions; // picture pixels
    QStringList photos;
    QString output;  // a data file to write instead of the table
    QString strokes; // --teach: the file of strokes
    StrokesFile teaching;
    TaughtDetector taught;
};

// Reads the command line (the program's name first) into `settings`; returns an exit status
// when the program should end here (help shown, or bad usage) and nothing when it should go on.
[[nodiscard]] std::optional<int> ParseDetectArguments(const Console &console, const QStringList &arguments,
                                                      DetectSettings &settings);

// Teaches the detector when strokes are given, then detects each photograph and writes its rows
// (or the one data file of -o), and closes the output; the exit status.
[[nodiscard]] int RunDetect(const Console &console, DetectSettings &settings);

} // namespace fry::cli
