#pragma once

#include <QString>

#include <optional>

namespace fry {

// Real units a scale can give lengths in, as the data file spells them.
enum class LengthUnit { Micrometre, Millimetre, Centimetre, Metre };

// How long one real unit is in data units. Without a scale (the default) lengths are given in
// data units, as before.
struct LengthScale {
    double dataUnitsPerUnit = 0;
    LengthUnit unit = LengthUnit::Millimetre;

    [[nodiscard]] bool valid() const { return dataUnitsPerUnit > 0; }
    // A length in data units in the scale's unit, or unchanged without a scale.
    [[nodiscard]] double FromDataUnits(double length) const
    {
        return valid() ? length / dataUnitsPerUnit : length;
    }
    [[nodiscard]] double ToDataUnits(double length) const
    {
        return valid() ? length * dataUnitsPerUnit : length;
    }
    // "µm", "mm", "cm", "m", or "data units" without a scale.
    [[nodiscard]] QString UnitLabel() const;
    bool operator==(const LengthScale &) const = default;
};

// The unit's symbol for people ("µm") and its ASCII word for files ("um").
[[nodiscard]] QString UnitSymbol(LengthUnit unit);
[[nodiscard]] QString UnitWord(LengthUnit unit);
// The unit a word or symbol names ("um", "µm", "mm", "cm", "m"), case-insensitive.
[[nodiscard]] std::optional<LengthUnit> UnitFromWord(const QString &word);

// A scale from a known length measured on the plot: `dataLength` data units are `length`
// real units. No scale when either is not a positive finite number.
[[nodiscard]] LengthScale ScaleFromLength(double dataLength, double length, LengthUnit unit);
// A scale from the photograph's resolution: `pixelsPerUnit` picture pixels make one unit, and
// the photograph is `dataUnitsPerPixel` data units wide per pixel where it is placed.
[[nodiscard]] LengthScale ScaleFromPixels(double pixelsPerUnit, double dataUnitsPerPixel, LengthUnit unit);

// A length for people: "1.25 mm", or "412 data units" without a scale; `digits` significant.
[[nodiscard]] QString LengthText(double dataLength, const LengthScale &scale, int digits = 4);

} // namespace fry
