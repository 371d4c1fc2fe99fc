#include "core/strain/objectivefit.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"
#include "poissondisc.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace fry;

// The objective fit on centres of known strain from both generators (tarnwick-synth's hard-core
// process and a Poisson-disc sample), its confidence region, its text and its progress and cancel.
class TestObjectiveFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void regimes_data();
    void regimes();
    void accuracyAndCoverage_data();
    void accuracyAndCoverage();
    void roundingBiasTakenOff();
    void simpleShear();
    void duplicatesAndCollinearPoints();
    void lineText_data();
    void lineText();
    void progressAndCancel();
    void cancelStopsALargeFitQuickly();
};

namespace {

constexpr double kDeg = kTruePi / 180;

double AxisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 180 * kDeg));
}

// Whether the counter-clockwise axis interval low..high holds `angle`.
bool AxisInside(double angle, double low, double high)
{
    auto turn = [](double a) { return a - 180 * kDeg * std::floor(a / (180 * kDeg)); };
    return turn(angle - low) <= turn(high - low);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<DataPoint> HardCore(int n, double ratio, double angle, double spacing, uint64_t seed)
{
    SyntheticOptions options;
    options.points = n;
    options.width = options.height = spacing * std::sqrt(double(n));
    options.seed = seed;
    return PureShear(HardCorePoints(options), ratio, angle);
}

} // namespace

enum class Regime { Refused, NoStrain, Covered, Wrapped };
Q_DECLARE_METATYPE(Regime)
Q_DECLARE_METATYPE(fry::ObjectiveFit)

void TestObjectiveFit::regimes_data()
{
    QTest::addColumn<Regime>("regime");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<uint64_t>("seed");
    QTest::newRow("one point short of the floor: refused")
        << Regime::Refused << kMinPointsForObjectiveFit - 1 << 3.0 << 20.0 << uint64_t(1);
    QTest::newRow("undeformed, 300 centres: no strain")
        << Regime::NoStrain << 300 << 1.0 << 0.0 << uint64_t(2);
    QTest::newRow("undeformed, 3000 centres: no strain")
        << Regime::NoStrain << 3000 << 1.0 << 0.0 << uint64_t(3);
    QTest::newRow("R 3 at 70 deg, 1000 centres: covered")
        << Regime::Covered << 1000 << 3.0 << 70.0 << uint64_t(4);
    QTest::newRow("R 5 at -35 deg, 40 centres: covered, warned")
        << Regime::Covered << 40 << 5.0 << -35.0 << uint64_t(5);
    QTest::newRow("R 1.5 at 89.5 deg: interval across 90")
        << Regime::Wrapped << 150 << 1.5 << 89.5 << uint64_t(6);
}

