#pragma once

#include "core/formats/datafile.h"
#include "core/strain/objectivefit.h"
#include "core/output/resultsreport.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QMimeData;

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
    int width = 1; // pixels
};

// Beyond this many dots a figure carries them as one image at the plot's resolution instead
// of one vector mark each: more marks make files of several megabytes that viewers draw slowly.
inline constexpr qint64 kMaxVectorDots = 20000;

// A plot as it should appear on paper: plain values, no windows.
struct FigureDescription {
    bool fryPlot = true; // dots are the Fry vectors of the points; otherwise the points themselves
    FigureView view;
    std::vector<DataPoint> points;
    QColor background = Qt::white;
    QColor dotColour = Qt::black;
    int dotSize = 2; // pixels
    std::optional<FigureEllipse> handEllipse;
    std::optional<FigureEllipse> objectiveEllipse; // drawn dashed
    std::optional<double> refAngle;                // radians; the line runs across the plot
    QPointF refThrough;                            // user point the reference line passes through
    QColor refColour = QColor(0xFF, 0x80, 0x00);
    QImage photograph;                     // drawn under the dots when not null
    QRectF photographRect;                 // where, in user units (top-left corner and signed size)
    QString caption;                       // below the plot; "\n" starts a new line
    qint64 maxVectorDots = kMaxVectorDots; // SVG and PDF: beyond this the dots go as one image
};

// How many dots the plot holds: N (N - 1) for a Fry plot of N points, N for the data plot.
[[nodiscard]] qint64 FigureDotCount(const FigureDescription &figure);

// The figure functions measure and draw text, so they need a QGuiApplication.

// The figure's size in pixels at screen resolution (96 dpi): the plot and a strip below it.
[[nodiscard]] QSize FigureSize(const FigureDescription &figure);

// The figure as SVG, as PDF (one page of the figure's size) and as a picture at `dpi` (96 gives
// the plot's size on screen). Empty or null when the view has no size.
[[nodiscard]] QByteArray FigureSvg(const FigureDescription &figure);
[[nodiscard]] QByteArray FigurePdf(const FigureDescription &figure);
[[nodiscard]] QImage FigureImage(const FigureDescription &figure, double dpi = 96);
[[nodiscard]] QByteArray FigurePng(const FigureDescription &figure, double dpi = 96);

// Clipboard content: `picture` (the plot as the screen shows it) as a bitmap, and the figure as
// SVG ("image/svg+xml") for programs that take vectors. The caller owns it.
[[nodiscard]] QMimeData *FigureMimeData(const FigureDescription &figure, const QImage &picture);

// "Hand fit: R = 1.74, angle to ref. line -44" and a line for the objective fit with its
// intervals, as the windows show them; without a reference line the long axis's direction.
[[nodiscard]] QString FigureCaption(const std::optional<HandFit> &hand,
                                    const std::optional<ObjectiveFit> &objective,
                                    std::optional<double> refAngle);

// A round length (1, 2 or 5 times a power of ten) near a fifth of `span`, for the scale bar.
[[nodiscard]] double ScaleBarLength(double span);

} // namespace fry
