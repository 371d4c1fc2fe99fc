#pragma once

#include <QString>

#include <cstdint>

namespace fry {

// Where a background picture of aspect `aspect` (width / height) goes in a view of ScaleWidth
// `sw` and ScaleHeight `sh` (negative with y upward): top-left at (0, |sh|). Pictures at least
// as wide as high fit inside the view; taller ones cover it and run past one edge.
struct ImagePlacement {
    float left = 0;
    float top = 0;
    float width = 0;
    int32_t height = 0;
    double scrollStepX = 0;
    double scrollStepY = 0;
};

[[nodiscard]] ImagePlacement PlaceImageIn(double aspect, double sw, double sh);

} // namespace fry

namespace fry {

// A rectangle in data units, y upward: x from `left` to `left + width`, y from `top - height`
// to `top` (the picture's stored place), or the view from ScaleLeft/ScaleTop and the signed
// ScaleWidth/ScaleHeight.
struct DataRect {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0; // x0 <= x1, y0 <= y1

    [[nodiscard]] static DataRect Picture(double left, double top, double width, double height);
    [[nodiscard]] static DataRect View(double scaleLeft, double scaleTop, double scaleWidth,
                                       double scaleHeight);
    [[nodiscard]] bool Overlaps(const DataRect &other) const;
};

// Empty while some part of the picture lies in the view; otherwise the info line's text: where
// the picture lies and which way to zoom or scroll to bring it into view.
[[nodiscard]] QString PictureOutOfViewText(const DataRect &picture, const DataRect &view);

} // namespace fry
