#pragma once

class QImage;

namespace fry::platform {

// Clears the system clipboard and puts the image on it as a bitmap.
void PutBitmapOnClipboard(const QImage &image);

} // namespace fry::platform
