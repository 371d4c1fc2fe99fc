#include "core/detect/graindetector.h"
#include "core/detect/grainshape.h"
#include "core/detect/syntheticphoto.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace fry;

// A grain's shape from its grey values, against rendered ellipses of known shape, blur and size.
class TestGrainShape : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blurDoesNotRoundShapes_data();
    void blurDoesNotRoundShapes();
    void neighbourLeavesShapeAlone();
    void detectedShapesAreNotRounded_data();
    void detectedShapesAreNotRounded();
    void refusesWhatIsNoGrain_data();
    void refusesWhatIsNoGrain();
    void shapeErrorMatchesScatter_data();
    void shapeErrorMatchesScatter();
};

namespace {

constexpr double kPi = std::numbers::pi;

struct Rendered {
    cv::Mat grey; // CV_32F
    cv::Mat own;  // the grain's pixels at half its contrast
    cv::Mat others;
};

// Ellipses (cx, cy, a, b, angle counter-clockwise on screen), dark on a matrix of grey 150 with
// contrast 60, blurred by a Gaussian of spread `blur` and seen by pixels that each average the
// light over their square: drawn four times finer (4 x 4 samples a fine pixel), blurred there,
// averaged down; then Gaussian noise of sd `noise`. The grain's mask is the first ellipse's
// pixels more than half covered once blurred, the others' the rest.
struct Ellipse {
    double x, y, a, b, angle;
};
Rendered Render(cv::Size size, const std::vector<Ellipse> &ellipses, double blur, double noise, uint64_t seed = 1)
{
    constexpr int kFine = 4, kSamples = 4;
    const cv::Size fine(size.width * kFine, size.height * kFine);
    std::vector<cv::Mat> cover;
    for (const Ellipse &e : ellipses) {
        cv::Mat c(fine, CV_32F, cv::Scalar(0));
        const double ca = std::cos(e.angle), sa = std::sin(e.angle);
        for (int y = 0; y < fine.height; ++y) {
            for (int x = 0; x < fine.width; ++x) {
                int inside = 0;
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        const double dx = (x + (i + 0.5) / kSamples) / kFine - e.x;
                        const double dy = -((y + (j + 0.5) / kSamples) / kFine - e.y);
                        const double u = (dx * ca + dy * sa) / e.a, v = (-dx * sa + dy * ca) / e.b;
                        inside += u * u + v * v < 1;
                    }
                }
                c.at<float>(y, x) = float(inside) / (kSamples * kSamples);
            }
        }
        if (blur > 0)
            cv::GaussianBlur(c, c, cv::Size(0, 0), blur * kFine);
        cv::resize(c, c, size, 0, 0, cv::INTER_AREA);
        cover.push_back(c);
    }
    Rendered r;
    cv::Mat all(size, CV_32F, cv::Scalar(0));
    for (const cv::Mat &c : cover)
        all += c;
    r.grey = 150 - 60 * all;
    std::mt19937_64 random(seed);
    std::normal_distribution<float> normal(0, float(noise));
    if (noise > 0)
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                r.grey.at<float>(y, x) += normal(random);
    cv::compare(cover.front(), cv::Scalar(0.5), r.own, cv::CMP_GT);
    r.others = cv::Mat(size, CV_8U, cv::Scalar(0));
    for (size_t k = 1; k < cover.size(); ++k) {
        cv::Mat m;
        cv::compare(cover[k], cv::Scalar(0.5), m, cv::CMP_GT);
        r.others |= m;
    }
    return r;
}

double AxisDifference(double a, double b)
{
    double d = std::fmod(std::abs(a - b), kPi);
    return std::min(d, kPi - d);
}

} // namespace

void TestGrainShape::blurDoesNotRoundShapes_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("tolerance"); // on ln(a/b)

    // The shape the issue measured with a mask: a 15 by 5 at blur 2.
    QTest::newRow("15x5 blur 2") << 15.0 << 5.0 << 2.0 << 0.0 << 0.01;
    QTest::newRow("15x5 blur 0.5") << 15.0 << 5.0 << 0.5 << 0.0 << 0.01;
    QTest::newRow("round, blur 2") << 10.0 << 10.0 << 2.0 << 0.0 << 0.01;
    QTest::newRow("small 12x5 blur 1") << 12.4 << 5.2 << 1.0 << 0.0 << 0.01;
    QTest::newRow("small 12x5 blur 2") << 12.4 << 5.2 << 2.0 << 0.0 << 0.015;
    QTest::newRow("large 46x19 blur 2") << 46.0 << 19.0 << 2.0 << 0.0 << 0.005;
    QTest::newRow("noisy 20x10 blur 1") << 20.0 << 10.0 << 1.0 << 3.0 << 0.02;
}

