#pragma once

#include <cmath>

namespace fry {

// Maps user coordinates of a plot surface to pixels. A pixel coordinate is
// (u - ScaleLeft) * (pixels / ScaleWidth), rounded halves to even; the same formula in the
// same precision serves every drawing path so that fast and per-dot drawing agree exactly.
class UserPixelMap
{
public:
    UserPixelMap() = default;
    UserPixelMap(double scaleLeft, double scaleTop, double scaleWidth, double scaleHeight, int pixelWidth,
                 int pixelHeight)
        : m_left(scaleLeft), m_top(scaleTop), m_width(pixelWidth), m_height(pixelHeight)
    {
        m_kx = scaleWidth != 0 ? pixelWidth / scaleWidth : 0.0;
        m_ky = scaleHeight != 0 ? pixelHeight / scaleHeight : 0.0;
    }

    // Pixels far outside any surface saturate, so that callers can clip with plain compares.
    static constexpr int kFarAway = 1 << 29;

    [[nodiscard]] int MapX(double u) const { return Saturate((u - m_left) * m_kx); }
    [[nodiscard]] int MapY(double u) const { return Saturate((u - m_top) * m_ky); }
    [[nodiscard]] double UnmapX(double px) const { return m_kx != 0 ? m_left + px / m_kx : m_left; }
    [[nodiscard]] double UnmapY(double py) const { return m_ky != 0 ? m_top + py / m_ky : m_top; }

    // The formula's constants, for vector code that evaluates the same formula lane by lane.
    [[nodiscard]] double left() const { return m_left; }
    [[nodiscard]] double top() const { return m_top; }
    [[nodiscard]] double pixelsPerUnitX() const { return m_kx; }
    [[nodiscard]] double pixelsPerUnitY() const { return m_ky; }

    [[nodiscard]] int pixelWidth() const { return m_width; }
    [[nodiscard]] int pixelHeight() const { return m_height; }
    [[nodiscard]] bool operator==(const UserPixelMap &other) const = default;

    [[nodiscard]] bool isValid() const { return m_kx != 0 && m_ky != 0 && m_width > 0 && m_height > 0; }

private:
    static int Saturate(double p)
    {
        if (!(p > -kFarAway && p < kFarAway))
            return p > 0 ? kFarAway : -kFarAway;
        return int(std::nearbyint(p));
    }

    double m_left = 0;
    double m_top = 0;
    double m_kx = 0;
    double m_ky = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace fry
