#pragma once

#include "core/strain/ellipsoid.h"
#include "core/strain/strainmethods.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace fry {

// A sample: oriented sections of one rock, each a dataset measured on its own photograph. Its
// file is UTF-8 text: the line "Tarnwick sample:", a CSV header, and one row per section with
// every field quoted:
//
//   Tarnwick sample:
//   dataset,dip_direction_deg,dip_deg,ref_rake_deg,view,method
//   "face-a.txt","90","80","0","upper","fry"
//
// The dataset's path is stored relative to the sample when the dataset lies beside or below it.
// No line of it reads as a key or a point of a data file: a data file reader finds nothing in it.

inline constexpr int kMaxSampleSections = 1000;

struct SampleSection {
    QString dataset; // as the file stores it
    double dipDirection = 0;
    double dip = 0;
    double refRake = 0; // the rake of the photograph's reference line
    ViewingSide side = ViewingSide::Upper;
    StrainMethod method = StrainMethod::Fry;
    bool operator==(const SampleSection &) const = default;
};

struct SampleContent {
    bool recognised = false; // the first line says "Tarnwick sample:"
    std::vector<SampleSection> sections;
    int linesNotRead = 0;
    QStringList problems; // one line for each row not read, and for a header without its columns
};

[[nodiscard]] SampleContent ReadSampleFile(const QByteArray &bytes);
[[nodiscard]] QByteArray WriteSampleFile(const std::vector<SampleSection> &sections);

// The columns of the header, in the order the writer gives them.
[[nodiscard]] QStringList SampleColumns();

// 2-D results typed elsewhere, one row per section, as CSV with the header
//   name,dip_direction_deg,dip_deg,R,R_low,R_high,rake_deg,rake_low_deg,rake_high_deg
// (any order; other columns skipped). R_low..R_high and rake_low..rake_high are 95 % intervals,
// both ends or neither; a rake interval with its low end above its high end runs through 180.
struct SectionsTable {
    bool ok = false;
    QString error; // the first problem: a missing column, or the line and what is wrong on it
    std::vector<SectionReading> sections;
};
[[nodiscard]] SectionsTable ReadSectionsTable(const QByteArray &bytes);
[[nodiscard]] QStringList SectionsTableColumns();

} // namespace fry
