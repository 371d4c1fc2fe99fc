#pragma once

#include <QString>

class QImage;
class QWidget;

namespace fry::platform {

// Prints the image on the default printer without a dialog, scaled to fit the page. Returns
// an empty text on success, otherwise why nothing was printed.
[[nodiscard]] QString PrintImage(const QImage &image, const QString &documentName);

// Tests send prints to a PDF file instead of the default printer.
void SetPrintToFileForTesting(const QString &pdfPath);

} // namespace fry::platform
