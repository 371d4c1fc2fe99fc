#pragma once

#include "core/detect/syntheticphoto.h"
#include "core/detect/teachingstrokes.h"

#include <QImage>

#include <vector>

namespace fry {

// Strokes painted from a label image as a person would paint them, for checking the taught
// detector against grains that someone else outlined: a grain chosen in each cell of a grid
// over the picture (the one whose centroid lies nearest the cell's centre among those in the
// cell that do not touch the frame and have at least `minArea` pixels), a filled disc of
// `discFraction` of its equivalent radius at its centroid painted "grain", and a ring
// `ringWidth` pixels wide just outside it, where no label lies, painted "not grain".
struct LabelStrokeOptions {
    int columns = 4;
    int rows = 3;
    double discFraction = 0.35;
    double ringWidth = 2;
    double minArea = 48;
};

struct LabelStrokes {
    TeachingStrokes strokes;
    std::vector<int> chosen; // the labels painted, cell by cell (row by row)
};

// `labels`: 0 no grain, 1..N a grain (Format_Grayscale16 or Format_Grayscale8).
[[nodiscard]] LabelStrokes StrokesFromLabels(const QImage &labels, const LabelStrokeOptions &options = {});

// The grains of a generated photograph as a label image (Format_Grayscale16, grain i labelled
// i + 1): the pixels whose centres lie inside each grain's ellipse.
[[nodiscard]] QImage LabelsOfGrains(QSize size, const std::vector<SyntheticGrain> &grains);

} // namespace fry
