#include "core/detect/taughtdetector.h"
#include "core/detect/grainpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace fry {

TaughtDetector TeachDetector(const QImage &photo, const TeachingStrokes &strokes,
                             const PixelClassifierSettings &settings, const ClassifierRun &run)
{
    TaughtDetector taught;
    if (photo.isNull()) {
        taught.error = QStringLiteral("no photograph");
        return taught;
    }
    taught.error = StrokesProblem(strokes, photo.size());
    if (!taught.error.isEmpty())
        return taught;
    taught.grainRadius = TeachingRadius(strokes, settings);
    const TeachOutcome outcome = TrainPixelClassifier(TeachingPhoto(photo, taught.grainRadius), strokes, settings, run);
    taught.classifier = outcome.classifier;
    taught.error = outcome.error;
    taught.cancelled = outcome.cancelled;
    return taught;
}

GrainDetection DetectTaughtGrains(const QImage &photo, const TaughtDetector &detector,
                                  const GrainDetectionOptions &options)
{
    GrainDetection result;
    result.scene = GrainScene::Packed;
    if (photo.isNull() || !detector.ready()) {
        result.note = photo.isNull() ? QStringLiteral("no picture") : QStringLiteral("the detector is not taught");
        return result;
    }
    ClassifierRun run;
    run.threads = options.threads;
    run.cancel = options.cancel;
    const TeachingPhoto reduced(photo, detector.grainRadius);
    ProbabilityMap map = PredictGrainProbability(reduced, detector.classifier, {}, run);
    if (map.cancelled) {
        result.cancelled = true;
        return result;
    }
    // The forest's votes are no calibrated probability: strokes painted at a coarser scale than
    // the working grid blur the classes at the grains' rims, and grains of a tone or texture
    // unlike the taught ones get fewer votes all through. Two levels, as a hysteresis: the level
    // that best parts the map's two classes (Otsu's) is what a grain must reach somewhere, and
    // half of it is taken as the even chance, from which the markers and the grains' extent
    // come. (Measured on real photographs: Otsu's level alone loses the weaker grains whole;
    // half of it alone finds them, and with them patches of matrix that no stroke resembles.)
    cv::Mat votes;
    double sure = 0.5;
    {
        votes = cv::Mat(map.region.height(), map.region.width(), CV_32F, map.interior.data()).clone();
        cv::Mat bytes;
        // The trees' votes are speckled where a grain's own texture is unlike the taught ones:
        // smoothed at a small fraction of the grain, so that its region stays whole.
        cv::GaussianBlur(votes, votes, cv::Size(0, 0), std::max(0.7, 0.15 * reduced.workingRadius()));
        votes.convertTo(bytes, CV_8U, 255);
        sure = std::clamp(cv::threshold(bytes, bytes, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU) / 255.0, 0.05, 0.95);
        const double level = sure / 2;
        std::copy(votes.begin<float>(), votes.end<float>(), map.interior.begin());
        for (size_t i = 0; i < map.interior.size(); ++i) {
            const float p = map.interior[i];
            const float even = p <= level ? float(0.5 * p / level) : float(0.5 + 0.5 * (p - level) / (1 - level));
            map.interior[i] = even;
            map.boundary[i] = 1 - even;
        }
    }
    // The boundary: what the strokes call "not grain", and inside the grains the necks between
    // touching grains, where the interior is narrow: the less a pixel lies inside, the more it
    // is boundary, so that the watershed parts grains at their necks as well as at gaps.
    {
        const cv::Mat interior(map.region.height(), map.region.width(), CV_32F, map.interior.data());
        cv::Mat inside, depth;
        cv::compare(interior, 0.5, inside, cv::CMP_GT);
        cv::distanceTransform(inside, depth, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        const float full = float(std::max(1.0, 0.6 * reduced.workingRadius()));
        for (size_t i = 0; i < map.boundary.size(); ++i) {
            const float d = depth.ptr<float>()[i];
            map.boundary[i] = std::max(map.boundary[i], 1 - std::min(1.0f, d / full));
        }
    }
    GrainMaps maps;
    maps.interior = cv::Mat(map.region.height(), map.region.width(), CV_32F, map.interior.data());
    maps.boundary = cv::Mat(map.region.height(), map.region.width(), CV_32F, map.boundary.data());
    maps.scale = (map.scaleX + map.scaleY) / 2;

    // The grains are measured on the photograph's grey at its own depth.
    const bool deep = grainpicture::DeepFormat(photo.format());
    const QImage grey = photo.convertToFormat(deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    const cv::Mat picture(grey.height(), grey.width(), deep ? CV_16U : CV_8U, const_cast<uchar *>(grey.constBits()),
                          size_t(grey.bytesPerLine()));
    // The segmentation's typical diameter: 1.5 radii as the strokes measure them, below the
    // grains' own, so that smaller grains touching larger ones keep markers of their own; the
    // pieces of one grain are merged again across their weak boundary. (Measured on generated
    // and real photographs: twice the radius joins neighbours, one radius cuts grains.)
    GrainDetectionOptions segment = options;
    if (!(segment.grainSize > 0))
        segment.grainSize = 1.5 * detector.grainRadius;
    result = SegmentGrainMaps(maps, picture, segment);
    // A grain whose votes reach the sure level nowhere inside it is no grain.
    std::vector<DetectedGrain> sureGrains;
    sureGrains.reserve(result.grains.size());
    const cv::Rect grid(0, 0, votes.cols, votes.rows);
    std::vector<std::vector<cv::Point>> rim(1);
    for (DetectedGrain &g : result.grains) {
        rim[0].clear();
        for (const QPointF &p : g.outline)
            rim[0].emplace_back(int(p.x() / map.scaleX) - map.region.x(), int(p.y() / map.scaleY) - map.region.y());
        const cv::Rect box = cv::boundingRect(rim[0]) & grid;
        if (box.empty())
            continue;
        cv::Mat inside(box.size(), CV_8U, cv::Scalar(0));
        cv::fillPoly(inside, rim, cv::Scalar(255), cv::LINE_8, 0, -box.tl());
        double highest = 0;
        cv::minMaxLoc(votes(box), nullptr, &highest, nullptr, nullptr, inside);
        if (highest >= sure)
            sureGrains.push_back(std::move(g));
    }
    result.grains = std::move(sureGrains);
    if (result.grains.empty() && result.note.isEmpty())
        result.note = QStringLiteral("no grains found: no region between the boundaries has a grain's size and shape");
    return result;
}

} // namespace fry
