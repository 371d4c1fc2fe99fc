/*
 * Checks the strain estimators on synthetic grains whose strain is known, then the parts beneath
 * them on hand-picked numbers. The end-to-end tests pack grains, deform them and run the methods
 * on the result, while the agreement tests skip the fitting and build results by hand. The others
 * cover the step from second moments to a strain, the map that undoes a strain, and the resampling
 * loop. Strains are also handled as points in a plane whose distance from the origin is ln R, so R
 * = 1 is the origin. Fixed seeds are passed wherever grains are generated.
 */
#include <QMetaType>
#include "core/strain/resampling.h"
#include "core/strain/strainmethods.h"
#include "core/strain/synthetic.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace fry;

// Lets the type be a column of a test table. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(fry::StrainMethodFit)

// The strain methods side by side: their words, what each needs, one known strain found by all
// of them, and when two results agree.
class TestStrainMethods : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void words();
    void knownStrainByEveryMethod_data();
    void knownStrainByEveryMethod();
    void shapeMethodsNeedGrains();
    void mixedSizesNameTheBetterMethod_data();
    void mixedSizesNameTheBetterMethod();
    void agreement_data();
    void agreement();
    void strainOfMoment_data();
    void strainOfMoment();
    void unstrainMakesACircle_data();
    void unstrainMakesACircle();
    void resamplingLoop();
};

namespace {

// Grains are packed first and deformed afterwards, so centres and shapes carry the same strain,
// and points and grains keep the same order. The angle is in radians.
StrainMethodInput GrainDataset(double ratio, double angle, uint64_t seed, double radiusSpread = 0.2)
{
    GrainSetOptions options;
    options.grains = 600;
    options.radiusSpread = radiusSpread;
    options.initialRatio = 1.4;
    options.seed = seed;
    const std::vector<Grain> grains = DeformGrains(NonOverlappingGrains(options), ratio, angle);
    StrainMethodInput input;
    input.points = GrainCentres(grains);
    input.grains.assign(grains.begin(), grains.end());
    return input;
}

// Builds a fitted result by hand from a ratio, its interval and an axis interval in degrees. The
// axis is the plain average of the two bounds, so it lies inside the interval only when the low
// bound is the smaller: 80 to -80, which runs across 90, averages to 0. The rows that add spreads
// therefore write their bounds in rising order.
StrainMethodFit Region(double ratio, double low, double high, double angleLow, double angleHigh, bool noStrain = false)
{
    StrainMethodFit fit;
    fit.ok = true;
    fit.ratio = ratio;
    // The braces fill the region by position, so this line depends on the order of its fields.
    fit.region = {true, low, high, angleLow * std::numbers::pi / 180, angleHigh * std::numbers::pi / 180, noStrain};
    fit.angle = (fit.region.angleLow + fit.region.angleHigh) / 2;
    return fit;
}

// A result with its resamples' spreads of ln R and of the doubled axis angle (degrees).
StrainMethodFit Spread(StrainMethodFit fit, double lnRatioSd, double doubledAngleSdDegrees)
{
    fit.region.lnRatioSd = lnRatioSd;
    fit.region.doubledAngleSd = doubledAngleSdDegrees * std::numbers::pi / 180;
    return fit;
}

} // namespace

void TestStrainMethods::words()
{
    for (const StrainMethod m : kStrainMethods)
        QCOMPARE(MethodFromWord(MethodWord(m)), m);
    // Unknown and null text give an empty result, not some default method.
    QVERIFY(!MethodFromWord(QStringLiteral("Fry")));
    QVERIFY(!MethodFromWord(QString()));
    QVERIFY(MethodNeedsGrains(StrainMethod::RfPhi) && MethodNeedsGrains(StrainMethod::NormalizedFry));
    QVERIFY(!MethodNeedsGrains(StrainMethod::Fry) && !MethodNeedsGrains(StrainMethod::Delaunay));
}

void TestStrainMethods::knownStrainByEveryMethod_data()
{
    QTest::addColumn<int>("method");
    // Rows come from the list of methods itself, so a method added there is tested here too.
    for (const StrainMethod m : kStrainMethods)
        QTest::newRow(qPrintable(MethodWord(m))) << int(m);
}