void TestObjectiveFit::regimes()
{
    QFETCH(Regime, regime);
    QFETCH(int, points);
    QFETCH(double, ratio);
    QFETCH(double, degrees);
    QFETCH(uint64_t, seed);
    const auto data = validation::StrainedPoissonDisc(points, ratio, degrees * kDeg, 100, seed).points;
    QCOMPARE(int(data.size()), points);
    const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data);
    const QString text = ObjectiveFitText(fit, 0);
    QCOMPARE(fit.pointsUsed, points);
    QCOMPARE(text.contains(QStringLiteral("wide interval")),
             points < kObjectiveFitFewPoints && points >= kMinPointsForObjectiveFit);
    switch (regime) {
    case Regime::Refused:
        QVERIFY(!fit.estimate.ok);
        QCOMPARE(text, ObjectiveFitRefusal(points));
        QVERIFY(text.contains(QStringLiteral("at least %1 points").arg(kMinPointsForObjectiveFit)));
        QVERIFY(ObjectiveFitRefusal(kMinPointsForObjectiveFit).isEmpty());
        break;
    case Regime::NoStrain:
        QVERIFY(fit.estimate.ok);
        QVERIFY(fit.noStrain);
        QCOMPARE(fit.ratioLow, 1.0);
        QVERIFY(fit.ratioHigh >= fit.estimate.ratio);
        QVERIFY2(text.startsWith(QStringLiteral("Objective fit: no strain detected (R = ")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("angle")));
        break;
    case Regime::Covered:
        QVERIFY(fit.estimate.ok);
        QVERIFY(!fit.noStrain);
        QVERIFY2(fit.ratioLow <= ratio && ratio <= fit.ratioHigh,
                 qPrintable(QStringLiteral("%1 to %2").arg(fit.ratioLow).arg(fit.ratioHigh)));
        QVERIFY(fit.ratioLow <= fit.estimate.ratio && fit.estimate.ratio <= fit.ratioHigh);
        QVERIFY(AxisInside(degrees * kDeg, fit.angleLow, fit.angleHigh));
        QVERIFY(AxisInside(fit.estimate.angle, fit.angleLow, fit.angleHigh));
        QVERIFY2(text.startsWith(QStringLiteral("Objective fit: R = ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(", %1 points").arg(points)));
        break;
    case Regime::Wrapped:
        QVERIFY(fit.estimate.ok);
        QVERIFY(!fit.noStrain);
        QVERIFY(fit.angleLow > fit.angleHigh);
        QVERIFY(AxisInside(degrees * kDeg, fit.angleLow, fit.angleHigh));
        QVERIFY2(text.contains(QStringLiteral(" through 90)")), qPrintable(text));
        break;
    }
}

// Medians over 20 datasets at 300 centres: small enough to run in seconds, large enough that a
// biased estimator or an interval that is too narrow fails.
void TestObjectiveFit::accuracyAndCoverage_data()
{
    QTest::addColumn<bool>("poissonDisc");
    QTest::addColumn<double>("ratio");
    for (bool disc : {false, true})
        for (double r : {1.5, 3.0})
            QTest::addRow("%s, R %.1f", disc ? "Poisson-disc" : "hard-core", r) << disc << r;
}

void TestObjectiveFit::accuracyAndCoverage()
{
    QFETCH(bool, poissonDisc);
    QFETCH(double, ratio);
    std::vector<double> lnErrors, angleErrors;
    int covered = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const double angle = (double(seed) * 37 - 90) * kDeg;
        const auto data = poissonDisc ? validation::StrainedPoissonDisc(300, ratio, angle, 80, seed).points
                                      : HardCore(300, ratio, angle, 80, seed);
        ObjectiveFitOptions options;
        options.seed = seed;
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data, options);
        QVERIFY(fit.estimate.ok);
        lnErrors.push_back(std::log(fit.estimate.ratio / ratio));
        angleErrors.push_back(AxisDifference(fit.estimate.angle, angle) / kDeg);
        covered += !fit.noStrain && fit.ratioLow <= ratio && ratio <= fit.ratioHigh &&
                   AxisInside(angle, fit.angleLow, fit.angleHigh);
    }
    const double lnMedian = Median(lnErrors), angleMedian = Median(angleErrors);
    qInfo("median ln R error %+.4f, median angle error %.2f deg, truth inside in %d of 20", lnMedian,
          angleMedian, covered);
    QVERIFY2(std::fabs(lnMedian) < 0.02, qPrintable(QString::number(lnMedian)));
    QVERIFY2(angleMedian < 2.0, qPrintable(QString::number(angleMedian)));
    QVERIFY2(covered >= 17, qPrintable(QString::number(covered)));
}

