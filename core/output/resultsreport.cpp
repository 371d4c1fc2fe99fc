#include "core/output/resultsreport.h"

#include "core/formats/csvtext.h"
#include "core/geometry/ellipsemath.h"
#include "util/numbers.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace fry {

namespace {

using Field = QString (*)(const ResultsReport &);

// How the text report rounds a column's number: R to 3 significant digits, angles to 0.1
// degree, lengths to 4 significant digits (with their unit); the CSV keeps every digit.
enum class Precision { Exact, Ratio, Angle, Length };

struct Column {
    const char *name;  // CSV header
    const char *label; // text report; only the report's columns have one
    Field value;
    Precision precision = Precision::Exact;
    Field text = nullptr; // the text report's form of the value, when it differs from the CSV's
    // The text report shows the column after the one of this name rather than in CSV order,
    // so that a column appended to the CSV stands beside its kin.
    const char *after = nullptr;
};

// `v` with `digits` significant digits, trailing zeros kept, never an exponent.
QString Significant(double v, int digits)
{
    if (!std::isfinite(v))
        return QString::number(v);
    if (v == 0)
        return QString::number(0.0, 'f', digits - 1);
    const int magnitude = int(std::floor(std::log10(std::abs(v))));
    int decimals = std::max(0, digits - 1 - magnitude);
    QString text = QString::number(v, 'f', decimals);
    // Rounding that carries into a new digit (9.996 to "10.00") gives one digit too many.
    if (decimals > 0 && std::abs(text.toDouble()) >= std::pow(10.0, magnitude + 1))
        text = QString::number(v, 'f', --decimals);
    return text;
}

// A CSV value as the text report prints it.
QString Rounded(const QString &value, Precision precision)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (value.isEmpty() || !ok)
        return value;
    switch (precision) {
    case Precision::Exact:
        break;
    case Precision::Ratio:
        return Significant(v, 3);
    case Precision::Angle:
        return FixedDecimals(v, 1);
    case Precision::Length:
        return Significant(v, 4);
    }
    return value;
}

// Without a reference line the result is nullopt, so that callers pass on a missing angle instead
// of a made-up zero.
std::optional<double> DegreesToRef(std::optional<double> ref, double angle)
{
    if (!ref)
        return std::nullopt;
    return Degrees(AngleToReference(angle, *ref));
}

// Null when there is no hand fit. The pointer looks into `r` and must not outlive the report; the
// same holds for the selectors below.
const HandFit *Hand(const ResultsReport &r)
{
    return r.handFit ? &*r.handFit : nullptr;
}

// The objective fit when it found an ellipse.
const ObjectiveFit *Objective(const ResultsReport &r)
{
    return r.objectiveFit && r.objectiveFit->ok ? &*r.objectiveFit : nullptr;
}

// The objective fit when it also has an interval: too few resamples, or resamples that do not
// spread, give none.
const ObjectiveFit *Interval(const ResultsReport &r)
{
    const ObjectiveFit *f = Objective(r);
    return f && f->region.ok ? f : nullptr;
}

// The objective fit when its long axis means something: with no strain detected the region
// holds every direction, and the estimate's angle is noise.
const ObjectiveFit *Axis(const ResultsReport &r)
{
    const ObjectiveFit *f = Objective(r);
    return f && !f->region.noStrain ? f : nullptr;
}

const ObjectiveFit *AxisInterval(const ResultsReport &r)
{
    const ObjectiveFit *f = Interval(r);
    return f && !f->region.noStrain ? f : nullptr;
}

// A known count of 0 prints as "0"; only an unset count leaves the cell empty.
QString Points(const ResultsReport &r)
{
    return r.points ? QString::number(*r.points) : QString();
}

QString RefDegrees(const ResultsReport &r)
{
    return FullPrecision(r.refAngle ? std::optional(Degrees(*r.refAngle)) : std::nullopt);
}

