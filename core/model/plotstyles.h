#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fry {

// Defaults of the plot style table; also the settings store's defaults and the dialog's.
inline constexpr std::array<int32_t, 7> kDefaultPlotColour = {0,        0,        33023,   33023,
                                                              12632064, 16777215, 16777215};
inline constexpr std::array<int, 5> kDefaultPlotSize = {2, 2, 1, 1, 1};
inline constexpr std::array<int, 2> kDefaultRefLineStyle = {5, 5};

// Indices of the style table.
enum PlotStyleIndex : std::size_t {
    kStyleDataPoints = 0, // colour and size
    kStyleFryPoints = 1,
    kStyleDataRefLine = 2,
    kStyleFryRefLine = 3,
    kStyleEllipse = 4,
    kStyleDataBackground = 5, // colour only
    kStyleFryBackground = 6,
};

// The objective fit's ellipse is drawn in this colour (0x00BBGGRR), dashed, never like the hand
// fit; figures and copies draw it so too.
inline constexpr int32_t kObjectiveEllipseColour = 0x008000;

// The colours (0x00BBGGRR), point sizes and line widths in whole pixels (the settings store
// holds them as 16-bit numbers) both plots draw with.
struct PlotStyles {
    std::array<int32_t, 7> colour = kDefaultPlotColour;
    std::array<int, 5> size = kDefaultPlotSize;
    std::array<int, 2> refLineStyle = kDefaultRefLineStyle;

    bool operator==(const PlotStyles &) const = default;
};

} // namespace fry
