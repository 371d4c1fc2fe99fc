#include "core/detect/graindetector.h"
#include "core/detect/syntheticphoto.h"
#include <opencv2/imgproc.hpp>
#include "core/formats/picturefile.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace fry;

Q_DECLARE_METATYPE(fry::GrainPolarity)

// The grain detector against generated photographs of known grains, the picture reader's
// 16-bit path, and hostile pictures.
class TestDetect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void singleEllipse_data();
    void singleEllipse();
    void validation_data();
    void validation();
    void splitNeededForTouchingGrains();
    void tilesDoNotChangeGrains_data();
    void tilesDoNotChangeGrains();
    void localThresholdForUnevenLight();
    void brightnessGradients_data();
    void brightnessGradients();
    void colourContrast();
    void sixteenBitAtFullDepth();
    void hostilePictures_data();
    void hostilePictures();
    void areaLimits();
    void cancelAndProgress();
    void smallGrainsInMapsKeepMarkers();
};

namespace {

constexpr double kPi = std::numbers::pi;

double Median(std::vector<double> values)
{
    if (values.empty())
        return qQNaN();
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double AxisDifference(double a, double b)
{
    double d = std::fmod(std::abs(a - b), kPi);
    return std::min(d, kPi - d);
}

struct Scores {
    double recall = 0;
    double precision = 0;
    double centre = 0;   // median centre error over the minor semi-axis
    double shape = 0;    // median |ln(a/b) detected - ln(a/b) true|
    double angle = 0;    // median long-axis error, degrees, for true a/b > 1.3
    int truths = 0;      // true grains not cut by the border
    double touching = 0; // their share in contact with a neighbour
};

// Matches each true grain not cut by the border to the nearest detection within half its minor
// semi-axis; a detection not flagged at the border is correct when some true grain lies that
// close to it.
Scores Score(const SyntheticPhoto &photo, const GrainDetection &found)
{
    Scores s;
    std::vector<double> centre, shape, angle;
    int matched = 0, touching = 0;
    for (const SyntheticGrain &t : photo.grains) {
        if (t.edge)
            continue;
        ++s.truths;
        touching += t.touching;
        const DetectedGrain *best = nullptr;
        double bestDistance = 0.5 * t.b;
        for (const DetectedGrain &d : found.grains) {
            const double distance = std::hypot(d.x - t.x, d.y - t.y);
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = &d;
            }
        }
        if (!best)
            continue;
        ++matched;
        centre.push_back(bestDistance / t.b);
        shape.push_back(std::abs(std::log(best->a / best->b) - std::log(t.a / t.b)));
        if (t.a / t.b > 1.3)
            angle.push_back(AxisDifference(best->angle, t.angle) * 180 / kPi);
    }
    int detections = 0, correct = 0;
    for (const DetectedGrain &d : found.grains) {
        if (d.edge)
            continue;
        ++detections;
        correct += std::any_of(photo.grains.begin(), photo.grains.end(), [&](const SyntheticGrain &t) {
            return std::hypot(d.x - t.x, d.y - t.y) <= 0.5 * t.b;
        });
    }
    s.recall = s.truths ? double(matched) / s.truths : 0;
    s.precision = detections ? double(correct) / detections : 0;
    s.centre = Median(centre);
    s.shape = Median(shape);
    s.angle = Median(angle);
    s.touching = s.truths ? double(touching) / s.truths : 0;
    return s;
}

void VerifyScores(const Scores &s)
{
    qInfo("truths %d (touching %.2f): recall %.3f precision %.3f centre/b %.4f ln(a/b) %.4f angle %.2f deg",
          s.truths, s.touching, s.recall, s.precision, s.centre, s.shape, s.angle);
    QVERIFY2(s.truths >= 100, "too few grains generated to judge");
    QVERIFY(s.recall >= 0.97);
    QVERIFY(s.precision >= 0.97);
    QVERIFY(s.centre <= 0.03);
    QVERIFY(s.shape <= 0.05);
    QVERIFY(s.angle <= 1.5);
}

} // namespace

