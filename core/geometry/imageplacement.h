#pragma once

#include "core/model/placement.h"

#include <QString>

namespace fry {

// Where a background picture of aspect `aspect` (width / height) goes in a view of ScaleWidth
// `sw` and ScaleHeight `sh` (negative with y upward): top-left at (0, |sh|). Pictures at least
// as wide as high fit inside the view; taller ones cover it and run past one edge. The place is
// rounded as the data plot keeps it (left, top, width in single precision, whole height).
[[nodiscard]] PicturePlacement PlaceImageIn(double aspect, double sw, double sh);
// The scroll step along a view `extent` wide (or high) once a picture is placed in it.
[[nodiscard]] double ImageScrollStep(double extent);

} // namespace fry

namespace fry {

// A rectangle in data units, y upward: the rectangle a picture covers, or the view from
// ScaleLeft/ScaleTop and the signed ScaleWidth/ScaleHeight.
struct DataRect {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0; // x0 <= x1, y0 <= y1

    [[nodiscard]] static DataRect Picture(const PicturePlacement &picture);
    [[nodiscard]] static DataRect View(double scaleLeft, double scaleTop, double scaleWidth,
                                       double scaleHeight);
    [[nodiscard]] bool Overlaps(const DataRect &other) const;
};

// Empty while some part of the picture lies in the view; otherwise the info line's text: where
// the picture lies and which way to zoom or scroll to bring it into view.
[[nodiscard]] QString PictureOutOfViewText(const DataRect &picture, const DataRect &view);

} // namespace fry
