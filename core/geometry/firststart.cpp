/*
 * Works out window rectangles in twips by arithmetic alone; no window is touched here. One
 * function shares an area between both windows, the other fits one window beside a stored
 * rectangle. Each answers an empty area first, so the later steps can rely on a positive width and
 * height.
 */
#include "core/geometry/firststart.h"

#include <algorithm>

namespace fry {

FirstStartPlacement FirstStartPlacementFor(const QRectF &available)
{
    if (available.isEmpty())
        return {kDataWindowDesign, kFryWindowDesign};
    const double total = available.width() * kFirstStartWidthShare;
    const double gap = available.width() * kFirstStartGapShare;
    const double height = available.height() * kFirstStartHeightShare;
    // For an area 10000 wide, total is 9000 and gap 100, so the data window gets 4895, the other
    // 4005, and left is 500.
    const double dataWidth = (total - gap) * kDataWindowShare;
    const double fryWidth = total - gap - dataWidth;
    const double left = available.left() + (available.width() - total) / 2;
    const double top = available.top() + (available.height() - height) / 2;
    return {QRectF(left, top, dataWidth, height), QRectF(left + dataWidth + gap, top, fryWidth, height)};
}

QRectF PlacementBeside(const QRectF &stored, QSizeF size, const QRectF &available, bool right)
{
    if (available.isEmpty())
        return QRectF(right ? stored.right() : stored.left() - size.width(), stored.top(), size.width(),
                      size.height());
    // Cutting the size first keeps the upper bounds of both clamps below from falling under their
    // lower bounds, which std::clamp requires.
    size = size.boundedTo(available.size());
    const double gap = available.width() * kFirstStartGapShare;
    const double roomRight = available.right() - (stored.right() + gap);
    const double roomLeft = (stored.left() - gap) - available.left();
    bool onRight = right;
    if (size.width() > (right ? roomRight : roomLeft)) {
        const double otherRoom = right ? roomLeft : roomRight;
        if (size.width() <= otherRoom)
            onRight = !right;
        else {
            // Neither side holds it: the side with more room, narrowed to it when that leaves
            // a usable window; otherwise it overlaps the stored one at the area's edge.
            onRight = roomRight >= roomLeft;
            // With an area of 0 to 10000, stored 3000 to 8000 and width 4000, the rooms are 1900
            // right and 2900 left, so the window goes left, narrowed to 2900.
            const double room = std::max(roomRight, roomLeft);
            if (room >= kMinWindowTwips)
                size.setWidth(room);
        }
    }
    double left = onRight ? stored.right() + gap : stored.left() - gap - size.width();
    left = std::clamp(left, available.left(), available.right() - size.width());
    const double top = std::clamp(stored.top(), available.top(), available.bottom() - size.height());
    return QRectF(left, top, size.width(), size.height());
}

} // namespace fry
