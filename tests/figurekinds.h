/*
 * Builds a sample figure from its title. FigureOfKind reads the worked example into one plot
 * description, which the first three kinds share and adjust, and returns at the first matching
 * title. The strain kinds fill in small data of their own, and the last three share the ellipsoid
 * code at the end.
 */
#pragma once

// One small figure of each kind, as each says what it draws, for the tests of the one figure
// encoder and the one export path.

#include "core/formats/datafile.h"
#include "core/output/ellipsoidplots.h"
#include "core/output/figure.h"
#include "core/output/methodsfigure.h"
#include "core/output/rfphifigure.h"
#include "core/strain/ellipsoid.h"
#include "util/angles.h"
#include "workedexample.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace fry::test {

// Titles are matched by exact text, so a new kind needs a branch in FigureOfKind as well as an
// entry here.
inline const QStringList kFigureKinds = {
    QStringLiteral("Fry plot"),       QStringLiteral("Data plot"),  QStringLiteral("Normalized Fry plot"),
    QStringLiteral("Rf/phi plot"),    QStringLiteral("Strain methods"), QStringLiteral("Flinn plot"),
    QStringLiteral("Hsu plot"),       QStringLiteral("Stereonet")};

// The figure of `kind` (one of kFigureKinds, which is also its title). The painted kinds get
// `size` figure units; the plots take theirs from their view, the worked example's Fry plot
// window at zoom 1.
inline FigureDrawing FigureOfKind(const QString &kind, const QSizeF &size)
{
    const auto radians = [](double degrees) { return degrees * kProgramPi / 180; };
    const DataFileContent c = ReadDataFile(kWorkedExample);
    FigureDescription plot;
    plot.view = {-1650, 1650, 3300, -3300, 220, 220};
    plot.points = c.points;
    // The ellipse and its legend entry take the same three values, so the legend describes the
    // ellipse drawn.
    plot.handEllipse = FigureEllipse{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, Qt::red, 1};
    plot.refAngle = c.refAngle;
    plot.legend.push_back(
        {HandFitLegend(HandFit{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle}, c.refAngle), Qt::red, 1});
    plot.caption = FigureCaption(true, c.name, qint64(c.points.size()));
    if (kind == QLatin1String("Fry plot"))
        return PlotFigureDrawing(plot);
    if (kind == QLatin1String("Data plot")) {
        plot.fryPlot = false;
        plot.grainOutlines = {Grain{0, 0, 300, 150, 0.5, 1}};
        return PlotFigureDrawing(plot);
    }
    if (kind == QLatin1String("Normalized Fry plot")) {
        // The dots come in opposite pairs, (100, 50) with (-100, -50), because each pair of points
        // marks a Fry plot both ways.
        plot.dots = std::vector<QPointF>{{100, 50}, {-100, -50}, {300, -20}, {-300, 20}};
        return PlotFigureDrawing(plot);
    }
    if (kind == QLatin1String("Rf/phi plot")) {
        RfPhiFigure figure;
        // Ratios run from 20/10 = 2.0 to 31/10 = 3.1 and angles from -90 to 75 degrees in steps of
        // 15, covering the half-turn without repeating -90 as 90.
        for (int i = 0; i < 12; ++i)
            figure.grains.push_back(Grain{10.0 * i, 0, 20.0 + i, 10, radians(15 * i - 90), 1});
        // The fit is set by hand, not computed from the grains, so it must agree with the text
        // line below.
        figure.fit.ok = true;
        figure.fit.ratio = 1.8;
        figure.fit.angle = radians(20);
        figure.lines = {QStringLiteral("Rf/φ: R = 1.80, long axis at 20.0°")};
        figure.title = kind;
        return RfPhiFigureDrawing(figure, size);
    }
    if (kind == QLatin1String("Strain methods")) {
        MethodsFigure figure;
        figure.rows = {{QStringLiteral("Fry"), 1.8, 1.6, 2.0, 30.0, 25.0, 35.0},
                       {QStringLiteral("Rf/φ"), 1.7, {}, {}, -80.0, 80.0, -85.0}};
        figure.handRatio = 1.75;
        return MethodsFigureDrawing(figure, size);
    }
    // Two upright planes at right angles and a level one: three mutually perpendicular sections
    // for the ellipsoid fit.
    std::vector<SectionReading> sections(3);
    const SectionPlane planes[3] = {{0, 90}, {90, 90}, {0, 0}};
    const double ratios[3] = {1.8, 1.4, 1.3}, rakes[3] = {20, 70, 40};
    EllipsoidFigure figure;
    for (size_t i = 0; i < 3; ++i) {
        sections[i].plane = planes[i];
        sections[i].ratio = ratios[i];
        sections[i].rake = rakes[i];
        figure.planes.push_back(planes[i]);
    }
    figure.fit = FitEllipsoidOnly(sections);
    // A title that matches nothing ends up here as a stereonet, still headed with the text passed
    // in.
    figure.plot = kind == QLatin1String("Flinn plot") ? EllipsoidPlot::Flinn
                  : kind == QLatin1String("Hsu plot") ? EllipsoidPlot::Hsu
                                                      : EllipsoidPlot::Stereonet;
    figure.lines = EllipsoidResultLines(figure.fit);
    figure.title = kind;
    return EllipsoidFigureDrawing(figure, size);
}

} // namespace fry::test
