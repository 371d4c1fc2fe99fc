/*
 * Runs the normalized Fry fit on synthetic grains that are first packed without overlap and then
 * deformed by a chosen ratio and angle, so the right answer is known. The fit must recover that
 * strain with its confidence region around it, find none in most undeformed sets, and refuse
 * unsuitable input with an exact text and count. The vectors under the fit are checked separately
 * against lengths worked out by hand. Seeds are fixed, and angles are in radians except where a
 * message shows them.
 */
#include "core/strain/normalizedfry.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace fry;

// Normalized Fry on grains of known strain, its refusals and the vectors it draws.
class TestNormalizedFry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownStrain_data();
    void knownStrain();
    void noStrainWhenUndeformed();
    void refusals_data();
    void refusals();
    void vectors();
};

namespace {

constexpr double kDeg = kTruePi / 180;

// Whether the counter-clockwise axis interval low..high holds `angle`.
bool AxisInside(double angle, double low, double high)
{
    // Reduces an angle to 0 up to 180 degrees, because an axis turned by half a turn is the same
    // axis. With low 80 and high -84 degrees the width becomes 16; an axis at 89.5 is 9.5 past low
    // and inside, one at 0 is 100 past it and outside.
    auto turn = [](double a) { return a - kTruePi * std::floor(a / kTruePi); };
    return turn(angle - low) <= turn(high - low);
}

std::vector<Grain> Grains(int n, double spread, double ratio, double angle, uint64_t seed)
{
    GrainSetOptions options;
    options.grains = n;
    options.radiusSpread = spread;
    options.seed = seed;
    return DeformGrains(NonOverlappingGrains(options), ratio, angle);
}

Grain Round(double x, double y, double r)
{
    return {x, y, r, r, 0, kTruePi * r * r};
}

} // namespace

Q_DECLARE_METATYPE(std::vector<fry::Grain>)

void TestNormalizedFry::knownStrain_data()
{
    QTest::addColumn<std::vector<Grain>>("grains");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angle");
    // Polydisperse grains (sd of ln radius 0.3), whose plain Fry rim is blurred by the sizes.
    QTest::newRow("R 2.5 at 30 deg, polydisperse, enhanced")
        << Grains(1000, 0.3, 2.5, 30 * kDeg, 1) << true << 2.5 << 30 * kDeg;
    // Same seed as the row above, hence the same grains: the two rows differ only in the enhanced
    // flag.
    QTest::newRow("R 2.5 at 30 deg, polydisperse, all neighbours")
        << Grains(1000, 0.3, 2.5, 30 * kDeg, 1) << false << 2.5 << 30 * kDeg;
    QTest::newRow("R 4 at -70 deg, polydisperse")
        << Grains(1000, 0.3, 4.0, -70 * kDeg, 2) << true << 4.0 << -70 * kDeg;
    // One degree short of 90, so the angle interval can run across the wrap that AxisInside
    // handles.
    QTest::newRow("R 1.5 at 89 deg, equal-sized")
        << Grains(1000, 0, 1.5, 89 * kDeg, 3) << true << 1.5 << 89 * kDeg;
}

void TestNormalizedFry::knownStrain()
{
    QFETCH(std::vector<Grain>, grains);
    QFETCH(bool, enhanced);
    QFETCH(double, ratio);
    QFETCH(double, angle);
    const StrainMethodFit fit = FitNormalizedFry(grains, {}, enhanced);
    QVERIFY(fit.ok);
    QVERIFY(fit.refusal.isEmpty());
    QCOMPARE(fit.used, int(grains.size()));
    QVERIFY(fit.region.ok);
    QCOMPARE(fit.resamplesUsed, 500);
    const QString shown = QStringLiteral("R %1 (%2 to %3), axis %4 (%5 to %6)")
                              .arg(fit.ratio)
                              .arg(fit.region.ratioLow)
                              .arg(fit.region.ratioHigh)
                              .arg(fit.angle / kDeg)
                              .arg(fit.region.angleLow / kDeg)
                              .arg(fit.region.angleHigh / kDeg);
    // A bound on the logarithm treats too large and too small alike: for R = 2.5 it admits about
    // 2.35 to 2.65.
    QVERIFY2(std::fabs(std::log(fit.ratio / ratio)) < 0.06, qPrintable(shown));
    QVERIFY2(!fit.region.noStrain, qPrintable(shown));
    QVERIFY2(fit.region.ratioLow <= ratio && ratio <= fit.region.ratioHigh, qPrintable(shown));
    QVERIFY2(AxisInside(angle, fit.region.angleLow, fit.region.angleHigh), qPrintable(shown));
}

