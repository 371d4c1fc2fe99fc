#pragma once

#include "core/geometry/ellipsemath.h"
#include "core/model/lengthscale.h"
#include "core/strain/objectivefit.h"
#include "core/strain/strainmethods.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace fry {

// The version the program reports, as the build sets it.
[[nodiscard]] QString ProgramVersion();

// Everything known about one dataset's strain, as plain values. Optional parts that are empty
// leave their fields empty in the report.
struct ResultsReport {
    QString datasetName;
    QString dataFile;               // empty when the dataset has no file yet
    QString photographFile;         // empty when no photograph is loaded
    std::optional<int> points = 0;  // empty when the data file could not be read
    int linesNotRead = 0;           // lines of the data file that could not be read
    int pointsNotRead = 0;          // point lines beyond the points a dataset can hold
    std::optional<double> refAngle; // radians; empty when there is no reference line
    std::optional<HandFit> handFit;
    std::optional<ObjectiveFit> objectiveFit;
    double sectorDegrees = StrainMethodOptions().sectorDegrees;
    std::optional<double> fitSeconds; // how long the objective fit took, when it ran
    QString error;                    // why a result is missing, in one line; empty when none is
    LengthScale scale;                // not valid: the report gives lengths in data units
    QString programVersion = ProgramVersion();
    QDate date;
    // The batch fit's method: its word, and the note its result came with. The result itself is
    // given as `objectiveFit` (see AsObjectiveFit), so that the columns stay the same.
    QString method = MethodWord(StrainMethod::Fry);
    QString methodWarning;
    // The report's other methods (Delaunay, Rf/phi, normalized Fry, Rf/phi theta-curves, in that
    // order) and whether all the methods that gave a result agree.
    std::array<std::optional<StrainMethodFit>, kStrainMethods.size() - 1> otherMethods;
    std::optional<bool> methodsAgree;
};

// A method's result in the objective fit's form, for the columns the batch fit prints.
[[nodiscard]] ObjectiveFit AsObjectiveFit(const StrainMethodFit &fit);

// The columns of a results table and its line ends, chosen by who reads it.
struct ResultsLayout {
    enum class Columns {
        Report,   // dataset, files, both fits, program version and date, notes, length unit,
                  // the other methods and whether they agree
        BatchFit, // data file, the fit of its method with its time, the error of a file it failed
                  // on, notes, the method; lengths stay in data units
    };
    Columns columns;
    const char *lineEnd;
};

// Scripts read both layouts by position: new columns are only ever appended.
// The results report that the windows save: 59 columns, CR LF line ends.
inline constexpr ResultsLayout kReportLayout{ResultsLayout::Columns::Report, "\r\n"};
// What the batch fit prints for scripts: 16 columns, LF line ends.
inline constexpr ResultsLayout kBatchFitLayout{ResultsLayout::Columns::BatchFit, "\n"};

// Results as CSV: UTF-8, one header row, one row per report, "." as the decimal point, numbers
// in full precision (the batch fit's seconds to the millisecond). Degrees throughout; R is
// major / minor. When no strain is detected the long axis and the angles derived from it are
// empty (the fit cannot tell a direction) and the note says so; notes are joined by "; ".
// The report gives semi-axes in the scale's unit when it has one and names the unit in its
// last column. The header and the rows alone serve a writer that prints rows as they come.
[[nodiscard]] QByteArray ResultsCsvHeader(const ResultsLayout &layout);
[[nodiscard]] QByteArray ResultsCsvRow(const ResultsReport &report, const ResultsLayout &layout);
[[nodiscard]] QByteArray ResultsCsv(const std::vector<ResultsReport> &reports,
                                    const ResultsLayout &layout = kReportLayout);

// The report's fields as aligned "label  value" lines in UTF-8, one block per report, numbers
// to the precision they carry (R to 3 significant digits, angles to 0.1 degree, lengths to 4
// significant digits); lengths carry their unit's symbol when the report has a scale.
[[nodiscard]] QByteArray ResultsText(const std::vector<ResultsReport> &reports);

} // namespace fry