QString ObjectiveRatio(const ResultsReport &r)
{
    const ObjectiveFit *f = Objective(r);
    return f ? FullPrecision(f->ratio) : QString();
}

QString ObjectiveRatioLow(const ResultsReport &r)
{
    const ObjectiveFit *f = Interval(r);
    return f ? FullPrecision(f->region.ratioLow) : QString();
}

QString ObjectiveRatioHigh(const ResultsReport &r)
{
    const ObjectiveFit *f = Interval(r);
    return f ? FullPrecision(f->region.ratioHigh) : QString();
}

QString ObjectiveAxis(const ResultsReport &r)
{
    const ObjectiveFit *f = Axis(r);
    return f ? FullPrecision(AxisDegrees(f->angle)) : QString();
}

QString ObjectiveAxisLow(const ResultsReport &r)
{
    const ObjectiveFit *f = AxisInterval(r);
    return f ? FullPrecision(AxisDegrees(f->region.angleLow)) : QString();
}

QString ObjectiveAxisHigh(const ResultsReport &r)
{
    const ObjectiveFit *f = AxisInterval(r);
    return f ? FullPrecision(AxisDegrees(f->region.angleHigh)) : QString();
}

QString ObjectiveToRef(const ResultsReport &r)
{
    const ObjectiveFit *f = Axis(r);
    return f ? FullPrecision(DegreesToRef(r.refAngle, f->angle)) : QString();
}

QString ObjectiveToRefLow(const ResultsReport &r)
{
    const ObjectiveFit *f = AxisInterval(r);
    return f ? FullPrecision(DegreesToRef(r.refAngle, f->region.angleLow)) : QString();
}

QString ObjectiveToRefHigh(const ResultsReport &r)
{
    const ObjectiveFit *f = AxisInterval(r);
    return f ? FullPrecision(DegreesToRef(r.refAngle, f->region.angleHigh)) : QString();
}

// Tests Objective rather than Interval, so a count of 0 or 1 is still printed and explains the
// empty interval cells.
QString Resamples(const ResultsReport &r)
{
    const ObjectiveFit *f = Objective(r);
    return f ? QString::number(f->resamplesUsed) : QString();
}

