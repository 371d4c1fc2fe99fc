#pragma once

#include "core/model/grain.h"
#include "core/strain/strainregion.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace fry {

// The Rf/phi plot: each grain a dot at its long axis's angle phi (degrees, across) and its axial
// ratio Rf (log scale, up), with the curves of constant initial ratio of the fitted strain. One
// routine for the window and for exported figures: it draws with any QPainter, in the painter's
// units (figure units, 1/96 inch, like the figures).
struct RfPhiPlotStyle {
    QColor background = Qt::white;
    QColor dotColour = Qt::black;
    double dotSize = 3; // diameter
    QColor curveColour = Qt::red;
    double curveWidth = 1;
    std::vector<double> initialRatios = {1.25, 1.5, 2, 3};
    // phi measured from the fitted long axis instead of from +x (without a fit, from +x).
    bool relativeToStrainAxis = false;
    double maxRatio = 0; // top of the Rf axis; 0: from the grains and the fit
    bool labels = true;  // tick labels, axis titles and the curves' initial ratios around the plot
};

// Where the plot lies in the area given, and how (phi, Rf) map into it.
class RfPhiPlotFrame
{
public:
    RfPhiPlotFrame() = default;
    RfPhiPlotFrame(const QRectF &plot, double maxRatio) : m_plot(plot), m_maxRatio(maxRatio) {}
    [[nodiscard]] const QRectF &plot() const { return m_plot; }
    [[nodiscard]] double maxRatio() const { return m_maxRatio; }
    [[nodiscard]] bool valid() const { return m_plot.width() > 0 && m_plot.height() > 0 && m_maxRatio > 1; }
    // phi in radians (-pi/2 at the left edge, pi/2 at the right), rf from 1 at the bottom.
    [[nodiscard]] QPointF Map(double phi, double rf) const;

private:
    QRectF m_plot;
    double m_maxRatio = 2;
};

// The frame the painter below uses: room for the tick labels when the style has labels, and the
// Rf axis up to a round value above the largest of the grains' ratios and the fitted ratio.
// Measures text, so it needs a QGuiApplication when the style has labels.
[[nodiscard]] RfPhiPlotFrame RfPhiPlotLayout(const QRectF &area, const std::vector<Grain> &grains,
                                             const StrainMethodFit &fit, const RfPhiPlotStyle &style);

// Draws the plot into `area`: background, axes and ticks, the fitted axis and its curves (when
// the fit is ok), and the grains (those with valid axes). Draws nothing into an empty area.
void PaintRfPhiPlot(QPainter &painter, const QRectF &area, const std::vector<Grain> &grains,
                    const StrainMethodFit &fit, const RfPhiPlotStyle &style);

} // namespace fry
