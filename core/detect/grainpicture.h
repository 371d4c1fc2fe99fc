#pragma once

// The picture as the grain detector works on it: channels combined, light made even, the typical
// grain size found. Internal to the detector; pure functions of their inputs.

#include <QImage>

#include <opencv2/core.hpp>

#include <vector>

namespace fry::grainpicture {

// Whether a picture of this format holds 16 bits a channel.
[[nodiscard]] bool DeepFormat(QImage::Format format);

// The area of the convex hull of a region's pixels given by points on its rim (pixel
// coordinates): the hull through the pixels' centres, grown by half a pixel all round.
[[nodiscard]] double PixelHullArea(const std::vector<cv::Point> &rim);

// The picture's channels as floats in its own grey units (0..255, or 0..65535 for 16-bit
// formats): one channel for grey pictures and colour ones whose channels agree, else three (R, G, B).
[[nodiscard]] cv::Mat FloatChannels(const QImage &picture, bool &deep);

// The typical grain's diameter in pixels, from the scales at which the scale-normalized Laplacian
// of Gaussian of `grey` (CV_32F) peaks over blobs; 0 when the picture is too small to tell.
[[nodiscard]] double EstimateGrainSize(const cv::Mat &grey);

// The slowly varying light of one channel (CV_32F): the mean of the pixels of the picture's
// most common tone, taken over a Gaussian window of `scale` pixels, so that grains do not darken
// or lighten it. Same size as `channel`.
[[nodiscard]] cv::Mat Background(const cv::Mat &channel, double scale);

struct Prepared {
    cv::Mat grey;     // CV_8U or CV_16U: the even picture stretched over the grey range
    double grainSize = 0; // 0: too small a picture to tell
    bool deep = false;
    bool flat = false; // nothing but one tone: no grains to find
    cv::Mat raw;       // CV_32F: the channels combined as in `grey`, light not made even
};

// The whole preparation; grainSize > 0 is taken as given.
[[nodiscard]] Prepared PreparePicture(const QImage &picture, double grainSize);

} // namespace fry::grainpicture

#include "core/detect/graindetector.h"

namespace fry::grainpicture {

// The packed scene's maps of a prepared picture (CV_8U or CV_16U), at a resolution where the
// typical grain is about 24 pixels across: boundaries from dark gaps and shadows narrower than a
// grain (a black top-hat) and from edges at the grain scale (the gradient), interiors where the
// boundary is weak. `grainClass`, when not empty, is a mask (same size as `grey`) outside which
// nothing is a grain's interior: the matrix of a picture that has one.
[[nodiscard]] GrainMaps PackedSceneMaps(const cv::Mat &grey, double grainSize, const cv::Mat &grainClass = {});

} // namespace fry::grainpicture