void TestDetect::singleEllipse_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<GrainPolarity>("polarity");
    QTest::newRow("along x, dark") << 0.0 << GrainPolarity::Dark;
    QTest::newRow("30 counter-clockwise, light") << 30.0 << GrainPolarity::Light;
    QTest::newRow("45 clockwise, dark") << -45.0 << GrainPolarity::Dark;
    QTest::newRow("upright, light") << 90.0 << GrainPolarity::Light;
}

// One sharp ellipse with its centre off the pixel grid: the conventions of the coordinates
// (origin at the corner, y down) and of the angle (counter-clockwise on screen).
void TestDetect::singleEllipse()
{
    QFETCH(double, degrees);
    QFETCH(GrainPolarity, polarity);
    const double cx = 61.3, cy = 47.8, a = 30, b = 12, t = degrees * kPi / 180;
    const bool dark = polarity == GrainPolarity::Dark;
    QImage picture(128, 96, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // On screen, counter-clockwise turns +x towards -y (up).
            const double dx = x + 0.5 - cx, dy = -(y + 0.5 - cy);
            const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
            const bool inside = (u * u) / (a * a) + (v * v) / (b * b) <= 1;
            picture.scanLine(y)[x] = uchar(inside == dark ? 40 : 200);
        }
    }
    const GrainDetection found = DetectGrains(picture);
    QCOMPARE(found.polarity, polarity);
    QCOMPARE(found.grains.size(), size_t(1));
    const DetectedGrain &g = found.grains.front();
    QVERIFY2(std::abs(g.x - cx) < 0.1 && std::abs(g.y - cy) < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(g.x).arg(g.y)));
    QVERIFY2(std::abs(g.a - a) < 0.3 && std::abs(g.b - b) < 0.3,
             qPrintable(QStringLiteral("%1 %2").arg(g.a).arg(g.b)));
    QVERIFY(AxisDifference(g.angle, t) < 0.5 * kPi / 180);
    QVERIFY(g.angle > -kPi / 2 && g.angle <= kPi / 2);
    QVERIFY(std::abs(g.area - kPi * a * b) < 0.02 * kPi * a * b);
    QVERIFY(!g.edge);
    QVERIFY(g.outline.size() > 40);
}

void TestDetect::validation_data()
{
    QTest::addColumn<GrainPolarity>("polarity");
    QTest::addColumn<double>("touching");
    QTest::addColumn<double>("contrast");
    QTest::addColumn<GrainPolarity>("asked");
    // Low contrast: grains 60 +- 5 grey levels from the matrix (cut off at 2 sd), at most 70.
    QTest::newRow("dark, apart") << GrainPolarity::Dark << 0.0 << 100.0 << GrainPolarity::Auto;
    QTest::newRow("light, apart") << GrainPolarity::Light << 0.0 << 100.0 << GrainPolarity::Auto;
    QTest::newRow("dark, apart, low contrast") << GrainPolarity::Dark << 0.0 << 60.0 << GrainPolarity::Auto;
    QTest::newRow("light, apart, low contrast")
        << GrainPolarity::Light << 0.0 << 60.0 << GrainPolarity::Light;
    QTest::newRow("dark, touching") << GrainPolarity::Dark << 0.2 << 100.0 << GrainPolarity::Auto;
    QTest::newRow("light, touching") << GrainPolarity::Light << 0.2 << 100.0 << GrainPolarity::Auto;
    QTest::newRow("dark, touching, low contrast")
        << GrainPolarity::Dark << 0.2 << 60.0 << GrainPolarity::Dark;
    QTest::newRow("light, touching, low contrast")
        << GrainPolarity::Light << 0.2 << 60.0 << GrainPolarity::Auto;
}

void TestDetect::validation()
{
    QFETCH(GrainPolarity, polarity);
    QFETCH(double, touching);
    QFETCH(double, contrast);
    QFETCH(GrainPolarity, asked);
    SyntheticPhotoOptions options;
    options.polarity = polarity;
    options.touching = touching;
    options.contrast = contrast;
    options.toneSpread = 5;
    options.seed = 7 + uint64_t(touching * 100) + uint64_t(contrast);
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    GrainDetectionOptions detection;
    detection.polarity = asked;
    const GrainDetection found = DetectGrains(photo.image, detection);
    QVERIFY(found.note.isEmpty());
    QCOMPARE(found.polarity, polarity);
    const Scores scores = Score(photo, found);
    if (touching > 0)
        QVERIFY(scores.touching >= 0.2);
    VerifyScores(scores);
}

