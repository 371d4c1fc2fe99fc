#include "core/formats/filewriter.h"
#include "ui/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    fry::IgnoreFileSizeSignal(); // a save past the file-size limit is reported, not fatal
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    fry::StartProgram();
    return QApplication::exec();
}
