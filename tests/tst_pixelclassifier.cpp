#include "core/detect/labelstrokes.h"
#include "core/detect/pixelclassifier.h"
#include "core/detect/syntheticphoto.h"
#include "util/cpucount.h"

#include <QTest>

#include <cmath>

using namespace fry;

// The detector taught by strokes: what it learns from strokes painted on a generated
// photograph, the map of a part against the whole, determinism, refusals and cancelling; the
// strokes made from a label image; the cores a process may use.
class TestPixelClassifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void learnsGrainsFromStrokes();
    void partOfTheMapIsThatPartOfTheWhole();
    void sameStrokesSameMap();
    void refusedStrokes_data();
    void refusedStrokes();
    void cancelled();
    void radiusFromStrokes_data();
    void radiusFromStrokes();
    void strokesFromLabels();
    void coresOfQuota_data();
    void coresOfQuota();

private:
    SyntheticPhoto mPhoto;
    QImage mLabels; // the generated grains drawn as labels 1..N
    LabelStrokes mStrokes;
};

namespace {

int LabelAt(const QImage &labels, int x, int y)
{
    return reinterpret_cast<const uint16_t *>(labels.constScanLine(y))[x];
}

ClassifierRun Threads(int threads, const std::atomic<bool> *cancel = nullptr)
{
    ClassifierRun run;
    run.threads = threads;
    run.cancel = cancel;
    return run;
}

} // namespace