// Without the split, touching grains merge: the split is what finds them.
void TestDetect::splitNeededForTouchingGrains()
{
    SyntheticPhotoOptions options;
    options.touching = 0.2;
    options.contrast = 60;
    options.seed = 11;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    GrainDetectionOptions detection;
    detection.split = false;
    const Scores merged = Score(photo, DetectGrains(photo.image, detection));
    detection.split = true;
    const Scores split = Score(photo, DetectGrains(photo.image, detection));
    qInfo("recall without the split %.3f, with it %.3f", merged.recall, split.recall);
    QVERIFY(merged.recall < 0.9);
    QVERIFY(split.recall >= 0.97);
}

void TestDetect::tilesDoNotChangeGrains_data()
{
    QTest::addColumn<int>("tileRows");
    QTest::addColumn<int>("threads");
    QTest::newRow("chosen tiles, every core") << 0 << 0;
    QTest::newRow("7 rows, 2 threads") << 7 << 2;
    QTest::newRow("37 rows, 2 threads") << 37 << 2;
    QTest::newRow("100 rows, 1 thread") << 100 << 1;
}

// The grains found in tiles, however tall, on any number of threads, are those of the picture
// worked as one tile: each grain across a seam once and whole, down to its outline. The
// picture has touching grains and, taller than many tiles, a bar from top to bottom, a U whose
// arms meet below a seam, and a ring round a grain of its own (inside the ring: part of it).
void TestDetect::tilesDoNotChangeGrains()
{
    QFETCH(int, tileRows);
    QFETCH(int, threads);
    SyntheticPhotoOptions photoOptions;
    photoOptions.touching = 0.2;
    photoOptions.contrast = 60;
    photoOptions.seed = 17;
    QImage picture = MakeSyntheticPhoto(photoOptions).image;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 150, 150)); // the matrix's grey, under the shapes
        painter.drawRect(QRectF(0, 0, 20, 800));
        painter.drawRect(QRectF(910, 60, 100, 340));
        painter.drawRect(QRectF(330, 290, 340, 260));
        painter.setBrush(QColor(60, 60, 60));
        painter.drawRect(QRectF(3, 0, 9, 800));
        painter.drawRect(QRectF(930, 80, 10, 300));
        painter.drawRect(QRectF(980, 150, 10, 230));
        painter.drawRect(QRectF(930, 370, 60, 12));
        painter.setPen(QPen(QColor(60, 60, 60), 12));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(500, 420), 150, 110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 150, 150));
        painter.drawEllipse(QPointF(500, 420), 130, 90); // the ring's inside, cleared
        painter.setBrush(QColor(60, 60, 60));
        painter.drawEllipse(QPointF(500, 420), 20, 12);
    }
    GrainDetectionOptions options;
    options.tileRows = picture.height();
    options.threads = 1;
    const GrainDetection whole = DetectGrains(picture, options);
    QVERIFY(whole.grains.size() > 200);
    // The ring is one grain, its centre at the ring's.
    QVERIFY(std::any_of(whole.grains.begin(), whole.grains.end(), [](const DetectedGrain &g) {
        return std::hypot(g.x - 500, g.y - 420) < 1 && g.area > 20000;
    }));
    QVERIFY(std::none_of(whole.grains.begin(), whole.grains.end(), [](const DetectedGrain &g) {
        return std::hypot(g.x - 500, g.y - 420) < 1 && g.area < 2000;
    }));

    options.tileRows = tileRows;
    options.threads = threads;
    const GrainDetection tiled = DetectGrains(picture, options);
    QCOMPARE(tiled.level, whole.level);
    QCOMPARE(tiled.polarity, whole.polarity);
    QCOMPARE(tiled.grains.size(), whole.grains.size());
    for (size_t i = 0; i < whole.grains.size(); ++i) {
        const DetectedGrain &t = tiled.grains[i], &w = whole.grains[i];
        QVERIFY2(t.x == w.x && t.y == w.y && t.area == w.area && t.a == w.a && t.b == w.b && t.angle == w.angle &&
                     t.edge == w.edge && t.outline == w.outline,
                 qPrintable(QStringLiteral("grain %1 at %2, %3").arg(i).arg(w.x).arg(w.y)));
    }
}

