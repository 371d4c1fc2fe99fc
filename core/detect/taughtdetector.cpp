#include "core/detect/taughtdetector.h"
#include "core/detect/grainpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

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
    // the working grid blur the classes at the grains' rims. The level that best parts the map's
    // two classes (Otsu's) is taken as the even chance.
    {
        cv::Mat votes(map.region.height(), map.region.width(), CV_32F, map.interior.data()), bytes;
        // The trees' votes are speckled where a grain's own texture is unlike the taught ones:
        // smoothed at a small fraction of the grain, so that its region stays whole.
        cv::GaussianBlur(votes, votes, cv::Size(0, 0), std::max(0.7, 0.15 * reduced.workingRadius()));
        votes.convertTo(bytes, CV_8U, 255);
        const double level = std::clamp(cv::threshold(bytes, bytes, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU) / 255.0,
                                        0.05, 0.95);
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
    return result;
}

} // namespace fry
