#include "core/geometry/zoom.h"

#include "util/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fry {

double SpinnerToZoom(int v)
{
    return v < 50 ? double(v) / 50.0 : double(v - 40) / 10.0;
}

std::optional<double> ZoomToFit(double dX, double dY, double Wp, double Hp)
{
    if (Wp >= dX && Hp >= dY)
        return 1.0;
    if (Wp <= 0 || Hp <= 0)
        return std::nullopt;
    if (dY <= 0)
        return Wp / dX;
    if (dX <= 0)
        return Hp / dY;
    // The aspect ratios are compared in single precision, so that a box whose shape matches
    // the plot's to within float rounding fits by height.
    if (float(Wp / Hp) < float(dX / dY))
        return Wp / dX;
    return Hp / dY;
}

double ZoomToSpinnerExact(double z)
{
    return z < 1 ? 50.0 * z : 10.0 * z + 40.0;
}

int SpinnerOnStepsFor(double z)
{
    const double exact = ZoomToSpinnerExact(z);
    if (!std::isfinite(exact))
        return exact > 0 ? kSpinnerMax : 2;
    if (exact < 70) {
        const int even = 2 * int(std::lround(exact / 2));
        return std::clamp(even, 2, 70);
    }
    const int tens = 10 * int(std::lround(exact / 10));
    return std::clamp(tens, 70, kSpinnerMax);
}

std::optional<int> VacancyZoomSpinner(double meanNearest, double plotSideTwips)
{
    if (!(meanNearest > 0) || !(plotSideTwips > 0) || !std::isfinite(meanNearest))
        return std::nullopt;
    // The vacancy's diameter, twice the distance, at z twips a unit is a third of the side.
    return SpinnerOnStepsFor(plotSideTwips / (6 * meanNearest));
}

SpinnerSteps StepsForSpinner(int v)
{
    return v < 70 ? SpinnerSteps{2, 10} : SpinnerSteps{10, 100};
}

ZoomTextState ClassifyZoomText(const QString &text)
{
    const double s = ZoomToSpinnerExact(LeadingNumber(text));
    if (s >= kSpinnerMin && s <= kSpinnerMax)
        return ZoomTextState::Acceptable;

    // Only a text that is all number so far can still change its value with more keys: blanks,
    // a sign, digits and at most one point. Anything after the number fixes its value.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('-'))
        return ZoomTextState::Refused; // every negative zoom is out of range
    if (i < text.size() && text[i] == QLatin1Char('+'))
        ++i;
    QString whole;
    QString fraction;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128)
            (point ? fraction : whole) += c;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return ZoomTextState::Refused;
    }
    // A whole part of 1 or more that is out of range is above 96, and more digits only grow it.
    for (const QChar c : whole)
        if (c != QLatin1Char('0'))
            return ZoomTextState::Refused;
    // Below 1 without a point, a point and more digits can still reach any zoom below 1.
    if (!point)
        return ZoomTextState::Incomplete;
    // "0.F" with n fraction digits can become any zoom in [F, F + 1) / 10^n; it is worth waiting
    // for when that range reaches the smallest zoom, 1/50: 50 (F + 1) > 10^n.
    if (fraction.size() > 15)
        return ZoomTextState::Refused;
    int64_t f = 0;
    int64_t scale = 1;
    for (const QChar c : fraction) {
        f = f * 10 + (c.unicode() - '0');
        scale *= 10;
    }
    return 50 * (f + 1) > scale ? ZoomTextState::Incomplete : ZoomTextState::Refused;
}

QString ZoomText(double z)
{
    return ShortestDecimal(z);
}

QString ZoomTextSingle(float z)
{
    return ShortestDecimal(z);
}

std::optional<FryPlotRange> FryPlotRangeFor(double widthTwips, double heightTwips, double zoom)
{
    const double ry = RoundHalfEven(heightTwips / (zoom * 2));
    const double rx = heightTwips > 0 ? ry * widthTwips / heightTwips : 0;
    if (!(std::isfinite(ry) && ry > 0 && rx > 0))
        return std::nullopt;
    const double left = RoundHalfEven(rx);
    return FryPlotRange{-left, ry, 2 * rx - left, -ry};
}

} // namespace fry
