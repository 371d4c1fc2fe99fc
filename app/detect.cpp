// tarnwick-detect: the grains of photographs without windows, one CSV row per grain on
// standard output, for scripts and for checking the detector on a geologist's own pictures.

#include "cli/detectprogram.h"
#include "core/formats/filewriter.h"
#include "core/output/resultsreport.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    // A write past the file-size limit fails with an error and is reported (exit 3), rather
    // than the signal ending the program.
    fry::IgnoreFileSizeSignal();
    const QString program = QString::fromLatin1(kDetectProgram);
    // Before anything opens a file: a closed standard output would hand its number to that file.
    if (!StandardStreamsOpen(program))
        return kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(fry::ProgramVersion());
    const Console console;
    DetectSettings settings;
    if (const std::optional<int> status = ParseDetectArguments(console, RawArguments(argc, argv), settings))
        return *status;
    return RunDetect(console, settings);
}
