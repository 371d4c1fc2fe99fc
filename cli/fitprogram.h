#pragma once

// tarnwick-fit's command line and its run: the objective strain fit of many data files, one CSV
// row per file.

#include "cli/console.h"
#include "core/output/resultsreport.h"
#include "core/strain/objectivefit.h"
#include "core/strain/strainmethods.h"

#include <QStringList>

#include <optional>

namespace fry::cli {

inline constexpr char kFitProgram[] = "tarnwick-fit";
inline constexpr int kFitExitFitted = 0;
inline constexpr int kFitExitRowError = 1;

struct FitSettings {
    StrainMethodOptions fit;
    StrainMethod method = StrainMethod::Fry;
    bool centreErrorGiven = false; // else each file's own
    QStringList files;
};

// Reads the command line (the program's name first) into `settings`; returns an exit status
// when the program should end here (help shown, or bad usage) and nothing when it should go on.
[[nodiscard]] std::optional<int> ParseFitArguments(const Console &console, const QStringList &arguments,
                                                   FitSettings &settings);

// One file's row; `fitted` is false when the row carries an error.
[[nodiscard]] ResultsReport FitFile(const QString &path, const FitSettings &settings, bool &fitted);

// Writes the header and each file's row as it is fitted, then closes the output; the exit status.
[[nodiscard]] int RunFit(const Console &console, const FitSettings &settings);

} // namespace fry::cli
