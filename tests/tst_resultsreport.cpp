/*
 * Checks the results report by filling ResultsReport objects, writing them out and reading the
 * output back. The same report goes through ResultsCsv in two layouts, the full report and the
 * batch fit, and through ResultsText as aligned lines. ParseCsv, Number and TextValue turn that
 * output into values that can be compared by column name or line label. Rules that recur are that
 * a result which is not there leaves its cell empty, that angles are held in radians and written
 * in degrees, and that the CSV keeps full precision while the text rounds.
 */
#include "core/formats/datafile.h"
#include "core/strain/objectivefit.h"
#include "core/output/resultsreport.h"
#include "util/angles.h"
#include "csvrows.h"
#include "workedexample.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <map>

using namespace fry;
using fry::test::CsvRows;

// QTest::addColumn and QFETCH carry these types through QVariant, so they need a metatype. The
// macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(fry::ResultsReport)
Q_DECLARE_METATYPE(fry::ObjectiveFit)
Q_DECLARE_METATYPE(fry::LengthScale)

// The results report: every field of the worked example (hand fit only) and of a sample of
// known strain (both fits), in CSV and in the aligned text.
class TestResultsReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workedExampleCsv();
    void knownStrainCsv();
    void textMatchesCsv();
    void missingResultsLeaveFieldsEmpty();
    void batchFitRows_data();
    void batchFitRows();
    void notesAndAxisCells_data();
    void notesAndAxisCells();
    void lengthsInUnit_data();
    void lengthsInUnit();
    void everyIntervalWithoutRefLine();
    void textPrecision_data();
    void textPrecision();
};

namespace {

using Fields = std::map<QString, QString>;

// The header and each row as name -> value; fails the test unless every row is as wide as the header.
std::vector<Fields> ParseCsv(const QByteArray &csv)
{
    // Rows are split by the CSV reader and not at commas, because quoted fields may hold commas
    // and quotes themselves.
    const auto rows = CsvRows(csv);
    std::vector<Fields> out;
    if (rows.empty())
        return out;
    for (size_t r = 1; r < rows.size(); ++r) {
        // An uneven row gives an empty result, so a check of the row count fails instead of values
        // landing under the wrong names.
        if (rows[r].size() != rows[0].size())
            return {};
        Fields f;
        for (qsizetype c = 0; c < rows[0].size(); ++c)
            f[rows[0][c]] = rows[r][c];
        out.push_back(f);
    }
    return out;
}

// Only the hand fit is filled in, so tests can use this report for the cells that stay empty
// without an objective fit. The data has 3 points, semi-axes 412.5 and 236.75, the long axis at
// -31.5 degrees and the reference line at 12.5.
ResultsReport WorkedExampleReport()
{
    const DataFileContent c = ReadDataFile(fry::test::kWorkedExample);
    ResultsReport r;
    r.datasetName = c.name;
    r.dataFile = QStringLiteral("/home/geo/quartzite A.txt");
    r.points = int(c.points.size());
    r.refAngle = c.refAngle;
    r.handFit = HandFit{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle};
    // Version and date are fixed, so that the expected output does not change with the build or
    // the day.
    r.programVersion = QStringLiteral("3.1");
    r.date = QDate(2025, 3, 14);
    return r;
}

// The value on the text report's line that starts with `label`; "(no line)" when none does.
QString TextValue(const QString &text, const QString &label)
{
    // The first line that matches wins, so a label must be long enough to tell it from earlier
    // lines: "Hand fit: R" rather than "Hand fit".
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed();
    return QStringLiteral("(no line)");
}

double Number(const Fields &f, const char *name)
{
    bool ok = false;
    // An empty or unreadable field becomes NaN. Any comparison such as fabs(NaN - x) < 1e-9 is
    // false, so a missing value cannot pass as 0. A column name that does not exist makes at()
    // throw.
    const double v = f.at(QLatin1String(name)).toDouble(&ok);
    return ok ? v : std::nan("");
}

} // namespace

