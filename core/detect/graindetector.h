#pragma once

#include "core/detect/grainshape.h"

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace fry {

// Grains on a photograph: objects darker or lighter than the matrix around them, found by a
// threshold of the smoothed picture, cleaned of specks and holes, touching grains split, and
// each measured by its region's moments.

enum class GrainPolarity {
    Auto,  // the class that fills most of the picture's border is the matrix
    Dark,  // grains darker than the matrix
    Light, // grains lighter than the matrix
};

enum class GrainThreshold {
    Global, // one level for the whole picture (Otsu's)
    Local,  // each pixel against the mean of its neighbourhood: for uneven light
};

// Limits of the options a caller may set (the command line refuses values outside them).
inline constexpr double kMaxGrainSmoothing = 20; // pixels (Gaussian sigma)
inline constexpr int kMinLocalWindow = 3;        // pixels, odd
inline constexpr int kMaxLocalWindow = 1001;

struct GrainDetectionOptions {
    GrainPolarity polarity = GrainPolarity::Auto;
    GrainThreshold threshold = GrainThreshold::Global;
    double smoothing = 1; // Gaussian sigma in pixels; 0 for none
    // The local threshold: the side of a square window (odd, pixels); Otsu's level is then taken
    // of each pixel's difference from its window's mean.
    int localWindow = 51;
    // Regions smaller than this (pixels) are specks; regions larger than maxArea are left out
    // (0: no upper limit). Holes inside a grain are always filled.
    double minArea = 12;
    double maxArea = 0;
    // Touching grains: a region whose solidity (area over its convex hull's area) is below
    // splitSolidity is cut by a watershed seeded by the cores of its distance map: the peaks
    // that rise coreClearance pixels or more above the neck joining them. Regions of higher
    // solidity, elongated grains among them, are never cut.
    bool split = true;
    double splitSolidity = 0.93;
    double coreClearance = 1;
    // The picture is worked in horizontal tiles of this many rows (0: the detector chooses), on
    // this many threads (0: one for each core). The grains found depend on neither: a grain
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
    // The level used, in the picture's grey units (0..255 or 0..65535) after smoothing; for the
    // local threshold, a difference from the window's mean.
    double level = 0;
    // Empty, or why no grains could be found (a null picture, one grey level, no distinct
    // classes of grey): the caller shows it as a message rather than as an empty list.
    QString note;
    bool cancelled = false;
    // The rim blur read from the grains and taken off their shapes: a Gaussian's spread in
    // pixels, the pixels' own extent included; 0 when none could be read.
    double rimBlur = 0;
};

// Finds the grains of a picture of any format; 16-bit pictures (Format_Grayscale16, RGBX64,
// RGBA64) are detected at their full depth, others at 8 bits. Colour is reduced to grey.
[[nodiscard]] GrainDetection DetectGrains(const QImage &picture, const GrainDetectionOptions &options = {});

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
