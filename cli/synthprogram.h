#pragma once

// tarnwick-synth's command line and its run: a data file of centres deformed by a known pure or
// simple shear, or a photograph of grains of known strain with the data file of its grains.

#include "cli/console.h"
#include "core/strain/synthetic.h"

#include <QStringList>

#include <optional>

namespace fry::cli {

inline constexpr char kSynthProgram[] = "tarnwick-synth";
inline constexpr int kSynthExitWritten = 0;
inline constexpr int kSynthExitNotSaved = 1;

struct SynthRequest {
    SyntheticOptions centres;
    std::optional<double> shear; // simple shear along x; else the pure shear below
    double ratio = 2;
    double angle = 0; // degrees
    QString output;
    QString photo; // a photograph of grains to make as well (PNG); empty for centres only
};

// Reads the command line (the program's name first) into `request`; returns an exit status when
// the program should end here (help shown, or bad usage) and nothing when it should go on.
[[nodiscard]] std::optional<int> ParseSynthArguments(const Console &console, const QStringList &arguments,
                                                     SynthRequest &request);

// Makes and writes what was asked and reports it on the output, which it closes; the exit status.
[[nodiscard]] int RunSynth(const Console &console, const SynthRequest &request);

} // namespace fry::cli
