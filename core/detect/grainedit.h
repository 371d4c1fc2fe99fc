#pragma once

#include "core/detect/graindetector.h"
#include "core/model/photograph.h"

#include <QLineF>
#include <QPolygonF>
#include <QSize>

#include <optional>
#include <vector>

namespace fry {

// Mending what detection got wrong, in picture pixels: a grain cut in two along a line, pieces
// joined into one grain, a grain outlined by hand, and regions where no grain is taken. Every
// grain made here is measured as the detector measures its regions (centroid, moment ellipse,
// rim), from the pixels whose centres lie inside.

// The grain made of the pixels whose centres lie inside `polygon` (a hand outline); none when
// no pixel's centre does. `picture` is the photograph's size, for the grain's edge flag.
[[nodiscard]] std::optional<DetectedGrain> GrainFromOutline(const QPolygonF &polygon, QSize picture);

// `grain` cut along `cut` (a line drawn across it): the pieces of at least `minArea` pixels the
// line leaves apart, largest first; empty when the line does not cut it in two. The pixels the
// line passes through belong to neither piece.
[[nodiscard]] std::vector<DetectedGrain> SplitGrain(const DetectedGrain &grain, const QLineF &cut, QSize picture,
                                                    double minArea);

// One grain of touching pieces: their pixels together with the gaps of up to two pixels
// between them closed (the boundaries a split leaves). None when fewer than two pieces are
// given or they do not form one connected region.
[[nodiscard]] std::optional<DetectedGrain> MergeGrains(const std::vector<DetectedGrain> &pieces, QSize picture);

// The shape of a grain made here as the detector gives a detected grain's: from the grey values
// round its region (`picture`, the one the grains were detected on; the other grains' outlines
// in `others` keep their pixels out of its reading), the picture's rim blur `rimVariance`
// (pixels squared, GrainDetection::rimBlur squared) taken off. The centroid stays its region's.
// A grain cut by the border, or one whose grey cannot be read, keeps its region's ellipse.
void TakeGreyShape(DetectedGrain &grain, const QImage &picture, bool dark, double rimVariance,
                   const std::vector<QPolygonF> &others);

// Whether a grain reaches into an exclusion region: its centroid or a point of its rim inside.
// Such a grain is left out as one cut by the border is: what lies there is no grain, or a grain
// whose shape the region hides.
[[nodiscard]] bool Excluded(const DetectedGrain &grain, const std::vector<PictureRegion> &regions);

// The grains found, without those reaching into the regions; the number left out.
int DropExcluded(GrainDetection &detection, const std::vector<PictureRegion> &regions);

} // namespace fry
