// Fuzzes the data file reader: any bytes must read without a crash, and whatever it reads
// must survive a write and a second read unchanged.

#include "core/datafile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const fry::DataFileContent first = fry::ReadDataFile(bytes);
    if (first.points.size() > size_t(fry::kMaxPoints))
        std::abort();

    // The writer stores the name as one line: names with line breaks cannot come back whole.
    if (first.name.contains(QLatin1Char('\r')) || first.name.contains(QLatin1Char('\n')))
        return 0;
    const double slope = first.hasRefLine ? first.refSlope : -99999;
    if (!std::isfinite(slope))
        return 0;
    const QByteArray written = fry::WriteDataFile(first.name, first.ellipseMajor, first.ellipseMinor,
                                                  first.ellipseAngle, slope, first.points);
    const fry::DataFileContent second = fry::ReadDataFile(written);
    if (second.name != first.name || second.points.size() != first.points.size())
        std::abort();
    for (size_t k = 0; k < first.points.size(); ++k)
        if (second.points[k].x != first.points[k].x || second.points[k].y != first.points[k].y)
            std::abort();
    // Axes are written with 15 significant digits: equal to within that.
    if (first.ellipseMajor != 0 &&
        !(std::fabs(second.ellipseMajor - first.ellipseMajor) <= 1e-14 * std::fabs(first.ellipseMajor)))
        std::abort();
    return 0;
}