// Light falling off across the picture by more than the grains' contrast: the light is divided
// out before any threshold, so one level for the whole picture finds them all, and so does the
// local threshold.
void TestDetect::localThresholdForUnevenLight()
{
    SyntheticPhotoOptions options;
    options.light = 70;
    options.contrast = 60;
    options.toneSpread = 5;
    options.seed = 13;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    GrainDetectionOptions detection;
    const Scores global = Score(photo, DetectGrains(photo.image, detection));
    detection.threshold = GrainThreshold::Local;
    const Scores local = Score(photo, DetectGrains(photo.image, detection));
    qInfo("recall with one level %.3f, with the local threshold %.3f", global.recall, local.recall);
    VerifyScores(global);
    QVERIFY(local.recall >= 0.97 && local.precision >= 0.97);
    // The window's mean takes in neighbouring grains, which moves the rims a little.
    QVERIFY(local.centre <= 0.05);
    QVERIFY(local.shape <= 0.05);
    QVERIFY(local.angle <= 1.5);
}

void TestDetect::brightnessGradients_data()
{
    QTest::addColumn<GrainPolarity>("polarity");
    QTest::addColumn<double>("gradient");
    QTest::addColumn<double>("degrees"); // direction of the fall; NaN for radial
    QTest::addColumn<double>("contrast");
    QTest::addColumn<bool>("colour");
    const double radial = qQNaN();
    QTest::newRow("dark, 30 %, to the right, 45") << GrainPolarity::Dark << 0.3 << 0.0 << 45.0 << false;
    QTest::newRow("light, 30 %, downwards, 45") << GrainPolarity::Light << 0.3 << -90.0 << 45.0 << false;
    QTest::newRow("dark, 50 %, up and left, 60") << GrainPolarity::Dark << 0.5 << 135.0 << 60.0 << false;
    QTest::newRow("light, 50 %, at 20 degrees, 60") << GrainPolarity::Light << 0.5 << 20.0 << 60.0 << false;
    QTest::newRow("dark, 50 %, radial, 45") << GrainPolarity::Dark << 0.5 << radial << 45.0 << false;
    QTest::newRow("light, 40 %, radial, 45") << GrainPolarity::Light << 0.4 << radial << 45.0 << false;
    QTest::newRow("dark, 50 %, at -30 degrees, 45, colour") << GrainPolarity::Dark << 0.5 << -30.0 << 45.0 << true;
    QTest::newRow("light, 50 %, radial, 60, colour") << GrainPolarity::Light << 0.5 << radial << 60.0 << true;
}

