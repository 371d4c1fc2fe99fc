#pragma once

namespace fry {

// Every angle computation of the windows and the data file uses this 15-digit decimal,
// slightly below the true pi; exact comparisons against kHalfPi rely on it.
inline constexpr double kProgramPi = 3.14159265358979;
inline constexpr double kHalfPi = kProgramPi / 2;

// The true pi, for numerical work that never meets the program's angles directly (the
// objective fit, synthetic data). Never compare it with kProgramPi's multiples.
inline constexpr double kTruePi = 3.14159265358979323846;

// Radians to degrees, computed in double precision and returned in single precision.
[[nodiscard]] inline float RadToDeg(double v)
{
    return static_cast<float>(180.0 * v / kProgramPi);
}

} // namespace fry
