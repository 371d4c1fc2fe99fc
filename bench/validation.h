#pragma once

// What the validation programs share: the median of a column and whether an axis interval holds
// the true axis.

#include "util/angles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fry::validation {

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whether the axis interval low..high (counter-clockwise, possibly across +-90) holds `angle`.
inline bool AxisInside(double angle, double low, double high)
{
    auto turn = [](double a) { return a - kTruePi * std::floor(a / kTruePi); }; // into [0, pi)
    return turn(angle - low) <= turn(high - low) + 1e-12;
}

} // namespace fry::validation
