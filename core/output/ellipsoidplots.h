#pragma once

#include "core/output/figure.h"
#include "core/strain/ellipsoid.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

namespace fry {

// The plots of a strain ellipsoid: the Flinn plot (X/Y against Y/Z, with lines of constant k),
// the Hsu plot (the octahedral shear strain es against Lode's nu, nu = -1 on the left), and a
// lower-hemisphere equal-area stereonet of X, Y and Z with their 95 % cones and the section
// planes as great circles. Each draws the estimate, its 95 % interval and the resamples.
enum class EllipsoidPlot { Flinn, Hsu, Stereonet };
[[nodiscard]] QString EllipsoidPlotTitle(EllipsoidPlot plot); // "Flinn plot", "Hsu plot", "Stereonet"

struct EllipsoidFigure {
    EllipsoidPlot plot = EllipsoidPlot::Flinn;
    EllipsoidFit fit; // nothing is marked when it is not ok
    std::vector<SectionPlane> planes;
    bool labels = true; // axis labels and ticks
    QStringList lines;  // below the plot, one line each
    QString title;      // the SVG's and PDF's title
};

// The plot alone into `area`, and the figure (the plot over its lines) into `size` figure units.
void PaintEllipsoidPlot(QPainter &painter, const QRectF &area, const EllipsoidFigure &figure);
void PaintEllipsoidFigure(QPainter &painter, const QSizeF &size, const EllipsoidFigure &figure);
// The figure of `size` figure units for the figure encoder.
[[nodiscard]] FigureDrawing EllipsoidFigureDrawing(const EllipsoidFigure &figure, const QSizeF &size);

// Where a lower-hemisphere line falls on an equal-area net of radius 1 centred on the origin,
// north up (y up): r = sqrt(2) sin((90 - plunge) / 2).
[[nodiscard]] QPointF EqualAreaPoint(const TrendPlunge &line);

// The result in lines for the window and the figure: X/Y and Y/Z with their intervals, k, nu,
// es, the axes with their cones, the misfit.
[[nodiscard]] QStringList EllipsoidResultLines(const EllipsoidFit &fit);

} // namespace fry
