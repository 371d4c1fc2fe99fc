#include "core/strain/ellipsoid.h"
#include "util/angles.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <random>

using namespace fry;

// The geometry of oriented sections (planes, rakes, trend and plunge, the photograph's side),
// the sections of a known ellipsoid, and the best-fit ellipsoid from sections with its
// intervals and refusals.
class TestEllipsoid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void photographToRake_data();
    void photographToRake();
    void planeVectors_data();
    void planeVectors();
    void rakeAndTrendRoundTrip();
    void shapeFigures();
    void recoversKnownEllipsoid_data();
    void recoversKnownEllipsoid();
    void refusals_data();
    void refusals();
    void intervalsFromStatedErrors();
    void intervalsFromResampledReadings();
    void cancelStops();
};

namespace {

// The sections of `e` cut by `planes`, exact, each with a stated interval of +-`logError` in
// ln R and +-`rakeError` degrees.
std::vector<SectionReading> ExactSections(const StrainEllipsoid &e, const std::vector<SectionPlane> &planes,
                                          double logError = 0.02, double rakeError = 1)
{
    std::vector<SectionReading> out;
    for (const SectionPlane &plane : planes) {
        const SectionEllipse s = SectionOf(e, plane);
        SectionReading r;
        r.plane = plane;
        r.ratio = s.ratio;
        r.rake = s.rake;
        r.ratioLow = s.ratio * std::exp(-logError);
        r.ratioHigh = s.ratio * std::exp(logError);
        r.rakeLow = FoldRake(s.rake - rakeError);
        r.rakeHigh = FoldRake(s.rake + rakeError);
        out.push_back(r);
    }
    return out;
}

} // namespace

void TestEllipsoid::photographToRake_data()
{
    QTest::addColumn<double>("refRake");
    QTest::addColumn<double>("photo");
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("rake");
    // The worked example: a vertical section striking north, photographed from the east with
    // its reference line horizontal to the north; +30 on the photograph is rake 150.
    QTest::newRow("worked example") << 0.0 << 30.0 << "upper" << 150.0;
    QTest::newRow("lower side") << 0.0 << 30.0 << "lower" << 30.0;
    QTest::newRow("ref rake 40 upper") << 40.0 << 25.0 << "upper" << 15.0;
    QTest::newRow("ref rake 40 lower") << 40.0 << 25.0 << "lower" << 65.0;
    QTest::newRow("across 180 lower") << 170.0 << 20.0 << "lower" << 10.0;
    QTest::newRow("negative photo angle") << 90.0 << -60.0 << "upper" << 150.0;
    QTest::newRow("along the reference") << 123.0 << 0.0 << "lower" << 123.0;
}

void TestEllipsoid::photographToRake()
{
    QFETCH(double, refRake);
    QFETCH(double, photo);
    QFETCH(QString, side);
    QFETCH(double, rake);
    const ViewingSide s = *ViewingSideFromWord(side);
    QCOMPARE(ViewingSideWord(s), side);
    QVERIFY2(std::fabs(RakeFromPhotoAngle(refRake, photo, s) - rake) < 1e-9,
             qPrintable(QString::number(RakeFromPhotoAngle(refRake, photo, s))));
    // Back to the photograph, folded into (-90, 90].
    double back = photo;
    while (back > 90)
        back -= 180;
    while (back <= -90)
        back += 180;
    QVERIFY(std::fabs(PhotoAngleFromRake(refRake, rake, s) - back) < 1e-9);
}

