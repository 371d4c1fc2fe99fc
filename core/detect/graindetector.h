#pragma once

#include "core/detect/grainshape.h"

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <vector>

namespace fry {

// Grains on a photograph. The picture is first made even: colour reduced to the combination of
// channels that best separates two classes of tone, the light's slow fall-off across the picture
// divided out at a scale of several grains, and the typical grain size estimated from the
// picture itself. Then one of two scenes: grains in a matrix, found by a threshold of the
// smoothed picture, cleaned of specks and holes, touching grains split; or packed grains with no
// matrix, found from the boundaries between them (dark gaps, shadows, edges) by a watershed
// seeded inside the grains, pieces parted by a weak boundary merged again. Each grain is
// measured by its region's moments.

enum class GrainPolarity {
    Auto,  // the class of tone that forms one connected matrix round the other is the matrix
    Dark,  // grains darker than the matrix
    Light, // grains lighter than the matrix
    Both,  // grains darker and lighter than the matrix
};

enum class GrainScene {
    Auto,   // chosen from the picture: packed when a threshold leaves the grains joined in masses
    Matrix, // grains in a matrix that differs from them in tone
    Packed, // grains against grains, parted by gaps, shadows and edges
};

enum class GrainThreshold {
    Global, // one level for the whole picture (Otsu's)
    Local,  // each pixel against the mean of its neighbourhood: for uneven light
};

// Limits of the options a caller may set (the command line refuses values outside them).
inline constexpr double kMaxGrainSmoothing = 20; // pixels (Gaussian sigma)
inline constexpr int kMinLocalWindow = 3;        // pixels, odd
inline constexpr int kMaxLocalWindow = 1001;

inline constexpr double kMaxGrainSize = 2000;    // pixels (typical diameter)

struct GrainDetectionOptions {
    GrainScene scene = GrainScene::Auto;
    GrainPolarity polarity = GrainPolarity::Auto;
    GrainThreshold threshold = GrainThreshold::Global;
    // The typical grain's diameter in pixels; 0: estimated from the picture. The settings below
    // marked "auto" follow it.
    double grainSize = 0;
    double smoothing = -1; // Gaussian sigma in pixels; 0 for none; below 0 auto (a 24th of the grain size, 1 to 4)
    // The local threshold: the side of a square window (odd, pixels); Otsu's level is then taken
    // of each pixel's difference from its window's mean. 0: auto (four grain sizes).
    int localWindow = 0;
    // Regions smaller than this (pixels) are specks (0: auto, a tenth of the typical grain's area,
    // at least 12); regions larger than maxArea are left out (0: no upper limit). Holes inside a
    // grain are always filled.
    double minArea = 0;
    double maxArea = 0;
    // Touching grains: a region whose solidity (area over its convex hull's area) is below
    // splitSolidity is cut by a watershed seeded by the cores of its distance map: the peaks
    // that rise coreClearance pixels or more above the neck joining them. Regions of higher
    // solidity, elongated grains among them, are never cut.
    bool split = true;
    double splitSolidity = 0.93;
    double coreClearance = 1;
    // The picture is worked in horizontal tiles of this many rows (0: the detector chooses), on
    // this many threads (0: one for each core the process may run on). The grains found depend on neither: a grain
    // across the tiles' seams is found once, whole.
    int tileRows = 0;
    int threads = 0;
    // Called with (steps done, total) from the thread that runs the detection; may be empty.
    std::function<void(int, int)> progress;
    // Checked between stages and every few hundred regions: once true, the detection returns
    // soon with `cancelled` and no grains.
    const std::atomic<bool> *cancel = nullptr;
};

// Picture coordinates throughout: the origin at the top-left corner of the top-left pixel,
// x to the right, y down, in pixels.
struct DetectedGrain {
    double x = 0; // centroid of the region
    double y = 0;
    double area = 0; // pixels
    // The grain's ellipse: semi-axes a >= b, and the long axis's angle counter-clockwise as seen
    // on screen from +x, radians in (-pi/2, pi/2]. From its grey-weighted moments with the
    // picture's rim blur taken off; a grain cut by the border, or one whose grey could not be
    // read, keeps the ellipse of its region's area and second moments.
    double a = 0;
    double b = 0;
    double angle = 0;
    bool edge = false; // the region touches the picture's border: its centre and shape are cut
    QPolygonF outline; // the centres of the region's rim pixels, in order
    GreyMoments grey;  // its grey values' reading (window coordinates of its own)
};

struct GrainDetection {
    std::vector<DetectedGrain> grains;            // top to bottom, then left to right by centroid
    GrainPolarity polarity = GrainPolarity::Dark; // the polarity used (never Auto)
    GrainScene scene = GrainScene::Matrix;        // the scene used (never Auto)
    double grainSize = 0;                         // the typical diameter used, pixels
    // The level used, in the picture's grey units (0..255 or 0..65535) after smoothing; for the
    // local threshold, a difference from the window's mean.
    double level = 0;
    // Empty, or why no grains (or few) were found and what to try: the caller shows it as a
    // message rather than as an empty list.
    QString note;
    bool cancelled = false;
    // The rim blur read from the grains and taken off their shapes: a Gaussian's spread in
    // pixels, the pixels' own extent included; 0 when none could be read.
    double rimBlur = 0;
};

// Finds the grains of a picture of any format; 16-bit pictures (Format_Grayscale16, RGBX64,
// RGBA64) are detected at their full depth, others at 8 bits.
[[nodiscard]] GrainDetection DetectGrains(const QImage &picture, const GrainDetectionOptions &options = {});

// The one measurement of a region as a grain: the pixels inside `rim` (its rim pixels in order,
// each a step to one of the 8 neighbours, picture coordinates as pixel indices; holes inside
// count as the grain's) give the centroid, the area and the moment ellipse. `picture` is the grey
// picture the detection worked on (CV_8U, CV_16U or CV_32F, light already made even), for its
// size and its tones. The outline is the rim pixels' centres.
[[nodiscard]] DetectedGrain MeasureGrain(const std::vector<cv::Point> &rim, const cv::Mat &picture);

// Packed grains from two maps of the picture (or of it reduced by `scale`: picture pixels per map
// pixel): how strongly each pixel is a grain's interior, and how strongly a boundary between
// grains or between a grain and what lies round it, both CV_32F in 0..1 and of one size. The
// grains are the watershed basins of the boundary map seeded by the cores of the interiors,
// pieces parted by a weak boundary merged again, shapes that are no grain (slivers, masses far
// larger than the typical grain, ragged clutter) left out. `picture`, at full size, is handed to
// MeasureGrain. The typical grain size comes from options.grainSize (picture pixels) or, when 0,
// from the interiors.
struct GrainMaps {
    cv::Mat interior;
    cv::Mat boundary;
    double scale = 1;
};
[[nodiscard]] GrainDetection SegmentGrainMaps(const GrainMaps &maps, const cv::Mat &picture,
                                              const GrainDetectionOptions &options = {});

// The semi-axes and long-axis angle (as in DetectedGrain) of a region with `area` pixels and
// central second moments mu20, mu02, mu11 (divided by the area, y down), with the pixels'
// own extent (1/12 in each direction) included.
struct MomentEllipse {
    double a = 0;
    double b = 0;
    double angle = 0;
};
[[nodiscard]] MomentEllipse EllipseFromMoments(double mu20, double mu02, double mu11);

} // namespace fry
