/*
 * Turns a program's arguments, streams and write failures into values its caller can act on: an
 * exit status, a false, or nothing when the program goes on. StandardStreamsOpen belongs before
 * the first file is opened, and ParseCommandLine before the option readers, which look into the
 * parser it filled. Results go through WriteOutput as often as needed and end with one
 * CloseOutput; both report a loss through ReportOutputLost, while bad usage ends in UsageError.
 */
#include "cli/console.h"

#include "util/pathbytes.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fry::cli {

namespace {

// `error` is the errno the caller saw right after the failure; 0 means the C library gave no
// reason, so a general text stands in.
void ReportOutputLost(const Console &console, const QString &program, int error)
{
    std::fprintf(console.err, "%s: the output could not be written: %s\n", qPrintable(program),
                 error != 0 ? std::strerror(error) : "write error");
}

} // namespace

QStringList RawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromBytes(argv[i]);
    return arguments;
}

bool StandardStreamsOpen(const QString &program)
{
#ifdef Q_OS_UNIX
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // open() takes the lowest free number. With both output streams closed and standard input
        // open, it returns 1: dup2 copies that to 2 and close frees 1 again, so the check below
        // still finds standard output closed.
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

bool SameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat first {}, second {};
    // Both names must exist, so an output file not yet created is never the same as an input.
    // Inode numbers are unique only within one device, hence the two comparisons.
    return ::stat(PathBytes(a).constData(), &first) == 0 && ::stat(PathBytes(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    // A missing file has an empty canonical path; without the second test two missing files would
    // count as the same.
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath() &&
           !QFileInfo(a).canonicalFilePath().isEmpty();
#endif
}

void Complain(const Console &console, const QString &program, const QString &message)
{
    std::fprintf(console.err, "%s: %s\n", qPrintable(program), PathBytes(message).constData());
}

bool WriteOutput(const Console &console, const QString &program, const QByteArray &bytes)
{
    // Cleared so that an old error is not reported as the reason for this one. Empty `bytes` pass
    // the count test with 0 == 0 and still flush the stream.
    errno = 0;
    const size_t size = size_t(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, console.out) == size && std::fflush(console.out) == 0)
        return true;
    ReportOutputLost(console, program, errno);
    return false;
}

bool CloseOutput(const Console &console, const QString &program)
{
    errno = 0;
    // The stream is gone after fclose even when it fails, so nothing may be written to console.out
    // afterwards.
    if (std::fclose(console.out) == 0)
        return true;
    ReportOutputLost(console, program, errno);
    return false;
}

int UsageError(const Console &console, const QString &program, const char *usage, const QString &message)
{
    std::fprintf(console.err, "%s: %s\n%s\nTry '%s --help' for more information.\n", qPrintable(program),
                 PathBytes(message).constData(), usage, qPrintable(program));
    return kExitUsage;
}

std::optional<int> ParseCommandLine(const Console &console, QCommandLineParser &parser, const QStringList &arguments,
                                    const QString &program, const char *usage, const QCommandLineOption &help,
                                    int helpExit, const QStringList &repeatable)
{
    // parse() only records an error, where QCommandLineParser::process() would print its own
    // message and end the program.
    if (!parser.parse(arguments))
        return UsageError(console, program, usage, parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return WriteOutput(console, program, parser.helpText().toUtf8()) ? helpExit : kExitOutputLost;
    // optionNames() lists a name once for every time it was given, so a count above 1 is a repeat.
    // Help is answered before this check.
    const QStringList given = parser.optionNames();
    for (const QString &name : given)
        if (given.count(name) > 1 && !repeatable.contains(name))
            return UsageError(console, program, usage, QStringLiteral("--%1 is given more than once").arg(name));
    return std::nullopt;
}

std::optional<int> ParseWholeOption(const Console &console, const QCommandLineParser &parser,
                                    const QCommandLineOption &option, int low, int high, int &value,
                                    const QString &program, const char *usage)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    // toInt gives 0 on failure, so `value` may be overwritten even when the usage status is
    // returned; it keeps its old content only when the option is absent.
    value = parser.value(option).toInt(&ok);
    if (!ok || value < low || value > high)
        return UsageError(console, program, usage,
                          QStringLiteral("--%1 takes a whole number from %2 to %3")
                              .arg(option.names().constFirst())
                              .arg(low)
                              .arg(high));
    return std::nullopt;
}

std::optional<int> ParseSeedOption(const Console &console, const QCommandLineParser &parser,
                                   const QCommandLineOption &option, std::uint64_t &seed, const QString &program,
                                   const char *usage)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    seed = parser.value(option).toULongLong(&ok);
    if (!ok)
        return UsageError(console, program, usage,
                          QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615"));
    return std::nullopt;
}

} // namespace fry::cli