void TestPixelClassifier::initTestCase()
{
    SyntheticPhotoOptions options;
    options.width = 480;
    options.height = 360;
    options.grains = 110;
    options.touching = 0.2;
    options.seed = 40;
    mPhoto = MakeSyntheticPhoto(options);
    mLabels = LabelsOfGrains(mPhoto.image.size(), mPhoto.grains);
    mStrokes = StrokesFromLabels(mLabels);
    // In a matrix, a person paints some of the open matrix as well as the rims: discs of 4 px
    // on a coarse lattice where no grain lies within 8 px.
    for (int y = 20; y < mLabels.height() - 20; y += 60)
        for (int x = 20; x < mLabels.width() - 20; x += 60) {
            bool open = true;
            for (int dy = -8; dy <= 8 && open; ++dy)
                for (int dx = -8; dx <= 8 && open; ++dx)
                    open = LabelAt(mLabels, x + dx, y + dy) == 0;
            for (int dy = -4; open && dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    if (dx * dx + dy * dy <= 16)
                        mStrokes.strokes.classes[size_t(y + dy) * size_t(mLabels.width()) + size_t(x + dx)] =
                            kStrokeNotGrain;
        }
}

// Taught on twelve grains, the map tells the other grains' centres from the matrix between them.
void TestPixelClassifier::learnsGrainsFromStrokes()
{
    const PixelClassifierSettings settings;
    const double radius = TeachingRadius(mStrokes.strokes, settings);
    QVERIFY2(radius > 6 && radius < 25, qPrintable(QString::number(radius)));
    const TeachingPhoto photo(mPhoto.image, radius);
    const TeachOutcome taught = TrainPixelClassifier(photo, mStrokes.strokes, settings);
    QVERIFY2(taught.error.isEmpty(), qPrintable(taught.error));
    QVERIFY(taught.classifier.trained());
    QCOMPARE(taught.classifier.trees(), settings.trees);
    QVERIFY(taught.grainSamples > 0 && taught.notGrainSamples > 0);

    const ProbabilityMap map = PredictGrainProbability(photo, taught.classifier);
    QCOMPARE(map.region, QRect(QPoint(0, 0), photo.gridSize()));
    QCOMPARE(map.interior.size(), size_t(map.region.width()) * size_t(map.region.height()));
    const auto at = [&](double px, double py) {
        const int gx = std::min(map.grid.width() - 1, int(px / map.scaleX));
        const int gy = std::min(map.grid.height() - 1, int(py / map.scaleY));
        return map.interiorAt(gx, gy);
    };
    int grains = 0, found = 0;
    for (size_t i = 0; i < mPhoto.grains.size(); ++i) {
        const SyntheticGrain &g = mPhoto.grains[i];
        if (g.edge || std::count(mStrokes.chosen.begin(), mStrokes.chosen.end(), int(i + 1)))
            continue;
        ++grains;
        found += at(g.x, g.y) > 0.5;
    }
    // Matrix: pixels on a coarse lattice more than 4 px from every grain.
    int matrix = 0, clear = 0;
    for (int y = 4; y < mLabels.height() - 4; y += 7)
        for (int x = 4; x < mLabels.width() - 4; x += 7) {
            bool far = true;
            for (int dy = -4; dy <= 4 && far; ++dy)
                for (int dx = -4; dx <= 4 && far; ++dx)
                    far = LabelAt(mLabels, x + dx, y + dy) == 0;
            if (!far)
                continue;
            ++matrix;
            clear += at(x + 0.5, y + 0.5) < 0.5;
        }
    QVERIFY(grains > 50 && matrix > 200);
    QVERIFY2(found >= 0.95 * grains, qPrintable(QStringLiteral("%1 of %2").arg(found).arg(grains)));
    QVERIFY2(clear >= 0.95 * matrix, qPrintable(QStringLiteral("%1 of %2").arg(clear).arg(matrix)));
    for (size_t i = 0; i < map.interior.size(); ++i)
        QCOMPARE(map.boundary[i], 1 - map.interior[i]);
}

// The preview's part of the picture, on any number of threads, is exactly that part of the
// whole picture's map: tiles never see their neighbours' work. Small tiles of a larger grid
// (a working radius of 5 on a photograph with no reduction) put seams inside the part.
void TestPixelClassifier::partOfTheMapIsThatPartOfTheWhole()
{
    PixelClassifierSettings settings;
    settings.grainRadius = 5; // no reduction: 480 x 360 working pixels, 2 x 2 tiles
    settings.trees = 10;
    const TeachingPhoto photo(mPhoto.image, settings.grainRadius);
    QCOMPARE(photo.gridSize(), mPhoto.image.size());
    const TeachOutcome taught = TrainPixelClassifier(photo, mStrokes.strokes, settings, Threads(1));
    QVERIFY(taught.error.isEmpty());
    const ProbabilityMap whole = PredictGrainProbability(photo, taught.classifier, {}, Threads(1));
    const QRect view(200, 150, 130, 170); // across the tiles' seams at 256
    const ProbabilityMap part = PredictGrainProbability(photo, taught.classifier, view, Threads(3));
    QCOMPARE(part.region, view);
    for (int y = view.top(); y <= view.bottom(); ++y)
        for (int x = view.left(); x <= view.right(); ++x)
            QCOMPARE(part.interiorAt(x, y), whole.interiorAt(x, y));

    // A view partly outside the picture is cut to it.
    const ProbabilityMap edge = PredictGrainProbability(photo, taught.classifier, QRect(400, -20, 200, 60));
    QCOMPARE(edge.region, QRect(400, 0, 80, 40));
}

// Training twice on the same strokes, on different numbers of threads, gives the same forest.
void TestPixelClassifier::sameStrokesSameMap()
{
    PixelClassifierSettings settings;
    settings.trees = 16;
    const TeachingPhoto photo(mPhoto.image, TeachingRadius(mStrokes.strokes, settings));
    const TeachOutcome first = TrainPixelClassifier(photo, mStrokes.strokes, settings, Threads(1));
    const TeachOutcome second = TrainPixelClassifier(photo, mStrokes.strokes, settings, Threads(4));
    QVERIFY(first.error.isEmpty() && second.error.isEmpty());
    const ProbabilityMap a = PredictGrainProbability(photo, first.classifier);
    const ProbabilityMap b = PredictGrainProbability(photo, second.classifier);
    QVERIFY(a.interior == b.interior);
    // Some pixels are uncertain: the map is no thresholded copy.
    QVERIFY(std::count_if(a.interior.begin(), a.interior.end(), [](float p) { return p > 0.1f && p < 0.9f; }) > 0);
}

void TestPixelClassifier::refusedStrokes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("keep"); // the classes left: 3 both, 1 grain only, 2 not grain only, 0 none
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing painted") << 480 << 360 << -1 << QStringLiteral("nothing is painted");
    QTest::newRow("wider than the photograph") << 481 << 360 << 3 << QStringLiteral("481 x 360");
    QTest::newRow("lower than the photograph") << 480 << 359 << 3 << QStringLiteral("480 x 359");
    QTest::newRow("no grain") << 480 << 360 << 2 << QStringLiteral("\"grain\" (1)");
    QTest::newRow("no not grain") << 480 << 360 << 1 << QStringLiteral("\"not grain\" (2)");
    QTest::newRow("no stroke at all") << 480 << 360 << 0 << QStringLiteral("\"grain\" (1)");
}

