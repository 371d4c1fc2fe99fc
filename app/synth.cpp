// tarnwick-synth: writes a data file of synthetic strain data, anticlustered centres deformed by
// a known pure or simple shear, for testing a fit against a known answer.

#include "cli/synthprogram.h"
#include "core/formats/filewriter.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    // A write past the file-size limit fails with an error and is reported (exit 3), rather
    // than the signal ending the program.
    fry::IgnoreFileSizeSignal();
    const QString program = QString::fromLatin1(kSynthProgram);
    // Before anything opens a file: a closed standard output would hand its number to that file.
    if (!StandardStreamsOpen(program))
        return kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    const Console console;
    SynthRequest request;
    if (const std::optional<int> status = ParseSynthArguments(console, QCoreApplication::arguments(), request))
        return *status;
    return RunSynth(console, request);
}
