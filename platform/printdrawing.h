#pragma once

#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace fry::platform {

class Dialogs;

// Prints a drawing `size` units of 1/96 inch across through the standard print dialog, at its
// own size when it fits the page and scaled down to fit otherwise; `paint` draws it in those
// units. Without a printer it offers to save a PDF instead. Returns an empty text on success,
// otherwise what happened.
[[nodiscard]] QString PrintDrawing(Dialogs &dialogs, QWidget *parent, const QString &documentName, QSizeF size,
                                   const std::function<void(QPainter &)> &paint);

} // namespace fry::platform