void TestEllipsoid::planeVectors_data()
{
    QTest::addColumn<double>("dipDirection");
    QTest::addColumn<double>("dip");
    QTest::addColumn<double>("rake");
    QTest::addColumn<double>("trend");
    QTest::addColumn<double>("plunge");
    // Rake 0 is the strike (dip direction - 90), horizontal; rake 90 the dip line.
    QTest::newRow("vertical 090, rake 150") << 90.0 << 90.0 << 150.0 << 180.0 << 30.0;
    QTest::newRow("vertical 090, strike") << 90.0 << 90.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("030/40 dip line") << 30.0 << 40.0 << 90.0 << 30.0 << 40.0;
    QTest::newRow("030/40 strike") << 30.0 << 40.0 << 0.0 << 120.0 << 0.0;
    QTest::newRow("030/40 rake 180 is the strike") << 30.0 << 40.0 << 179.999999999 << 120.0 << 0.0;
    QTest::newRow("270/60 rake 30") << 270.0 << 60.0 << 30.0 << 196.1021 << 25.6589;
    QTest::newRow("horizontal plane") << 45.0 << 0.0 << 45.0 << 0.0 << 0.0;
}

void TestEllipsoid::planeVectors()
{
    QFETCH(double, dipDirection);
    QFETCH(double, dip);
    QFETCH(double, rake);
    QFETCH(double, trend);
    QFETCH(double, plunge);
    const SectionPlane plane{dipDirection, dip};
    const TrendPlunge line = TrendPlungeOf(LineFromRake(plane, rake));
    QVERIFY2(std::fabs(line.plunge - plunge) < 1e-3, qPrintable(QString::number(line.plunge, 'f', 4)));
    // As axes: a horizontal line's two trends are one axis.
    QVERIFY2(AxisAngleDegrees(LineFromTrendPlunge(line), LineFromTrendPlunge({trend, plunge})) < 1e-3,
             qPrintable(QString::number(line.trend, 'f', 4)));
    // The viewing normal is strike x down-dip: perpendicular to both, and for a plane that is
    // not vertical it points down (the viewer is above).
    const Vector3 n = ViewNormal(plane);
    QVERIFY(std::fabs(Dot(n, StrikeVector(plane))) < 1e-12);
    QVERIFY(std::fabs(Dot(n, DownDipVector(plane))) < 1e-12);
    if (dip < 90)
        QVERIFY(n.z < 0);
    else // a vertical plane is seen from the side its dip direction points to
        QVERIFY(Dot(n, Vector3{std::sin(dipDirection * kTruePi / 180), std::cos(dipDirection * kTruePi / 180), 0}) < -0.999);
}

void TestEllipsoid::rakeAndTrendRoundTrip()
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 500; ++i) {
        const SectionPlane plane{360 * u(rng), 90 * u(rng)};
        const double rake = 180 * u(rng);
        const Vector3 line = LineFromRake(plane, rake);
        QVERIFY(std::fabs(std::remainder(RakeOfLine(plane, line) - rake, 180.0)) < 1e-9);
        const TrendPlunge tp = TrendPlungeOf(line);
        QVERIFY(tp.plunge >= 0 && tp.plunge <= 90 && tp.trend >= 0 && tp.trend < 360);
        QVERIFY(AxisAngleDegrees(LineFromTrendPlunge(tp), line) < 1e-6);
        // A reversed line is the same axis.
        QVERIFY(AxisAngleDegrees({-line.x, -line.y, -line.z}, line) < 1e-6);
    }
}

void TestEllipsoid::shapeFigures()
{
    // X 2, Y 1, Z 0.5: plane strain, k 1, nu 0, es = sqrt(2) ln 2.
    StrainEllipsoid e;
    e.stretches = {2, 1, 0.5};
    EllipsoidShape s = ShapeOf(e);
    QCOMPARE(s.xy, 2.0);
    QCOMPARE(s.yz, 2.0);
    QCOMPARE(s.k, 1.0);
    QVERIFY(std::fabs(s.lode) < 1e-15);
    QVERIFY(std::fabs(s.es - std::sqrt(2.0) * std::log(2.0)) < 1e-12);
    // A prolate ellipsoid (Y = Z): k infinite, nu -1; an oblate one (X = Y): k 0, nu +1.
    e.stretches = {4, 0.5, 0.5};
    s = ShapeOf(e);
    QVERIFY(std::isinf(s.k));
    QVERIFY(std::fabs(s.lode + 1) < 1e-12);
    e.stretches = {std::cbrt(2.0), std::cbrt(2.0), std::cbrt(0.25)};
    s = ShapeOf(e);
    QVERIFY(std::fabs(s.k) < 1e-12);
    QVERIFY(std::fabs(s.lode - 1) < 1e-12);
    // The normalized ellipsoid keeps its volume.
    const StrainEllipsoid n = EllipsoidFromAxes(2.5, 1.7, {40, 20}, {200, 60});
    QVERIFY(std::fabs(n.stretches[0] * n.stretches[1] * n.stretches[2] - 1) < 1e-12);
    QVERIFY(std::fabs(Dot(n.axes[0], n.axes[2])) < 1e-12);
}

