/*
 * Creates the single picture state on first use and binds the global names to its fields, so both
 * show the same values.
 */
#include "core/document/picturestate.h"

namespace fry {

PictureState &ThePicture()
{
    static PictureState picture;
    return picture;
}

QImage &gImage = ThePicture().image;
double &gImageAspect = ThePicture().aspect;
float &gImageLeft = ThePicture().left;
float &gImageTop = ThePicture().top;
float &gImageWidth = ThePicture().width;
int32_t &gImageHeight = ThePicture().height;

} // namespace fry