// At 30 units between centres the short axis of R = 5 is about 10 units long, and rounding the
// coordinates to whole units alone made ln R 0.011-0.018 too large before it was taken off.
void TestObjectiveFit::roundingBiasTakenOff()
{
    std::vector<double> lnErrors;
    for (uint64_t seed = 1; seed <= 9; ++seed) {
        const auto data = HardCore(3000, 5.0, (double(seed) * 23 - 80) * kDeg, 30, seed);
        ObjectiveFitOptions options;
        options.resamples = 0;
        lnErrors.push_back(std::log(FitObjectiveEllipse(data, options).ratio / 5.0));
    }
    const double median = Median(lnErrors);
    qInfo("R 5 at 30 units spacing: median ln R error %+.4f", median);
    QVERIFY2(std::fabs(median) < 0.006, qPrintable(QString::number(median)));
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
    QVERIFY(e.ok);
    QVERIFY(std::fabs(std::log(e.ratio / truth.ratio)) < 0.05);
    QVERIFY(AxisDifference(e.angle, truth.angle) < 2 * kDeg);
}

void TestObjectiveFit::duplicatesAndCollinearPoints()
{
    // All on one line: no ellipse, and no crash or endless search.
    std::vector<DataPoint> line;
    for (int k = 0; k < 50; ++k)
        line.push_back({k * 10, 0});
    QVERIFY(!FitObjectiveEllipse(line).ok);
    const ObjectiveFit lineFit = FitObjectiveEllipseWithConfidence(line);
    QVERIFY(!lineFit.estimate.ok);
    QCOMPARE(ObjectiveFitText(lineFit, 0),
             QStringLiteral("No ellipse fits these points (do they lie on one line?)."));
    // Every point twice: the copies add nothing; the fit and the count are those of one copy.
    const auto once = HardCore(100, 2.0, 0.3, 300, 1);
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const ObjectiveFit a = FitObjectiveEllipseWithConfidence(once),
                       b = FitObjectiveEllipseWithConfidence(twice);
    QVERIFY(a.estimate.ok && b.estimate.ok);
    QCOMPARE(b.estimate.ratio, a.estimate.ratio);
    QCOMPARE(b.ratioHigh, a.ratioHigh);
    QCOMPARE(b.pointsUsed, 100);
    // 29 distinct centres, each twice, are still too few.
    const std::vector<DataPoint> few(once.begin(), once.begin() + kMinPointsForObjectiveFit - 1);
    auto fewTwice = few;
    fewTwice.insert(fewTwice.end(), few.begin(), few.end());
    QVERIFY(!FitObjectiveEllipseWithConfidence(fewTwice).estimate.ok);
}

void TestObjectiveFit::lineText_data()
{
    QTest::addColumn<ObjectiveFit>("fit");
    QTest::addColumn<double>("refDegrees");
    QTest::addColumn<QString>("text");
    auto strained = [](double ratio, double low, double high, double deg, double lowDeg, double highDeg,
                       int n) {
        ObjectiveFit f;
        f.estimate.ok = true;
        f.estimate.ratio = ratio;
        f.estimate.angle = deg * kDeg;
        f.ratioLow = low;
        f.ratioHigh = high;
        f.angleLow = lowDeg * kDeg;
        f.angleHigh = highDeg * kDeg;
        f.pointsUsed = n;
        return f;
    };
    QTest::newRow("strained") << strained(2.0345, 1.951, 2.114, 30, 27.94, 31.46, 300) << 0.0
                              << QStringLiteral(
                                     "Objective fit: R = 2.03 (1.95 to 2.11), angle to ref. line 30.0 "
                                     "(27.9 to 31.5), 300 points");
    QTest::newRow("to a reference line at 40 deg")
        << strained(2.0345, 1.951, 2.114, 30, 27.94, 31.46, 300) << 40.0
        << QStringLiteral("Objective fit: R = 2.03 (1.95 to 2.11), angle to ref. line -10.0 (-12.1 to -8.5), "
                          "300 points");
    QTest::newRow("interval across 90")
        << strained(1.5, 1.4, 1.6, 88, 80, -84, 150) << 0.0
        << QStringLiteral(
               "Objective fit: R = 1.50 (1.40 to 1.60), angle to ref. line 88.0 (80.0 to -84.0 through 90), "
               "150 points");
    QTest::newRow("across 90 only after the reference line")
        << strained(1.5, 1.4, 1.6, 10, 2, 18, 150) << -75.0
        << QStringLiteral(
               "Objective fit: R = 1.50 (1.40 to 1.60), angle to ref. line 85.0 (77.0 to -87.0 through 90), "
               "150 points");
    QTest::newRow("a hair below zero is 0.0")
        << strained(3, 2.9, 3.1, -0.04, -1, 1, 500) << 0.0
        << QStringLiteral(
               "Objective fit: R = 3.00 (2.90 to 3.10), angle to ref. line 0.0 (-1.0 to 1.0), 500 points");
    QTest::newRow("few points: warned")
        << strained(3, 2.5, 3.6, 45, 40, 50, 45) << 0.0
        << QStringLiteral(
               "Objective fit: R = 3.00 (2.50 to 3.60), angle to ref. line 45.0 (40.0 to 50.0), 45 points: "
               "wide interval");
    ObjectiveFit none = strained(1.043, 1.0, 1.121, 12, 12, 12, 300);
    none.noStrain = true;
    QTest::newRow("no strain") << none << 0.0
                               << QStringLiteral(
                                      "Objective fit: no strain detected (R = 1.04, 95 %: up to 1.12), "
                                      "300 points");
    ObjectiveFit refused;
    refused.pointsUsed = 12;
    QTest::newRow("refused") << refused << 0.0
                             << QStringLiteral(
                                    "The objective fit needs at least 30 points; the dataset has 12.");
}