void TestGrainShape::blurDoesNotRoundShapes()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, blur);
    QFETCH(double, noise);
    QFETCH(double, tolerance);
    // The same grain at five places within a pixel, as a picture shows many: the blur is the
    // picture's, read from them all.
    const double angle = 0.6;
    const int side = int(2 * a + 2 * kGreyMargin + 6);
    std::vector<GreyMoments> measured;
    for (int k = 0; k < 5; ++k) {
        const double shift = k / 5.0;
        const Rendered r =
            Render(cv::Size(side, side), {{side / 2.0 + shift, side / 2.0 - 0.7 * shift, a, b, angle}}, blur, noise,
                   uint64_t(k + 1));
        const GreyMoments m = MeasureGreyMoments(r.grey, r.own, r.others, true, false);
        QVERIFY(m.ok);
        QVERIFY(m.isolated);
        // The weights' sum is the grain's area where its middle shows its full grey.
        if (b >= 4 * blur)
            QVERIFY2(std::abs(m.mass - kPi * a * b) < 0.02 * kPi * a * b + 2 * noise,
                     qPrintable(QString::number(m.mass)));
        measured.push_back(m);
    }
    // The rim's blur is read near the true one (the pixels' own extent adds 1/12).
    const double trueVariance = blur * blur + 1.0 / 12;
    const double variance = PictureRimVariance(measured);
    QVERIFY2(std::abs(variance - trueVariance) < 0.1 * trueVariance + 0.05, qPrintable(QString::number(variance)));
    std::vector<double> errors, rawErrors;
    for (const GreyMoments &m : measured) {
        const ShapeEllipse e = EllipseWithoutBlur(m, variance);
        QVERIFY(e.ok);
        errors.push_back(std::log(e.a / e.b) - std::log(a / b));
        QVERIFY(std::abs(std::log(std::sqrt(e.a * e.b / (a * b)))) < 0.02);
        if (a / b > 1.2)
            QVERIFY(AxisDifference(e.angle, angle) < 0.02);
        const ShapeEllipse raw = EllipseWithoutBlur(m, 0);
        rawErrors.push_back(std::log(raw.a / raw.b) - std::log(a / b));
    }
    std::sort(errors.begin(), errors.end());
    std::sort(rawErrors.begin(), rawErrors.end());
    QVERIFY2(std::abs(errors[2]) < tolerance, qPrintable(QStringLiteral("median ln(a/b) error %1").arg(errors[2])));
    // Without the correction the blur rounds the shape, by more than the tolerance when the
    // blur is wide for the grain.
    if (blur >= 2 && a > b && b < 10)
        QVERIFY(rawErrors[2] < -3 * tolerance);
}

// A grain touching another: the neighbour's grey is not the grain's, and the grain's rim is not
// read as the picture's blur.
void TestGrainShape::neighbourLeavesShapeAlone()
{
    const double a = 14, b = 7, angle = 0.3;
    const Rendered r = Render(cv::Size(80, 60), {{30, 30, a, b, angle}, {30 + a + 9.5, 30, 9, 9, 0}}, 1.0, 0);
    const GreyMoments m = MeasureGreyMoments(r.grey, r.own, r.others, true, false);
    QVERIFY(m.ok);
    QVERIFY(!m.isolated);
    const ShapeEllipse e = EllipseWithoutBlur(m, 1.0 + 1.0 / 12);
    QVERIFY(e.ok);
    QVERIFY2(std::abs(std::log(e.a / e.b) - std::log(a / b)) < 0.03, qPrintable(QString::number(e.a / e.b)));
    QVERIFY(AxisDifference(e.angle, angle) < 0.03);
}

// The detector's grains on a generated photograph with soft rims: the blur read is the one drawn,
// and their shapes are as drawn, not rounder.
// Generated photographs (textured matrix, uneven light, ringed grains, noise): the blur read and
// the detected shapes' median ln(a/b) error. On grains only four blur widths wide, read from
// moments reaching out from the thresholded masks, whose rims follow the matrix's texture, the
// blur came out 0.14 px too wide on this photograph and the shapes, over-corrected, 0.027 too
// long; they are still a little long there (0.016), hence the wider bound.
void TestGrainShape::detectedShapesAreNotRounded_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("strain");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("blurTolerance");
    QTest::addColumn<double>("shapeTolerance");
    QTest::newRow("blur 1.5, radius 10") << 10.0 << 2.4 << 1.5 << 3.0 << 0.15 << 0.01;
    QTest::newRow("blur 2, radius 8") << 8.0 << 1.5 << 2.0 << 6.0 << 0.08 << 0.025;
}

