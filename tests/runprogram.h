#pragma once

// Runs one of our command-line programs to its end, as the tests of those programs do.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <functional>

namespace fry::test {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `setup` may redirect the program's output or change the child before it starts. A program
// that hangs or crashes gives exit code -1.
inline Run RunProgram(const QString &program, const QStringList &arguments,
                      const std::function<void(QProcess &)> &setup = {})
{
    QProcess process;
    if (setup)
        setup(process);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace fry::test