void TestObjectiveFit::lineText()
{
    QFETCH(ObjectiveFit, fit);
    QFETCH(double, refDegrees);
    QFETCH(QString, text);
    QCOMPARE(ObjectiveFitText(fit, refDegrees * kDeg), text);
}

void TestObjectiveFit::progressAndCancel()
{
    const auto data = HardCore(2000, 2.0, 0.4, 100, 7);
    std::vector<std::pair<int, int>> calls;
    ObjectiveFitOptions options;
    options.progress = [&](int done, int total) { calls.emplace_back(done, total); };
    const ObjectiveFit whole = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(whole.estimate.ok && !whole.cancelled);
    QCOMPARE(whole.resamplesUsed, 500);
    QVERIFY(calls.size() >= 10);
    QCOMPARE(calls.back(), std::make_pair(500, 500));
    QVERIFY(std::is_sorted(calls.begin(), calls.end()));

    // Cancelled from the progress report half way: it stops there and says so.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    int last = 0;
    options.progress = [&](int done, int) {
        last = done;
        if (done >= 250)
            cancel = true;
    };
    const ObjectiveFit stopped = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(stopped.cancelled);
    QCOMPARE(last, 250);

    // Cancelled before it starts: nothing is fitted.
    const ObjectiveFit never = FitObjectiveEllipseWithConfidence(data, options);
    QVERIFY(never.cancelled);
    QVERIFY(!never.estimate.ok);
}

void TestObjectiveFit::cancelStopsALargeFitQuickly()
{
    const auto data = HardCore(kMaxPoints, 1.0, 0, 60, 8);
    for (int delayMs : {20, 150, 400}) {
        std::atomic<bool> cancel{false};
        ObjectiveFitOptions options;
        options.cancel = &cancel;
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            cancelledAt = std::chrono::steady_clock::now();
            cancel = true;
        });
        const ObjectiveFit fit = FitObjectiveEllipseWithConfidence(data, options);
        const auto returned = std::chrono::steady_clock::now();
        canceller.join();
        if (!fit.cancelled) {
            qInfo("the fit finished in less than %d ms", delayMs);
            continue;
        }
        const double late = std::chrono::duration<double>(returned - cancelledAt).count();
        qInfo("cancelled after %d ms: returned %.3f s later", delayMs, late);
        QVERIFY2(late < 0.2, qPrintable(QString::number(late)));
    }
}

QTEST_GUILESS_MAIN(TestObjectiveFit)
#include "tst_objectivefit.moc"
