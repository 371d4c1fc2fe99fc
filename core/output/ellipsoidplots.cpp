/*
 * Draws a strain-ellipsoid fit as one of three plots and puts its numbers into text lines.
 * EllipsoidFigureDrawing holds a copy of the figure for later playback, which goes through
 * PaintEllipsoidFigure to PaintEllipsoidPlot, and that picks the painter for the chosen plot. Each
 * plot painter fixes its scale, builds a small `at` function from data values to painter
 * coordinates and sends its data through it, with the estimate drawn over the resamples. When the
 * fit is not ok or an interval is missing, the frame is still drawn and that mark is left out. No
 * state is kept between calls.
 */
#include "core/output/ellipsoidplots.h"

#include "core/output/paintedfigure.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fry {

namespace {

constexpr double kDeg = kTruePi / 180;
const QColor kCloud(150, 170, 210);
const QColor kEstimate(200, 30, 30);
const QColor kGrid(190, 190, 190);
const QColor kPlanes(60, 120, 60);

// The plot's square drawing area inside `area`, with room for labels when asked.
QRectF Frame(const QRectF &area, bool labels, double margin)
{
    // With labels on, the left and bottom get `margin`, because the axis text goes there; the top
    // and right insets are fixed.
    const double m = labels ? margin : 8;
    QRectF r = area.adjusted(m, labels ? 22 : 8, labels ? -24 : -8, -m);
    // A small area can lose all its width or height to the insets: 50 units wide with a margin of
    // 40 leaves 50 - 40 - 24 = -14. The whole area is used then, so that the scales stay positive.
    return r.width() > 1 && r.height() > 1 ? r : area;
}

// `size` is a radius, so 4 gives a dot 8 units across. The pen and brush are the painter's current
// ones; the clouds set no pen, which would thicken such small dots.
void Marker(QPainter &p, QPointF at, double size)
{
    p.drawEllipse(at, size, size);
}

// Flinn: x = Y/Z, y = X/Y, both from 1 to `top`.
void PaintFlinn(QPainter &p, const QRectF &area, const EllipsoidFigure &f)
{
    // The floor of 2 keeps `top - 1`, the divisor in `at`, away from zero for a nearly undeformed
    // shape.
    double top = 2;
    if (f.fit.ok) {
        top = std::max({top, f.fit.shape.xy * 1.25, f.fit.shape.yz * 1.25});
        if (f.fit.xy)
            top = std::max(top, f.fit.xy->high * 1.05);
        if (f.fit.yz)
            top = std::max(top, f.fit.yz->high * 1.05);
    }
    // Rounds up to the next half: an X/Y of 3.1 asks for 3.875 and gets 4. The cap of 20 keeps the
    // scale finite even for an unbounded interval.
    top = std::min(std::ceil(top * 2) / 2, 20.0);
    const QRectF r = Frame(area, f.labels, 40);
    // A sphere (both ratios 1) falls on the lower left corner. Painter y grows downwards, so X/Y
    // is subtracted from the bottom edge.
    const auto at = [&](double yz, double xy) {
        return QPointF(r.left() + (yz - 1) / (top - 1) * r.width(), r.bottom() - (xy - 1) / (top - 1) * r.height());
    };
    p.save();
    // Values past `top` are cut off at the frame; the extra unit keeps strokes lying on the edge
    // whole.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.setPen(QPen(kGrid, 1, Qt::DashLine));
    // With k above 1 the line meets the top edge first: for `top` 3 and k = 2 it stops at Y/Z = 1
    // + 2/2 = 2, where X/Y is 3. With k below 1 the minimum gives `top` and the line leaves by the
    // right edge.
    for (const double k : {0.2, 0.5, 1.0, 2.0, 5.0}) {
        // X/Y - 1 = k (Y/Z - 1), to the frame's edge.
        const double yzEnd = std::min(top, 1 + (top - 1) / k);
        p.drawLine(at(1, 1), at(yzEnd, 1 + k * (yzEnd - 1)));
        if (f.labels)
            p.drawText(at(yzEnd, 1 + k * (yzEnd - 1)) + QPointF(k >= 1 ? 4 : -48, k >= 1 ? 14 : -4),
                       QStringLiteral("k = %1").arg(k));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kCloud);
    for (const EllipsoidShape &s : f.fit.resampledShapes)
        Marker(p, at(s.yz, s.xy), 1.2);
    if (f.fit.ok) {
        p.setPen(QPen(kEstimate, 1.5));
        if (f.fit.xy)
            p.drawLine(at(f.fit.shape.yz, f.fit.xy->low), at(f.fit.shape.yz, f.fit.xy->high));
        if (f.fit.yz)
            p.drawLine(at(f.fit.yz->low, f.fit.shape.xy), at(f.fit.yz->high, f.fit.shape.xy));
        p.setBrush(kEstimate);
        Marker(p, at(f.fit.shape.yz, f.fit.shape.xy), 4);
    }
    // The clip has to go before the tick labels are drawn, since they lie outside `r`. The pen and
    // brush set from here on are undone by the restore in PaintEllipsoidPlot.
    p.restore();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    if (f.labels) {
        const QFontMetricsF metrics(p.font());
        // Long axes get wider steps so the labels don't crowd: `top` 8 gives 1, 3, 5, 7, while
        // `top` 3 gives 1, 1.5, 2, 2.5, 3.
        for (double v = 1; v <= top + 1e-9; v += top > 6 ? 2 : 0.5) {
            const QString text = QString::number(v, 'g', 3);
            p.drawText(QRectF(at(v, 1).x() - 20, r.bottom() + 2, 40, metrics.height()), Qt::AlignHCenter, text);
            p.drawText(QRectF(r.left() - 36, at(1, v).y() - metrics.height() / 2, 32, metrics.height()),
                       Qt::AlignRight, text);
        }
        p.drawText(QRectF(r.left(), r.bottom() + 2 + metrics.height(), r.width(), metrics.height()),
                   Qt::AlignHCenter, QStringLiteral("Y/Z"));
        p.drawText(QRectF(r.left() + 4, r.top() + 2, 60, metrics.height()), Qt::AlignLeft, QStringLiteral("X/Y"));
    }
}

// Hsu: es radial, nu from -1 (30 degrees left of the vertical) to +1 (30 degrees right).
void PaintHsu(QPainter &p, const QRectF &area, const EllipsoidFigure &f)
{
    double top = 1;
    if (f.fit.ok) {
        top = std::max(top, f.fit.shape.es * 1.25);
        if (f.fit.es)
            top = std::max(top, f.fit.es->high * 1.05);
    }
    // An es of 1.3 asks for 1.625 and gets 2, so the outer arc lies on a multiple of 0.5 like the
    // grid arcs.
    top = std::min(std::ceil(top * 2) / 2, 10.0);
    const QRectF frame = Frame(area, f.labels, 24);
    // The sector's bounding box: as wide as 2 sin 30 = 1 radius, as tall as one radius.
    const double radius = std::min(frame.width(), frame.height() * 0.95);
    // The apex sits one radius below the frame's top, which makes the outer arc touch the top edge
    // at nu = 0.
    const QPointF origin(frame.center().x(), frame.top() + std::min(frame.height(), radius) + 0);
    // For nu = -1 and es = `top`, `a` is +30 degrees: the point lies half a radius left of the
    // apex and 0.87 of a radius above it. At es = 0 every nu gives the apex.
    const auto at = [&](double es, double nu) {
        const double a = -nu * 30 * kDeg; // nu = -1 on the left
        const double rr = es / top * radius;
        return QPointF(origin.x() - rr * std::sin(a), origin.y() - rr * std::cos(a));
    };
    // The arc of constant es from nu = -1 to 1.
    const auto arc = [&at](double es) {
        // Sixty chords of one degree each follow the curve closely, and going through `at` keeps
        // them in line with the plotted points.
        QPainterPath path;
        for (int i = 0; i <= 60; ++i) {
            const QPointF q = at(es, -1 + i / 30.0);
            i == 0 ? path.moveTo(q) : path.lineTo(q);
        }
        return path;
    };
    p.save();
    p.setPen(QPen(kGrid, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    for (double es = 0.5; es <= top + 1e-9; es += 0.5) {
        p.drawPath(arc(es));
        if (f.labels)
            p.drawText(at(es, 1) + QPointF(4, 4), QString::number(es, 'g', 3));
    }
    for (const double nu : {-0.5, 0.0, 0.5})
        p.drawLine(at(0, nu), at(top, nu));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(at(0, -1), at(top, -1));
    p.drawLine(at(0, 1), at(top, 1));
    p.drawPath(arc(top));
    if (f.labels) {
        const QFontMetricsF metrics(p.font());
        p.drawText(at(top, -1) + QPointF(-70, -4), QStringLiteral("ν = −1"));
        p.drawText(at(top, 1) + QPointF(4, -4), QStringLiteral("ν = +1"));
        p.drawText(at(top, 0) + QPointF(-10, -4), QStringLiteral("ν = 0"));
        p.drawText(QRectF(origin.x() - 60, origin.y() + 2, 120, metrics.height()), Qt::AlignHCenter,
                   QStringLiteral("εs"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kCloud);
    // This plot sets no clip, so a resample beyond the scale is put on the outer arc at its own
    // nu. The upper end of the es interval below is held back in the same way.
    for (const EllipsoidShape &s : f.fit.resampledShapes)
        Marker(p, at(std::min(s.es, top), s.lode), 1.2);
    if (f.fit.ok) {
        p.setPen(QPen(kEstimate, 1.5));
        p.setBrush(Qt::NoBrush);
        if (f.fit.es)
            p.drawLine(at(f.fit.es->low, f.fit.shape.lode), at(std::min(f.fit.es->high, top), f.fit.shape.lode));
        // A range of nu at constant es is curved here, so a single straight line would miss the
        // true path; it is traced in 30 steps.
        if (f.fit.lode) {
            QPainterPath arc;
            for (int i = 0; i <= 30; ++i) {
                const double nu = f.fit.lode->low + (f.fit.lode->high - f.fit.lode->low) * i / 30;
                const QPointF q = at(f.fit.shape.es, nu);
                i == 0 ? arc.moveTo(q) : arc.lineTo(q);
            }
            p.drawPath(arc);
        }
        p.setBrush(kEstimate);
        Marker(p, at(f.fit.shape.es, f.fit.shape.lode), 4);
    }
    p.restore();
}

// The lower-hemisphere points of a small circle of `cone` degrees about `axis`, broken where
// it crosses the primitive (a part that reaches the upper hemisphere shows opposite).
QPainterPath SmallCircle(const Vector3 &axis, double cone, const std::function<QPointF(const TrendPlunge &)> &at)
{
    // `axis` must have unit length. The helper vector must not be parallel to it, or the cross
    // product would vanish and the division by `an` fail, so x replaces z once the axis is within
    // about 26 degrees of the vertical.
    Vector3 u = std::fabs(axis.z) < 0.9 ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
    Vector3 a = Cross(axis, u);
    const double an = std::sqrt(Dot(a, a));
    a = {a.x / an, a.y / an, a.z / an};
    // Perpendicular unit vectors have a unit cross product, so `b` needs no scaling.
    const Vector3 b = Cross(axis, a);
    const double c = std::cos(cone * kDeg), s = std::sin(cone * kDeg);
    QPainterPath path;
    bool lastLower = false;
    // Steps of 3 degrees; the last one repeats the first point and closes the curve.
    for (int i = 0; i <= 120; ++i) {
        const double t = 2 * kTruePi * i / 120;
        const Vector3 v{c * axis.x + s * (std::cos(t) * a.x + std::sin(t) * b.x),
                        c * axis.y + s * (std::cos(t) * a.y + std::sin(t) * b.y),
                        c * axis.z + s * (std::cos(t) * a.z + std::sin(t) * b.z)};
        const bool lower = v.z <= 0;
        const QPointF q = at(TrendPlungeOf(v));
        // Points on either side of a crossing plot at opposite rims, so joining them would draw a
        // false chord across the net.
        if (i == 0 || lower != lastLower)
            path.moveTo(q);
        else
            path.lineTo(q);
        lastLower = lower;
    }
    return path;
}

void PaintStereonet(QPainter &p, const QRectF &area, const EllipsoidFigure &f)
{
    const QRectF frame = Frame(area, f.labels, 20);
    const double radius = std::min(frame.width(), frame.height()) / 2 - 4;
    const QPointF centre = frame.center();
    // EqualAreaPoint has north as +y, hence the minus for the painter's downward y.
    const auto at = [&](const TrendPlunge &line) {
        const QPointF q = EqualAreaPoint(line);
        return QPointF(centre.x() + radius * q.x(), centre.y() - radius * q.y());
    };
    p.save();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() - radius - 6));
    p.drawLine(QPointF(centre.x() - 3, centre.y()), QPointF(centre.x() + 3, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - 3), QPointF(centre.x(), centre.y() + 3));
    if (f.labels) {
        const QFontMetricsF metrics(p.font());
        p.drawText(QRectF(centre.x() - 10, centre.y() - radius - 8 - metrics.height(), 20, metrics.height()),
                   Qt::AlignHCenter, QStringLiteral("N"));
    }
    // The section planes as great circles: their lines of rake 0 to 180.
    p.setPen(QPen(kPlanes, 1));
    // Rakes 0 and 180 are the two senses of the plane's strike line, so the path runs from rim to
    // rim and is left open.
    for (const SectionPlane &plane : f.planes) {
        QPainterPath circle;
        for (int i = 0; i <= 90; ++i) {
            const QPointF q = at(TrendPlungeOf(LineFromRake(plane, 2.0 * i)));
            i == 0 ? circle.moveTo(q) : circle.lineTo(q);
        }
        p.drawPath(circle);
    }
    if (f.fit.ok) {
        // The resampled axes, then the cones and the estimates: X square, Y triangle, Z circle.
        const QColor colours[3] = {QColor(200, 30, 30), QColor(30, 120, 30), QColor(30, 60, 200)};
        p.setPen(Qt::NoPen);
        for (const auto &axes : f.fit.resampledAxes)
            for (int k = 0; k < 3; ++k) {
                QColor c = colours[k];
                // Translucent dots let dense clusters show darker than scattered resamples.
                c.setAlpha(60);
                p.setBrush(c);
                Marker(p, at(TrendPlungeOf(axes[size_t(k)])), 1.0);
            }
        const QStringList names{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
        // Index k means X, Y, Z in that order in the axes, cones, colours and names alike;
        // reordering one would mislabel the others.
        for (int k = 0; k < 3; ++k) {
            const Vector3 axis = f.fit.ellipsoid.axes[size_t(k)];
            const QPointF q = at(TrendPlungeOf(axis));
            // A cone of 89 degrees or more takes in almost the whole hemisphere and would tell
            // nothing about the axis, so the estimate is marked alone.
            if (f.fit.cones && (*f.fit.cones)[size_t(k)] < 89) {
                p.setPen(QPen(colours[k], 1.2));
                p.setBrush(Qt::NoBrush);
                p.drawPath(SmallCircle(axis, (*f.fit.cones)[size_t(k)], at));
            }
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(colours[k]);
            if (k == 0) {
                p.drawRect(QRectF(q - QPointF(4, 4), QSizeF(8, 8)));
            } else if (k == 1) {
                const QPointF tri[3] = {q + QPointF(0, -5), q + QPointF(4.5, 3.5), q + QPointF(-4.5, 3.5)};
                p.drawPolygon(tri, 3);
            } else {
                Marker(p, q, 4);
            }
            p.setPen(Qt::black);
            p.drawText(q + QPointF(6, -6), names[k]);
        }
    }
    p.restore();
}

QString Fixed(double v, int decimals)
{
    return std::isinf(v) ? QStringLiteral("∞") : FixedDecimals(v, decimals);
}

} // namespace

QString EllipsoidPlotTitle(EllipsoidPlot plot)
{
    switch (plot) {
    case EllipsoidPlot::Flinn:
        return QStringLiteral("Flinn plot");
    case EllipsoidPlot::Hsu:
        return QStringLiteral("Hsu plot");
    case EllipsoidPlot::Stereonet:
        return QStringLiteral("Stereonet");
    }
    // Reached for a value outside the enum. Having no default case lets compilers warn when a new
    // plot is not handled.
    return QString();
}

QPointF EqualAreaPoint(const TrendPlunge &line)
{
    // A vertical line (plunge 90) gives r = 0, the centre; a horizontal one gives sqrt(2) sin 45 =
    // 1, the rim. Trend 90 comes out at +x, so east is on the right.
    const double r = std::sqrt(2.0) * std::sin((90 - line.plunge) / 2 * kDeg);
    return {r * std::sin(line.trend * kDeg), r * std::cos(line.trend * kDeg)};
}

void PaintEllipsoidPlot(QPainter &painter, const QRectF &area, const EllipsoidFigure &figure)
{
    // Keeps the antialiasing hint, and any pen or brush a plot leaves set, from reaching the
    // caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (figure.plot) {
    case EllipsoidPlot::Flinn:
        PaintFlinn(painter, area, figure);
        break;
    case EllipsoidPlot::Hsu:
        PaintHsu(painter, area, figure);
        break;
    case EllipsoidPlot::Stereonet:
        PaintStereonet(painter, area, figure);
        break;
    }
    painter.restore();
}

void PaintEllipsoidFigure(QPainter &painter, const QSizeF &size, const EllipsoidFigure &figure)
{
    // The callback refers to `figure` without copying it, so it must run before this function
    // returns.
    PaintPlotAboveLines(painter, size, Qt::white, figure.lines,
                        [&](QPainter &p, const QRectF &plot) { PaintEllipsoidPlot(p, plot, figure); });
}

FigureDrawing EllipsoidFigureDrawing(const EllipsoidFigure &figure, const QSizeF &size)
{
    // The closure may outlive the caller's figure, so it owns a copy. The shared pointer lets
    // copies of the closure share that one figure with its resamples.
    return {size, figure.title, figure.lines.join(QLatin1Char('\n')),
            [held = std::make_shared<const EllipsoidFigure>(figure), size](QPainter &painter, const FigureDevice &) {
                PaintEllipsoidFigure(painter, size, *held);
            }};
}

QStringList EllipsoidResultLines(const EllipsoidFit &fit)
{
    if (!fit.ok)
        return {fit.error.isEmpty() ? QStringLiteral("No ellipsoid.") : QStringLiteral("No ellipsoid: %1.").arg(fit.error)};
    QStringList lines;
    // A missing interval becomes empty text, so the same format string serves fits with and
    // without resampling.
    const auto interval = [](const std::optional<Interval> &i, int decimals) {
        return i ? QStringLiteral(" (%1 to %2)").arg(Fixed(i->low, decimals), Fixed(i->high, decimals)) : QString();
    };
    // The first call fills the eight lowest markers in one pass, and the second fills %9 and %10,
    // which are the lowest left by then.
    lines << QStringLiteral("X/Y = %1%2, Y/Z = %3%4; k = %5%6, ν = %7%8, εs = %9%10")
                 .arg(Fixed(fit.shape.xy, 2), interval(fit.xy, 2), Fixed(fit.shape.yz, 2), interval(fit.yz, 2),
                      Fixed(fit.shape.k, 2), interval(fit.k, 2), Fixed(fit.shape.lode, 2), interval(fit.lode, 2))
                 .arg(Fixed(fit.shape.es, 2), interval(fit.es, 2));
    QStringList axes;
    const QStringList names{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    for (int k = 0; k < 3; ++k) {
        // The remainder is taken after rounding, so a trend of 359.7 reads 000 and not 360;
        // padding makes 45 read 045.
        const TrendPlunge tp = TrendPlungeOf(fit.ellipsoid.axes[size_t(k)]);
        QString text = QStringLiteral("%1 %2/%3").arg(names[k])
                           .arg(QString::number(std::lround(tp.trend) % 360).rightJustified(3, QLatin1Char('0')))
                           .arg(std::lround(tp.plunge));
        if (fit.cones)
            text += QStringLiteral(" (cone %1°)").arg(Fixed((*fit.cones)[size_t(k)], 1));
        axes << text;
    }
    lines << QStringLiteral("Axes (trend/plunge): %1").arg(axes.join(QStringLiteral(", ")));
    QString last = QStringLiteral("Misfit %1 (root mean square in ln R)").arg(Fixed(fit.misfit, 3));
    // The X/Y interval serves as the sign that resampling gave intervals at all.
    if (fit.xy)
        last += QStringLiteral("; 95 % intervals from %1 resamples").arg(fit.resamplesUsed);
    lines << last;
    if (!fit.notes.isEmpty())
        lines << fit.notes.join(QStringLiteral("; "));
    return lines;
}

} // namespace fry
