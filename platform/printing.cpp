/*
 * Sends a drawing to a printer, or to a PDF when none is installed. PrintImage wraps its image in
 * a callback for RunPrintJob, which settles the target first and then calls back with the
 * configured QPrinter. The result travels back as text, empty after a successful print.
 */
#include "platform/printing.h"

#include "platform/dialogs.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace fry::platform {

namespace {

QString PrintOn(QPrinter &printer, const QImage &image)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started: nothing was printed.");
    const QRect page = painter.viewport();
    // The image grows or shrinks to the largest size that keeps its proportions: 400 x 200 on a
    // 1000 x 1500 page becomes 1000 x 500, at the top left. The window set below maps image pixels
    // onto that area.
    QSize size = image.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
    painter.end();
    return QString();
}

} // namespace

QString RunPrintJob(Dialogs &dialogs, QWidget *parent, const QString &documentName,
                    const std::function<QString(QPrinter &)> &printOn)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    switch (dialogs.ChoosePrinter(parent, printer)) {
    case PrinterChoice::Chosen:
        return printOn(printer);
    case PrinterChoice::Cancelled:
        return QStringLiteral("Printing was cancelled.");
    case PrinterChoice::NoPrinter:
        break;
    }
    // Nothing to print on: a PDF is the nearest thing, if the user wants one.
    QString name = documentName + QStringLiteral(".pdf");
    const auto choice =
        RunSaveDialogWithFilters(dialogs, parent, name, kOverwritePrompt, {QStringLiteral("PDF document (*.pdf)")});
    if (!choice)
        return QStringLiteral("No printer is installed: nothing was printed.");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(choice->path);
    const QString failure = printOn(printer);
    // Even a saved PDF gives a non-empty text, so the caller can tell the user where it went.
    return failure.isEmpty() ? QStringLiteral("No printer is installed: saved as %1.").arg(choice->path) : failure;
}

QString PrintImage(Dialogs &dialogs, QWidget *parent, const QImage &image, const QString &documentName)
{
    return RunPrintJob(dialogs, parent, documentName, [&image](QPrinter &printer) { return PrintOn(printer, image); });
}

} // namespace fry::platform