void TestResultsReport::workedExampleCsv()
{
    // Scripts read the columns by position: new ones are only appended.
    QCOMPARE(ResultsCsvHeader(kReportLayout),
             QByteArray(
                 "dataset,data_file,photograph,points,ref_deg,hand_major,hand_minor,hand_R,hand_axis_deg,"
                 "hand_to_ref_deg,objective_R,objective_R_low,objective_R_high,objective_axis_deg,"
                 "objective_axis_low_deg,objective_axis_high_deg,objective_to_ref_deg,objective_to_ref_"
                 "low_deg,objective_to_ref_high_deg,resamples,sector_deg,version,date,note,length_unit,"
                 "delaunay_R,delaunay_R_low,delaunay_R_high,delaunay_axis_deg,delaunay_to_ref_deg,"
                 "delaunay_to_ref_low_deg,delaunay_to_ref_high_deg,delaunay_count,delaunay_note,"
                 "rfphi_R,rfphi_R_low,rfphi_R_high,rfphi_axis_deg,rfphi_to_ref_deg,rfphi_to_ref_low_deg,"
                 "rfphi_to_ref_high_deg,rfphi_count,rfphi_note,"
                 "nfry_R,nfry_R_low,nfry_R_high,nfry_axis_deg,nfry_to_ref_deg,nfry_to_ref_low_deg,"
                 "nfry_to_ref_high_deg,nfry_count,nfry_note,methods_agree,"
                 "delaunay_axis_low_deg,delaunay_axis_high_deg,rfphi_axis_low_deg,rfphi_axis_high_deg,"
                 "nfry_axis_low_deg,nfry_axis_high_deg,"
                 "theta_R,theta_R_low,theta_R_high,theta_axis_deg,theta_to_ref_deg,theta_to_ref_low_deg,"
                 "theta_to_ref_high_deg,theta_count,theta_note,theta_axis_low_deg,theta_axis_high_deg\r\n"));
    const QByteArray csv = ResultsCsv({WorkedExampleReport()});
    QVERIFY(csv.endsWith("\r\n"));
    const auto rows = ParseCsv(csv);
    QCOMPARE(rows.size(), size_t(1));
    const Fields &f = rows[0];
    // The fields sit in a map, so two columns of the same name would collapse into one and the
    // count would fall short of 70.
    QCOMPARE(f.size(), size_t(70));
    QCOMPARE(f.at("dataset"), QStringLiteral("quartzite A"));
    QCOMPARE(f.at("data_file"), QStringLiteral("/home/geo/quartzite A.txt"));
    QCOMPARE(f.at("photograph"), QString());
    QCOMPARE(f.at("points"), QStringLiteral("3"));
    QCOMPARE(Number(f, "ref_deg"), 12.5);
    QCOMPARE(f.at("hand_major"), QStringLiteral("412.5"));
    QCOMPARE(f.at("hand_minor"), QStringLiteral("236.75"));
    // Full precision: the ratio reads back to the very double the program holds.
    QCOMPARE(Number(f, "hand_R"), 412.5 / 236.75);
    QVERIFY(std::fabs(Number(f, "hand_axis_deg") + 31.5) < 1e-9);
    // The angle to the reference line is the axis minus the line: -31.5 - 12.5 = -44.
    QVERIFY(std::fabs(Number(f, "hand_to_ref_deg") + 44.0) < 1e-9);
    // Without an objective fit even its settings, the resamples and the sector, stay empty and are
    // not written as 0.
    for (const char *empty :
         {"objective_R", "objective_R_low", "objective_R_high", "objective_axis_deg",
          "objective_axis_low_deg", "objective_axis_high_deg", "objective_to_ref_deg",
          "objective_to_ref_low_deg", "objective_to_ref_high_deg", "resamples", "sector_deg"})
        QVERIFY2(f.at(QLatin1String(empty)).isEmpty(), empty);
    QCOMPARE(f.at("version"), QStringLiteral("3.1"));
    QCOMPARE(f.at("date"), QStringLiteral("2025-03-14"));
    QCOMPARE(f.at("note"), QString());
    // With no scale set, lengths are written as they stand in the data and the unit cell says so.
    QCOMPARE(f.at("length_unit"), QStringLiteral("data units"));
}

