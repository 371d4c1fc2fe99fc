#include <QMetaType>
#include "core/strain/strainmethods.h"
#include "core/strain/synthetic.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace fry;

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
};

namespace {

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

StrainMethodFit Region(double ratio, double low, double high, double angleLow, double angleHigh, bool noStrain = false)
{
    StrainMethodFit fit;
    fit.ok = true;
    fit.ratio = ratio;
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
    QVERIFY(!MethodFromWord(QStringLiteral("Fry")));
    QVERIFY(!MethodFromWord(QString()));
    QVERIFY(MethodNeedsGrains(StrainMethod::RfPhi) && MethodNeedsGrains(StrainMethod::NormalizedFry));
    QVERIFY(!MethodNeedsGrains(StrainMethod::Fry) && !MethodNeedsGrains(StrainMethod::Delaunay));
}

void TestStrainMethods::knownStrainByEveryMethod_data()
{
    QTest::addColumn<int>("method");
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
    QVERIFY2(std::fabs(std::log(fit.ratio / ratio)) < 0.12, qPrintable(QString::number(fit.ratio)));
    QVERIFY(std::fabs(std::remainder(fit.angle - angle, std::numbers::pi)) < 0.1);
    QVERIFY(fit.region.ok && !fit.region.noStrain);
    QVERIFY(fit.region.ratioLow < fit.ratio && fit.ratio < fit.region.ratioHigh);
    QVERIFY(fit.used > 300);
    // The Fry fit also hands over its own result, the same estimate.
    if (StrainMethod(method) == StrainMethod::Fry)
        QCOMPARE(objective.estimate.ratio, fit.ratio);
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
    QVERIFY(!few.refusal.isEmpty());
}

void TestStrainMethods::mixedSizesNameTheBetterMethod_data()
{
    QTest::addColumn<double>("spread");
    QTest::addColumn<bool>("warned");
    QTest::newRow("equal sizes") << 0.0 << false;
    QTest::newRow("some spread") << 0.15 << false;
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
    QTest::newRow("overlapping") << Region(2, 1.8, 2.2, 20, 40) << Region(2.3, 2.1, 2.5, 35, 50) << true;
    QTest::newRow("ratios apart") << Region(2, 1.8, 2.2, 20, 40) << Region(2.6, 2.3, 2.9, 25, 35) << false;
    QTest::newRow("axes apart") << Region(2, 1.8, 2.2, 20, 40) << Region(2, 1.8, 2.2, 50, 70) << false;
    QTest::newRow("across 90 degrees") << Region(2, 1.8, 2.2, 80, -80) << Region(2, 1.9, 2.1, -85, -70) << true;
    QTest::newRow("no strain meets any axis")
        << Region(1.1, 1, 1.3, 0, 0, true) << Region(1.2, 1.1, 1.4, 60, 70) << true;
    QTest::newRow("not fitted") << StrainMethodFit() << Region(2, 1.8, 2.2, 20, 40) << false;
    // With the resamples' spreads: ln R within 1.96 combined sigmas, then apart though the
    // intervals overlap (a narrow interval beside another).
    QTest::newRow("ratios within 1.96 sigma")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.05, 5) << Spread(Region(2.15, 1.95, 2.4, 25, 45), 0.05, 5) << true;
    QTest::newRow("ratios apart, intervals overlapping")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.03, 5) << Spread(Region(2.3, 2.1, 2.5, 25, 45), 0.03, 5) << false;
    QTest::newRow("narrow beside wide")
        << Spread(Region(2.32, 2.28, 2.36, 28, 32), 0.009, 2) << Spread(Region(2.4, 2.0, 2.9, 20, 40), 0.09, 10)
        << true;
    QTest::newRow("doubled axes apart")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.05, 3) << Spread(Region(2, 1.8, 2.2, 30, 50), 0.05, 3) << false;
    QTest::newRow("doubled axes across 90 degrees")
        << Spread(Region(2, 1.8, 2.2, 86, 90), 0.05, 6) << Spread(Region(2, 1.8, 2.2, -90, -86), 0.05, 6) << true;
    QTest::newRow("no strain has every axis")
        << Spread(Region(1.05, 1, 1.2, 0, 0, true), 0.05, 90) << Spread(Region(1.1, 1.0, 1.25, 60, 70), 0.05, 3)
        << true;
    QTest::newRow("one without spreads: intervals")
        << Spread(Region(2, 1.8, 2.2, 20, 40), 0.03, 5) << Region(2.3, 2.1, 2.5, 35, 50) << true;
}

void TestStrainMethods::agreement()
{
    QFETCH(StrainMethodFit, a);
    QFETCH(StrainMethodFit, b);
    QFETCH(bool, agree);
    QCOMPARE(MethodsAgree(a, b), agree);
    QCOMPARE(MethodsAgree(b, a), agree);
}

QTEST_GUILESS_MAIN(TestStrainMethods)
#include "tst_strainmethods.moc"
