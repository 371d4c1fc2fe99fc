#pragma once

// What the command-line programs share: the command line's checks, and their output. Every
// write and the final close are checked: a program whose output is lost (a full disk, a closed
// or broken output) says so on its error stream and ends with kExitOutputLost, never with
// success.

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <optional>

class QCommandLineParser;

namespace fry::cli {

// Where a program writes: its results and its messages. The programs write to standard output
// and standard error; the tests of their command lines to buffers of their own.
struct Console {
    std::FILE *out = stdout;
    std::FILE *err = stderr;
};

inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputLost = 3;

// The command line as given: each argument's bytes carried without loss, so that a file name
// that is not UTF-8 still opens (QCoreApplication::arguments() turns its bytes into U+FFFD).
[[nodiscard]] QStringList RawArguments(int argc, char *argv[]);

// Checks, before anything else opens a file, that standard output is open: when it is closed
// the next file opened takes its number and would receive the output. A closed standard error
// is pointed at /dev/null for the same reason. False (after a message, where one can be given)
// when standard output is closed.
[[nodiscard]] bool StandardStreamsOpen(const QString &program);

// True when both names lead to one existing file (the same file by identity: through a link, a
// second hard link or another spelling of its path).
[[nodiscard]] bool SameFile(const QString &a, const QString &b);

// "program: message" and a line end on the error stream; file names in `message` keep their
// own bytes, UTF-8 or not, as the user typed them.
void Complain(const Console &console, const QString &program, const QString &message);

// Writes and flushes `bytes`; false, after the message, when they did not all reach the output.
[[nodiscard]] bool WriteOutput(const Console &console, const QString &program, const QByteArray &bytes);

// Closes the output, the last chance for a write error to show; false after the message.
[[nodiscard]] bool CloseOutput(const Console &console, const QString &program);

// Writes the reason and the usage to the error stream; returns the exit status for bad usage.
int UsageError(const Console &console, const QString &program, const char *usage, const QString &message);

// Parses the command line. Returns the exit status when the program ends here: bad usage (an
// unknown option, or one given twice, which has no one value to honour, unless `repeatable`
// names it), or the help written (--help and --help-all alike: these programs take no options
// of Qt's own); nothing when the program goes on.
[[nodiscard]] std::optional<int> ParseCommandLine(const Console &console, QCommandLineParser &parser,
                                                  const QStringList &arguments, const QString &program,
                                                  const char *usage, const QCommandLineOption &help, int helpExit,
                                                  const QStringList &repeatable = {});

// Reads `option`, when given, as a whole number from `low` to `high` into `value`; the exit
// status for bad usage when it is not one.
[[nodiscard]] std::optional<int> ParseWholeOption(const Console &console, const QCommandLineParser &parser,
                                                  const QCommandLineOption &option, int low, int high, int &value,
                                                  const QString &program, const char *usage);

// Reads the resampling's seed, when given, into `seed`; the exit status for bad usage when it
// is not a whole number that fits in 64 bits.
[[nodiscard]] std::optional<int> ParseSeedOption(const Console &console, const QCommandLineParser &parser,
                                                 const QCommandLineOption &option, std::uint64_t &seed,
                                                 const QString &program, const char *usage);

} // namespace fry::cli
