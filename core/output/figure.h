#pragma once

#include "core/model/datapoint.h"
#include "core/model/grain.h"
#include "core/model/lengthscale.h"
#include "core/model/placement.h"
#include "core/output/figureencoder.h"
#include "core/output/resultsreport.h"
#include "core/strain/objectivefit.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMimeData;
class QPainter;

namespace fry {

// The part of the user plane a plot shows, as its surface's scale (top-left corner, and
// signed width and height: a y-upward plot has a negative height), and its size in pixels.
struct FigureView {
    double scaleLeft = 0;
    double scaleTop = 0;
    double scaleWidth = 0;
    double scaleHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

struct FigureEllipse {
    double major = 0;
    double minor = 0;
    double angle = 0; // radians, direction of the major axis
    QColor colour = Qt::red;
    int width = 1; // figure units
};

// Beyond this many dots a figure carries them as one image at the figure's resolution instead
// of one vector mark each: more marks make files of several megabytes that viewers draw slowly.
inline constexpr qint64 kMaxVectorDots = 20000;

// One line of the legend: what a fit found, after a short sample of the line its ellipse is
// drawn with (no sample when the colour is invalid: the fit is not drawn on this plot).
struct FigureLegendEntry {
    QString text;
    QColor colour;
    int width = 1;
    Qt::PenStyle style = Qt::SolidLine;
};

// A plot as it should appear on paper: plain values, no windows. Figure units are 1/96 inch,
// the size of a screen pixel, so that a plot at its screen size keeps its pixels.
struct FigureDescription {
    bool fryPlot = true; // dots are the Fry vectors of the points; otherwise the points themselves
    // When set, these dots (user units) are drawn instead: the normalized Fry plot.
    std::optional<std::vector<QPointF>> dots;
    FigureView view;
    std::vector<DataPoint> points;
    QColor background = Qt::white;
    QColor dotColour = Qt::black;
    int dotSize = 2; // figure units
    std::optional<FigureEllipse> handEllipse;
    std::optional<FigureEllipse> objectiveEllipse; // drawn dashed
    std::optional<double> refAngle;                // radians; the line runs across the plot
    QPointF refThrough;                            // user point the reference line passes through
    QColor refColour = QColor(0xFF, 0x80, 0x00);
    QImage photograph;                     // drawn under the dots when not null
    PicturePlacement photographPlace;      // where, in user units
    std::vector<Grain> grainOutlines;      // the data plot's grains drawn as their ellipses
    QColor grainColour = QColor(0xFF, 0xC0, 0x00);
    std::vector<FigureLegendEntry> legend; // below the plot; none when empty
    QString caption;                       // below the legend; "\n" starts a new line
    bool axes = true;                      // ticks and labels on the left and bottom edges
    LengthScale scale;                     // ticks and scale bar in its unit when valid
    // The size on paper: a width of 0 keeps the plot at its size on screen; a height of 0
    // follows from the width and the plot's shape. Otherwise the plot, its shape kept, fills
    // what the axes, legend and caption leave.
    double widthMm = 0;
    double heightMm = 0;
    // Pixels per inch of what SVG, PDF and print carry as pictures: the dots beyond
    // maxVectorDots and the photograph.
    double rasterDpi = 300;
    qint64 maxVectorDots = kMaxVectorDots; // SVG and PDF: beyond this the dots go as one image
};

// The figure dialog's choices.
struct FigureOptions {
    FigureFormat format = FigureFormat::Svg;
    double widthMm = 0;  // 0: the plot's size on screen
    double heightMm = 0; // 0: from the width and the plot's shape
    double dpi = 300;    // of a PNG, and of the pictures inside SVG, PDF and print
    bool legend = true;
    bool axes = true;
    bool refLine = true;
    bool photograph = true; // the data plot's photograph under the points
    bool grainOutlines = true; // the data plot's grains as their ellipses
    bool caption = true;
    bool operator==(const FigureOptions &) const = default;
};

// How many dots the plot holds: N (N - 1) for a Fry plot of N points, N for the data plot.
[[nodiscard]] qint64 FigureDotCount(const FigureDescription &figure);

// The figure functions measure and draw text, so they need a QGuiApplication.

// Where the figure's parts lie, in figure units: the whole figure and the plot inside it.
struct FigureGeometry {
    QSizeF size;
    QRectF plot;
};
[[nodiscard]] FigureGeometry FigureLayout(const FigureDescription &figure);
// The figure's size in figure units, rounded up to whole units.
[[nodiscard]] QSize FigureSize(const FigureDescription &figure);

// The figure, ready for the figure encoder: its size, its title ("Fry plot", "Data plot",
// "Normalized Fry plot"), the caption as its description, and its drawing. SVG, PDF and print
// carry the dots beyond maxVectorDots as one picture at rasterDpi; a bitmap gets them pixel for
// pixel. Nothing to draw (an empty size) when the view has no size.
[[nodiscard]] FigureDrawing PlotFigureDrawing(const FigureDescription &figure);

// The legend's lines: "Hand fit: R = 1.74, angle to reference line -44.3°", and the objective
// fit with its 95 % intervals ("no strain detected" and no axis when the interval holds R = 1).
// Angles to one decimal, to the reference line when there is one, else the long axis's direction.
[[nodiscard]] QString HandFitLegend(const HandFit &fit, std::optional<double> refAngle);
[[nodiscard]] QString ObjectiveFitLegend(const ObjectiveFit &fit, std::optional<double> refAngle);
// The same line for another method's result, under its title ("Delaunay: R = 2.01 ...").
[[nodiscard]] QString MethodFitLegend(const QString &title, const ObjectiveFit &fit, std::optional<double> refAngle);
// "Reference line at 12.5° to the x axis".
[[nodiscard]] QString RefLineLegend(double refAngle);

// What the figure shows: "Fry plot of quartzite A: 3 points, 6 centre-to-centre vectors."
[[nodiscard]] QString FigureCaption(bool fryPlot, const QString &datasetName, qint64 points);
// The caption of a normalized Fry plot of `vectors` dots.
[[nodiscard]] QString NormalizedFryCaption(const QString &datasetName, qint64 points, qint64 vectors);

// Ticks along an axis from `low` to `high` (either order) at a round step (1, 2 or 5 times a power
// of ten) of at least `minStep`: their values, and labels with as many decimals as the step needs.
struct AxisTicks {
    std::vector<double> values;
    QStringList labels;
};
[[nodiscard]] AxisTicks RoundTicks(double low, double high, double minStep);

// A round length (1, 2 or 5 times a power of ten) near a fifth of `span`, for the scale bar.
[[nodiscard]] double ScaleBarLength(double span);

} // namespace fry