void TestPixelClassifier::refusedStrokes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, keep);
    QFETCH(QString, message);
    TeachingStrokes strokes;
    if (keep >= 0) {
        strokes.width = width;
        strokes.height = height;
        strokes.classes.assign(size_t(width) * size_t(height), kStrokeNone);
        for (int y = 0; y < std::min(height, 360); ++y)
            for (int x = 0; x < std::min(width, 480); ++x) {
                const uint8_t c = mStrokes.strokes.at(x, y);
                if (c != kStrokeNone && (keep & c))
                    strokes.classes[size_t(y) * size_t(width) + size_t(x)] = c;
            }
    }
    PixelClassifierSettings settings;
    settings.grainRadius = 12;
    const TeachOutcome taught = TrainPixelClassifier(TeachingPhoto(mPhoto.image, 12), strokes, settings);
    QVERIFY(!taught.classifier.trained());
    QVERIFY(!taught.cancelled);
    QVERIFY2(taught.error.contains(message), qPrintable(taught.error));
    QCOMPARE(StrokesProblem(strokes, mPhoto.image.size()), taught.error);
    // An untrained classifier maps nothing.
    QVERIFY(PredictGrainProbability(TeachingPhoto(mPhoto.image, 12), taught.classifier).interior.empty());
}

void TestPixelClassifier::cancelled()
{
    const std::atomic<bool> cancel{true};
    PixelClassifierSettings settings;
    settings.grainRadius = 12;
    const TeachingPhoto photo(mPhoto.image, 12);
    const TeachOutcome stopped = TrainPixelClassifier(photo, mStrokes.strokes, settings, Threads(2, &cancel));
    QVERIFY(stopped.cancelled && !stopped.classifier.trained() && stopped.error.isEmpty());
    const TeachOutcome taught = TrainPixelClassifier(photo, mStrokes.strokes, settings);
    const ProbabilityMap map = PredictGrainProbability(photo, taught.classifier, {}, Threads(2, &cancel));
    QVERIFY(map.cancelled && map.interior.empty());
}

void TestPixelClassifier::radiusFromStrokes_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("given"); // the settings' radius; 0 to measure it
    QTest::addColumn<double>("expected");
    QTest::newRow("grains of 10 px") << 10.0 << 0.0 << 10.0;
    QTest::newRow("grains of 30 px") << 30.0 << 0.0 << 30.0;
    QTest::newRow("given by the settings") << 30.0 << 7.5 << 7.5;
}

// Discs painted inside round grains and rings just outside them: the radius comes back.
void TestPixelClassifier::radiusFromStrokes()
{
    QFETCH(double, radius);
    QFETCH(double, given);
    QFETCH(double, expected);
    TeachingStrokes strokes;
    strokes.width = 400;
    strokes.height = 300;
    strokes.classes.assign(400 * 300, kStrokeNone);
    for (const QPointF centre : {QPointF(100, 100), QPointF(300, 100), QPointF(200, 220)})
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                uint8_t &c = strokes.classes[size_t(y) * 400 + size_t(x)];
                if (d <= 0.35 * radius)
                    c = kStrokeGrain;
                else if (d > radius && d <= radius + 2)
                    c = kStrokeNotGrain;
            }
    PixelClassifierSettings settings;
    settings.grainRadius = given;
    const double measured = TeachingRadius(strokes, settings);
    QVERIFY2(std::abs(measured - expected) <= 0.05 * expected + 1, qPrintable(QString::number(measured)));
    // Nothing to measure without a class.
    settings.grainRadius = 0;
    for (uint8_t &c : strokes.classes)
        c = c == kStrokeNotGrain ? uint8_t(kStrokeNone) : c;
    QCOMPARE(TeachingRadius(strokes, settings), 0.0);
}