void TestStrainMethods::knownStrainByEveryMethod()
{
    QFETCH(int, method);
    const double ratio = 2.5, angle = 0.6;
    const StrainMethodInput input = GrainDataset(ratio, angle, 5);
    StrainMethodOptions options;
    options.resamples = 200;
    ObjectiveFit objective;
    const StrainMethodFit fit = RunStrainMethod(StrainMethod(method), input, options, &objective);
    QVERIFY2(fit.ok, qPrintable(fit.refusal));
    // The error is measured in ln R, which treats too high and too low alike: 0.12 allows about
    // 2.22 to 2.82 for a true 2.5.
    QVERIFY2(std::fabs(std::log(fit.ratio / ratio)) < 0.12, qPrintable(QString::number(fit.ratio)));
    // An axis turned by half a turn is the same axis, so the difference is taken modulo pi.
    QVERIFY(std::fabs(std::remainder(fit.angle - angle, std::numbers::pi)) < 0.1);
    QVERIFY(fit.region.ok && !fit.region.noStrain);
    QVERIFY(fit.region.ratioLow < fit.ratio && fit.ratio < fit.region.ratioHigh);
    QVERIFY(fit.used > 300);
    // The Fry fit also hands over its own result, the same estimate.
    if (StrainMethod(method) == StrainMethod::Fry)
        QCOMPARE(objective.ratio, fit.ratio);
    // Every method agrees with the truth's neighbourhood: the methods cross-check.
    const StrainMethodFit fry = RunStrainMethod(StrainMethod::Fry, input, options);
    QVERIFY(MethodsAgree(fit, fry));
}

void TestStrainMethods::shapeMethodsNeedGrains()
{
    StrainMethodInput input = GrainDataset(2, 0, 9);
    input.grains.clear();
    for (const StrainMethod m : {StrainMethod::RfPhi, StrainMethod::NormalizedFry}) {
        const StrainMethodFit fit = RunStrainMethod(m, input, StrainMethodOptions());
        QVERIFY(!fit.ok);
        QCOMPARE(fit.refusal, NoGrainShapesText());
    }
    // The centre methods work from the points alone.
    StrainMethodOptions options;
    options.resamples = 50;
    QVERIFY(RunStrainMethod(StrainMethod::Delaunay, input, options).ok);
    // Too few points: the Fry fit's own refusal.
    input.points.resize(5);
    const StrainMethodFit few = RunStrainMethod(StrainMethod::Fry, input, options);
    QVERIFY(!few.ok);
    // Only the presence of a reason is checked here, not its wording.
    QVERIFY(!few.refusal.isEmpty());
}

void TestStrainMethods::mixedSizesNameTheBetterMethod_data()
{
    QTest::addColumn<double>("spread");
    QTest::addColumn<bool>("warned");
    QTest::newRow("equal sizes") << 0.0 << false;
    QTest::newRow("some spread") << 0.15 << false;
    // Together the rows place the limit for the warning somewhere between a radius spread of 0.15
    // and 0.4.
    QTest::newRow("mixed sizes") << 0.4 << true;
}

// The Fry fit of grain centroids says when the grains' sizes are mixed enough that normalized
// Fry reads them better; the other methods do not.
void TestStrainMethods::mixedSizesNameTheBetterMethod()
{
    QFETCH(double, spread);
    QFETCH(bool, warned);
    const StrainMethodInput input = GrainDataset(2, 0.3, 11, spread);
    StrainMethodOptions options;
    options.resamples = 50;
    const StrainMethodFit fry = RunStrainMethod(StrainMethod::Fry, input, options);
    QVERIFY(fry.ok);
    QCOMPARE(fry.warning.contains(MixedSizesWarningText()), warned);
    QVERIFY(!RunStrainMethod(StrainMethod::NormalizedFry, input, options).warning.contains(MixedSizesWarningText()));
}

