/*
 * Builds length scales from a measured length or a picture resolution, and turns units and lengths
 * into text and back. Both builders leave the factor at 0 when their input is unusable, so valid()
 * is false and labels and lengths fall back to data units. The chosen unit is kept even then.
 */
#include "core/model/lengthscale.h"

#include <cmath>

namespace fry {

QString UnitSymbol(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Micrometre:
        return QStringLiteral("\u00B5m");
    case LengthUnit::Millimetre:
        return QStringLiteral("mm");
    case LengthUnit::Centimetre:
        return QStringLiteral("cm");
    case LengthUnit::Metre:
        return QStringLiteral("m");
    }
    return QString();
}

QString UnitWord(LengthUnit unit)
{
    return unit == LengthUnit::Micrometre ? QStringLiteral("um") : UnitSymbol(unit);
}

std::optional<LengthUnit> UnitFromWord(const QString &word)
{
    const QString w = word.trimmed().toLower();
    // The micro sign and the Greek letter mu look alike but are different characters, so both are
    // matched.
    if (w == QLatin1String("um") || w == QStringLiteral("\u00B5m") || w == QStringLiteral("\u03BCm"))
        return LengthUnit::Micrometre;
    if (w == QLatin1String("mm"))
        return LengthUnit::Millimetre;
    if (w == QLatin1String("cm"))
        return LengthUnit::Centimetre;
    if (w == QLatin1String("m"))
        return LengthUnit::Metre;
    return std::nullopt;
}

QString LengthScale::UnitLabel() const
{
    return valid() ? UnitSymbol(unit) : QStringLiteral("data units");
}

LengthScale ScaleFromLength(double dataLength, double length, LengthUnit unit)
{
    LengthScale scale;
    scale.unit = unit;
    const double perUnit = dataLength / length;
    // Testing the quotient too rejects overflow and underflow to 0; 500 data units over 2 mm give
    // 250 per mm.
    if (dataLength > 0 && length > 0 && std::isfinite(perUnit) && perUnit > 0)
        scale.dataUnitsPerUnit = perUnit;
    return scale;
}

LengthScale ScaleFromPixels(double pixelsPerUnit, double dataUnitsPerPixel, LengthUnit unit)
{
    LengthScale scale;
    scale.unit = unit;
    // Pixels cancel out: 40 pixels per mm at 2.5 data units per pixel give 100 data units per mm.
    const double perUnit = pixelsPerUnit * dataUnitsPerPixel;
    if (pixelsPerUnit > 0 && dataUnitsPerPixel > 0 && std::isfinite(perUnit) && perUnit > 0)
        scale.dataUnitsPerUnit = perUnit;
    return scale;
}

QString LengthText(double dataLength, const LengthScale &scale, int digits)
{
    const double value = scale.FromDataUnits(dataLength);
    // The 'g' format drops trailing zeros and switches to an exponent for large values: 123456 at
    // 4 digits reads 1.235e+05.
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', digits), scale.UnitLabel());
}

} // namespace fry