void TestResultsReport::knownStrainCsv()
{
    // TARNWICK_SAMPLES is joined to the path as a string literal, so the build has to define it
    // with its quotes.
    QFile file(QStringLiteral(TARNWICK_SAMPLES "/pure-shear-R2-30deg.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DataFileContent c = ReadDataFile(file.readAll());
    StrainMethodOptions options;
    // Only the number of resamples is changed; the sector keeps its default, which the check of
    // sector_deg relies on.
    options.resamples = 200;
    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(c.points, options);
    QVERIFY(fit.ok);

    ResultsReport r;
    r.datasetName = c.name; // holds a comma and a colon
    r.dataFile = QStringLiteral("samples/pure-shear-R2-30deg.txt");
    // Backslashes, quotes and a comma in one name: the field must be quoted, its inner quotes
    // doubled, and it must read back unchanged.
    r.photographFile = QStringLiteral("C:\\thin sections\\\"A\", 2.png");
    r.points = int(c.points.size());
    r.refAngle = c.refAngle;
    // Semi-axes of 600 and 300 give R = 2, and 28 degrees keeps the hand fit's axis apart from the
    // objective fit's, which lies near 30.
    r.handFit = HandFit{600, 300, 28 * kTruePi / 180};
    r.objectiveFit = fit;
    r.sectorDegrees = options.sectorDegrees;
    r.date = QDate(2025, 3, 14);
    // A second report follows, so the test also sees that the quoted fields of the first row do
    // not spill into the next one.
    const auto rows = ParseCsv(ResultsCsv({r, WorkedExampleReport()}));
    QCOMPARE(rows.size(), size_t(2));
    const Fields &f = rows[0];
    QCOMPARE(f.at("dataset"), c.name);
    QCOMPARE(f.at("photograph"), r.photographFile);
    QCOMPARE(f.at("points"), QStringLiteral("300"));
    QCOMPARE(Number(f, "ref_deg"), 0.0);
    QCOMPARE(Number(f, "hand_R"), 2.0);
    QVERIFY(std::fabs(Number(f, "hand_axis_deg") - 28) < 1e-9);
    QVERIFY(std::fabs(Number(f, "hand_to_ref_deg") - 28) < 1e-9);
    // Every objective value reads back exactly; R and the axis lie where the known strain says.
    QCOMPARE(Number(f, "objective_R"), fit.ratio);
    QCOMPARE(Number(f, "objective_R_low"), fit.region.ratioLow);
    QCOMPARE(Number(f, "objective_R_high"), fit.region.ratioHigh);
    // The interval must enclose the strain the sample was made with, R = 2; the axis is checked in
    // the same way against 30 degrees.
    QVERIFY(fit.region.ratioLow < 2 && 2 < fit.region.ratioHigh);
    const double axis = Number(f, "objective_axis_deg");
    QVERIFY(std::fabs(axis - fit.angle * 180 / kTruePi) < 1e-9);
    QVERIFY2(std::fabs(axis - 30) < 3, qPrintable(QString::number(axis)));
    QVERIFY(std::fabs(Number(f, "objective_axis_low_deg") - fit.region.angleLow * 180 / kTruePi) < 1e-9);
    QVERIFY(std::fabs(Number(f, "objective_axis_high_deg") - fit.region.angleHigh * 180 / kTruePi) < 1e-9);
    QVERIFY(Number(f, "objective_axis_low_deg") < 30 && 30 < Number(f, "objective_axis_high_deg"));
    // The reference line is the x axis, so the angles to it are the axis angles.
    QVERIFY(std::fabs(Number(f, "objective_to_ref_deg") - axis) < 1e-9);
    QVERIFY(std::fabs(Number(f, "objective_to_ref_low_deg") - Number(f, "objective_axis_low_deg")) < 1e-9);
    QVERIFY(std::fabs(Number(f, "objective_to_ref_high_deg") - Number(f, "objective_axis_high_deg")) < 1e-9);
    // Compared with the number of resamples the fit reports as used, not with the 200 asked for.
    QCOMPARE(f.at("resamples"), QString::number(fit.resamplesUsed));
    QCOMPARE(f.at("sector_deg"), QString::number(StrainMethodOptions().sectorDegrees));
    // programVersion was not set on this report, so the cell shows the value a new report starts
    // with.
    QCOMPARE(f.at("version"), ProgramVersion());
    QVERIFY(!ProgramVersion().isEmpty());
    QCOMPARE(rows[1].at("dataset"), QStringLiteral("quartzite A"));
}

void TestResultsReport::textMatchesCsv()
{
    ResultsReport known = WorkedExampleReport();
    // The name has letters that take two bytes each in UTF-8. The alignment is therefore checked
    // on the decoded text, where a position is a character and not a byte.
    known.datasetName = QStringLiteral("Gneiß, Åland");
    const std::vector<ResultsReport> reports = {WorkedExampleReport(), known};
    const auto csv = ParseCsv(ResultsCsv(reports));
    const QString text = QString::fromUtf8(ResultsText(reports));
    // An empty line separates two reports, and it must not occur within one, or there would be
    // more than 2 blocks.
    const QStringList blocks = text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(blocks.size(), 2);
    for (int b = 0; b < 2; ++b) {
        const QStringList lines = blocks[b].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The text has one line for each CSV column in the same order, so the line numbers used
        // below are column positions: 7 is hand_R, 10 objective_R, 22 the date and 24 the length
        // unit.
        QCOMPARE(size_t(lines.size()), csv[size_t(b)].size());
        // Values start in one column: where the first line's value, the dataset name, starts.
        const qsizetype column = lines[0].indexOf(csv[size_t(b)].at("dataset"));
        QVERIFY(column > qsizetype(QStringLiteral("Dataset").size()));
        QStringList values;
        for (const QString &line : lines) {
            // A line either ends before the value column or has a blank just in front of it, so no
            // label may run into its value.
            QVERIFY2(line.size() <= column || line.at(column - 1) == QLatin1Char(' '), qPrintable(line));
            values << (line.size() > column ? line.mid(column) : QString());
        }
        QCOMPARE(values[0], csv[size_t(b)].at("dataset"));
        // R to 3 significant digits; the CSV keeps all of them.
        QCOMPARE(values[7], QString::number(csv[size_t(b)].at("hand_R").toDouble(), 'f', 2));
        QCOMPARE(values[22], csv[size_t(b)].at("date"));
        QCOMPARE(values[24], csv[size_t(b)].at("length_unit")); // no scale: the same words
        QVERIFY(lines[10].startsWith(QStringLiteral("Objective fit: R")));
        // Lines without a value are not padded, which is why the loop above accepts lines shorter
        // than the value column.
        QCOMPARE(lines[10].trimmed(), lines[10]); // no value, no trailing blanks
    }
}

void TestResultsReport::missingResultsLeaveFieldsEmpty()
{
    // No reference line, a hand fit with a zero minor axis, an objective fit without resamples.
    ResultsReport r;
    r.datasetName = QStringLiteral("x");
    r.points = 12;
    // A minor axis of 0 would mean dividing by zero, so R stays empty. The long axis does not
    // depend on it and is still written: 0.25 radians is about 14.32 degrees.
    r.handFit = HandFit{5, 0, 0.25};
    ObjectiveFit fit;
    fit.ok = true;
    fit.ratio = 1.5;
    fit.angle = -0.5;
    fit.resamplesUsed = 0;
    // region.ok was not set on this fit, so R is written but the ends of its interval are not.
    r.objectiveFit = fit;
    const auto rows = ParseCsv(ResultsCsv({r}));
    QCOMPARE(rows.size(), size_t(1));
    const Fields &f = rows[0];
    QVERIFY(f.at("ref_deg").isEmpty());
    QVERIFY(f.at("hand_R").isEmpty());
    QVERIFY(f.at("hand_to_ref_deg").isEmpty());
    QVERIFY(std::fabs(Number(f, "hand_axis_deg") - 0.25 * 180 / kTruePi) < 1e-9);
    QCOMPARE(Number(f, "objective_R"), 1.5);
    QVERIFY(f.at("objective_R_low").isEmpty());
    QVERIFY(f.at("objective_axis_high_deg").isEmpty());
    QVERIFY(f.at("objective_to_ref_deg").isEmpty());
    // A fit that ran with no resamples writes 0, unlike a missing fit, which leaves this cell
    // empty.
    QCOMPARE(f.at("resamples"), QStringLiteral("0"));
    QVERIFY(f.at("date").isEmpty());
}

void TestResultsReport::batchFitRows_data()
{
    // The batch fit's rows byte for byte: its 15 columns, LF line ends, the seconds to the
    // millisecond, and only what each outcome knows.
    QTest::addColumn<ResultsReport>("report");
    QTest::addColumn<QByteArray>("row");

    // Nothing could be read, so even the number of points is absent: nullopt gives an empty cell
    // where 0 would look like an empty data set. The file name shows the quoting, with each inner
    // quote doubled.
    ResultsReport unreadable;
    unreadable.dataFile = QStringLiteral("/data/missing, \"odd\".txt");
    unreadable.points = std::nullopt;
    unreadable.error = QStringLiteral("cannot read the file: No such file or directory");
    QTest::newRow("unreadable file")
        << unreadable
        << QByteArray("\"/data/missing, \"\"odd\"\".txt\",,,,,,,,,,,,,cannot read the file: No such file or "
                      "directory,,fry\n");

    ResultsReport few;
    few.dataFile = QStringLiteral("few.txt");
    few.datasetName = QStringLiteral("five");
    few.points = 5;
    // Angles in this table are built from kProgramPi because the rows are compared byte for byte
    // and expect plain numbers such as 45. Tests that use kTruePi allow a difference of 1e-9 or
    // compare rounded text.
    few.refAngle = 0.25 * kProgramPi;
    few.error = QStringLiteral("too few points");
    QTest::newRow("too few points") << few << QByteArray("few.txt,five,5,,,,,,,45,,,,too few points,,fry\n");

    ResultsReport failed = few;
    failed.refAngle = std::nullopt;
    // A fit that is present but not ok leaves its result cells empty, the resamples included. The
    // time it took is still written, 0.0125 s as 0.013.
    failed.objectiveFit = ObjectiveFit(); // estimate not ok
    failed.fitSeconds = 0.0125;
    failed.error = QStringLiteral("no ellipse fits");
    QTest::newRow("no ellipse") << failed << QByteArray("few.txt,five,5,,,,,,,,,,0.013,no ellipse fits,,fry\n");

    ObjectiveFit fit;
    fit.ok = true;
    fit.ratio = 2.5;
    fit.angle = 0.5 * kProgramPi; // folds to 90
    fit.region.ratioLow = 2.25;
    fit.region.ratioHigh = 2.75;
    // The interval runs across the fold at 90 degrees: from 80 up through 90 to 100, which is
    // written as -80. The high end can therefore be the smaller number, and the cells must not be
    // swapped or sorted.
    fit.region.angleLow = 80 * kProgramPi / 180;
    fit.region.angleHigh = -80 * kProgramPi / 180;
    fit.resamplesUsed = 40;
    fit.region.ok = true;
    fit.used = 300;
    ResultsReport fitted;
    fitted.dataFile = QStringLiteral("a.txt");
    fitted.datasetName = QStringLiteral("A");
    fitted.points = 300;
    fitted.refAngle = 0.25 * kProgramPi;
    fitted.objectiveFit = fit;
    fitted.fitSeconds = 1.5;
    // The report holds a hand fit all the same, to show that this layout passes over it.
    fitted.handFit = HandFit{5, 2, 0}; // not a column of the batch fit
    QTest::newRow("fitted") << fitted << QByteArray("a.txt,A,300,2.5,2.25,2.75,90,80,-80,45,45,40,1.500,,,fry\n");

    // The fit keeps an estimate's angle when no strain is detected; it must not be printed as a
    // zero-width interval.
    ResultsReport unstrained = fitted;
    // R and its interval remain, while the axis, its interval and the angle to the reference line
    // are emptied. ref_deg keeps its 45, since it comes from the data and not from the fit.
    unstrained.objectiveFit->ratio = 1.25;
    unstrained.objectiveFit->region.ratioLow = 1;
    unstrained.objectiveFit->region.ratioHigh = 1.5;
    unstrained.objectiveFit->region.angleLow = unstrained.objectiveFit->region.angleHigh = 0.5 * kProgramPi;
    unstrained.objectiveFit->region.noStrain = true;
    QTest::newRow("no strain") << unstrained
                               << QByteArray("a.txt,A,300,1.25,1,1.5,,,,45,,40,1.500,,no strain detected,fry\n");

    // Too few resamples give no interval, and the note says why the cells are empty.
    fitted.objectiveFit->resamplesUsed = 19;
    fitted.objectiveFit->region.ok = false;
    // `fitted` is changed here, after the rows above have taken their copies. The reports below
    // are copied from it later and so have no reference line, which leaves ref_deg and to_ref_deg
    // empty in their rows. Moving these blocks would change the expected text.
    fitted.refAngle = std::nullopt;
    QTest::newRow("fitted without interval or reference line")
        << fitted
        << QByteArray("a.txt,A,300,2.5,,,90,,,,,19,1.500,,no interval: 19 resamples (an interval needs at "
                      "least 20),fry\n");

    // Another method's result in the same columns, its own note first, its word last.
    StrainMethodFit rfphi;
    rfphi.ok = true;
    rfphi.ratio = 2;
    rfphi.angle = 0.25 * kProgramPi;
    // The values in order are ok, ratio low and high, angle low and high, and noStrain; the row
    // shows them as 1.75, 2.25, 40 and 50.
    rfphi.region = {true, 1.75, 2.25, 40 * kProgramPi / 180, 50 * kProgramPi / 180, false};
    rfphi.used = 250;
    rfphi.resamplesUsed = 500;
    ResultsReport shapes = fitted;
    // AsObjectiveFit puts another method's fit into the form the batch columns are filled from, so
    // only the method word and the note tell the rows apart.
    shapes.objectiveFit = AsObjectiveFit(rfphi);
    shapes.method = MethodWord(StrainMethod::RfPhi);
    shapes.methodWarning = QStringLiteral("initial orientations not random");
    QTest::newRow("rfphi") << shapes
                           << QByteArray("a.txt,A,300,2,1.75,2.25,45,40,50,,,500,1.500,,initial orientations not "
                                         "random,rfphi\n");
    // Normalized Fry says "wide interval" in its own words: the note says it once.
    StrainMethodFit fewGrains = rfphi;
    // 40 is below the limit for the "few points: wide interval" note. As the method's own warning
    // already says it, that note must not be added. The points column still shows the report's
    // 300, not the 40 used.
    fewGrains.used = 40;
    ResultsReport normalized = shapes;
    normalized.objectiveFit = AsObjectiveFit(fewGrains);
    normalized.method = MethodWord(StrainMethod::NormalizedFry);
    normalized.methodWarning = QStringLiteral("40 grains: wide interval");
    QTest::newRow("nfry, few grains")
        << normalized << QByteArray("a.txt,A,300,2,1.75,2.25,45,40,50,,,500,1.500,,40 grains: wide interval,nfry\n");
    // A default fit is not ok, so its cells are empty and the reason goes into the error column.
    // The warning is cleared because it would otherwise be carried over from `shapes` into the
    // note. The time of 1.500 does carry over.
    ResultsReport noGrains = shapes;
    noGrains.objectiveFit = AsObjectiveFit(StrainMethodFit());
    noGrains.methodWarning.clear();
    noGrains.error = NoGrainShapesText();
    QTest::newRow("no grain shapes") << noGrains << QByteArray("a.txt,A,300,,,,,,,,,,1.500,no grain shapes,,rfphi\n");
}

void TestResultsReport::batchFitRows()
{
    QFETCH(ResultsReport, report);
    QFETCH(QByteArray, row);
    QCOMPARE(ResultsCsvHeader(kBatchFitLayout),
             QByteArray("file,name,points,R,R_low,R_high,axis_deg,axis_low_deg,axis_high_deg,ref_deg,to_ref_"
                        "deg,resamples,seconds,error,note,method\n"));
    QCOMPARE(ResultsCsvRow(report, kBatchFitLayout), row);
    // A whole file is the header followed directly by the rows, so rows written one at a time
    // under a header give the same bytes.
    QCOMPARE(ResultsCsv({report}, kBatchFitLayout), ResultsCsvHeader(kBatchFitLayout) + row);
}

void TestResultsReport::notesAndAxisCells_data()
{
    // What the fit found, the note both layouts give, and whether the long axis and the angles
    // derived from it have values.
    QTest::addColumn<ObjectiveFit>("fit");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("axisShown");

    ObjectiveFit strained;
    strained.ok = true;
    strained.ratio = 2;
    strained.angle = 0.5;
    strained.region.ratioLow = 1.75;
    strained.region.ratioHigh = 2.25;
    strained.region.angleLow = 0.25;
    strained.region.angleHigh = 0.75;
    strained.resamplesUsed = 500;
    strained.region.ok = true;
    // The limit itself counts as enough points: 100 gives no note and 99 does.
    strained.used = kObjectiveFitFewPoints;
    QTest::newRow("strain, 100 points") << strained << "" << true;
    strained.used = kObjectiveFitFewPoints - 1;
    QTest::newRow("strain, 99 points") << strained << "few points: wide interval" << true;

    // The fit gives a no-strain region a zero-width interval at the estimate's angle.
    ObjectiveFit unstrained = strained;
    unstrained.ratio = 1.1;
    unstrained.region.ratioLow = 1;
    unstrained.region.ratioHigh = 1.3;
    // Low and high are equal here, yet axisShown is false: noStrain alone must empty the axis
    // cells, whatever the angles hold.
    unstrained.region.angleLow = unstrained.region.angleHigh = unstrained.angle;
    unstrained.region.noStrain = true;
    unstrained.used = 300;
    QTest::newRow("no strain, 300 points") << unstrained << "no strain detected" << false;
    // Both notes apply at once; they are joined by a semicolon, with the strain finding first.
    unstrained.used = kMinPointsForObjectiveFit;
    QTest::newRow("no strain, 30 points")
        << unstrained << "no strain detected; few points: wide interval" << false;

    // A failed fit has nothing to warn about: its error says why there is no result.
    ObjectiveFit failed;
    // ok stays false. 40 points would be few enough for the note, but there is no interval to call
    // wide, so the note is empty.
    failed.used = 40;
    QTest::newRow("no ellipse, 40 points") << failed << "" << false;
}

void TestResultsReport::notesAndAxisCells()
{
    QFETCH(ObjectiveFit, fit);
    QFETCH(QString, note);
    QFETCH(bool, axisShown);
    ResultsReport r;
    r.points = fit.used;
    // With a reference line set, an empty angle to it can only come from the fit and not from a
    // missing line.
    r.refAngle = 0.25; // angles to the reference line would have values
    r.objectiveFit = fit;

    const auto report = ParseCsv(ResultsCsv({r}));
    QCOMPARE(report.size(), size_t(1));
    QCOMPARE(report[0].at("note"), note);
    QCOMPARE(report[0].at("objective_R").isEmpty(), !fit.ok);
    // The cell must be empty exactly when axisShown is false, so isEmpty() has to differ from it.
    // The column name is the failure message, as the loop would otherwise not tell which one
    // failed.
    for (const char *axis : {"objective_axis_deg", "objective_axis_low_deg", "objective_axis_high_deg",
                             "objective_to_ref_deg", "objective_to_ref_low_deg", "objective_to_ref_high_deg"})
        QVERIFY2(report[0].at(QLatin1String(axis)).isEmpty() != axisShown, axis);

    const auto batch = ParseCsv(ResultsCsv({r}, kBatchFitLayout));
    QCOMPARE(batch.size(), size_t(1));
    QCOMPARE(batch[0].at("note"), note);
    // Both layouts must take the interval from the same values, so the cells are compared as text
    // with each other.
    QCOMPARE(batch[0].at("R_low"), report[0].at("objective_R_low"));
    for (const char *axis : {"axis_deg", "axis_low_deg", "axis_high_deg", "to_ref_deg"})
        QVERIFY2(batch[0].at(QLatin1String(axis)).isEmpty() != axisShown, axis);

    const QString text = QString::fromUtf8(ResultsText({r}));
    QCOMPARE(TextValue(text, QStringLiteral("Note")), note);
    // The expected text is made from the CSV cell, rounded to one decimal: 0.5 radians is 28.6479
    // degrees and reads "28.6". If the cell is empty, the line must still be there without a
    // value, since a missing line would give "(no line)".
    const QString axis = report[0].at("objective_axis_deg");
    QCOMPARE(TextValue(text, QStringLiteral("Objective fit: long axis (deg)")),
             axis.isEmpty() ? axis : QString::number(axis.toDouble(), 'f', 1));
}

void TestResultsReport::lengthsInUnit_data()
{
    // The worked example's hand fit is 412.5 by 236.75 data units.
    QTest::addColumn<LengthScale>("scale");
    QTest::addColumn<QStringList>("csv");  // hand_major, hand_minor, length_unit
    QTest::addColumn<QStringList>("text"); // the text report's major semi-axis and length unit

    QTest::newRow("no scale") << LengthScale() << QStringList{"412.5", "236.75", "data units"}
                              << QStringList{"412.5", "data units"};
    // A scale of 0 means no scale. The unit set beside it is ignored, and nothing is divided by 0.
    QTest::newRow("scale of zero, unit set: still data units")
        << LengthScale{0, LengthUnit::Centimetre} << QStringList{"412.5", "236.75", "data units"}
        << QStringList{"412.5", "data units"};
    // The arguments are a length in data units, the real length it stands for, and the unit. 10
    // data units to 1 mm turn 412.5 into 41.25.
    QTest::newRow("10 data units a mm")
        << ScaleFromLength(10, 1, LengthUnit::Millimetre) << QStringList{"41.25", "23.675", "mm"}
        << QStringList{"41.25 mm", "mm"};
    // Here one data unit is 2 micrometres, so 412.5 becomes 825. The CSV writes the unit as "um",
    // while the text uses the micro sign and pads the length to four digits, "825.0".
    QTest::newRow("2 um a data unit, ASCII in the CSV")
        << ScaleFromLength(1, 2, LengthUnit::Micrometre) << QStringList{"825", "473.5", "um"}
        << QStringList{QStringLiteral("825.0 \u00B5m"), QStringLiteral("\u00B5m")};
    // 412.5 / 250 = 1.65. The CSV writes the shortest form and the text four significant digits,
    // "1.650".
    QTest::newRow("250 data units a cm")
        << ScaleFromLength(250, 1, LengthUnit::Centimetre) << QStringList{"1.65", "0.947", "cm"}
        << QStringList{"1.650 cm", "cm"};
    QTest::newRow("1000 data units a m")
        << ScaleFromLength(1000, 1, LengthUnit::Metre) << QStringList{"0.4125", "0.23675", "m"}
        << QStringList{"0.4125 m", "m"};
}

void TestResultsReport::lengthsInUnit()
{
    QFETCH(LengthScale, scale);
    QFETCH(QStringList, csv);
    QFETCH(QStringList, text);
    ResultsReport r = WorkedExampleReport();
    r.scale = scale;
    const QByteArray bytes = ResultsCsv({r});
    const auto rows = ParseCsv(bytes);
    QCOMPARE(rows.size(), size_t(1));
    const Fields &f = rows[0];
    // Compared as strings and not as numbers, so stray digits left over from the scaling would
    // fail the test.
    QCOMPARE(f.at("hand_major"), csv[0]);
    QCOMPARE(f.at("hand_minor"), csv[1]);
    QCOMPARE(f.at("length_unit"), csv[2]);
    // A ratio and angles have no unit: they read the same with any scale.
    QCOMPARE(Number(f, "hand_R"), 412.5 / 236.75);
    QVERIFY(std::fabs(Number(f, "hand_axis_deg") + 31.5) < 1e-9);

    const QString report = QString::fromUtf8(ResultsText({r}));
    // With a scale the text repeats the unit after the length; without one the number stands alone
    // and only the length unit line says "data units".
    QCOMPARE(TextValue(report, QStringLiteral("Hand fit: major semi-axis")), text[0]);
    QCOMPARE(TextValue(report, QStringLiteral("Length unit")), text[1]);
}

void TestResultsReport::everyIntervalWithoutRefLine()
{
    // The three other methods with intervals, and no reference line: the angles to it are
    // empty, the long axis's interval to the x axis is there for every method.
    ResultsReport r = WorkedExampleReport();
    // The worked example brings a reference line at 12.5 degrees, which has to go before the
    // angles to it can be empty.
    r.refAngle.reset();
    for (size_t m = 0; m < r.otherMethods.size(); ++m) {
        StrainMethodFit f;
        // Every method gets values of its own, shifted by its index: R is 2, 2.25, 2.5 and so on,
        // and the axis 30, 31, 32. A method written under another's columns would therefore not
        // match.
        f.ok = true;
        f.ratio = 2.0 + 0.25 * double(m);
        f.angle = (30.0 + double(m)) * kTruePi / 180;
        f.region.ok = true;
        f.region.ratioLow = f.ratio - 0.1;
        f.region.ratioHigh = f.ratio + 0.125;
        f.region.angleLow = (27.25 + double(m)) * kTruePi / 180;
        f.region.angleHigh = (33.75 + double(m)) * kTruePi / 180;
        f.used = 300;
        r.otherMethods[m] = f;
    }
    const QByteArray csv = ResultsCsv({r});
    const auto rows = ParseCsv(csv);
    QCOMPARE(rows.size(), size_t(1));
    const Fields &f = rows[0];
    // Both lists follow the order of otherMethods, since index m picks the fit's values as well as
    // the column prefix and the line title.
    const char *words[] = {"delaunay", "rfphi", "nfry", "theta"};
    const char *titles[] = {"Delaunay", "Rf/phi", "Normalized Fry", "Rf/phi theta-curves"};
    const QString text = QString::fromUtf8(ResultsText({r}));
    for (int m = 0; m < 4; ++m) {
        const QString w = QLatin1String(words[m]);
        QVERIFY(std::fabs(f.at(w + "_axis_low_deg").toDouble() - (27.25 + m)) < 1e-9);
        QVERIFY(std::fabs(f.at(w + "_axis_high_deg").toDouble() - (33.75 + m)) < 1e-9);
        QVERIFY(f.at(w + "_to_ref_low_deg").isEmpty() && f.at(w + "_to_ref_deg").isEmpty());
        // The low end is R - 0.1, so 2.0 gives 1.9 for the first method and each further one adds
        // 0.25.
        QCOMPARE(f.at(w + "_R_low").toDouble(), 1.9 + 0.25 * m);
        // In the text, beside the method's long axis and to 0.1 degree.
        const QString title = QLatin1String(titles[m]);
        const QString axisLine = title + QStringLiteral(": long axis (deg)");
        const QString lowLine = title + QStringLiteral(": long axis, 95 % low");
        QCOMPARE(TextValue(text, lowLine), QString::number(27.25 + m, 'f', 1));
        QCOMPARE(TextValue(text, title + QStringLiteral(": long axis, 95 % high")), QString::number(33.75 + m, 'f', 1));
        const qsizetype at = text.indexOf(axisLine);
        QVERIFY(at >= 0);
        // The line for the low end must come directly after the axis line: the character following
        // that line's break is where it begins.
        QCOMPARE(text.indexOf(QLatin1Char('\n'), at) + 1, text.indexOf(lowLine));
    }
    // The columns scripts read by position stay where they were.
    const QList<QByteArray> header = csv.left(csv.indexOf('\r')).split(',');
    QCOMPARE(header.size(), 70);
    QCOMPARE(header[52], QByteArray("methods_agree"));
    QCOMPARE(header[25], QByteArray("delaunay_R"));
}

void TestResultsReport::textPrecision_data()
{
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<double>("angleDeg");
    QTest::addColumn<QString>("scale"); // "mm" at 10 data units a mm, or "" for data units
    QTest::addColumn<QStringList>("text"); // major, R, long axis
    // 5.0894 data units at 10 to the mm are 0.50894 mm, shown with four significant digits. R is
    // 2.5447 and keeps three, "2.54".
    QTest::newRow("length in mm below one") << 5.089401805221719 << 2.0 << -31.46 << "mm"
                                              << QStringList{"0.5089 mm", "2.54", "-31.5"};
    QTest::newRow("whole data units") << 412.5 << 236.75 << 12.04 << ""
                                      << QStringList{"412.5", "1.74", "12.0"};
    // R is 9.9996. Two decimals would suit a value below 10 but would give "10.00", four digits,
    // so the number of decimals has to follow the rounded value: "10.0". The length 99.996 becomes
    // "100.0" in the same way.
    QTest::newRow("R rounding up to 10") << 99.996 << 10.0 << 89.96 << ""
                                         << QStringList{"100.0", "10.0", "90.0"};
    // Digits before the decimal point are never dropped: 123456.7 is rounded to a whole number,
    // not to four significant digits, and is not written with an exponent. R is 123.4567 and reads
    // "123".
    QTest::newRow("large length") << 123456.7 << 1000.0 << 0.0 << "" << QStringList{"123457", "123", "0.0"};
}

void TestResultsReport::textPrecision()
{
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(double, angleDeg);
    QFETCH(QString, scale);
    QFETCH(QStringList, text);
    ResultsReport r;
    r.points = 3;
    r.handFit = HandFit{major, minor, angleDeg * kTruePi / 180};
    // The column serves only as a switch: any text that is not empty sets 10 data units to the mm,
    // and the text itself is not read as a unit.
    if (!scale.isEmpty())
        r.scale = ScaleFromLength(10, 1, LengthUnit::Millimetre);
    const QString report = QString::fromUtf8(ResultsText({r}));
    QCOMPARE(TextValue(report, QStringLiteral("Hand fit: major semi-axis")), text[0]);
    QCOMPARE(TextValue(report, QStringLiteral("Hand fit: R")), text[1]);
    QCOMPARE(TextValue(report, QStringLiteral("Hand fit: long axis (deg)")), text[2]);
}

// These tests need no windows, so they run with a QCoreApplication alone; code called from here
// must not depend on a GUI application object.
QTEST_GUILESS_MAIN(TestResultsReport)
#include "tst_resultsreport.moc"