// The warnings the windows show beside a fit, most telling first: what of the file the fit
// did not see, then what may make the fit itself wrong.
QString Notes(const ResultsReport &r)
{
    QStringList notes;
    if (r.pointsNotRead > 0)
        notes << QStringLiteral("%1 %2 not read (a dataset holds %3)")
                     .arg(r.pointsNotRead)
                     .arg(r.pointsNotRead == 1 ? QStringLiteral("point") : QStringLiteral("points"))
                     .arg(kMaxPoints);
    if (r.linesNotRead > 0)
        notes << QStringLiteral("%1 %2 not read")
                     .arg(r.linesNotRead)
                     .arg(r.linesNotRead == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    if (!r.methodWarning.isEmpty())
        notes << r.methodWarning;
    if (const ObjectiveFit *f = Objective(r)) {
        if (f->latticeWarning && !notes.contains(LatticeWarningText()))
            notes << LatticeWarningText();
        if (!f->region.ok && !f->cancelled)
            notes << NoIntervalText(f->resamplesUsed);
        if (f->region.noStrain)
            notes << QStringLiteral("no strain detected");
        // Once: a method may have said so in its own words.
        const bool saidWide = std::any_of(notes.cbegin(), notes.cend(),
                                          [](const QString &n) { return n.contains(QLatin1String("wide interval")); });
        if (f->used < kObjectiveFitFewPoints && f->region.ok && !saidWide)
            notes << QStringLiteral("few points: wide interval");
    }
    return notes.join(QLatin1String("; "));
}

// A length in the report's unit: the scale's when it has one, else data units.
QString Length(const ResultsReport &r, std::optional<double> dataLength)
{
    return dataLength ? FullPrecision(r.scale.FromDataUnits(*dataLength)) : QString();
}

// The text report names a real unit after each length; data units read as they always have.
QString WithUnit(const ResultsReport &r, const QString &length)
{
    // An empty length gets no unit, or a missing hand fit would show a unit with no number.
    return r.scale.valid() && !length.isEmpty() ? length + QLatin1Char(' ') + r.scale.UnitLabel() : length;
}

// The unit in ASCII for files: "um" rather than the symbol.
QString LengthUnitWord(const ResultsReport &r)
{
    return r.scale.valid() ? UnitWord(r.scale.unit) : r.scale.UnitLabel();
}

// The null test comes before the pointer is read; a missing fit reaches Length as nullopt and
// gives an empty cell.
QString HandMajor(const ResultsReport &r)
{
    return Length(r, Hand(r) ? std::optional(Hand(r)->major) : std::nullopt);
}

QString HandMinor(const ResultsReport &r)
{
    return Length(r, Hand(r) ? std::optional(Hand(r)->minor) : std::nullopt);
}

// The columns of one of the other methods (0 Delaunay, 1 Rf/phi, 2 normalized Fry, 3 Rf/phi
// theta-curves).
template <int M>
const StrainMethodFit *Other(const ResultsReport &r)
{
    // M must follow the order of otherMethods. A method that ran but is not ok counts as missing
    // here; OtherNote still gives its reason.
    const auto &f = r.otherMethods[M];
    return f && f->ok ? &*f : nullptr;
}

// Hides the angle cells when no strain was detected, while R and its bounds stay. noStrain is read
// whether or not region.ok is set.
template <int M>
const StrainMethodFit *OtherAxis(const ResultsReport &r)
{
    const StrainMethodFit *f = Other<M>(r);
    return f && !f->region.noStrain ? f : nullptr;
}

template <int M>
QString OtherRatio(const ResultsReport &r)
{
    return Other<M>(r) ? FullPrecision(Other<M>(r)->ratio) : QString();
}

// The region has an ok flag apart from the fit's: an ellipse without a region prints R and no
// bounds.
template <int M>
QString OtherRatioLow(const ResultsReport &r)
{
    const StrainMethodFit *f = Other<M>(r);
    return f && f->region.ok ? FullPrecision(f->region.ratioLow) : QString();
}

template <int M>
QString OtherRatioHigh(const ResultsReport &r)
{
    const StrainMethodFit *f = Other<M>(r);
    return f && f->region.ok ? FullPrecision(f->region.ratioHigh) : QString();
}

template <int M>
QString OtherAxisDegrees(const ResultsReport &r)
{
    return OtherAxis<M>(r) ? FullPrecision(AxisDegrees(OtherAxis<M>(r)->angle)) : QString();
}

template <int M>
QString OtherToRef(const ResultsReport &r)
{
    return OtherAxis<M>(r) ? FullPrecision(DegreesToRef(r.refAngle, OtherAxis<M>(r)->angle)) : QString();
}

// Needs an ellipse with a detected strain, a region that is ok and a reference line.
template <int M>
QString OtherToRefLow(const ResultsReport &r)
{
    const StrainMethodFit *f = OtherAxis<M>(r);
    return f && f->region.ok ? FullPrecision(DegreesToRef(r.refAngle, f->region.angleLow)) : QString();
}

template <int M>
QString OtherToRefHigh(const ResultsReport &r)
{
    const StrainMethodFit *f = OtherAxis<M>(r);
    return f && f->region.ok ? FullPrecision(DegreesToRef(r.refAngle, f->region.angleHigh)) : QString();
}

template <int M>
QString OtherCount(const ResultsReport &r)
{
    const auto &f = r.otherMethods[M];
    // A method that failed after using some points still shows how many: not ok with 12 used
    // prints "12", not ok with 0 used prints nothing.
    return f && (f->ok || f->used > 0) ? QString::number(f->used) : QString();
}

// Why a method gave nothing, or what its result comes with.
template <int M>
QString OtherNote(const ResultsReport &r)
{
    const auto &f = r.otherMethods[M];
    if (!f)
        return QString();
    QStringList notes;
    if (!f->refusal.isEmpty())
        notes << f->refusal;
    if (!f->warning.isEmpty())
        notes << f->warning;
    if (f->ok && !f->region.ok && !f->cancelled)
        notes << NoIntervalText(f->resamplesUsed);
    if (f->ok && f->region.noStrain)
        notes << QStringLiteral("no strain detected");
    return notes.join(QLatin1String("; "));
}

template <int M>
QString OtherAxisLow(const ResultsReport &r)
{
    const StrainMethodFit *f = OtherAxis<M>(r);
    return f && f->region.ok ? FullPrecision(AxisDegrees(f->region.angleLow)) : QString();
}

template <int M>
QString OtherAxisHigh(const ResultsReport &r)
{
    const StrainMethodFit *f = OtherAxis<M>(r);
    return f && f->region.ok ? FullPrecision(AxisDegrees(f->region.angleHigh)) : QString();
}

constexpr Precision kRatio = Precision::Ratio;
constexpr Precision kAngle = Precision::Angle;
constexpr Precision kLength = Precision::Length;

#define TARNWICK_METHOD_COLUMNS(M, word, title)                                                          \
    {word "_R", title ": R", OtherRatio<M>, kRatio},                                                       \
        {word "_R_low", title ": R, 95 % low", OtherRatioLow<M>, kRatio},                                  \
        {word "_R_high", title ": R, 95 % high", OtherRatioHigh<M>, kRatio},                               \
        {word "_axis_deg", title ": long axis (deg)", OtherAxisDegrees<M>, kAngle},                        \
        {word "_to_ref_deg", title ": angle to ref. line (deg)", OtherToRef<M>, kAngle},                   \
        {word "_to_ref_low_deg", title ": angle to ref., 95 % low", OtherToRefLow<M>, kAngle},             \
        {word "_to_ref_high_deg", title ": angle to ref., 95 % high", OtherToRefHigh<M>, kAngle},          \
        {word "_count", title ": points or grains", OtherCount<M>}, {word "_note", title ": note", OtherNote<M>}

// The long axis's interval to the x axis, appended after the columns scripts already read.
#define TARNWICK_METHOD_AXIS_COLUMNS(M, word, title)                                                     \
    {word "_axis_low_deg", title ": long axis, 95 % low", OtherAxisLow<M>, kAngle, nullptr, word "_axis_deg"}, \
        {word "_axis_high_deg", title ": long axis, 95 % high", OtherAxisHigh<M>, kAngle, nullptr,         \
         word "_axis_low_deg"}

constexpr std::array<Column, 70> kReportColumns = {{
    {"dataset", "Dataset", [](const ResultsReport &r) { return r.datasetName; }},
    {"data_file", "Data file", [](const ResultsReport &r) { return r.dataFile; }},
    {"photograph", "Photograph", [](const ResultsReport &r) { return r.photographFile; }},
    {"points", "Points", Points},
    {"ref_deg", "Reference line (deg)", RefDegrees, kAngle},
    {"hand_major", "Hand fit: major semi-axis", HandMajor, kLength},
    {"hand_minor", "Hand fit: minor semi-axis", HandMinor, kLength},
    {"hand_R", "Hand fit: R",
     [](const ResultsReport &r) {
         const HandFit *h = Hand(r);
         return h && h->minor != 0 ? FullPrecision(h->major / h->minor) : QString();
     },
     kRatio},
    {"hand_axis_deg", "Hand fit: long axis (deg)",
     [](const ResultsReport &r) { return Hand(r) ? FullPrecision(Degrees(Hand(r)->angle)) : QString(); },
     kAngle},
    {"hand_to_ref_deg", "Hand fit: angle to ref. line (deg)",
     [](const ResultsReport &r) {
         return Hand(r) ? FullPrecision(DegreesToRef(r.refAngle, Hand(r)->angle)) : QString();
     },
     kAngle},
    {"objective_R", "Objective fit: R", ObjectiveRatio, kRatio},
    {"objective_R_low", "Objective fit: R, 95 % low", ObjectiveRatioLow, kRatio},
    {"objective_R_high", "Objective fit: R, 95 % high", ObjectiveRatioHigh, kRatio},
    {"objective_axis_deg", "Objective fit: long axis (deg)", ObjectiveAxis, kAngle},
    {"objective_axis_low_deg", "Objective fit: long axis, 95 % low", ObjectiveAxisLow, kAngle},
    {"objective_axis_high_deg", "Objective fit: long axis, 95 % high", ObjectiveAxisHigh, kAngle},
    {"objective_to_ref_deg", "Objective fit: angle to ref. line (deg)", ObjectiveToRef, kAngle},
    {"objective_to_ref_low_deg", "Objective fit: angle to ref., 95 % low", ObjectiveToRefLow, kAngle},
    {"objective_to_ref_high_deg", "Objective fit: angle to ref., 95 % high", ObjectiveToRefHigh, kAngle},
    {"resamples", "Objective fit: resamples", Resamples},
    {"sector_deg", "Objective fit: sector width (deg)",
     [](const ResultsReport &r) { return Objective(r) ? FullPrecision(r.sectorDegrees) : QString(); },
     kAngle},
    {"version", "Program version", [](const ResultsReport &r) { return r.programVersion; }},
    {"date", "Date",
     [](const ResultsReport &r) { return r.date.isValid() ? r.date.toString(Qt::ISODate) : QString(); }},
    {"note", "Note", Notes},
    {"length_unit", "Length unit", LengthUnitWord, Precision::Exact,
     [](const ResultsReport &r) { return r.scale.UnitLabel(); }},
    TARNWICK_METHOD_COLUMNS(0, "delaunay", "Delaunay"),
    TARNWICK_METHOD_COLUMNS(1, "rfphi", "Rf/phi"),
    TARNWICK_METHOD_COLUMNS(2, "nfry", "Normalized Fry"),
    {"methods_agree", "Methods agree",
     [](const ResultsReport &r) {
         return r.methodsAgree ? (*r.methodsAgree ? QStringLiteral("yes") : QStringLiteral("no")) : QString();
     }},
    TARNWICK_METHOD_AXIS_COLUMNS(0, "delaunay", "Delaunay"),
    TARNWICK_METHOD_AXIS_COLUMNS(1, "rfphi", "Rf/phi"),
    TARNWICK_METHOD_AXIS_COLUMNS(2, "nfry", "Normalized Fry"),
    TARNWICK_METHOD_COLUMNS(3, "theta", "Rf/phi theta-curves"),
    TARNWICK_METHOD_AXIS_COLUMNS(3, "theta", "Rf/phi theta-curves"),
}};

#undef TARNWICK_METHOD_COLUMNS
#undef TARNWICK_METHOD_AXIS_COLUMNS

// Scripts read these by position: the first fourteen stay as they are, new ones go at the end.
constexpr std::array<Column, 16> kBatchFitColumns = {{
    {"file", nullptr, [](const ResultsReport &r) { return r.dataFile; }},
    {"name", nullptr, [](const ResultsReport &r) { return r.datasetName; }},
    {"points", nullptr, Points},
    {"R", nullptr, ObjectiveRatio},
    {"R_low", nullptr, ObjectiveRatioLow},
    {"R_high", nullptr, ObjectiveRatioHigh},
    {"axis_deg", nullptr, ObjectiveAxis},
    {"axis_low_deg", nullptr, ObjectiveAxisLow},
    {"axis_high_deg", nullptr, ObjectiveAxisHigh},
    {"ref_deg", nullptr, RefDegrees},
    {"to_ref_deg", nullptr, ObjectiveToRef},
    {"resamples", nullptr, Resamples},
    {"seconds", nullptr,
     [](const ResultsReport &r) {
         // Fixed to three decimals, so 1.23456 seconds prints as "1.235".
         return r.fitSeconds ? QString::number(*r.fitSeconds, 'f', 3) : QString();
     }},
    {"error", nullptr, [](const ResultsReport &r) { return r.error; }},
    {"note", nullptr, Notes},
    {"method", nullptr, [](const ResultsReport &r) { return r.method; }},
}};

// Both tables have static storage, so the span stays valid after the return. The batch fit's
// labels are null, which suits the CSV functions because they read only `name`.
std::span<const Column> ColumnsOf(const ResultsLayout &layout)
{
    if (layout.columns == ResultsLayout::Columns::BatchFit)
        return kBatchFitColumns;
    return kReportColumns;
}

// The row's values as the CSV holds them.
QStringList Values(const ResultsReport &r, std::span<const Column> columns)
{
    QStringList values;
    values.reserve(qsizetype(columns.size()));
    for (const Column &c : columns)
        values << c.value(r);
    return values;
}

// A value as the text report shows it: rounded to its precision, a length with its unit.
QString TextOf(const ResultsReport &r, const Column &c)
{
    if (c.text)
        return c.text(r);
    const QString value = Rounded(c.value(r), c.precision);
    return c.precision == Precision::Length ? WithUnit(r, value) : value;
}

// The report's columns in the text report's order: each one that names another to follow
// comes directly after it.
std::vector<const Column *> TextOrder()
{
    std::vector<const Column *> order;
    const auto place = [&order](const auto &self, const Column &c) -> void {
        order.push_back(&c);
        for (const Column &next : kReportColumns)
            if (next.after && qstrcmp(next.after, c.name) == 0)
                self(self, next);
    };
    for (const Column &c : kReportColumns)
        if (!c.after)
            place(place, c);
    return order;
}

} // namespace