// Brightness multiplied by a factor falling from 1 to 1 - g across the picture, in any direction
// or from the centre out, with grains 45 to 60 grey levels from the matrix: every grain found
// with the default options, the shapes as on even light.
void TestDetect::brightnessGradients()
{
    QFETCH(GrainPolarity, polarity);
    QFETCH(double, gradient);
    QFETCH(double, degrees);
    QFETCH(double, contrast);
    QFETCH(bool, colour);
    SyntheticPhotoOptions options;
    options.polarity = polarity;
    options.contrast = contrast;
    options.toneSpread = 5;
    options.light = 0;
    options.gradient = gradient;
    options.radialGradient = std::isnan(degrees);
    options.gradientAngle = std::isnan(degrees) ? 0 : degrees * kPi / 180;
    options.colour = colour;
    options.touching = 0.1;
    options.seed = 31 + uint64_t(gradient * 100) + uint64_t(contrast);
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    QCOMPARE(photo.image.format(), colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    const GrainDetection found = DetectGrains(photo.image);
    QVERIFY2(found.note.isEmpty(), qPrintable(found.note));
    QCOMPARE(found.polarity, polarity);
    const Scores s = Score(photo, found);
    qInfo("truths %d: recall %.3f precision %.3f centre/b %.4f ln(a/b) %.4f angle %.2f deg", s.truths, s.recall,
          s.precision, s.centre, s.shape, s.angle);
    QVERIFY(s.truths >= 100);
    QVERIFY(s.recall >= 0.97 && s.precision >= 0.97);
    // Grains only 45 levels from the matrix, and fewer where the light is low: shapes a little
    // less sharp than at full contrast.
    QVERIFY(s.centre <= 0.05 && s.shape <= 0.07 && s.angle <= 2.5);
}

// Grains that differ from the matrix in hue, hardly in lightness: a grey conversion all but
// loses them, the channels' best combination finds them.
void TestDetect::colourContrast()
{
    SyntheticPhotoOptions options;
    options.contrast = 60;
    options.seed = 41;
    const SyntheticPhoto grey = MakeSyntheticPhoto(options);
    // The grains' darkening put into red against blue, keeping grey (11 R + 16 G + 5 B) / 32 within
    // a level.
    QImage picture(grey.image.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *in = grey.image.constScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const double d = 150.0 - in[x]; // about 60 inside grains
            const int r = std::clamp(int(std::lround(120 + 0.9 * d)), 0, 255);
            const int b = std::clamp(int(std::lround(170 - 0.9 * d * 11 / 5)), 0, 255);
            out[x] = qRgb(r, 140, b);
        }
    }
    // In grey, the grains lie a tenth as far from the matrix as the drawing put them.
    const QImage asGrey = picture.convertToFormat(QImage::Format_Grayscale8);
    double inside = 0, outside = 0, nInside = 0, nOutside = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool grain = grey.image.constScanLine(y)[x] < 120;
            (grain ? inside : outside) += asGrey.constScanLine(y)[x];
            (grain ? nInside : nOutside) += 1;
        }
    }
    qInfo("grey contrast %.1f levels", std::abs(inside / nInside - outside / nOutside));
    QVERIFY(std::abs(inside / nInside - outside / nOutside) < 8);
    const GrainDetection inColour = DetectGrains(picture);
    const Scores colourScores = Score(grey, inColour);
    VerifyScores(colourScores);
}

