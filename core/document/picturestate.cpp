/*
 * Keeps the one background picture, built on first use, behind global references.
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

} // namespace fry
