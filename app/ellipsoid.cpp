// tarnwick-ellipsoid: the strain ellipsoid of samples of oriented sections without windows, one
// CSV row per sample on standard output.

#include "cli/ellipsoidprogram.h"
#include "core/output/resultsreport.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    const QString program = QString::fromLatin1(kEllipsoidProgram);
    if (!StandardStreamsOpen(program))
        return kExitOutputLost;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(fry::ProgramVersion());
    const Console console;
    EllipsoidSettings settings;
    if (const std::optional<int> status = ParseEllipsoidArguments(console, QCoreApplication::arguments(), settings))
        return *status;
    return RunEllipsoid(console, settings);
}
