#pragma once

class QImage;
class QMimeData;

namespace fry::platform {

// Clears the system clipboard and puts the image on it as a bitmap.
void PutBitmapOnClipboard(const QImage &image);
// Clears the clipboard and puts the data on it (it takes the data over).
void PutMimeDataOnClipboard(QMimeData *data);

} // namespace fry::platform
