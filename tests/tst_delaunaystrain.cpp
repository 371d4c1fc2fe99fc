#include "core/strain/delaunaystrain.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>

using namespace fry;

// The Delaunay natural-neighbour strain method on centres of known strain, its refusals, and
// the habits every strain method shares (cancel, progress, the same answer for the same seed).
class TestDelaunayStrain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recoversPureShear_data();
    void recoversPureShear();
    void recoversSimpleShear();
    void undeformedGivesNoStrain();
    void clickErrorTakenOff();
    void refusals_data();
    void refusals();
    void latticeAndNonFiniteInput();
    void cancelAndProgress();
    void sameSeedSameAnswer();
    void translationInvariance();
};

namespace {

constexpr double kDeg = kTruePi / 180;

std::vector<PlanePoint> Planar(const std::vector<DataPoint> &points)
{
    std::vector<PlanePoint> out;
    for (const DataPoint &p : points)
        out.push_back({double(p.x), double(p.y)});
    return out;
}

std::vector<Point2> HardCore(int n, uint64_t seed)
{
    SyntheticOptions options;
    options.points = n;
    options.width = options.height = 1000 * std::sqrt(double(n));
    options.seed = seed;
    return HardCorePoints(options);
}

StrainMethodOptions Quick()
{
    StrainMethodOptions options;
    options.resamples = 200;
    return options;
}

double AxisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, kTruePi));
}

} // namespace

void TestDelaunayStrain::recoversPureShear_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("axisTolerance");
    QTest::newRow("R 1.5 at 0") << 1.5 << 0.0 << 8.0;
    QTest::newRow("R 1.5 at -60") << 1.5 << -60.0 << 8.0;
    QTest::newRow("R 3 at 45") << 3.0 << 45.0 << 3.0;
    QTest::newRow("R 3 at 90") << 3.0 << 90.0 << 3.0;
    QTest::newRow("R 5 at -20") << 5.0 << -20.0 << 3.0;
}

// The estimate lies near the truth and inside its own region, which excludes R = 1.
void TestDelaunayStrain::recoversPureShear()
{
    QFETCH(double, ratio);
    QFETCH(double, angle);
    QFETCH(double, axisTolerance);
    const StrainMethodFit fit =
        FitDelaunayStrain(Planar(PureShear(HardCore(800, 7), ratio, angle * kDeg)), Quick());
    QVERIFY2(fit.ok, qPrintable(fit.refusal));
    QVERIFY2(std::fabs(std::log(fit.ratio / ratio)) < 0.12, qPrintable(QString::number(fit.ratio)));
    QVERIFY2(AxisDifference(fit.angle, angle * kDeg) < axisTolerance * kDeg,
             qPrintable(QString::number(fit.angle / kDeg)));
    QVERIFY(fit.region.ok);
    QVERIFY(!fit.region.noStrain);
    QVERIFY(fit.region.ratioLow < fit.ratio && fit.ratio < fit.region.ratioHigh);
    QVERIFY(fit.used > 400 && fit.used < 800); // the border's centres give no neighbours
    QCOMPARE(fit.resamplesUsed, 200);
}

void TestDelaunayStrain::recoversSimpleShear()
{
    const KnownStrain truth = SimpleShearStrain(1.0);
    const StrainMethodFit fit = FitDelaunayStrain(Planar(SimpleShear(HardCore(800, 3), 1.0)), Quick());
    QVERIFY(fit.ok);
    QVERIFY2(std::fabs(std::log(fit.ratio / truth.ratio)) < 0.12, qPrintable(QString::number(fit.ratio)));
    QVERIFY(AxisDifference(fit.angle, truth.angle) < 4 * kDeg);
}

// Undeformed centres: R near 1, and most of several datasets detect no strain (the region is
// a 95 % one, so a single dataset may miss).
void TestDelaunayStrain::undeformedGivesNoStrain()
{
    int none = 0;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        const StrainMethodFit fit = FitDelaunayStrain(Planar(PureShear(HardCore(800, seed), 1, 0)), Quick());
        QVERIFY(fit.ok);
        QVERIFY2(std::log(fit.ratio) < 0.12, qPrintable(QString::number(fit.ratio)));
        none += fit.region.noStrain;
        if (fit.region.noStrain)
            QCOMPARE(fit.region.ratioLow, 1.0);
    }
    QVERIFY2(none >= 3, qPrintable(QString::number(none)));
}

