#pragma once

#include <QString>

class QImage;
class QWidget;

namespace fry::platform {

// Prints the image, scaled to fit the page, on the printer chosen in the standard print
// dialog (which also offers printing to a PDF file). With no printer installed it offers to
// save a PDF instead. Returns an empty text on success, otherwise what happened.
[[nodiscard]] QString PrintImage(QWidget *parent, const QImage &image, const QString &documentName);

// Tests send prints to a PDF file instead of the default printer.
void SetPrintToFileForTesting(const QString &pdfPath);

} // namespace fry::platform
