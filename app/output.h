#pragma once

// What the command-line programs share: the command line's checks, and standard output. Every
// write and the final close are checked: a program whose output is lost (a full disk, a closed
// or broken output) says so on standard error and ends with kExitOutputLost, never with success.

#include <QByteArray>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "util/pathbytes.h"

#include <optional>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A text for standard error whose file names keep their own bytes, UTF-8 or not, as the user
// typed them (qPrintable would turn bytes that are not UTF-8 into "?").
#define PathPrintable(text) (fry::PathBytes(text).constData())

namespace app {

// The command line as given: each argument's bytes carried without loss, so that a file name
// that is not UTF-8 still opens (QCoreApplication::arguments() turns its bytes into U+FFFD).
inline QStringList RawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fry::PathFromBytes(argv[i]);
    return arguments;
}

inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputLost = 3;

inline void ReportOutputLost(const QString &program, int error)
{
    std::fprintf(stderr, "%s: the output could not be written: %s\n", qPrintable(program),
                 error != 0 ? std::strerror(error) : "write error");
}

// Checks, before anything else opens a file, that standard output is open: when it is closed
// the next file opened takes its number and would receive the output. A closed standard error
// is pointed at /dev/null for the same reason. False (after a message, where one can be given)
// when standard output is closed.
inline bool StandardStreamsOpen(const QString &program)
{
#ifdef Q_OS_UNIX
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0 && null != STDERR_FILENO) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        std::fprintf(stderr, "%s: standard output is closed: nothing can be written\n", qPrintable(program));
        return false;
    }
#else
    Q_UNUSED(program);
#endif
    return true;
}

// True when both names lead to one existing file (the same file by identity: through a link, a
// second hard link or another spelling of its path).
inline bool SameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat first {}, second {};
    return ::stat(fry::PathBytes(a).constData(), &first) == 0 &&
           ::stat(fry::PathBytes(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath() &&
           !QFileInfo(a).canonicalFilePath().isEmpty();
#endif
}

// Writes and flushes `bytes`; false, after the message, when they did not all reach the output.
inline bool WriteOutput(const QString &program, const QByteArray &bytes)
{
    errno = 0;
    const size_t size = size_t(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    ReportOutputLost(program, errno);
    return false;
}

// Closes standard output, the last chance for a write error to show; false after the message.
inline bool CloseOutput(const QString &program)
{
    errno = 0;
    if (std::fclose(stdout) == 0)
        return true;
    ReportOutputLost(program, errno);
    return false;
}

// Writes the reason and the usage to standard error; returns the exit status for bad usage.
inline int UsageError(const QString &program, const char *usage, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more information.\n", qPrintable(program),
                 PathPrintable(message), usage, qPrintable(program));
    return kExitUsage;
}

// Parses the command line. Returns the exit status when the program ends here: bad usage (an
// unknown option, or one given twice, which has no one value to honour, unless `repeatable`
// names it), or the help written (--help and --help-all alike: these programs take no options
// of Qt's own); nothing when the program goes on.
inline std::optional<int> ParseCommandLine(QCommandLineParser &parser, const QStringList &arguments,
                                           const QString &program, const char *usage,
                                           const QCommandLineOption &help, int helpExit,
                                           const QStringList &repeatable = {})
{
    if (!parser.parse(arguments))
        return UsageError(program, usage, parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return WriteOutput(program, parser.helpText().toUtf8()) ? helpExit : kExitOutputLost;
    const QStringList given = parser.optionNames();
    for (const QString &name : given)
        if (given.count(name) > 1 && !repeatable.contains(name))
            return UsageError(program, usage, QStringLiteral("--%1 is given more than once").arg(name));
    return std::nullopt;
}

// Reads `option`, when given, as a whole number from `low` to `high` into `value`; the exit
// status for bad usage when it is not one.
inline std::optional<int> ParseWholeOption(const QCommandLineParser &parser, const QCommandLineOption &option,
                                           int low, int high, int &value, const QString &program,
                                           const char *usage)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    value = parser.value(option).toInt(&ok);
    if (!ok || value < low || value > high)
        return UsageError(program, usage,
                          QStringLiteral("--%1 takes a whole number from %2 to %3")
                              .arg(option.names().constFirst())
                              .arg(low)
                              .arg(high));
    return std::nullopt;
}

// Reads the resampling's seed, when given, into `seed`; the exit status for bad usage when it
// is not a whole number that fits in 64 bits.
inline std::optional<int> ParseSeedOption(const QCommandLineParser &parser, const QCommandLineOption &option,
                                          std::uint64_t &seed, const QString &program, const char *usage)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    seed = parser.value(option).toULongLong(&ok);
    if (!ok)
        return UsageError(program, usage, QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615"));
    return std::nullopt;
}

} // namespace app