// Clicked centres carry an error in every direction, which adds to every neighbour vector and
// pulls the estimate towards no strain, most at strong strain. The method is not told the error:
// it takes it off by itself, so the region still holds the truth. (Without the correction, these
// datasets' regions all missed R 5, the estimates 0.12 low on average.)
void TestDelaunayStrain::clickErrorTakenOff()
{
    constexpr double ratio = 5, angle = 0.5;
    double shift = 0;
    int held = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        GrainSetOptions options;
        options.grains = 1000;
        options.seed = seed;
        std::vector<Grain> grains = DeformGrains(NonOverlappingGrains(options), ratio, angle);
        std::vector<PlanePoint> exact, clicked;
        for (const Grain &g : grains)
            exact.push_back({g.x, g.y});
        AddCentreError(grains, 0.15 * MeanNearestNeighbourDistance(grains), seed + 100);
        for (const Grain &g : grains)
            clicked.push_back({g.x, g.y});
        const StrainMethodFit fromExact = FitDelaunayStrain(exact, Quick());
        const StrainMethodFit fromClicked = FitDelaunayStrain(clicked, Quick());
        QVERIFY(fromExact.ok && fromClicked.ok);
        shift += std::log(fromClicked.ratio / fromExact.ratio) / 4;
        held += fromClicked.region.ratioLow <= ratio && ratio <= fromClicked.region.ratioHigh;
    }
    QVERIFY2(std::fabs(shift) < 0.09, qPrintable(QString::number(shift)));
    QVERIFY2(held >= 3, qPrintable(QString::number(held)));
}

void TestDelaunayStrain::refusals_data()
{
    QTest::addColumn<std::vector<PlanePoint>>("points");
    QTest::addColumn<QString>("mentions");
    std::vector<PlanePoint> few, duplicates, line, same, nearLine;
    for (int i = 0; i < kMinPointsForDelaunayStrain - 1; ++i)
        few.push_back({double(i % 7) * 10, double(i / 7) * 13 + i % 2});
    for (int i = 0; i < 60; ++i)
        duplicates.push_back({double(i % 20) * 10, double((i % 20) * (i % 20) % 11) * 9});
    for (int i = 0; i < 200; ++i) {
        line.push_back({i * 3.0, i * 1.5 + 7});
        same.push_back({5, 5});
        nearLine.push_back({i * 3.0, i * 1.5 + 7 + (i == 100 ? 1e-9 : 0.0)});
    }
    QTest::newRow("empty") << std::vector<PlanePoint>{} << "Too few";
    QTest::newRow("one short of the floor") << few << "Too few";
    QTest::newRow("duplicates count once") << duplicates << "distinct";
    QTest::newRow("all on a line") << line << "line";
    QTest::newRow("all at one place") << same << "Too few";
    QTest::newRow("a line with one point a hair off") << nearLine << "line";
}

void TestDelaunayStrain::refusals()
{
    QFETCH(std::vector<PlanePoint>, points);
    QFETCH(QString, mentions);
    const StrainMethodFit fit = FitDelaunayStrain(points, Quick());
    QVERIFY(!fit.ok);
    QVERIFY(!fit.cancelled);
    QVERIFY2(fit.refusal.contains(mentions), qPrintable(fit.refusal));
    QVERIFY(std::isfinite(fit.ratio) && std::isfinite(fit.angle));
}

// A square lattice (every cell's corners on one circle) and points with NaN or infinite
// coordinates among them: an answer, finite, with the bad points left out.
void TestDelaunayStrain::latticeAndNonFiniteInput()
{
    std::vector<PlanePoint> lattice;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            lattice.push_back({i * 10.0, j * 10.0});
    const StrainMethodFit square = FitDelaunayStrain(lattice, Quick());
    QVERIFY(square.ok);
    QVERIFY(std::isfinite(square.ratio) && square.ratio < 1.05); // no diagonals counted

    std::vector<PlanePoint> points = Planar(PureShear(HardCore(400, 5), 2, 0.3));
    const StrainMethodFit clean = FitDelaunayStrain(points, Quick());
    points.push_back({std::numeric_limits<double>::quiet_NaN(), 4});
    points.push_back({3, std::numeric_limits<double>::infinity()});
    const StrainMethodFit dirty = FitDelaunayStrain(points, Quick());
    QVERIFY(dirty.ok);
    QCOMPARE(dirty.ratio, clean.ratio);
    QCOMPARE(dirty.region.ratioHigh, clean.region.ratioHigh);
}