void TestStrainMethods::agreement_data()
{
    QTest::addColumn<StrainMethodFit>("a");
    QTest::addColumn<StrainMethodFit>("b");
    QTest::addColumn<bool>("agree");
    // Without spreads, both pairs of intervals must meet: the ratios share 2.1 to 2.2 and the axes
    // 35 to 40 degrees.
    QTest::newRow("overlapping") << Region(2, 1.8, 2.2, 20, 40) << Region(2.3, 2.1, 2.5, 35, 50) << true;
    QTest::newRow("ratios apart") << Region(2, 1.8, 2.2, 20, 40) << Region(2.6, 2.3, 2.9, 25, 35) << false;
    QTest::newRow("axes apart") << Region(2, 1.8, 2.2, 20, 40) << Region(2, 1.8, 2.2, 50, 70) << false;
    // 80 to -80 runs through 90 and means 80 to 100; -85 to -70 is the same as 95 to 110, so they
    // share 95 to 100.
    QTest::newRow("across 90 degrees") << Region(2, 1.8, 2.2, 80, -80) << Region(2, 1.9, 2.1, -85, -70) << true;
    // Where no strain is possible the axis has no meaning, so 0 against 60 to 70 degrees does not
    // count and the ratios decide.
    QTest::newRow("no strain meets any axis")
        << Region(1.1, 1, 1.3, 0, 0, true) << Region(1.2, 1.1, 1.4, 60, 70) << true;
    QTest::newRow("not fitted") << StrainMethodFit() << Region(2, 1.8, 2.2, 20, 40) << false;
    // With the resamples' spreads: ln R within 1.96 combined sigmas, then apart though the
    // intervals overlap (a narrow interval beside another).
    QTest::newRow("ratios within 1.96 sigma")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.05, 5) << Spread(Region(2.15, 1.95, 2.4, 25, 45), 0.05, 5) << true;
    // ln(2.3 / 2) is 0.140, above 1.96 * sqrt(0.03^2 + 0.03^2) = 0.083, although both intervals
    // contain 2.1 to 2.2.
    QTest::newRow("ratios apart, intervals overlapping")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.03, 5) << Spread(Region(2.3, 2.1, 2.5, 25, 45), 0.03, 5) << false;
    // ln(2.4 / 2.32) is 0.034, well below 1.96 * sqrt(0.009^2 + 0.09^2) = 0.177; the wide result's
    // spread dominates the limit.
    QTest::newRow("narrow beside wide")
        << Spread(Region(2.32, 2.28, 2.36, 28, 32), 0.009, 2) << Spread(Region(2.4, 2.0, 2.9, 20, 40), 0.09, 10)
        << true;
    // The axes 30 and 40 degrees are 20 apart when doubled, above 1.96 * sqrt(3^2 + 3^2) = 8.3.
    QTest::newRow("doubled axes apart")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.05, 3) << Spread(Region(2, 1.8, 2.2, 30, 50), 0.05, 3) << false;
    // The axes 88 and -88 double to 176 and -176, which are 8 apart round the circle, within 1.96
    // * sqrt(6^2 + 6^2) = 16.6.
    QTest::newRow("doubled axes across 90 degrees")
        << Spread(Region(2, 1.8, 2.2, 86, 90), 0.05, 6) << Spread(Region(2, 1.8, 2.2, -90, -86), 0.05, 6) << true;
    QTest::newRow("no strain has every axis")
        << Spread(Region(1.05, 1, 1.2, 0, 0, true), 0.05, 90) << Spread(Region(1.1, 1.0, 1.25, 60, 70), 0.05, 3)
        << true;
    // The same ratios as in the row of overlapping intervals above, but with one spread missing
    // the intervals decide, and the answer turns to agreement.
    QTest::newRow("one without spreads: intervals")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.03, 5) << Region(2.3, 2.1, 2.5, 35, 50) << true;
}

void TestStrainMethods::agreement()
{
    QFETCH(StrainMethodFit, a);
    QFETCH(StrainMethodFit, b);
    QFETCH(bool, agree);
    QCOMPARE(MethodsAgree(a, b), agree);
    // Agreement must not depend on which result comes first.
    QCOMPARE(MethodsAgree(b, a), agree);
}

