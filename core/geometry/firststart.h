#pragma once

#include <QRectF>
#include <QSizeF>

namespace fry {

// Outer placements (left, top, width, height in twips) of the two main windows on a first
// start, when nothing is stored: side by side on the screen's available area, together about
// 90 % of its width and 85 % of its height, centred, the data window the wider of the two.
struct FirstStartPlacement {
    QRectF data;
    QRectF fry;
};

// The placements the windows are built with, before any settings are read.
inline const QRectF kDataWindowDesign(660, 2376, 5712, 5172);
inline const QRectF kFryWindowDesign(7320, 2472, 4656, 4884 + 240);

inline constexpr double kFirstStartWidthShare = 0.90;
inline constexpr double kFirstStartHeightShare = 0.85;
inline constexpr double kFirstStartGapShare = 0.01;  // of the width, between the two windows
inline constexpr double kDataWindowShare = 0.55;     // of the two windows' width

// Smallest stored window width or height taken, in twips (one inch): a smaller window has no
// room to work in, and a negative or zero size is no size at all.
inline constexpr double kMinWindowTwips = 1440;

// `available` is the screen's available area in twips; an empty area gives the design.
[[nodiscard]] FirstStartPlacement FirstStartPlacementFor(const QRectF &available);

// Where a window of `size` goes beside one whose placement is stored (`stored`), on the area
// `available`: to its right (`right`) or left as asked where it fits, else on the other side,
// else on the side with more room, narrowed to it when that still leaves a usable window, at
// the stored window's top. The size is cut to the area.
[[nodiscard]] QRectF PlacementBeside(const QRectF &stored, QSizeF size, const QRectF &available, bool right);

} // namespace fry