// Grains less than one 8-bit grey level from the matrix: found in the 16-bit picture, read back
// from a 16-bit PNG at full depth, and lost when the picture is cut to 8 bits.
void TestDetect::sixteenBitAtFullDepth()
{
    SyntheticPhotoOptions options;
    options.deep = true;
    // Grains 77 of 65535 below the matrix: at 8 bits both round to grey 150.
    options.matrix = 150.35;
    options.contrast = 0.3;
    options.toneSpread = 0.02;
    options.rings = 0.02;
    options.texture = 0.015;
    options.light = 0.04;
    options.noise = 0.03;
    options.seed = 5;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    QCOMPARE(photo.image.format(), QImage::Format_Grayscale16);
    VerifyScores(Score(photo, DetectGrains(photo.image)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.png"));
    QVERIFY(photo.image.save(path));
    const PictureRead read = ReadPictureForDetection(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.image.format(), QImage::Format_Grayscale16);
    QCOMPARE(read.image, photo.image);

    const GrainDetection shallow = DetectGrains(photo.image.convertToFormat(QImage::Format_Grayscale8));
    QVERIFY(shallow.grains.empty());
    QVERIFY(!shallow.note.isEmpty());

    // An 8-bit colour picture is read in colour, for the detector to combine its channels.
    const QString colourPath = dir.filePath(QStringLiteral("colour.png"));
    QImage colour(40, 30, QImage::Format_RGB32);
    colour.fill(QColor(200, 120, 40));
    QVERIFY(colour.save(colourPath));
    const PictureRead colourRead = ReadPictureForDetection(colourPath);
    QVERIFY(colourRead.error.isEmpty());
    QCOMPARE(colourRead.image.format(), QImage::Format_RGB32);
    QCOMPARE(colourRead.image.pixel(3, 4), QColor(200, 120, 40).rgb());
    QCOMPARE(ReadPictureForDetection(dir.filePath(QStringLiteral("missing.png"))).image.isNull(), true);
}

void TestDetect::hostilePictures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("noted"); // a note says why there are no grains
    QTest::addColumn<int>("most");   // grains found at most
    QTest::addColumn<int>("least");  // and at least
    std::mt19937 random(3);

    QTest::newRow("null") << QImage() << true << 0 << 0;
    QImage one(300, 200, QImage::Format_RGB32);
    one.fill(Qt::darkCyan);
    QTest::newRow("one colour") << one << true << 0 << 0;
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    pixel.fill(7);
    QTest::newRow("one pixel") << pixel << true << 0 << 0;
    QImage line(500, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 500; ++x)
        line.scanLine(0)[x] = uchar(x % 50 < 25 ? 30 : 220);
    QTest::newRow("one row of stripes") << line << false << 10 << 10; // all at the border

    QImage noise(800, 600, QImage::Format_Grayscale8);
    std::normal_distribution<double> normal(128, 30);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(std::clamp(normal(random), 0.0, 255.0));
    QTest::newRow("noise only") << noise << true << 0 << 0;

    QImage huge(1000, 800, QImage::Format_Grayscale8);
    huge.fill(210);
    {
        QPainter painter(&huge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(QPointF(500, 400), 480, 380);
    }
    QTest::newRow("one huge grain") << huge << false << 1 << 1;

    QImage specks(1000, 1000, QImage::Format_Grayscale8);
    specks.fill(200);
    std::uniform_int_distribution<int> place(0, 999);
    for (int i = 0; i < 100000; ++i)
        specks.scanLine(place(random))[place(random)] = 20;
    QTest::newRow("100 000 specks") << specks << true << 0 << 0;

    QImage crowd(1200, 1200, QImage::Format_Grayscale8);
    crowd.fill(200);
    for (int y = 0; y < 1200; y += 4)
        for (int x = 0; x < 1200; x += 4)
            for (int dy = 0; dy < 3; ++dy)
                std::fill_n(crowd.scanLine(y + dy) + x, 3, uchar(20));
    // 90 000 squares of 3 x 3 pixels a pixel apart: smoothed into one grey, no distinct grains.
    QTest::newRow("90 000 tiny squares") << crowd << true << 0 << 0;

    // Patterns of single pixels are no grains either.
    QImage grid(900, 700, QImage::Format_Grayscale8);
    grid.fill(190);
    for (int y = 2; y < grid.height(); y += 5)
        for (int x = 2; x < grid.width(); x += 5)
            grid.scanLine(y)[x] = 30;
    QTest::newRow("grid of single-pixel specks") << grid << true << 0 << 0;
    for (const int square : {1, 2}) {
        QImage chess(800, 600, QImage::Format_Grayscale8);
        for (int y = 0; y < chess.height(); ++y)
            for (int x = 0; x < chess.width(); ++x)
                chess.scanLine(y)[x] = uchar(((x / square + y / square) % 2) ? 220 : 35);
        QTest::newRow(qPrintable(QStringLiteral("chessboard of %1 px squares").arg(square)))
            << chess << true << 0 << 0;
    }
}

// A clear result or a note, in bounded time, never a crash.
void TestDetect::hostilePictures()
{
    QFETCH(QImage, picture);
    QFETCH(bool, noted);
    QFETCH(int, most);
    QFETCH(int, least);
    QElapsedTimer timer;
    timer.start();
    const GrainDetection found = DetectGrains(picture);
    QVERIFY(timer.elapsed() < 20000);
    QCOMPARE(!found.note.isEmpty(), noted);
    // A picture that gives nothing says what to try.
    if (found.grains.empty() && !picture.isNull())
        QVERIFY2(found.note.contains(QLatin1String("try")), qPrintable(found.note));
    QVERIFY2(int(found.grains.size()) <= most && int(found.grains.size()) >= least,
             qPrintable(QString::number(found.grains.size())));
    QVERIFY(!found.cancelled);
}

void TestDetect::areaLimits()
{
    QImage picture(200, 100, QImage::Format_Grayscale8);
    picture.fill(220);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawEllipse(QPointF(40, 50), 4, 4);    // about 50 pixels
        painter.drawEllipse(QPointF(100, 50), 15, 15); // about 700
        painter.drawEllipse(QPointF(197, 50), 12, 12); // cut by the right border
    }
    GrainDetectionOptions options;
    const auto areas = [&] {
        std::vector<int> result;
        for (const DetectedGrain &g : DetectGrains(picture, options).grains)
            result.push_back(int(std::round(g.area / 50)) * 50);
        return result;
    };
    const GrainDetection all = DetectGrains(picture, options);
    QCOMPARE(all.grains.size(), size_t(3));
    QCOMPARE(
        std::count_if(all.grains.begin(), all.grains.end(), [](const DetectedGrain &g) { return g.edge; }),
        1);
    QVERIFY(all.grains[2].edge || all.grains[0].edge || all.grains[1].edge);
    options.minArea = 100;
    QCOMPARE(areas().size(), size_t(2));
    options.maxArea = 400;
    QCOMPARE(areas().size(), size_t(1)); // the cut one, about 300 pixels
    options.minArea = 1;
    options.maxArea = 100;
    QCOMPARE(areas(), std::vector<int>{50});
}

void TestDetect::cancelAndProgress()
{
    SyntheticPhotoOptions photoOptions;
    photoOptions.width = 2000;
    photoOptions.height = 1500;
    photoOptions.grains = 1500;
    photoOptions.seed = 2;
    const SyntheticPhoto photo = MakeSyntheticPhoto(photoOptions);

    std::atomic<bool> cancel{false};
    GrainDetectionOptions options;
    options.cancel = &cancel;
    std::vector<std::pair<int, int>> steps;
    options.progress = [&](int done, int total) { steps.emplace_back(done, total); };
    const GrainDetection whole = DetectGrains(photo.image, options);
    QVERIFY(!whole.cancelled);
    QVERIFY(whole.grains.size() > 1000);
    QVERIFY(steps.size() >= 4);
    QCOMPARE(steps.back().first, steps.back().second);
    for (size_t i = 1; i < steps.size(); ++i)
        QVERIFY(steps[i].first >= steps[i - 1].first && steps[i].first <= steps[i].second);

    // Cancelled from the progress callback once the regions are being measured.
    options.progress = [&](int done, int) {
        if (done > 4)
            cancel = true;
    };
    const GrainDetection cut = DetectGrains(photo.image, options);
    QVERIFY(cut.cancelled);
    QVERIFY(cut.grains.empty());
    options.progress = {};
    const GrainDetection before = DetectGrains(photo.image, options);
    QVERIFY(before.cancelled);
    QVERIFY(before.grains.empty());
}

// Packed grains from maps: grains narrower than the marker peaks' least depth, each its own part of
// the interiors, are still found, one grain each, among grains of the typical size.
void TestDetect::smallGrainsInMapsKeepMarkers()
{
    cv::Mat interior(120, 220, CV_32F, cv::Scalar(0));
    std::vector<cv::Point> large, small;
    for (int i = 0; i < 5; ++i)
        large.emplace_back(20 + 40 * i, 30);
    for (int i = 0; i < 5; ++i)
        small.emplace_back(20 + 40 * i, 90);
    for (const cv::Point c : large)
        cv::circle(interior, c, 12, cv::Scalar(1), cv::FILLED);
    for (const cv::Point c : small)
        cv::circle(interior, c, 4, cv::Scalar(1), cv::FILLED);
    GrainMaps maps;
    maps.interior = interior;
    maps.boundary = 1.0 - interior;
    const cv::Mat picture(interior.size(), CV_8U, cv::Scalar(100));
    GrainDetectionOptions options;
    options.grainSize = 24;
    const GrainDetection found = SegmentGrainMaps(maps, picture, options);
    int smallFound = 0, largeFound = 0;
    for (const DetectedGrain &g : found.grains) {
        for (const cv::Point c : small)
            smallFound += std::hypot(g.x - c.x - 0.5, g.y - c.y - 0.5) < 1 && g.area < 80;
        for (const cv::Point c : large)
            largeFound += std::hypot(g.x - c.x - 0.5, g.y - c.y - 0.5) < 1 && g.area > 400;
    }
    QCOMPARE(largeFound, 5);
    QCOMPARE(smallFound, 5);
    QCOMPARE(found.grains.size(), size_t(10));
}

QTEST_GUILESS_MAIN(TestDetect)
#include "tst_detect.moc"
