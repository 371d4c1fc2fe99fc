#pragma once

#include "core/model/grain.h"
#include "core/output/figure.h"
#include "core/output/rfphiplot.h"
#include "core/strain/rfphi.h"
#include "core/strain/strainregion.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace fry {

// The Rf/phi fit in one line: "Rf/φ: R = 1.85 (1.72 to 1.99), long axis at 30.0° (25.1° to
// 34.9°), 95 % intervals from 500 resamples; 150 grains; initial orientations random (χ² p = 0.43)".
// Angles to the reference line when there is one; "no strain detected" and no axis when the
// region holds R = 1; the refusal when the fit has none.
// The theta-curve estimate's line beside the mean tensor's: its R and axis with the ranges the
// test accepts, or its own note where no strain passes.
[[nodiscard]] QString ThetaCurvesLine(const StrainMethodFit &fit, std::optional<double> refAngle);
[[nodiscard]] QString RfPhiFitLine(const StrainMethodFit &fit, const OrientationTest &test,
                                   std::optional<double> refAngle);

// The Rf/phi plot as a figure: the plot over its text lines (the fit's line, a caption).
struct RfPhiFigure {
    std::vector<Grain> grains;
    StrainMethodFit fit;
    RfPhiPlotStyle style;
    QStringList lines; // below the plot, one line each
    QString title;     // the SVG's and PDF's title
};

// Draws the figure into a `size` in figure units (1/96 inch) with `painter`; nothing when the
// size is empty. Measures text, so it needs a QGuiApplication.
void PaintRfPhiFigure(QPainter &painter, const QSizeF &size, const RfPhiFigure &figure);

// The figure of `size` figure units for the figure encoder.
[[nodiscard]] FigureDrawing RfPhiFigureDrawing(const RfPhiFigure &figure, const QSizeF &size);

} // namespace fry