void TestDelaunayStrain::cancelAndProgress()
{
    const auto points = Planar(PureShear(HardCore(600, 2), 2, 0));
    std::atomic<bool> cancel{true};
    StrainMethodOptions options = Quick();
    options.cancel = &cancel;
    const StrainMethodFit stopped = FitDelaunayStrain(points, options);
    QVERIFY(stopped.cancelled);
    QVERIFY(!stopped.ok);
    QVERIFY(stopped.refusal.isEmpty());

    // Cancelled from the progress callback part-way through the resamples.
    cancel = false;
    int calls = 0, lastDone = 0, total = 0;
    options.progress = [&](int done, int of) {
        ++calls;
        QVERIFY(done > lastDone);
        lastDone = done;
        total = of;
        if (done >= of / 2)
            cancel = true;
    };
    const StrainMethodFit halfway = FitDelaunayStrain(points, options);
    QVERIFY(halfway.cancelled);
    QVERIFY(!halfway.ok);
    QCOMPARE(total, 200);
    QVERIFY(lastDone < 200);

    cancel = false;
    lastDone = 0;
    options.progress = [&](int done, int of) {
        lastDone = done;
        total = of;
    };
    const StrainMethodFit finished = FitDelaunayStrain(points, options);
    QVERIFY(finished.ok);
    QCOMPARE(lastDone, 200);
    QVERIFY(calls > 0);
}

void TestDelaunayStrain::sameSeedSameAnswer()
{
    const auto points = Planar(PureShear(HardCore(600, 4), 2.5, 0.7));
    const StrainMethodFit a = FitDelaunayStrain(points, Quick());
    const StrainMethodFit b = FitDelaunayStrain(points, Quick());
    QCOMPARE(a.ratio, b.ratio);
    QCOMPARE(a.angle, b.angle);
    QCOMPARE(a.region.ratioLow, b.region.ratioLow);
    QCOMPARE(a.region.ratioHigh, b.region.ratioHigh);
    QCOMPARE(a.region.angleLow, b.region.angleLow);
    QCOMPARE(a.region.angleHigh, b.region.angleHigh);
    // The order the centres come in does not matter either.
    std::vector<PlanePoint> reversed(points.rbegin(), points.rend());
    const StrainMethodFit c = FitDelaunayStrain(reversed, Quick());
    QCOMPARE(c.ratio, a.ratio);
    QCOMPARE(c.region.ratioHigh, a.region.ratioHigh);
    // Another seed moves the region's edges, not the estimate.
    StrainMethodOptions other = Quick();
    other.seed = 99;
    const StrainMethodFit d = FitDelaunayStrain(points, other);
    QCOMPARE(d.ratio, a.ratio);
    QVERIFY(d.region.ratioHigh != a.region.ratioHigh);
}

void TestDelaunayStrain::translationInvariance()
{
    const auto points = Planar(PureShear(HardCore(600, 8), 3, -0.4));
    std::vector<PlanePoint> moved;
    for (const PlanePoint &p : points)
        moved.push_back({p.x + 123456.0, p.y - 65432.0});
    const StrainMethodFit a = FitDelaunayStrain(points, Quick());
    const StrainMethodFit b = FitDelaunayStrain(moved, Quick());
    QVERIFY(a.ok && b.ok);
    // The triangulation of nearly cocircular centres can flip with the last digits, and the
    // passes then take another way to their fixed point; the smoothing leaves a scatter of about
    // 0.07 of the interval's half-width between such runs: equal within a quarter of it.
    const double halfWidth = std::log(a.region.ratioHigh / a.region.ratioLow) / 2;
    QVERIFY2(std::fabs(std::log(a.ratio / b.ratio)) < 0.25 * halfWidth,
             qPrintable(QStringLiteral("%1 and %2, half-width %3").arg(a.ratio).arg(b.ratio).arg(halfWidth)));
    QVERIFY(AxisDifference(a.angle, b.angle) < 2 * kDeg);
    // The widths rest on resampling some twenty blocks of centres of the two runs' own
    // neighbours, and measured that way differ by up to a quarter.
    const double otherHalfWidth = std::log(b.region.ratioHigh / b.region.ratioLow) / 2;
    QVERIFY2(std::fabs(std::log(otherHalfWidth / halfWidth)) < 0.3,
             qPrintable(QString::number(otherHalfWidth / halfWidth)));
}

QTEST_GUILESS_MAIN(TestDelaunayStrain)
#include "tst_delaunaystrain.moc"
