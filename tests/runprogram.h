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

// The same with arguments given as bytes, which need not be UTF-8 (QProcess would pass them
// through QString and turn such bytes into U+FFFD): a shell builds each one from its octal
// escapes and starts the program with them in `folder`.
inline Run RunProgramWithBytes(const QString &program, const QList<QByteArray> &arguments, const QString &folder)
{
    QByteArray script = "cd \"$1\" && exec \"$0\"";
    for (const QByteArray &argument : arguments) {
        QByteArray octal;
        for (const char c : argument)
            octal += "\\0" + QByteArray::number(uchar(c), 8);
        script += " \"$(printf '%b' '" + octal + "')\"";
    }
    return RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script), program, folder});
}

} // namespace fry::test