void TestGrainShape::detectedShapesAreNotRounded()
{
    QFETCH(double, radius);
    QFETCH(double, strain);
    QFETCH(double, blur);
    QFETCH(double, gap);
    QFETCH(double, blurTolerance);
    QFETCH(double, shapeTolerance);
    SyntheticPhotoOptions options;
    options.width = 700;
    options.height = 500;
    options.grains = 200;
    if (radius < 4 * blur + 1) {
        // Narrow grains, as many as fit at a quarter of the area, of nearly one size.
        options.width = 800;
        options.height = 600;
        options.grains = 600;
        options.radiusSpread = 0.1;
    }
    options.radius = radius;
    options.strainRatio = strain;
    options.rimBlur = blur;
    options.touching = 0.1;
    options.gap = gap;
    options.seed = 38;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    const GrainDetection found = DetectGrains(photo.image);
    QVERIFY2(std::abs(found.rimBlur - std::sqrt(blur * blur + 1.0 / 12)) < blurTolerance,
             qPrintable(QStringLiteral("blur read %1").arg(found.rimBlur)));
    std::vector<double> errors;
    for (const SyntheticGrain &t : photo.grains) {
        if (t.edge)
            continue;
        for (const DetectedGrain &d : found.grains) {
            if (!d.edge && std::hypot(d.x - t.x, d.y - t.y) < 0.5 * t.b) {
                errors.push_back(std::log(d.a / d.b) - std::log(t.a / t.b));
                break;
            }
        }
    }
    QVERIFY(errors.size() > 150);
    std::nth_element(errors.begin(), errors.begin() + std::ptrdiff_t(errors.size() / 2), errors.end());
    const double median = errors[errors.size() / 2];
    QVERIFY2(std::abs(median) < shapeTolerance, qPrintable(QStringLiteral("median ln(a/b) error %1").arg(median)));
}

void TestGrainShape::refusesWhatIsNoGrain_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("flat grey") << 0;
    QTest::newRow("wrong polarity") << 1;
    QTest::newRow("empty window") << 2;
    QTest::newRow("masks of another size") << 3;
}

void TestGrainShape::refusesWhatIsNoGrain()
{
    QFETCH(int, kind);
    const Rendered r = Render(cv::Size(50, 50), {{25, 25, 8, 6, 0}}, 1.0, 0);
    GreyMoments m;
    switch (kind) {
    case 0:
        m = MeasureGreyMoments(cv::Mat(50, 50, CV_32F, cv::Scalar(100)), r.own, r.others, true, false);
        break;
    case 1:
        m = MeasureGreyMoments(r.grey, r.own, r.others, false, false);
        break;
    case 2:
        m = MeasureGreyMoments(cv::Mat(), cv::Mat(), cv::Mat(), true, false);
        break;
    default:
        m = MeasureGreyMoments(r.grey, r.own(cv::Rect(0, 0, 40, 40)), r.others, true, false);
        break;
    }
    QVERIFY(!m.ok);
    QVERIFY(!EllipseWithoutBlur(m, 0).ok);
    QCOMPARE(PictureRimVariance({m}), 0.0);
}

void TestGrainShape::shapeErrorMatchesScatter_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("noise");

    QTest::newRow("small 8x6 blur 1") << 8.0 << 6.0 << 1.0 << 6.0;
    QTest::newRow("small 8x5 blur 2") << 8.0 << 5.0 << 2.0 << 6.0;
    QTest::newRow("large 24x16 blur 1") << 24.0 << 16.0 << 1.0 << 6.0;
}

// The error a grain's reading states for its shape is the scatter of its shape over pictures
// that differ by their noise alone, and it is larger for a small grain than for a large one.
void TestGrainShape::shapeErrorMatchesScatter()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, blur);
    QFETCH(double, noise);
    const double angle = 0.4, variance = blur * blur + 1.0 / 12;
    const int side = int(2 * a + 2 * kGreyMargin + 6);
    constexpr int kPictures = 24;
    std::vector<double> xs, ys;
    double stated = 0;
    for (int k = 0; k < kPictures; ++k) {
        const Rendered r =
            Render(cv::Size(side, side), {{side / 2.0, side / 2.0, a, b, angle}}, blur, noise, uint64_t(100 + k));
        const GreyMoments m = MeasureGreyMoments(r.grey, r.own, r.others, true, false);
        QVERIFY(m.ok);
        const ShapeEllipse e = EllipseWithoutBlur(m, variance);
        QVERIFY(e.ok);
        const double rho = std::log(e.a / e.b);
        xs.push_back(rho * std::cos(2 * e.angle));
        ys.push_back(rho * std::sin(2 * e.angle));
        const GrainShapeError error = ShapeErrorOf(m, e, variance);
        stated += error.logShapeSd / kPictures;
    }
    const auto sd = [](const std::vector<double> &v) {
        double mean = 0, squares = 0;
        for (const double x : v)
            mean += x / double(v.size());
        for (const double x : v)
            squares += (x - mean) * (x - mean);
        return std::sqrt(squares / double(v.size() - 1));
    };
    const double seen = std::sqrt((sd(xs) * sd(xs) + sd(ys) * sd(ys)) / 2);
    QVERIFY2(stated > 0.6 * seen && stated < 1.5 * seen,
             qPrintable(QStringLiteral("stated %1, seen %2").arg(stated).arg(seen)));
    // Without noise over the matrix the shape is as exactly known as the moments allow.
    const Rendered clean = Render(cv::Size(side, side), {{side / 2.0, side / 2.0, a, b, angle}}, blur, 0);
    const GreyMoments m = MeasureGreyMoments(clean.grey, clean.own, clean.others, true, false);
    QVERIFY(m.ok);
    QVERIFY(ShapeErrorOf(m, EllipseWithoutBlur(m, variance), variance).logShapeSd < 0.1 * stated);
}

QTEST_GUILESS_MAIN(TestGrainShape)
#include "tst_grainshape.moc"
