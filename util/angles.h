#pragma once

#include <utility>

namespace fry {

// Every angle computation uses this 15-digit decimal, slightly below the true pi; exact
// comparisons against kPi / 2 rely on it.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = kPi / 2;

// Radians to degrees, computed in double precision and returned in single precision.
[[nodiscard]] inline float RadToDeg(double v)
{
    return static_cast<float>(180.0 * v / kPi);
}

template <typename T> void SwapValues(T &a, T &b)
{
    T copy = a;
    a = b;
    b = copy;
}

} // namespace fry
