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

// Reference slope sentinels: no reference line, and a vertical one.
inline constexpr double kNoRefLine = -99999;
inline constexpr double kVerticalRefLine = 999999;

} // namespace fry
