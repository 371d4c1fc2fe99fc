#include "platform/printing.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace fry::platform {

namespace {
QString &PrintFile()
{
    static QString path;
    return path;
}
} // namespace

void SetPrintToFileForTesting(const QString &pdfPath)
{
    PrintFile() = pdfPath;
}

QString PrintImage(const QImage &image, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintFile());
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return QStringLiteral("No printer is installed: nothing was printed.");
        printer.setPrinterName(info.printerName());
    }
    printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started: nothing was printed.");
    const QRect page = painter.viewport();
    QSize size = image.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
    painter.end();
    return QString();
}

} // namespace fry::platform
