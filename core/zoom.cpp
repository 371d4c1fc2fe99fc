#include "core/zoom.h"

#include "util/numbers.h"

#include <charconv>

namespace fry {

double SpinnerToZoom(int v)
{
    return v < 50 ? double(v) / 50.0 : double(v - 40) / 10.0;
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
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, z, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(z));
    return QString::fromLatin1(buf, result.ptr - buf);
}

} // namespace fry
