#pragma once

#include <QRectF>

namespace fry {

// Outer placements (left, top, width, height in twips) of the two main windows on a first
// start, when nothing is stored. The windows were designed for a 1024 x 768 screen; on a
// larger screen both are scaled by one factor so that, side by side, they take the same share
// of the available area as the design took of that screen. They are never made smaller than
// designed.
struct FirstStartPlacement {
    QRectF data;
    QRectF fry;
};

// The design's outer placements and the screen it was drawn for, in twips. The Fry plot window
// is one status line (240 twips) taller than first drawn, so that its plot keeps its size.
inline const QRectF kDataWindowDesign(660, 2376, 5712, 5172);
inline const QRectF kFryWindowDesign(7320, 2472, 4656, 4884 + 240);
inline constexpr double kDesignScreenWidthTwips = 1024 * 15;
inline constexpr double kDesignScreenHeightTwips = 768 * 15;

// `available` is the screen's available area in twips; an empty area gives the design.
[[nodiscard]] FirstStartPlacement FirstStartPlacementFor(const QRectF &available);

} // namespace fry