// The painted grains: one per cell, nearest its centre, never one at the frame or too small; a
// disc of 0.35 of the equivalent radius inside, and outside a ring of 2 px where no label lies.
void TestPixelClassifier::strokesFromLabels()
{
    // Square grains of 11 x 11 px in a 4 x 3 grid of 50 px cells, each 12.5 px right of its
    // cell's centre. Nearer the centres lie a bar cut by the frame (cell 0) and a grain of 9 px
    // (cell 6); a grain touching cell 6's chosen grain on its right keeps that grain's ring off
    // its pixels.
    QImage labels(200, 150, QImage::Format_Grayscale16);
    labels.fill(0);
    const auto square = [&](int left, int top, int right, int bottom, int label) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                reinterpret_cast<uint16_t *>(labels.scanLine(y))[x] = uint16_t(label);
    };
    for (int cell = 0; cell < 12; ++cell) {
        const int left = (cell % 4) * 50 + 32, top = (cell / 4) * 50 + 20;
        square(left, top, left + 10, top + 10, cell + 1);
    }
    square(0, 24, 27, 26, 20);      // centroid 11 px from cell 0's centre, at the frame
    square(124, 74, 126, 76, 21);   // at cell 6's centre, too small
    square(143, 70, 150, 80, 22);   // against grain 7's right side
    const LabelStrokes made = StrokesFromLabels(labels);
    QCOMPARE(made.chosen.size(), size_t(12));
    for (int cell = 0; cell < 12; ++cell)
        QCOMPARE(made.chosen[size_t(cell)], cell + 1);
    const TeachingStrokes &s = made.strokes;
    QCOMPARE(QSize(s.width, s.height), labels.size());

    // Grain 1's centroid is (37.5, 25.5); its disc's radius 0.35 * sqrt(121 / pi) = 2.17.
    QCOMPARE(s.at(37, 25), uint8_t(kStrokeGrain));
    QCOMPARE(s.at(39, 25), uint8_t(kStrokeGrain)); // 2 from the centroid
    QCOMPARE(s.at(40, 25), uint8_t(kStrokeNone));  // 2.5
    QCOMPARE(s.at(38, 26), uint8_t(kStrokeGrain)); // 1.41
    QCOMPARE(s.at(38, 27), uint8_t(kStrokeNone));  // 2.24
    QCOMPARE(s.at(42, 25), uint8_t(kStrokeNone));  // the grain's own rim
    // The ring: 1 and 2 px out, and a corner's diagonal (1.41) but not 2.83.
    QCOMPARE(s.at(43, 25), uint8_t(kStrokeNotGrain));
    QCOMPARE(s.at(44, 25), uint8_t(kStrokeNotGrain));
    QCOMPARE(s.at(45, 25), uint8_t(kStrokeNone));
    QCOMPARE(s.at(43, 31), uint8_t(kStrokeNotGrain));
    QCOMPARE(s.at(44, 32), uint8_t(kStrokeNone));
    // Grain 7's ring: on its left, and not over grain 22 on its right.
    QCOMPARE(s.at(131, 75), uint8_t(kStrokeNotGrain));
    QCOMPARE(s.at(143, 75), uint8_t(kStrokeNone));
    QCOMPARE(s.at(144, 75), uint8_t(kStrokeNone));
    QCOMPARE(s.count(kStrokeGrain), int64_t(12 * 13)); // a disc of radius 2.17 covers 13 pixel centres
    // Each ring: 15 x 15 less the grain and 3 pixels at each corner; grain 7's less 2 x 11.
    QCOMPARE(s.count(kStrokeNotGrain), int64_t(12 * (225 - 121 - 12) - 22));
}

void TestPixelClassifier::coresOfQuota_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("cores"); // 0: no quota
    QTest::newRow("no quota") << QByteArray("max 100000\n") << 0;
    QTest::newRow("two CPUs") << QByteArray("200000 100000\n") << 2;
    QTest::newRow("a CPU and a half rounds up") << QByteArray("150000 100000") << 2;
    QTest::newRow("a tenth of a CPU is one") << QByteArray("10000 100000") << 1;
    QTest::newRow("garbage") << QByteArray("lots") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("zero period") << QByteArray("100000 0") << 0;
}

void TestPixelClassifier::coresOfQuota()
{
    QFETCH(QByteArray, text);
    QFETCH(int, cores);
    QCOMPARE(CoresOfQuota(text).value_or(0), cores);
    QVERIFY(UsableCores() >= 1);
}

QTEST_GUILESS_MAIN(TestPixelClassifier)
#include "tst_pixelclassifier.moc"
