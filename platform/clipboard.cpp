/*
 * Replaces the system clipboard's contents with an image or a MIME payload, through
 * QGuiApplication, so the application object must exist before either call.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace fry::platform {

void PutBitmapOnClipboard(const QImage &image)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image);
}

void PutMimeDataOnClipboard(QMimeData *data)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
}

} // namespace fry::platform
