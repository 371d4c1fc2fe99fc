#include "core/formats/filewriter.h"
#include "core/output/resultsreport.h"
#include "ui/program.h"
#include "workflow/help_routines.h"
#include "workflow/session_routines.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    fry::IgnoreFileSizeSignal(); // a save past the file-size limit is reported, not fatal
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(fry::ProgramVersion());
    // Desktops match the windows to the installed desktop entry by this name.
    QApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures finite strain in rocks by the Fry method: digitize grain centres over a "
                       "photograph, fit the strain ellipse on the Fry plot."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A Tarnwick data file to open, or a photograph to load."),
                                 QStringLiteral("[FILE]"));
    const QCommandLineOption locateHelp(
        QStringLiteral("locate-help"),
        QStringLiteral("Prints the path of the help file the program opens and exits; the exit status is 1 "
                       "when there is none."));
    parser.addOption(locateHelp);
    parser.process(app);
    if (parser.isSet(locateHelp))
        return fry::PrintHelpFileLocation();
    fry::StartProgram();
    // Opened once the windows have their size, as a file chosen from the menu would be.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        QTimer::singleShot(0, &app, [file = files.constFirst()] { fry::OpenFromOutside(file); });
    return QApplication::exec();
}
