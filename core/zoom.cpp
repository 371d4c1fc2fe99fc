#include "core/zoom.h"

#include "util/numbers.h"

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

SpinnerSteps StepsForSpinner(int v)
{
    return v < 70 ? SpinnerSteps{2, 10} : SpinnerSteps{10, 100};
}

QString ZoomText(double z)
{
    return ShortestDecimal(z);
}

QString ZoomTextSingle(float z)
{
    return ShortestDecimal(z);
}

} // namespace fry
