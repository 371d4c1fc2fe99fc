#include "platform/printdrawing.h"

#include "platform/dialogs.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace fry::platform {

namespace {

QString PrintOn(QPrinter &printer, QSizeF size, const std::function<void(QPainter &)> &paint)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started: nothing was printed.");
    // The painter starts at the printable area's corner, in the printer's own pixels.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double perUnit = printer.resolution() / 96.0;
    const double fit =
        std::min({1.0, page.width() / (size.width() * perUnit), page.height() / (size.height() * perUnit)});
    painter.scale(perUnit * fit, perUnit * fit);
    paint(painter);
    painter.end();
    return QString();
}

} // namespace

QString PrintDrawing(QWidget *parent, const QString &documentName, QSizeF size,
                     const std::function<void(QPainter &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Nothing to print on: a PDF is the nearest thing, if the user wants one.
        QString name = documentName + QStringLiteral(".pdf");
        const auto choice = RunSaveDialogWithFilters(parent, name, kOverwritePrompt,
                                                     {QStringLiteral("PDF document (*.pdf)")});
        if (!choice)
            return QStringLiteral("No printer is installed: nothing was printed.");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice->path);
        const QString failure = PrintOn(printer, size, paint);
        return failure.isEmpty() ? QStringLiteral("No printer is installed: saved as %1.").arg(choice->path)
                                 : failure;
    }
    if (script::Enabled())
        return QStringLiteral("Printing was cancelled."); // tests never print for real
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return QStringLiteral("Printing was cancelled.");
    return PrintOn(printer, size, paint);
}

} // namespace fry::platform
