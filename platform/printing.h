#pragma once

#include <QString>

#include <functional>

class QImage;
class QPrinter;
class QWidget;

namespace fry::platform {

class Dialogs;

// Prints the image, scaled to fit the page, on the printer chosen in the standard print
// dialog (which also offers printing to a PDF file). With no printer installed it offers to
// save a PDF instead. Returns an empty text on success, otherwise what happened.
[[nodiscard]] QString PrintImage(Dialogs &dialogs, QWidget *parent, const QImage &image,
                                 const QString &documentName);

// The one way to a printer: the print dialog, or with no printer installed the offer of a PDF;
// `printOn` draws on the printer chosen and returns "" or why it could not. Returns an empty
// text on success, otherwise what happened.
[[nodiscard]] QString RunPrintJob(Dialogs &dialogs, QWidget *parent, const QString &documentName,
                                  const std::function<QString(QPrinter &)> &printOn);

} // namespace fry::platform