void TestEllipsoid::recoversKnownEllipsoid_data()
{
    QTest::addColumn<double>("xy");
    QTest::addColumn<double>("yz");
    QTest::addColumn<double>("xTrend");
    QTest::addColumn<double>("xPlunge");
    QTest::addColumn<double>("zTrend");
    QTest::addColumn<double>("zPlunge");
    QTest::addColumn<QList<double>>("planes"); // dip direction, dip, ...
    const QList<double> orthogonal{0, 90, 90, 90, 0, 0};
    const QList<double> oblique{20, 70, 135, 50, 260, 35};
    QTest::newRow("plane strain, axes on the planes") << 2.0 << 2.0 << 0.0 << 0.0 << 0.0 << 90.0 << orthogonal;
    QTest::newRow("plane strain, oblique axes") << 2.0 << 2.0 << 35.0 << 20.0 << 250.0 << 60.0 << orthogonal;
    QTest::newRow("prolate, oblique planes") << 3.0 << 1.1 << 310.0 << 45.0 << 80.0 << 30.0 << oblique;
    QTest::newRow("oblate, oblique planes") << 1.1 << 3.0 << 100.0 << 5.0 << 200.0 << 80.0 << oblique;
    QTest::newRow("five sections")
        << 1.8 << 1.4 << 170.0 << 35.0 << 300.0 << 40.0 << QList<double>{10, 80, 100, 30, 200, 60, 290, 85, 45, 10};
    // Vertical planes all holding the vertical line still fix the ellipsoid.
    QTest::newRow("three vertical planes")
        << 1.7 << 1.3 << 20.0 << 30.0 << 250.0 << 45.0 << QList<double>{0, 90, 60, 90, 120, 90};
    QTest::newRow("steep X, four sections")
        << 2.5 << 1.6 << 60.0 << 75.0 << 150.0 << 0.0 << QList<double>{0, 90, 90, 90, 45, 30, 225, 60};
}

void TestEllipsoid::recoversKnownEllipsoid()
{
    QFETCH(double, xy);
    QFETCH(double, yz);
    QFETCH(double, xTrend);
    QFETCH(double, xPlunge);
    QFETCH(double, zTrend);
    QFETCH(double, zPlunge);
    QFETCH(QList<double>, planes);
    const StrainEllipsoid truth = EllipsoidFromAxes(xy, yz, {xTrend, xPlunge}, {zTrend, zPlunge});
    std::vector<SectionPlane> cut;
    for (qsizetype i = 0; i + 1 < planes.size(); i += 2)
        cut.push_back({planes[i], planes[i + 1]});
    // There and back: each section of the fitted ellipsoid is the reading it came from.
    const std::vector<SectionReading> sections = ExactSections(truth, cut);
    EllipsoidFitOptions options;
    options.resamples = 200;
    const EllipsoidFit fit = FitStrainEllipsoid(sections, options);
    QVERIFY2(fit.ok, qPrintable(fit.error));
    QVERIFY2(std::fabs(std::log(fit.shape.xy / xy)) < 1e-6, qPrintable(QString::number(fit.shape.xy)));
    QVERIFY2(std::fabs(std::log(fit.shape.yz / yz)) < 1e-6, qPrintable(QString::number(fit.shape.yz)));
    QVERIFY(AxisAngleDegrees(fit.ellipsoid.axes[0], truth.axes[0]) < 1e-3);
    QVERIFY(AxisAngleDegrees(fit.ellipsoid.axes[2], truth.axes[2]) < 1e-3);
    QVERIFY(std::fabs(fit.ellipsoid.stretches[0] * fit.ellipsoid.stretches[1] * fit.ellipsoid.stretches[2] - 1) <
            1e-9);
    QCOMPARE(fit.sectionMisfits.size(), cut.size());
    QVERIFY(fit.misfit < 1e-6);
    for (size_t i = 0; i < cut.size(); ++i) {
        const SectionEllipse back = SectionOf(fit.ellipsoid, cut[i]);
        QVERIFY(std::fabs(std::log(back.ratio / sections[i].ratio)) < 1e-6);
        QVERIFY(std::fabs(std::remainder(back.rake - sections[i].rake, 180.0)) < 1e-3);
    }
    // The intervals hold the truth and are narrow for errors of 2 % and 1 degree.
    QVERIFY(fit.xy && fit.yz && fit.cones);
    QVERIFY(fit.xy->low <= xy && xy <= fit.xy->high);
    QVERIFY(fit.yz->low <= yz && yz <= fit.yz->high);
    QVERIFY(fit.xy->high / fit.xy->low < 1.2);
}

