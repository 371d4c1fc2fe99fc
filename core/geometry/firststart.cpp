#include "core/geometry/firststart.h"

#include <algorithm>

namespace fry {

FirstStartPlacement FirstStartPlacementFor(const QRectF &available)
{
    if (available.isEmpty())
        return {kDataWindowDesign, kFryWindowDesign};
    // The tighter of the two directions decides, so the pair keeps its shape and fits.
    const double scale = std::max(1.0, std::min(available.width() / kDesignScreenWidthTwips,
                                                available.height() / kDesignScreenHeightTwips));
    auto scaled = [&](const QRectF &design) {
        return QRectF(available.left() + design.left() * scale, available.top() + design.top() * scale,
                      design.width() * scale, design.height() * scale);
    };
    return {scaled(kDataWindowDesign), scaled(kFryWindowDesign)};
}

} // namespace fry
