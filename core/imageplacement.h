#pragma once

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
