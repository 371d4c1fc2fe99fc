// Not a benchmark: the grain detector, with no options given, on real photographs whose grains
// someone else outlined, and on two pure-shear copies of each. Prints per photograph the
// labelled grains, the detections, recall and precision against the photograph's floor, the
// centroid and shape errors, then the Rf/phi and normalized Fry readings of the detected grains
// beside those of the labelled grains and beside the applied strain.
//
// Then the detector taught by strokes painted from the labels as a person would paint them (a disc
// of 0.35 of the equivalent radius in each of 12 grains on a 4 x 3 grid, a ring of 2 px just
// outside each where no label lies): the same scores against the photograph's taught floor,
// beside the untaught ones.
//
// Usage: validate_realdata [FOLDER]   (default ../shared/realdata from the project's root)

#include "bench/realdata.h"
#include "core/detect/graindetector.h"
#include "core/detect/labelstrokes.h"
#include "core/detect/taughtdetector.h"
#include "core/formats/picturefile.h"
#include "core/strain/normalizedfry.h"
#include "core/strain/rfphi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <functional>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace fry;
using namespace fry::realdata;

namespace {

// Angles are held in radians here; dividing by this gives degrees for tolerances and printing, and
// multiplying brings the copies' degrees back.
constexpr double kDegree = std::numbers::pi / 180;

double AxisGap(double a, double b)
{
    return AxisError(a, b) / kDegree;
}

// Whether an axis lies in the interval low..high (counter-clockwise, possibly across +-90).
bool AxisInside(double angle, double low, double high)
{
    // Brings an angle into 0..pi, since an axis is the same after half a turn. Measuring both
    // angle and high from low removes the break at +-90: with low 80 and high -80 degrees the
    // width is 20, so -85 (15 past low) is inside and 70 (170 past low) is outside. The 1e-12
    // absorbs rounding at the high end.
    const auto turn = [](double a) { return a - std::numbers::pi * std::floor(a / std::numbers::pi); };
    return turn(angle - low) <= turn(high - low) + 1e-12;
}

// The detected grains' reading against the labelled grains': inside the labelled reading's 95 %
// interval, or within 0.05 in ln R and 3 degrees, whichever is wider.
bool Agrees(const StrainMethodFit &found, const StrainMethodFit &truth)
{
    // A refused fit on either side counts as disagreement, so a copy on which one is refused fails
    // in main.
    if (!found.ok || !truth.ok)
        return false;
    // The log makes the tolerance the same factor up and down, about 1.051: a labelled ratio of 2
    // accepts 1.90 to 2.10 even when its interval is narrower.
    const bool ratio = std::abs(std::log(found.ratio / truth.ratio)) <= 0.05 ||
                       (found.ratio >= truth.region.ratioLow && found.ratio <= truth.region.ratioHigh);
    // When the labelled region includes no strain its angle bounds are not consulted, and just the
    // 3 degree tolerance can pass the axis.
    const bool axis = AxisGap(found.angle, truth.angle) <= 3 ||
                      (truth.region.ok && !truth.region.noStrain &&
                       AxisInside(found.angle, truth.region.angleLow, truth.region.angleHigh));
    return ratio && axis;
}

// The strain (ratio, axis) composed with a reading (ratio, axis): the mean shape tensor carried
// through the strain. Axes counter-clockwise, y up.
std::pair<double, double> Composed(double strainRatio, double strainAxis, double ratio, double axis)
{
    // Eigenvalues r and 1/r are the squared semi-axes of an ellipse of unit area factor, so their
    // quotient is the axial ratio squared.
    const auto tensor = [](double r, double t) {
        const double c = std::cos(t), s = std::sin(t);
        const cv::Matx22d rot(c, -s, s, c);
        return rot * cv::Matx22d(r, 0, 0, 1 / r) * rot.t();
    };
    // The strain itself scales lengths, not squares, hence the square root: sqrt(r) along the axis
    // and 1/sqrt(r) across it keep the area and turn a circle into an ellipse of ratio r.
    const auto stretch = [](double r, double t) {
        const double c = std::cos(t), s = std::sin(t), k = std::sqrt(r);
        const cv::Matx22d rot(c, -s, s, c);
        return rot * cv::Matx22d(k, 0, 0, 1 / k) * rot.t();
    };
    const cv::Matx22d f = stretch(strainRatio, strainAxis);
    // A shape tensor is carried through a deformation as F T F^t. Strain 2 along x on a reading of
    // 1.5 along x gives diag(3, 1/3), ratio 3; on 1.5 along y it gives diag(1.333, 0.75), ratio
    // 1.333.
    const cv::Matx22d s = f * tensor(ratio, axis) * f.t();
    // The eigenvalues of the symmetric 2 x 2 tensor are mean + half and mean - half. Both stay
    // positive because the determinant is 1, so the division below is defined.
    const double mean = (s(0, 0) + s(1, 1)) / 2, half = std::hypot((s(0, 0) - s(1, 1)) / 2, s(0, 1));
    const double r = std::sqrt((mean + half) / (mean - half));
    // Half the atan2 gives the long axis within -90..90 degrees; the result is in radians, as the
    // arguments were.
    return {r, 0.5 * std::atan2(2 * s(0, 1), s(0, 0) - s(1, 1))};
}

cv::Mat ReadLabels(const QString &path)
{
    // Sixteen bits keep label numbers above 255 apart, which an 8-bit grey image could not.
    const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale16);
    if (image.isNull())
        return {};
    // The matrix first borrows the image's pixels, with the image's own row length because QImage
    // pads its rows. The clone is what makes the result outlive the local image.
    return cv::Mat(image.height(), image.width(), CV_16U, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()))
        .clone();
}