void TestStrainMethods::strainOfMoment_data()
{
    QTest::addColumn<double>("xx");
    QTest::addColumn<double>("xy");
    QTest::addColumn<double>("yy");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDegrees");
    // The second moment of an ellipse of semi-axes a and b is proportional to a^2 and b^2.
    QTest::newRow("along x") << 9.0 << 0.0 << 1.0 << true << 3.0 << 0.0;
    // R is the root of the moments' quotient, here sqrt(4 / 1) = 2, with the axis along the larger
    // moment.
    QTest::newRow("along y") << 1.0 << 0.0 << 4.0 << true << 2.0 << 90.0;
    QTest::newRow("circle") << 2.0 << 0.0 << 2.0 << true << 1.0 << 0.0;
    // diag(9, 1) turned by 30 degrees.
    QTest::newRow("turned") << 7.0 << 2 * std::sqrt(3.0) << 3.0 << true << 3.0 << 30.0;
    // sqrt(1 + 2e-9) is about 1 + 1e-9. So small a strain shows whether digits are lost by
    // subtracting nearly equal numbers.
    QTest::newRow("nearly round") << 1.0 + 2e-9 << 0.0 << 1.0 << true << 1.0 + 1e-9 << 0.0;
    // The determinant 1 * 1 - 1 * 1 is zero: the short axis vanishes and R would be infinite.
    QTest::newRow("a line") << 1.0 << 1.0 << 1.0 << false << 0.0 << 0.0;
    QTest::newRow("negative") << -1.0 << 0.0 << -2.0 << false << 0.0 << 0.0;
    QTest::newRow("not finite") << qInf() << 0.0 << 1.0 << false << 0.0 << 0.0;
    QTest::newRow("nan") << qQNaN() << 0.0 << 1.0 << false << 0.0 << 0.0;
}

void TestStrainMethods::strainOfMoment()
{
    QFETCH(double, xx);
    QFETCH(double, xy);
    QFETCH(double, yy);
    QFETCH(bool, ok);
    // Starts away from any expected answer, so a call that reports success without writing the
    // strain fails below.
    PlanePoint strain{7, 7};
    // The arguments are the mean of the diagonal, half its difference and the off-diagonal term.
    // For the turned row they are 5, 2 and 3.464; hypot(2, 3.464) = 4 gives the principal moments
    // 5 + 4 = 9 and 5 - 4 = 1, hence R = 3.
    QCOMPARE(StrainOfMoment((xx + yy) / 2, (xx - yy) / 2, xy, strain), ok);
    if (!ok)
        return;
    QFETCH(double, ratio);
    QFETCH(double, angleDegrees);
    // ln R to its last digits, also where R is barely above 1.
    QVERIFY2(std::abs(std::hypot(strain.x, strain.y) - std::log(ratio)) <= 1e-15 * std::max(1.0, std::log(ratio)),
             qPrintable(QString::number(std::hypot(strain.x, strain.y), 'g', 17)));
    // A circle has no axis to compare. Otherwise the angles are compared modulo 180, since 90 and
    // -90 are one axis.
    if (ratio > 1)
        QVERIFY(std::abs(std::remainder(StrainAngleOf(strain) * 180 / std::numbers::pi - angleDegrees, 180.0)) < 1e-9);
}

void TestStrainMethods::unstrainMakesACircle_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angleDegrees");
    // At R = 1 the angle must not matter: the unit circle has to stay on itself.
    QTest::newRow("none") << 1.0 << 25.0;
    QTest::newRow("R 2 at 0") << 2.0 << 0.0;
    QTest::newRow("R 5 at 60") << 5.0 << 60.0;
    QTest::newRow("R 3 at -90") << 3.0 << -90.0;
}

void TestStrainMethods::unstrainMakesACircle()
{
    QFETCH(double, ratio);
    QFETCH(double, angleDegrees);
    const double angle = angleDegrees * std::numbers::pi / 180;
    // Both forms of the map take the ellipse of that strain (semi-axes sqrt R and 1 / sqrt R
    // along the axis) to the unit circle.
    for (const Unstrain &map : {Unstrain(ratio, angle), Unstrain(StrainPlanePoint(ratio, angle))}) {
        // The matrix is symmetric, and its determinant of 1 means that it keeps areas.
        QVERIFY(std::abs(map.xx * map.yy - map.xy * map.xy - 1) < 1e-12);
        for (int k = 0; k < 12; ++k) {
            const double t = 2 * std::numbers::pi * k / 12;
            // Points every 30 degrees of the parameter, in the ellipse's own frame; the next line
            // turns them by the axis angle. For R = 5 the semi-axes are 2.236 and 0.447.
            const double a = std::sqrt(ratio) * std::cos(t), b = std::sin(t) / std::sqrt(ratio);
            const PlanePoint p{a * std::cos(angle) - b * std::sin(angle), a * std::sin(angle) + b * std::cos(angle)};
            const PlanePoint u = map.Apply(p);
            QVERIFY2(std::abs(std::hypot(u.x, u.y) - 1) < 1e-12, qPrintable(QString::number(k)));
        }
    }
}

