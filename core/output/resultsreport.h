#pragma once

#include "core/geometry/ellipsemath.h"

#include "core/strain/objectivefit.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace fry {

// The version the program reports, as the build sets it.
[[nodiscard]] QString ProgramVersion();

// Everything known about one dataset's strain, as plain values. Optional parts that are empty
// leave their fields empty in the report.
struct ResultsReport {
    QString datasetName;
    QString dataFile;       // empty when the dataset has no file yet
    QString photographFile; // empty when no photograph is loaded
    int points = 0;
    std::optional<double> refAngle; // radians; empty when there is no reference line
    std::optional<HandFit> handFit;
    std::optional<ObjectiveFit> objectiveFit;
    double sectorDegrees = ObjectiveFitOptions().sectorDegrees;
    QString programVersion = ProgramVersion();
    QDate date;
};

// The report as CSV: UTF-8, one header row, one row per report, "." as the decimal point,
// numbers in full precision, CR LF line ends. Degrees throughout; R is major / minor.
[[nodiscard]] QByteArray ResultsCsv(const std::vector<ResultsReport> &reports);

// The same fields as aligned "label  value" lines in UTF-8, one block per report.
[[nodiscard]] QByteArray ResultsText(const std::vector<ResultsReport> &reports);

} // namespace fry