struct Reading {
    StrainMethodFit rfphi, fry;
};

// Both methods run with their default options on the same grains, so detected and labelled
// readings differ through the grains alone.
Reading Read(const std::vector<Grain> &grains)
{
    Reading r;
    r.rfphi = FitRfPhi(grains);
    r.fry = FitNormalizedFry(grains);
    return r;
}

QString FitText(const StrainMethodFit &fit)
{
    if (!fit.ok)
        return QStringLiteral("none (%1)").arg(fit.refusal);
    return QStringLiteral("R %1 [%2-%3] at %4 deg")
        .arg(fit.ratio, 0, 'f', 3)
        .arg(fit.region.ratioLow, 0, 'f', 3)
        .arg(fit.region.ratioHigh, 0, 'f', 3)
        .arg(fit.angle / kDegree, 0, 'f', 1);
}

// The strain's axis is in degrees, as PureShearInPicture takes it; Composed needs it converted to
// radians.
struct Copy {
    const char *name;
    double ratio, degrees;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(TARNWICK_SOURCE_DIR "/../shared/realdata");
    const QDir dir(folder);
    const std::vector<PhotoEntry> photos = ReadPhotoTable(dir.filePath(QStringLiteral("photos.csv")));
    if (photos.empty()) {
        std::fprintf(stderr, "validate_realdata: no photos.csv in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("Detection with no options; a detection matches a label when its centroid lies in the label or\n"
                "within half the label's equivalent radius, one to one, nearest first.\n\n");
    std::printf("%-16s %-10s %8s %8s %7s %7s %6s %8s %9s %9s %7s %6s\n", "photograph", "copy", "labelled",
                "detected", "recall", "precis", "floor", "centre/r", "ln(a/b)", "|ln(a/b)|", "angle", "sec");
    // A readable photograph can add up to four: the untaught run, the taught run and one for each
    // copy. An unreadable one adds one and is skipped.
    int failures = 0;
    const Copy copies[] = {{"R2@+30", 2, 30}, {"R1.5@-60", 1.5, -60}};
    for (const PhotoEntry &photo : photos) {
        const PictureRead read = ReadPictureForDetection(dir.filePath(photo.file));
        const cv::Mat labels = ReadLabels(dir.filePath(photo.name + QStringLiteral(".labels.png")));
        if (!read.error.isEmpty() || labels.empty()) {
            std::fprintf(stderr, "validate_realdata: %s: cannot read the photograph or its labels\n",
                         qPrintable(photo.name));
            ++failures;
            continue;
        }
        // One detection scored and printed as a table row, shared by the untaught, taught and copy
        // runs. It returns whether the floor was met and fills found and truth with the strain
        // readings, which the callers print and compare.
        const auto run = [&](const QImage &picture, const cv::Mat &labelImage, const cv::Mat &valid,
                             const char *copyName, const std::optional<QRectF> &ignore, Reading *found,
                             Reading *truth, const std::function<GrainDetection(const QImage &)> &detect = {},
                             Scores *scores = nullptr) {
            QElapsedTimer timer;
            timer.start();
            const GrainDetection detection = detect ? detect(picture) : DetectGrains(picture);
            const double seconds = timer.elapsed() / 1000.0;
            const std::vector<Label> measured = MeasureLabels(labelImage, valid);
            const Scores s = ScoreDetections(detection.grains, measured, labelImage, ignore, valid);
            // Passing a detector of its own marks the run as taught, which selects the other floor
            // as well.
            const double floor = detect ? photo.taught : photo.floor;
            const bool pass = s.recall >= floor && s.precision >= floor;
            if (scores)
                *scores = s;
            std::printf("%-16s %-10s %8d %8d %7.3f %7.3f %6.2f %8.3f %9.3f %9.3f %7.1f %6.2f %s\n",
                        qPrintable(photo.name), copyName, s.labelled, s.detected, s.recall, s.precision,
                        floor, s.centre, s.shape, s.absShape, s.angle, seconds, pass ? "" : "BELOW FLOOR");
            if (!detection.note.isEmpty())
                std::printf("    note: %s\n", qPrintable(detection.note));
            std::vector<Grain> detected, labelled;
            // The strain fits use the detections that the scoring counted and the labels marked as
            // scored, so grains left out of the scores do not sway the readings either.
            for (const size_t d : s.counted) {
                const DetectedGrain &g = detection.grains[d];
                detected.push_back(AsGrain(g.x, g.y, g.a, g.b, g.angle, g.area));
            }
            for (const Label &l : measured)
                if (l.scored)
                    labelled.push_back(AsGrain(l.x, l.y, l.a, l.b, l.angle, l.area));
            *found = Read(detected);
            *truth = Read(labelled);
            return pass;
        };
        Reading found0, truth0;
        Scores untaught, taught;
        if (!run(read.image, labels, {}, "as is", photo.ignore, &found0, &truth0, {}, &untaught))
            ++failures;
        std::printf("    Rf/phi   detected %s; labelled %s\n", qPrintable(FitText(found0.rfphi)),
                    qPrintable(FitText(truth0.rfphi)));
        std::printf("    norm Fry detected %s; labelled %s\n", qPrintable(FitText(found0.fry)),
                    qPrintable(FitText(truth0.fry)));

        // Taught by strokes on the photograph in its own colours; training is timed with the rest.
        const QImage colour = ReadPictureAsStored(dir.filePath(photo.file)).image;
        // This image borrows the pixels of labels without copying, so labels must stay alive and
        // unchanged while it is in use.
        const QImage labelPicture(labels.data, labels.cols, labels.rows, int(labels.step), QImage::Format_Grayscale16);
        const TeachingStrokes strokes = StrokesFromLabels(labelPicture).strokes;
        Reading foundTaught, truthTaught;
        // Training happens inside the callback, which is why the timer in run includes it. The
        // callback holds strokes by reference, which is sound because run calls it before
        // returning.
        const bool taughtPass = run(colour, labels, {}, "taught", photo.ignore, &foundTaught, &truthTaught,
                                    [&](const QImage &picture) {
                                        return DetectTaughtGrains(
                                            picture, TeachDetector(picture, strokes, PixelClassifierSettings()));
                                    },
                                    &taught);
        // Both gains must be strict: a tie in recall or in precision counts as not better.
        // Together with a missed taught floor this still adds a single failure.
        const bool better = taught.recall > untaught.recall && taught.precision > untaught.precision;
        std::printf("    taught against untaught: recall %+.3f, precision %+.3f: %s\n",
                    taught.recall - untaught.recall, taught.precision - untaught.precision,
                    better ? "better" : "NOT BETTER IN BOTH");
        std::printf("    Rf/phi   taught %s\n", qPrintable(FitText(foundTaught.rfphi)));
        if (!taughtPass || !better)
            ++failures;
        for (const Copy &copy : copies) {
            const WarpedCopy warped = WarpCopy(read.image, labels, PureShearInPicture(copy.ratio, copy.degrees));
            // The ignore box is carried along as its deformed bounding box.
            std::optional<QRectF> ignore;
            if (photo.ignore) {
                const cv::Matx22d f = PureShearInPicture(copy.ratio, copy.degrees);
                const double w = read.image.width(), h = read.image.height();
                double left = 1e300, top = 1e300;
                // The deformed corners of the whole picture give the offset that moves its least x
                // and y to 0, so the box is expressed in the copy's pixels and not relative to the
                // fixed point of the strain.
                for (const cv::Vec2d &c : {cv::Vec2d(0, 0), cv::Vec2d(w, 0), cv::Vec2d(0, h), cv::Vec2d(w, h)}) {
                    const cv::Vec2d p = f * c;
                    left = std::min(left, p[0]);
                    top = std::min(top, p[1]);
                }
                QPolygonF box;
                const QRectF r = *photo.ignore;
                for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
                    const cv::Vec2d p = f * cv::Vec2d(c.x(), c.y());
                    box << QPointF(p[0] - left, p[1] - top);
                }
                // The upright box encloses the slanted parallelogram, so somewhat more than the
                // original area is ignored.
                ignore = box.boundingRect();
            }
            Reading found, truth;
            bool pass = run(warped.picture, warped.labels, warped.valid, copy.name, ignore, &found, &truth);
            const bool rfphi = Agrees(found.rfphi, truth.rfphi), fry = Agrees(found.fry, truth.fry);
            std::printf("    Rf/phi   detected %s; labelled %s: %s\n", qPrintable(FitText(found.rfphi)),
                        qPrintable(FitText(truth.rfphi)), rfphi ? "agree" : "DISAGREE");
            std::printf("    norm Fry detected %s; labelled %s: %s\n", qPrintable(FitText(found.fry)),
                        qPrintable(FitText(truth.fry)), fry ? "agree" : "DISAGREE");
            // Stays false when the fit was refused on the photograph or on the copy, so the copy
            // then fails.
            bool applied = false;
            if (found0.rfphi.ok && found.rfphi.ok) {
                // The grains already had a preferred shape before the copy was strained, so the
                // applied ratio alone is not the expected reading; it is composed with the
                // detector's own reading of the undeformed photograph.
                const auto [r, t] = Composed(copy.ratio, copy.degrees * kDegree, found0.rfphi.ratio, found0.rfphi.angle);
                // With an expected ratio of 3, readings from 2.7 to 3.3 pass, provided the axis is
                // within 5 degrees.
                applied = std::abs(found.rfphi.ratio / r - 1) <= 0.10 && AxisGap(found.rfphi.angle, t) <= 5;
                std::printf("    Rf/phi   expected from the applied strain R %.3f at %.1f deg: %s (%+.1f %%, %.1f deg)\n",
                            r, t / kDegree, applied ? "within 10 % and 5 deg" : "OUTSIDE",
                            (found.rfphi.ratio / r - 1) * 100, AxisGap(found.rfphi.angle, t));
            }
            // A copy passes on four conditions together: the floor, agreement with the labels in
            // both methods, and the applied strain recovered. Missing several still adds one
            // failure.
            pass = pass && rfphi && fry && applied;
            if (!pass)
                ++failures;
        }
        std::printf("\n");
    }
    std::printf("%d of the checks failed\n", failures);
    // Exit code 2 means checks failed, as distinct from 1, returned when the table of photographs
    // gave no entries.
    return failures == 0 ? 0 : 2;
}