void TestNormalizedFry::noStrainWhenUndeformed()
{
    // The 95 % region holds R = 1 for nearly every undeformed set of polydisperse grains.
    int none = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        const StrainMethodFit fit = FitNormalizedFry(Grains(300, 0.3, 1.0, 0, seed));
        QVERIFY(fit.ok);
        none += fit.region.noStrain;
    }
    // If the region holds R = 1 in 95 % of sets, 8 or more of 10 come out about 99 % of the time.
    QVERIFY2(none >= 8, qPrintable(QString::number(none)));
}

void TestNormalizedFry::refusals_data()
{
    QTest::addColumn<std::vector<Grain>>("grains");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("used");
    const std::vector<Grain> some = Grains(200, 0.3, 2, 0.5, 5);
    QTest::newRow("no grains") << std::vector<Grain>()
                               << "Normalized Fry needs at least 30 grains; the dataset has 0." << 0;
    QTest::newRow("29 grains") << std::vector<Grain>(some.begin(), some.begin() + 29)
                               << "Normalized Fry needs at least 30 grains; the dataset has 29." << 29;
    // Grains without a size (points, lines, NaN) cannot be normalized and do not count.
    std::vector<Grain> degenerate(some.begin(), some.begin() + 40);
    // Spoils the even indices 0 to 28, five grains in each of three ways: a zero, a NaN and an
    // infinite position. That leaves 25 of 40, below the floor of 30.
    for (size_t k = 0; k < 15; ++k) {
        Grain &g = degenerate[k * 2];
        g.a = k % 3 == 0 ? 0.0 : g.a;
        g.b = k % 3 == 1 ? std::numeric_limits<double>::quiet_NaN() : g.b;
        g.x = k % 3 == 2 ? std::numeric_limits<double>::infinity() : g.x;
    }
    QTest::newRow("15 of 40 grains degenerate")
        << degenerate << "Normalized Fry needs at least 30 grains with a size; the dataset has 25 of 40."
        << 25;
    // Fifty grains pass the count, so the refusal must come from the geometry: every vector
    // between them has y = 0.
    std::vector<Grain> line;
    for (int k = 0; k < 50; ++k)
        line.push_back(Round(k * 100.0, 0, 40));
    QTest::newRow("grains on one line")
        << line << "No ellipse fits the normalized Fry vectors (do the grains lie on one line?)." << 50;
}

void TestNormalizedFry::refusals()
{
    QFETCH(std::vector<Grain>, grains);
    QFETCH(QString, refusal);
    QFETCH(int, used);
    const StrainMethodFit fit = FitNormalizedFry(grains);
    QVERIFY(!fit.ok);
    QVERIFY(!fit.cancelled);
    QCOMPARE(fit.refusal, refusal);
    QCOMPARE(fit.used, used);
}

void TestNormalizedFry::vectors()
{
    // Two touching grains of radii 10 and 30 lie at 1 whatever their size; a third of radius 5
    // at 60 units from the first is at 60 / 15 = 4; a grain without a size is left out.
    const std::vector<Grain> grains = {Round(0, 0, 10), Round(40, 0, 30), Round(0, 60, 5), Round(5, 5, 0)};
    auto lengths = [](const std::vector<PlanePoint> &v) {
        std::vector<double> l;
        for (const PlanePoint &p : v)
            l.push_back(std::hypot(p.x, p.y));
        std::sort(l.begin(), l.end());
        return l;
    };
    const std::vector<PlanePoint> near = NormalizedFryVectors(grains, 1.5);
    // Only the touching pair is within 1.5, and a pair gives a vector and its opposite. Which
    // comes first is left open, hence the fabs below.
    QCOMPARE(near.size(), size_t(2));
    QCOMPARE(near[0].x, -near[1].x);
    QCOMPARE(near[0].y, -near[1].y);
    QCOMPARE(std::fabs(near[0].x), 1.0);
    QCOMPARE(near[0].y, 0.0);
    // Grains 2 and 3 are sqrt(40^2 + 60^2) / 35 = 2.06 apart.
    const std::vector<double> all = lengths(NormalizedFryVectors(grains, 10));
    // Three pairs with a size give six vectors. Sorted, the equal lengths sit at 0-1, 2-3 and 4-5,
    // so looking at 0, 2 and 4 covers each pair.
    QCOMPARE(all.size(), size_t(6));
    QCOMPARE(all[0], 1.0);
    QCOMPARE(all[2], std::hypot(40.0, 60.0) / 35);
    QCOMPARE(all[4], 4.0);
    // A limit that admits nothing, a NaN limit and a single grain all give an empty result.
    QVERIFY(NormalizedFryVectors(grains, 0).empty());
    QVERIFY(NormalizedFryVectors(grains, std::numeric_limits<double>::quiet_NaN()).empty());
    QVERIFY(NormalizedFryVectors({Round(0, 0, 10)}, 5).empty());
}

QTEST_GUILESS_MAIN(TestNormalizedFry)
#include "tst_normalizedfry.moc"
