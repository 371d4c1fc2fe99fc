// Fuzzes the points table reader: any bytes must read without a crash; a successful import holds
// at most the points a dataset can, and whatever it read survives an export and a second import;
// the grains of an ellipse table, saved in a data file, read back unchanged.

#include "core/formats/datafile.h"
#include "core/formats/pointscsv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const fry::PointsImport first = fry::ImportPoints(bytes);
    if (!first.ok) {
        if (!first.points.empty() || first.error.isEmpty())
            std::abort();
        return 0;
    }
    if (first.points.empty() || first.points.size() > size_t(fry::kMaxPoints))
        std::abort();
    const fry::PointsImport second = fry::ImportPoints(fry::PointsCsv(first.points));
    if (!second.ok || second.points.size() != first.points.size())
        std::abort();
    for (size_t k = 0; k < first.points.size(); ++k)
        if (second.points[k].x != first.points[k].x || second.points[k].y != first.points[k].y)
            std::abort();
    if (first.grains.empty())
        return 0;
    fry::DataFileExtras extras;
    extras.grains = first.grains;
    const fry::DataFileContent saved =
        fry::ReadDataFile(fry::WriteDataFile(QStringLiteral("t"), 0, 0, 0, std::nullopt, first.points, extras));
    if (saved.linesNotRead != 0 || saved.points.size() != first.points.size())
        std::abort();
    for (size_t k = 0; k < first.grains.size(); ++k) {
        const bool has = k < saved.grains.size() && saved.grains[k].has_value();
        if (has != first.grains[k].has_value() || (has && !(*saved.grains[k] == *first.grains[k])))
            std::abort();
    }
    return 0;
}