void TestStrainMethods::resamplingLoop()
{
    // The same seed gives the same draws; progress ends at the count; cancel stops before the
    // next resample.
    const auto run = [](uint64_t seed, const std::atomic<bool> *cancel, std::vector<std::pair<int, int>> *progress) {
        StrainMethodOptions options;
        options.resamples = 250;
        options.seed = seed;
        options.cancel = cancel;
        if (progress)
            options.progress = [progress](int done, int total) { progress->push_back({done, total}); };
        // Each draw tells how often each of the seven blocks was picked, so the counts must add up
        // to seven.
        BlockDraws draws(7);
        int n = 0;
        return ResampledDeviations(options, [&](std::mt19937_64 &random) -> std::optional<PlanePoint> {
            const std::vector<uint32_t> &drawn = draws.Draw(random);
            uint32_t total = 0;
            for (const uint32_t d : drawn)
                total += d;
            // QVERIFY cannot be used in a lambda that returns a value, so a wrong total is marked
            // by a negative point. Real counts are never negative, and the none_of check below
            // finds the mark.
            if (total != 7)
                return PlanePoint{-1, -1};
            // Every third resample has no fit.
            if (n++ % 3 == 2)
                return std::nullopt;
            // The counts of the first and last block let the result show which draws were made.
            return PlanePoint{double(drawn[0]), double(drawn[6])};
        });
    };
    std::vector<std::pair<int, int>> progress;
    const auto first = run(5, nullptr, &progress);
    QVERIFY(first.has_value());
    // 250 / 3 = 83 resamples have no fit, which leaves 167; they are left out, not drawn again.
    QCOMPARE(first->size(), size_t(250 - 250 / 3));
    QVERIFY(std::none_of(first->begin(), first->end(), [](PlanePoint p) { return p.x < 0; }));
    QCOMPARE(progress.back(), std::make_pair(250, 250));
    // The first report comes after two resamples, and the count includes those without a fit,
    // since it reaches 250 with 167 results.
    QCOMPARE(progress.front(), std::make_pair(2, 250));
    const auto again = run(5, nullptr, nullptr), other = run(6, nullptr, nullptr);
    const auto same = [](const std::vector<PlanePoint> &a, const std::vector<PlanePoint> &b) {
        // The sizes are compared first because this form of std::equal reads as many elements of b
        // as a has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](PlanePoint p, PlanePoint q) {
                   return p.x == q.x && p.y == q.y;
               });
    };
    QVERIFY(same(*first, *again));
    QVERIFY(!same(*first, *other));
    const std::atomic<bool> stop{true};
    // With the flag already set there is no result at all, not an empty or partial list.
    QVERIFY(!run(5, &stop, nullptr).has_value());

    // Square blocks: points in one square share a block, and every block holds a point.
    const ResampleBlocks blocks = SquareBlocks({{0.1, 0.1}, {0.9, 0.2}, {5.5, 0.5}, {0.3, 0.8}, {5.1, 5.9}}, 1.0);
    // With squares of side 1, points 0, 1 and 3 share a square and points 2 and 4 have one each;
    // the empty squares between them are not counted.
    QCOMPARE(blocks.count, size_t(3));
    QCOMPARE(blocks.blockOf[0], blocks.blockOf[1]);
    QCOMPARE(blocks.blockOf[0], blocks.blockOf[3]);
    QVERIFY(blocks.blockOf[2] != blocks.blockOf[0] && blocks.blockOf[4] != blocks.blockOf[2]);
}

QTEST_GUILESS_MAIN(TestStrainMethods)
#include "tst_strainmethods.moc"
