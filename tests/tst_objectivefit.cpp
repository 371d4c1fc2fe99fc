#include "core/objectivefit.h"
#include "core/synthetic.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace fry;

// Validation of the objective fit on synthetic strain: hard-core centres deformed by a known
// pure shear. Prints the measured table.
class TestObjectiveFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accuracy_data();
    void accuracy();
    void undeformedSquareWindow();
    void intervalCoverage();
    void simpleShear();
    void tooFewPoints();
    void duplicatesAndCollinearPoints();
};

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

double AxisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 180 * kDeg));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

void TestObjectiveFit::accuracy_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angle");
    for (double r : {1.5, 2.0, 3.0})
        for (double a : {0.0, 30.0, 75.0, 120.0})
            QTest::addRow("R %.1f at %.0f", r, a) << r << a;
}

void TestObjectiveFit::accuracy()
{
    QFETCH(double, ratio);
    QFETCH(double, angle);
    std::vector<double> lnErrors, angleErrors;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SyntheticOptions options;
        options.points = 200;
        options.seed = seed * 7919 + uint64_t(ratio * 100) + uint64_t(angle);
        const auto points = PureShear(HardCorePoints(options), ratio, angle * kDeg);
        const EllipseEstimate e = FitObjectiveEllipse(points);
        QVERIFY(e.ok);
        lnErrors.push_back(std::fabs(std::log(e.ratio / ratio)));
        angleErrors.push_back(AxisDifference(e.angle, angle * kDeg) / kDeg);
    }
    const double lnMedian = Median(lnErrors);
    const double angleMedian = Median(angleErrors);
    qInfo("R %.1f angle %5.1f: median |ln R error| %.3f, median angle error %.2f deg", ratio, angle, lnMedian,
          angleMedian);
    QVERIFY2(lnMedian < 0.1, qPrintable(QString::number(lnMedian)));
    QVERIFY2(angleMedian < 5.0, qPrintable(QString::number(angleMedian)));
}

void TestObjectiveFit::undeformedSquareWindow()
{
    std::vector<double> ratios;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SyntheticOptions options;
        options.seed = seed;
        const auto points = PureShear(HardCorePoints(options), 1.0, 0);
        ratios.push_back(FitObjectiveEllipse(points).ratio);
    }
    const double median = Median(ratios);
    qInfo("R 1 (square window): median fitted R %.3f", median);
    QVERIFY2(median < 1.15, qPrintable(QString::number(median)));
}

void TestObjectiveFit::intervalCoverage()
{
    int covered = 0;
    double width = 0;
    QElapsedTimer timer;
    timer.start();
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SyntheticOptions options;
        options.seed = 1000 + seed;
        const auto points = PureShear(HardCorePoints(options), 2.0, 40 * kDeg);
        ObjectiveFitOptions fitOptions;
        fitOptions.seed = seed;
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(points, fitOptions);
        QVERIFY(fit.estimate.ok);
        QVERIFY(fit.resamplesUsed > 450);
        QVERIFY(fit.ratioLow <= fit.estimate.ratio && fit.estimate.ratio <= fit.ratioHigh);
        covered += fit.ratioLow <= 2.0 && 2.0 <= fit.ratioHigh;
        width += std::log(fit.ratioHigh / fit.ratioLow);
    }
    qInfo("R 2: true R inside the 95%% interval in %d of 40 trials; mean interval width in ln R %.3f; %.2f s "
          "a trial",
          covered, width / 40, timer.elapsed() / 40000.0);
    QVERIFY2(covered >= 34, qPrintable(QString::number(covered)));
}

void TestObjectiveFit::simpleShear()
{
    const KnownStrain truth = SimpleShearStrain(1.0);
    QVERIFY(std::fabs(truth.ratio - 2.618034) < 1e-5);
    QVERIFY(std::fabs(truth.angle / kDeg - 31.7175) < 1e-3);
    SyntheticOptions options;
    options.points = 300;
    options.seed = 5;
    const EllipseEstimate e = FitObjectiveEllipse(SimpleShear(HardCorePoints(options), 1.0));
    QVERIFY(std::fabs(std::log(e.ratio / truth.ratio)) < 0.15);
    QVERIFY(AxisDifference(e.angle, truth.angle) < 6 * kDeg);
}

void TestObjectiveFit::tooFewPoints()
{
    std::vector<DataPoint> points;
    for (int k = 0; k < kMinPointsForObjectiveFit - 1; ++k)
        points.push_back({k * 100, (k * 37) % 300});
    QVERIFY(!FitObjectiveEllipse(points).ok);
    QVERIFY(!FitObjectiveEllipseWithConfidence(points).estimate.ok);
}

void TestObjectiveFit::duplicatesAndCollinearPoints()
{
    // All on one line: no ellipse, and no crash or endless widening.
    std::vector<DataPoint> line;
    for (int k = 0; k < 50; ++k)
        line.push_back({k * 10, 0});
    QVERIFY(!FitObjectiveEllipse(line).ok);
    // Every point twice: zero-length vectors are dropped, the fit is that of the single copy.
    SyntheticOptions options;
    options.points = 100;
    const auto once = PureShear(HardCorePoints(options), 2.0, 0.3);
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const EllipseEstimate a = FitObjectiveEllipse(once), b = FitObjectiveEllipse(twice);
    QVERIFY(a.ok && b.ok);
    QVERIFY(std::fabs(a.ratio - b.ratio) < 1e-9);
}

QTEST_GUILESS_MAIN(TestObjectiveFit)
#include "tst_objectivefit.moc"
