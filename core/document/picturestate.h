#pragma once

#include "core/model/placement.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace fry {

// The background picture and where it lies on the data plot, in data units. Loaded and shown
// are values here, not read back from button captions.
struct PictureState {
    QImage gImage;
    QString path; // the file it was read from
    double gImageAspect = 0;
    // Where it is shown (gImageLeft, gImageTop, gImageWidth, gImageHeight), rounded as the data
    // plot keeps it (PicturePlacement::AsShown); the pixels are the image's, given by Placement().
    PicturePlacement place;
    bool loaded = false;
    bool shown = true; // shown as soon as one is loaded, until hidden
    // New Data kept the picture: the new dataset links it when it is first saved.
    bool keptForNewDataset = false;

    // The place with the image's size in pixels.
    [[nodiscard]] PicturePlacement Placement() const { return place.WithPixels(gImage.width(), gImage.height()); }
};

} // namespace fry
