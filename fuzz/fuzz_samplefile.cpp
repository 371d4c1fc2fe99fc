// Fuzzes the sample file reader and the reader of typed sections: any bytes must read without a
// crash; a sample holds at most the sections it may, and what was read survives a write and a
// second read.

#include "core/formats/samplefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const fry::SampleContent first = fry::ReadSampleFile(bytes);
    if (first.sections.size() > size_t(fry::kMaxSampleSections) || (!first.recognised && !first.sections.empty()))
        std::abort();
    const fry::SampleContent second = fry::ReadSampleFile(fry::WriteSampleFile(first.sections));
    if (!second.recognised || second.linesNotRead != 0 || !(second.sections == first.sections))
        std::abort();
    const fry::SectionsTable table = fry::ReadSectionsTable(bytes);
    if (table.ok != table.error.isEmpty() || table.sections.size() > size_t(fry::kMaxSampleSections))
        std::abort();
    for (const fry::SectionReading &s : table.sections)
        if (!(s.ratio >= 1) || !(s.plane.dip >= 0 && s.plane.dip <= 90) || !(s.rake >= 0 && s.rake < 180))
            std::abort();
    return 0;
}
