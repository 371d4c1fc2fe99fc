#pragma once

#include "core/strain/rfphi.h"

#include <vector>

namespace cv {
class Mat;
}

namespace fry {

// A grain's shape measured from its grey values rather than from a thresholded mask, so that
// a soft rim does not round it. Each pixel near the grain weighs by how far its grey lies from
// the matrix's towards the grain's (0 matrix, 1 grain). A blur of the picture by a spread of
// variance s2 in every direction spreads that weight but keeps its total (the grain's area) and
// its centroid, and adds exactly s2 to its second moments in every direction; a threshold has no
// such simple bias (it shifts a curved rim inwards by s2 times half its curvature, most at the
// ends of the long axis). So the weighted moments, less the picture's s2, are the grain's own,
// at any size. The rim's blur is read from the width of its grey ramp: the band between a
// quarter and three quarters of the way from matrix to grain is 1.349 s wide for a Gaussian
// spread, so its area over the rim's length gives s.

// What one grain's grey values say. Window coordinates: the origin at the window's top-left
// corner, y down, pixels.
struct GreyMoments {
    bool ok = false;
    double mass = 0; // the weights' sum: the grain's area, pixels
    double x = 0;    // the weighted centroid
    double y = 0;
    // Central second moments of the weights (divided by their sum), the blur included.
    double mu20 = 0;
    double mu02 = 0;
    double mu11 = 0;
    // The variance of the rim's blur read from this grain alone (pixels squared; 0 when it
    // could not be read).
    double rimVariance = 0;
    // No other grain and no edge of the window near its rim: its rim reads the picture's blur.
    bool isolated = false;
    // The standard deviation of the weights over the matrix round the grain (noise and texture
    // against the grain's contrast): what limits how well its shape is known.
    double weightNoise = 0;
    int pixels = 0; // pixels weighed
};

// Measures a grain in a window of a grey picture (`grey`, one channel of any depth) with the
// grain's own pixels 255 in `own` and the pixels of the other grains found there 255 in
// `others` (both CV_8U of the window's size; `others` may be empty). `dark`: the grain is darker
// than the matrix. `clipped`: the window is cut by the picture's edge. The window should reach
// kGreyMargin pixels beyond the grain where the picture allows.
inline constexpr int kGreyMargin = 12;
[[nodiscard]] GreyMoments MeasureGreyMoments(const cv::Mat &grey, const cv::Mat &own, const cv::Mat &others,
                                             bool dark, bool clipped);

// The picture's rim blur as a variance (pixels squared), from its grains' own readings: the
// median over the isolated grains, or over all when none is isolated; 0 without readings.
[[nodiscard]] double PictureRimVariance(const std::vector<GreyMoments> &grains);

// An ellipse of semi-axes a >= b and long-axis angle counter-clockwise on screen from +x,
// radians in (-pi/2, pi/2].
struct ShapeEllipse {
    bool ok = false;
    double a = 0;
    double b = 0;
    double angle = 0;
};

// The ellipse of a grain's weighted moments with the blur's variance taken off; not ok when the
// moments are not valid or the blur would leave no width.
[[nodiscard]] ShapeEllipse EllipseWithoutBlur(const GreyMoments &moments, double blurVariance);

// How well a grain's ellipse `e` (pixels) is known from its reading `moments` with the blur's
// variance `blurVariance` taken off. The weights of the pixels over its rim's ramp (those not
// solid inside it) carry the matrix's weight noise, each pixel on its own; their sum over the
// ramp's band, of the perimeter's length and the reach's width, moves the moments' difference
// and so the shape's ellipticity tanh(ln Rf) by about sqrt(2 P L) noise / (pi a b), more for a
// small grain, a wide blur and a noisy matrix; and the ellipse's own semi-axes, by which an
// error in the blur taken off moves its shape. Nothing (all zero) when the ellipse is not ok.
[[nodiscard]] GrainShapeError ShapeErrorOf(const GreyMoments &moments, const ShapeEllipse &e, double blurVariance);

// The standard error of PictureRimVariance's median, from the spread of the readings it takes
// (1.2533 times their robust standard deviation over the square root of their count); 0
// without two readings.
[[nodiscard]] double PictureRimVarianceError(const std::vector<GreyMoments> &grains);

} // namespace fry
