#include "core/formats/filewriter.h"
#include "core/output/resultsreport.h"
#include "platform/dialogs.h"
#include "ui/program.h"
#include "workflow/help_routines.h"
#include "workflow/session_routines.h"
#include "workflow/workspace.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

namespace {

// The options that print and end the program, and need no display.
bool EndsWithoutWindows(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version" || arg == "--locate-help")
            return true;
    }
    return false;
}

void SetUp(QCommandLineParser &parser, const QCommandLineOption &locateHelp)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(fry::ProgramVersion());
    parser.setApplicationDescription(
        QStringLiteral("Measures finite strain in rocks by the Fry method: digitize grain centres over a "
                       "photograph, fit the strain ellipse on the Fry plot."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A Tarnwick data file to open, or a photograph to load."),
                                 QStringLiteral("[FILE]"));
    parser.addOption(locateHelp);
}

} // namespace

int main(int argc, char *argv[])
{
    fry::IgnoreFileSizeSignal(); // a save past the file-size limit is reported, not fatal
    const QCommandLineOption locateHelp(
        QStringLiteral("locate-help"),
        QStringLiteral("Prints the path of the help file the program opens and exits; the exit status is 1 "
                       "when there is none."));
    // Help, version and the help file's place are printed without opening a window, so they
    // work where there is no display (a terminal over ssh, a package check).
    if (EndsWithoutWindows(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        SetUp(parser, locateHelp);
        parser.process(app);
        if (parser.isSet(locateHelp))
            return fry::PrintHelpFileLocation();
    }
    QApplication app(argc, argv);
    // Desktops match the windows to the installed desktop entry by this name.
    QApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QCommandLineParser parser;
    SetUp(parser, locateHelp);
    parser.process(app); // --locate-help, help and version were handled above
    // The program's state, and the windows that show it.
    fry::platform::DesktopDialogs dialogs;
    fry::Program program = fry::StartProgram(dialogs);
    fry::Dataset &dataset = program.FirstDataset();
    // Opened once the windows have their size, as a file chosen from the menu would be.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        QTimer::singleShot(0, &app,
                           [&dataset, file = files.constFirst()] { fry::OpenFromOutside(dataset, file); });
    const int status = QApplication::exec();
    // The windows, and the menu items the edit history keeps enabling, go while the
    // application is still there, before the state they show.
    program.windows.reset();
    return status;
}