void TestEllipsoid::refusals_data()
{
    QTest::addColumn<QList<double>>("planes");
    QTest::addColumn<bool>("inconsistent");
    QTest::addColumn<QString>("error");
    QTest::newRow("two sections") << QList<double>{0, 90, 90, 90} << false << "too few sections: 2";
    QTest::newRow("none") << QList<double>{} << false << "too few sections: 0";
    QTest::newRow("parallel sections") << QList<double>{0, 90, 180, 88, 90, 90} << false << "parallel sections: 1 and 2";
    QTest::newRow("one plane four times")
        << QList<double>{30, 40, 30, 40, 31, 41, 30, 40} << false << "parallel sections: 1 and 2";
    QTest::newRow("no ellipsoid fits") << QList<double>{0, 0, 0, 90, 90, 90} << true << "no ellipsoid fits";
}

void TestEllipsoid::refusals()
{
    QFETCH(QList<double>, planes);
    QFETCH(bool, inconsistent);
    QFETCH(QString, error);
    const StrainEllipsoid truth = EllipsoidFromAxes(2, 1.5, {30, 10}, {120, 70});
    std::vector<SectionPlane> cut;
    for (qsizetype i = 0; i + 1 < planes.size(); i += 2)
        cut.push_back({planes[i], planes[i + 1]});
    std::vector<SectionReading> sections = ExactSections(truth, cut);
    if (inconsistent) {
        // Horizontal, east-west and north-south sections, each of ratio 2 with its long axis
        // along its strike: x = 2 y, x = 2 z and y = 2 z cannot all hold. Given to 1 % and half a
        // degree.
        for (SectionReading &s : sections) {
            s.ratio = 2;
            s.rake = 0;
            s.ratioLow = 1.98;
            s.ratioHigh = 2.02;
            s.rakeLow = 179.5;
            s.rakeHigh = 0.5;
        }
    }
    const EllipsoidFit fit = FitStrainEllipsoid(sections);
    QVERIFY(!fit.ok);
    QVERIFY2(fit.error.startsWith(error), qPrintable(fit.error));
}

