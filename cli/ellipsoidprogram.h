#pragma once

// tarnwick-ellipsoid's command line and its run: the strain ellipsoid of samples of oriented
// sections, one CSV row per sample.

#include "cli/console.h"
#include "core/sample/samplefit.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace fry::cli {

inline constexpr char kEllipsoidProgram[] = "tarnwick-ellipsoid";
inline constexpr int kEllipsoidExitFitted = 0;
inline constexpr int kEllipsoidExitRowError = 1;

struct EllipsoidSettings {
    SampleFitOptions fit;
    bool sectionsTables = false; // the files are tables of 2-D results, not sample files
    QStringList files;
};

// Reads the command line (the program's name first) into `settings`; returns an exit status
// when the program should end here (help shown, or bad usage) and nothing when it should go on.
[[nodiscard]] std::optional<int> ParseEllipsoidArguments(const Console &console, const QStringList &arguments,
                                                         EllipsoidSettings &settings);

// One sample's row; `fitted` is false when the row carries an error.
[[nodiscard]] QByteArray FitSampleRow(const QString &path, const EllipsoidSettings &settings, bool &fitted);

// Writes the header and each sample's row as it is fitted, then closes the output; the exit
// status.
[[nodiscard]] int RunEllipsoid(const Console &console, const EllipsoidSettings &settings);

} // namespace fry::cli
