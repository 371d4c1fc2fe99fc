#pragma once

#include <cstdint>

namespace fry {

// A digitized centre in data units (x to the right, y upward), rounded to whole units.
struct DataPoint {
    int32_t x;
    int32_t y;
};

// The most points a dataset holds.
inline constexpr int kMaxPoints = 32767;

// The slope taken for a vertical reference line: its arctan is what a data file stores for it.
inline constexpr double kVerticalRefLine = 999999;

} // namespace fry
