/*
 * Prints a drawing given as a paint callback: the job gets a painter scaled so that the callback
 * can work in units of 1/96 inch, and returns an empty string or an error text.
 */
#include "platform/printdrawing.h"

#include "platform/printing.h"

#include <QPainter>
#include <QPrinter>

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
    // Shrinks to fit but does not enlarge: at 600 dpi, 1600 units need 10000 pixels, so a page
    // 5000 wide gives 0.5.
    const double fit =
        std::min({1.0, page.width() / (size.width() * perUnit), page.height() / (size.height() * perUnit)});
    painter.scale(perUnit * fit, perUnit * fit);
    paint(painter);
    painter.end();
    return QString();
}

} // namespace

QString PrintDrawing(Dialogs &dialogs, QWidget *parent, const QString &documentName, QSizeF size,
                     const std::function<void(QPainter &)> &paint)
{
    // `paint` is captured by reference, so the job must not outlive this call.
    return RunPrintJob(dialogs, parent, documentName,
                       [size, &paint](QPrinter &printer) { return PrintOn(printer, size, paint); });
}

} // namespace fry::platform
