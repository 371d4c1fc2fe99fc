#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace fry {

// The background picture and where it lies on the data plot, in data units. Loaded and shown
// are values here, not read back from button captions.
struct PictureState {
    QImage image;
    QString path; // the file it was read from
    double aspect = 0;
    float left = 0;
    float top = 0;
    float width = 0;
    int32_t height = 0;
    bool loaded = false;
    bool shown = true; // shown as soon as one is loaded, until hidden
    // New Data kept the picture: the new dataset links it when it is first saved.
    bool keptForNewDataset = false;
};

[[nodiscard]] PictureState &ThePicture();

extern QImage &gImage;
extern double &gImageAspect;
extern float &gImageLeft;
extern float &gImageTop;
extern float &gImageWidth;
extern int32_t &gImageHeight;

} // namespace fry