void TestEllipsoid::intervalsFromStatedErrors()
{
    // Readings blurred by known errors (sd 0.03 in ln R, 1.5 degrees), stated as their 95 %
    // intervals: the truth lies within the fit's intervals in most of 40 samples, and the
    // intervals' rake may run across 0/180.
    const StrainEllipsoid truth = EllipsoidFromAxes(2.2, 1.6, {75, 25}, {300, 50});
    const std::vector<SectionPlane> cut{{10, 85}, {120, 40}, {250, 70}, {60, 15}};
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal(0, 1);
    int coveredXY = 0, coveredYZ = 0, crossing = 0;
    const int samples = 40;
    for (int k = 0; k < samples; ++k) {
        std::vector<SectionReading> sections = ExactSections(truth, cut, 0.03 * 1.96, 1.5 * 1.96);
        for (SectionReading &s : sections) {
            const double lnR = std::log(s.ratio) + 0.03 * normal(rng);
            s.ratio = std::exp(lnR);
            s.rake = FoldRake(s.rake + 1.5 * normal(rng));
            s.ratioLow = s.ratio * std::exp(-0.03 * 1.96);
            s.ratioHigh = s.ratio * std::exp(0.03 * 1.96);
            s.rakeLow = FoldRake(s.rake - 1.5 * 1.96);
            s.rakeHigh = FoldRake(s.rake + 1.5 * 1.96);
            crossing += *s.rakeLow > *s.rakeHigh ? 1 : 0;
        }
        EllipsoidFitOptions options;
        options.resamples = 200;
        options.seed = uint64_t(k);
        const EllipsoidFit fit = FitStrainEllipsoid(sections, options);
        QVERIFY2(fit.ok, qPrintable(fit.error));
        coveredXY += fit.xy->low <= 2.2 && 2.2 <= fit.xy->high ? 1 : 0;
        coveredYZ += fit.yz->low <= 1.6 && 1.6 <= fit.yz->high ? 1 : 0;
        QVERIFY((*fit.cones)[0] > 0.1 && (*fit.cones)[0] < 20);
    }
    QVERIFY2(coveredXY >= 33 && coveredYZ >= 33, qPrintable(QStringLiteral("%1 %2").arg(coveredXY).arg(coveredYZ)));
    Q_UNUSED(crossing);
}

void TestEllipsoid::intervalsFromResampledReadings()
{
    // A section measured here brings its own resampled readings; their spread sets the
    // intervals, and a section with neither resamples nor intervals leaves the fit without any.
    const StrainEllipsoid truth = EllipsoidFromAxes(1.8, 1.3, {200, 10}, {20, 75});
    std::vector<SectionReading> sections = ExactSections(truth, {{0, 90}, {90, 90}, {45, 20}});
    std::mt19937_64 rng(3);
    std::normal_distribution<double> normal(0, 0.02);
    for (SectionReading &s : sections) {
        s.ratioLow = s.ratioHigh = s.rakeLow = s.rakeHigh = std::nullopt;
        const PlanePoint z = ReadingPoint(s.ratio, s.rake);
        for (int i = 0; i < 300; ++i)
            s.resampled.push_back({z.x + normal(rng), z.y + normal(rng)});
    }
    EllipsoidFitOptions options;
    options.resamples = 300;
    EllipsoidFit fit = FitStrainEllipsoid(sections, options);
    QVERIFY2(fit.ok, qPrintable(fit.error));
    QVERIFY(fit.xy && fit.xy->low < 1.8 && fit.xy->high > 1.8);
    QVERIFY(fit.xy->high / fit.xy->low > 1.02);
    QCOMPARE(fit.resamplesUsed, 300);

    sections[1].resampled.clear();
    fit = FitStrainEllipsoid(sections, options);
    QVERIFY(fit.ok);
    QVERIFY(!fit.xy && !fit.cones);
    QVERIFY2(fit.notes.join(';').contains(QStringLiteral("no intervals: section 2")), qPrintable(fit.notes.join(';')));
}

void TestEllipsoid::cancelStops()
{
    const StrainEllipsoid truth = EllipsoidFromAxes(2, 1.5, {0, 0}, {0, 90});
    const std::vector<SectionReading> sections = ExactSections(truth, {{0, 90}, {90, 90}, {0, 0}});
    std::atomic<bool> cancel{false};
    int calls = 0;
    EllipsoidFitOptions options;
    options.resamples = 100000;
    options.cancel = &cancel;
    options.progress = [&](int done, int total) {
        ++calls;
        QCOMPARE(total, 100000);
        if (done >= 2000)
            cancel = true;
    };
    const EllipsoidFit fit = FitStrainEllipsoid(sections, options);
    QVERIFY(fit.cancelled);
    QVERIFY(!fit.ok);
    QVERIFY(calls >= 2);
}

QTEST_GUILESS_MAIN(TestEllipsoid)
#include "tst_ellipsoid.moc"