ObjectiveFit AsObjectiveFit(const StrainMethodFit &fit)
{
    ObjectiveFit out;
    static_cast<StrainMethodFit &>(out) = fit;
    out.pointsGiven = fit.used;
    return out;
}

// The build has to define TARNWICK_VERSION as a string literal, since QStringLiteral makes its
// data at compile time.
QString ProgramVersion()
{
    return QStringLiteral(TARNWICK_VERSION);
}

QByteArray ResultsCsvHeader(const ResultsLayout &layout)
{
    QStringList header;
    for (const Column &c : ColumnsOf(layout))
        header << QLatin1String(c.name);
    return CsvRow(header, layout.lineEnd);
}

// The layout must be the one given to ResultsCsvHeader, or the cells land under the wrong names.
QByteArray ResultsCsvRow(const ResultsReport &report, const ResultsLayout &layout)
{
    return CsvRow(Values(report, ColumnsOf(layout)), layout.lineEnd);
}

// With no reports the result is the header row alone.
QByteArray ResultsCsv(const std::vector<ResultsReport> &reports, const ResultsLayout &layout)
{
    QByteArray out = ResultsCsvHeader(layout);
    for (const ResultsReport &r : reports)
        out += ResultsCsvRow(r, layout);
    return out;
}

QByteArray ResultsText(const std::vector<ResultsReport> &reports)
{
    qsizetype width = 0;
    for (const Column &c : kReportColumns)
        width = std::max(width, qsizetype(qstrlen(c.label)));
    static const std::vector<const Column *> order = TextOrder();
    QString out;
    for (size_t k = 0; k < reports.size(); ++k) {
        if (k > 0)
            out += QLatin1String("\r\n");
        for (const Column *c : order) {
            const QString label = QLatin1String(c->label);
            const QString value = TextOf(reports[k], *c);
            out += value.isEmpty() ? label : label.leftJustified(width + 2) + value;
            out += QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

} // namespace fry
