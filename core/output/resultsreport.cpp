#include "core/output/resultsreport.h"

#include "core/formats/csvtext.h"
#include "core/geometry/ellipsemath.h"

#include <QStringList>

#include <array>

namespace fry {

namespace {

struct Column {
    const char *name;  // CSV header
    const char *label; // text report
};

constexpr std::array<Column, 23> kColumns = {{
    {"dataset", "Dataset"},
    {"data_file", "Data file"},
    {"photograph", "Photograph"},
    {"points", "Points"},
    {"ref_deg", "Reference line (deg)"},
    {"hand_major", "Hand fit: major semi-axis"},
    {"hand_minor", "Hand fit: minor semi-axis"},
    {"hand_R", "Hand fit: R"},
    {"hand_axis_deg", "Hand fit: long axis (deg)"},
    {"hand_to_ref_deg", "Hand fit: angle to ref. line (deg)"},
    {"objective_R", "Objective fit: R"},
    {"objective_R_low", "Objective fit: R, 95 % low"},
    {"objective_R_high", "Objective fit: R, 95 % high"},
    {"objective_axis_deg", "Objective fit: long axis (deg)"},
    {"objective_axis_low_deg", "Objective fit: long axis, 95 % low"},
    {"objective_axis_high_deg", "Objective fit: long axis, 95 % high"},
    {"objective_to_ref_deg", "Objective fit: angle to ref. line (deg)"},
    {"objective_to_ref_low_deg", "Objective fit: angle to ref., 95 % low"},
    {"objective_to_ref_high_deg", "Objective fit: angle to ref., 95 % high"},
    {"resamples", "Objective fit: resamples"},
    {"sector_deg", "Objective fit: sector width (deg)"},
    {"version", "Program version"},
    {"date", "Date"},
}};

std::optional<double> DegreesToRef(std::optional<double> ref, double angle)
{
    if (!ref)
        return std::nullopt;
    return Degrees(AngleToReference(angle, *ref));
}

// The values in the order of kColumns.
QStringList Values(const ResultsReport &r)
{
    QStringList v;
    v << r.datasetName << r.dataFile << r.photographFile << QString::number(r.points);
    v << FullPrecision(r.refAngle ? std::optional(Degrees(*r.refAngle)) : std::nullopt);

    if (r.handFit) {
        const HandFit &h = *r.handFit;
        v << FullPrecision(h.major) << FullPrecision(h.minor);
        v << FullPrecision(h.minor != 0 ? std::optional(h.major / h.minor) : std::nullopt);
        v << FullPrecision(Degrees(h.angle)) << FullPrecision(DegreesToRef(r.refAngle, h.angle));
    } else {
        for (int k = 0; k < 5; ++k)
            v << QString();
    }

    if (r.objectiveFit && r.objectiveFit->estimate.ok) {
        const ObjectiveFit &f = *r.objectiveFit;
        // Fewer than two usable resamples give no interval.
        const bool intervals = f.resamplesUsed >= 2;
        auto interval = [intervals](double value) { return intervals ? FullPrecision(value) : QString(); };
        auto intervalToRef = [&](double angle) {
            return intervals ? FullPrecision(DegreesToRef(r.refAngle, angle)) : QString();
        };
        v << FullPrecision(f.estimate.ratio) << interval(f.ratioLow) << interval(f.ratioHigh);
        v << FullPrecision(AxisDegrees(f.estimate.angle)) << interval(AxisDegrees(f.angleLow))
          << interval(AxisDegrees(f.angleHigh));
        v << FullPrecision(DegreesToRef(r.refAngle, f.estimate.angle)) << intervalToRef(f.angleLow)
          << intervalToRef(f.angleHigh);
        v << QString::number(f.resamplesUsed) << FullPrecision(r.sectorDegrees);
    } else {
        for (int k = 0; k < 11; ++k)
            v << QString();
    }

    v << r.programVersion << (r.date.isValid() ? r.date.toString(Qt::ISODate) : QString());
    Q_ASSERT(v.size() == qsizetype(kColumns.size()));
    return v;
}

} // namespace

QString ProgramVersion()
{
    return QStringLiteral(TARNWICK_VERSION);
}

QByteArray ResultsCsv(const std::vector<ResultsReport> &reports)
{
    QStringList header;
    for (const Column &c : kColumns)
        header << QLatin1String(c.name);
    QByteArray out = CsvRow(header);
    for (const ResultsReport &r : reports)
        out += CsvRow(Values(r));
    return out;
}

QByteArray ResultsText(const std::vector<ResultsReport> &reports)
{
    qsizetype width = 0;
    for (const Column &c : kColumns)
        width = std::max(width, qsizetype(qstrlen(c.label)));
    QString out;
    for (size_t k = 0; k < reports.size(); ++k) {
        if (k > 0)
            out += QLatin1String("\r\n");
        const QStringList values = Values(reports[k]);
        for (size_t c = 0; c < kColumns.size(); ++c) {
            const QString label = QLatin1String(kColumns[c].label);
            const QString &value = values[qsizetype(c)];
            out += value.isEmpty() ? label : label.leftJustified(width + 2) + value;
            out += QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

} // namespace fry
