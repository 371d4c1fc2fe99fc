#pragma once

// The start of every command-line program, in one place: the program's `main` names its
// settings, how its command line is read and how it runs.

#include "cli/console.h"
#include "core/formats/filewriter.h"
#include "core/output/resultsreport.h"

#include <QCoreApplication>

#include <optional>

namespace fry::cli {

// Runs a command-line program: `parse(console, arguments, settings)` reads its command line
// (an exit status when the program ends there), `run(console, settings)` does its work.
template <typename Settings, typename Parse, typename Run>
int RunProgramMain(int argc, char *argv[], const char *name, Parse parse, Run run)
{
    // A write past the file-size limit fails with an error and is reported (exit 3), rather
    // than the signal ending the program.
    IgnoreFileSizeSignal();
    const QString program = QString::fromLatin1(name);
    // Before anything opens a file: a closed standard output would hand its number to that file.
    if (!StandardStreamsOpen(program))
        return kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(ProgramVersion());
    const Console console;
    Settings settings;
    if (const std::optional<int> status = parse(console, RawArguments(argc, argv), settings))
        return *status;
    return run(console, settings);
}

} // namespace fry::cli
