/*
 * Lays out and paints one plot of points with its legend, caption and either axes or a scale bar,
 * and words the legend and caption texts. Lengths are in figure units, 96 to the inch.
 * PlotFigureDrawing turns away a view that cannot be drawn, has MakeLayout settle the rectangles
 * once, and returns a drawing whose paint function holds the figure and that layout. When it is
 * called, Paint maps user coordinates through FigureMap and stacks the parts from the background
 * up, with the dots as vector squares or as one picture depending on the device and their number.
 * MakeLayout and the drawing functions share spacing numbers, so a change on one side needs the
 * same change on the other.
 */
#include "core/output/figure.h"

#include "core/output/paintedfigure.h"
#include "util/clip.h"

#include "core/geometry/ellipsemath.h"
#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "util/angles.h"
#include "util/ellipse.h"
#include "util/numbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fry {

namespace {

// Figure units are 1/96 inch: a width of 127 mm gives 127 * 96 / 25.4 = 480 units.
constexpr double kUnitsPerMm = 96 / 25.4;
// Kept free at the left, right and top of the figure; half of it is kept below the caption.
constexpr double kMargin = 8;
constexpr double kScaleBarRow = 26;       // the scale bar and its label, below a plot without axes
constexpr double kSampleWidth = 22;       // the legend's line sample
constexpr double kSampleGap = 6;          // between the sample and the legend's text
constexpr double kMinTickGapX = 10;       // between neighbouring tick labels along the bottom
constexpr double kMaxRasterPixels = 64e6; // the dots' picture: 8000 x 8000 pixels at most

// MakeLayout and FigureMap divide by the pixel and scale sizes, so callers test the view here
// first. Negative scale sizes pass, as an axis may run backwards. The finite tests are needed
// besides the tests for zero, because NaN compares unequal to 0.
bool Drawable(const FigureView &v)
{
    return v.pixelWidth > 0 && v.pixelHeight > 0 && v.scaleWidth != 0 && v.scaleHeight != 0 &&
           std::isfinite(v.scaleWidth) && std::isfinite(v.scaleHeight) && std::isfinite(v.scaleLeft) &&
           std::isfinite(v.scaleTop);
}

// Height of the text when wrapped to `width`. The rectangle is a million units tall so that its
// height does not limit the text, and at least 1 wide so that a figure too narrow for its margins
// still gives a usable rectangle.
double WrappedHeight(const QFontMetricsF &metrics, double width, const QString &text)
{
    return metrics
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::AlignLeft | Qt::TextWordWrap, text)
        .height();
}

// An empty list gives 0, so a plot without ticks reserves no room for labels.
double WidestLabel(const QFontMetricsF &metrics, const QStringList &labels)
{
    double widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest;
}

struct Range {
    double low, high; // data units, low < high
};

// The least step, in the scale's unit, of ticks along an axis `length` figure units long that
// shows `range`: at least `minGap` apart and, for labels side by side, far enough apart that
// the labels do not touch.
double LeastTickStep(Range range, double length, double minGap, const LengthScale &scale,
                     const QFontMetricsF *labelsSideBySide)
{
    // The ticks are round numbers in the scale's unit, so the range is converted before any step
    // is chosen. A step times `perUnit` is then its length on the figure.
    const double low = scale.FromDataUnits(range.low), high = scale.FromDataUnits(range.high);
    const double perUnit = length / (high - low);
    double minStep = minGap / perUnit;
    // Wider labels need a longer step: a few rounds settle it, each at least doubling the step.
    for (int round = 0; labelsSideBySide && round < 6; ++round) {
        // The labels' widths depend on the step, since a finer step needs more decimals. The
        // candidate ticks are therefore really made and their labels measured.
        const AxisTicks ticks = RoundTicks(low, high, minStep);
        // Fewer than two ticks leave no neighbours that could touch.
        if (ticks.values.size() < 2)
            break;
        const double step = ticks.values[1] - ticks.values[0];
        const double needed = (WidestLabel(*labelsSideBySide, ticks.labels) + kMinTickGapX) / perUnit;
        if (step >= needed)
            return step;
        // The factor 1.5 pushes RoundTicks on to its next round step: from 2 it asks for 3 and
        // gets 5, from 5 it asks for 7.5 and gets 10. Without it a small shortfall could return
        // the same step again.
        minStep = std::max(needed, step * 1.5);
    }
    // Not yet a round number: the caller hands it to RoundTicks, which rounds it up.
    return minStep;
}

// Where everything goes, in figure units.
struct Layout {
    QSizeF size;
    QRectF plot;
    // Values in the scale's unit, not in data units; DrawAxes converts them back before mapping.
    AxisTicks xTicks, yTicks;
    // Stays 0 without axes. DrawAxes uses it to place the y axis name left of the widest label.
    double yLabelsWidth = 0;
    double lineHeight = 0;
    // One row per legend entry in the same order; DrawLegend relies on that when it indexes both
    // with one counter.
    std::vector<QRectF> legendRows; // the text of each entry; its sample sits left of it
    QRectF caption;
};

// Needs a view that passed Drawable. Three cases follow from the sizes asked for: with no width
// the plot keeps its screen size, with a width alone the height follows from the content, and with
// both the plot shrinks or grows to fit what the texts leave.
Layout MakeLayout(const FigureDescription &figure)
{
    const FigureView &v = figure.view;
    const QFontMetricsF metrics(FigureFont());
    Layout layout;
    layout.lineHeight = metrics.height();
    const double line = layout.lineHeight;
    // Scale sizes may be negative, so the ends are sorted here to keep low below high.
    const Range xRange{std::min(v.scaleLeft, v.scaleLeft + v.scaleWidth),
                       std::max(v.scaleLeft, v.scaleLeft + v.scaleWidth)};
    const Range yRange{std::min(v.scaleTop, v.scaleTop + v.scaleHeight),
                       std::max(v.scaleTop, v.scaleTop + v.scaleHeight)};
    const double shape = double(v.pixelHeight) / v.pixelWidth;
    const bool fixedWidth = figure.widthMm > 0;
    // A height without a width is ignored.
    const bool fixedHeight = fixedWidth && figure.heightMm > 0;

    // The ticks depend on the plot's size and the plot's room on the tick labels' widths: a few
    // passes from the screen size settle both.
    QSizeF plot(v.pixelWidth, v.pixelHeight);
    double left = 0, right = 0, top = 0, below = 0, width = 0, height = 0, legendHeight = 0,
           captionHeight = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (figure.axes) {
            // One step for both axes: the plot's units are as long across as up.
            const double step =
                std::max(LeastTickStep(xRange, plot.width(), 3 * line, figure.scale, &metrics),
                         LeastTickStep(yRange, plot.height(), 2.5 * line, figure.scale, nullptr));
            const auto ticks = [&figure, step](Range range) {
                return RoundTicks(figure.scale.FromDataUnits(range.low),
                                  figure.scale.FromDataUnits(range.high), step);
            };
            layout.xTicks = ticks(xRange);
            layout.yTicks = ticks(yRange);
            layout.yLabelsWidth = std::ceil(WidestLabel(metrics, layout.yTicks.labels));
        }
        // From the outside in: margin, the rotated axis name (one line), 4, the labels, 3 and the
        // tick. DrawAxes walks the same distances outwards from the plot's left edge.
        left = kMargin + (figure.axes ? line + 4 + layout.yLabelsWidth + 3 + kFigureTick : 0);
        // A label centred on a tick at the right edge sticks out by half its width; likewise a y
        // label at the top edge by half a line, which `top` allows for.
        right = kMargin + (figure.axes ? std::ceil(WidestLabel(metrics, layout.xTicks.labels) / 2) : 0);
        top = kMargin + (figure.axes ? std::ceil(line / 2) : 0);
        // Tick, gap, one line of tick labels, one line for the axis name and some space.
        // DrawScaleBar has to stay within kScaleBarRow in the same way.
        below = figure.axes ? std::ceil(kFigureTick + 2 + 2 * line + 6) : kScaleBarRow;
        width = fixedWidth ? figure.widthMm * kUnitsPerMm : left + v.pixelWidth + right;
        const double textWidth = std::max(1.0, width - 2 * kMargin);
        // Reset in each pass, as the legend's height is a running sum that would otherwise count
        // earlier passes too.
        legendHeight = captionHeight = 0;
        for (const FigureLegendEntry &entry : figure.legend)
            legendHeight +=
                std::max(line, WrappedHeight(metrics, textWidth - kSampleWidth - kSampleGap, entry.text)) + 2;
        // The 4 is the gap above the caption; it is taken off again when the caption's rectangle
        // is made.
        if (!figure.caption.isEmpty())
            captionHeight = std::ceil(WrappedHeight(metrics, textWidth, figure.caption)) + 4;
        const double around = top + below + legendHeight + captionHeight + kMargin / 2;
        if (!fixedWidth) {
            // One figure unit per screen pixel, so the plot's size does not depend on the labels
            // here.
            plot = QSizeF(v.pixelWidth, v.pixelHeight);
        } else {
            const double roomWidth = std::max(1.0, width - left - right);
            if (!fixedHeight) {
                plot = QSizeF(roomWidth, roomWidth * shape);
            } else {
                const double roomHeight = std::max(1.0, figure.heightMm * kUnitsPerMm - around);
                // The smaller factor keeps the plot's shape inside both limits: a 400 x 300 view
                // in a room of 300 x 150 gives min(0.75, 0.5) = 0.5 and a plot of 200 x 150.
                const double k = std::min(roomWidth / v.pixelWidth, roomHeight / v.pixelHeight);
                plot = QSizeF(v.pixelWidth * k, v.pixelHeight * k);
            }
        }
        height = fixedHeight ? figure.heightMm * kUnitsPerMm : around + plot.height();
    }
    // Whole units for the plot's corner, so that a picture at a whole multiple of 96 dpi puts
    // the dots on whole pixels.
    const double roomWidth = std::max(plot.width(), width - left - right);
    // When the height is what limits the plot, width is left over and the plot is centred in it.
    layout.plot = QRectF(std::round(left + (roomWidth - plot.width()) / 2), std::round(top), plot.width(),
                         plot.height());
    layout.size = QSizeF(width, height);
    double y = layout.plot.bottom() + below;
    const double textWidth = std::max(1.0, width - 2 * kMargin);
    for (const FigureLegendEntry &entry : figure.legend) {
        const double textLeft = kMargin + kSampleWidth + kSampleGap;
        // Must measure exactly as the sum for legendHeight does, or the rows and the caption would
        // not fit the height reserved for them.
        const double h =
            std::max(line, WrappedHeight(metrics, textWidth - kSampleWidth - kSampleGap, entry.text));
        layout.legendRows.emplace_back(textLeft, y, textWidth - kSampleWidth - kSampleGap, h);
        y += h + 2;
    }
    layout.caption = QRectF(kMargin, y + 4, textWidth, std::max(0.0, captionHeight - 4));
    return layout;
}

// User coordinates to figure coordinates in the plot's rectangle.
class FigureMap
{
public:
    // m_kx and m_ky are figure units per user unit and carry the sign of the scale sizes, so a
    // negative scale height flips the y axis with no special case. m_halfPixel is half a screen
    // pixel at the plot's size: 0.25 units when 800 pixels are drawn 400 units wide.
    FigureMap(const FigureView &v, const QRectF &plot)
        : m_left(v.scaleLeft), m_top(v.scaleTop), m_originX(plot.left()), m_originY(plot.top()),
          m_kx(plot.width() / v.scaleWidth), m_ky(plot.height() / v.scaleHeight),
          m_halfPixel(0.5 * plot.width() / v.pixelWidth)
    {}
    // X and Y give the unshifted position, used for dots, ticks and the photograph; Line adds the
    // half pixel for strokes.
    [[nodiscard]] double X(double u) const { return m_originX + (u - m_left) * m_kx; }
    [[nodiscard]] double Y(double u) const { return m_originY + (u - m_top) * m_ky; }
    // Lines run through the centres of the screen's pixels, as on screen.
    [[nodiscard]] QPointF Line(double ux, double uy) const
    {
        return {X(ux) + m_halfPixel, Y(uy) + m_halfPixel};
    }
    // Signed: take the absolute value where a length is wanted, as DrawScaleBar does.
    [[nodiscard]] double kx() const { return m_kx; }
    [[nodiscard]] double ky() const { return m_ky; }

private:
    double m_left, m_top, m_originX, m_originY, m_kx, m_ky, m_halfPixel;
};

// A line through user point (ux, uy) at `angle`, across the whole plot.
std::optional<QLineF> LineAcross(const FigureMap &map, double ux, double uy, double angle, const QRectF &plot)
{
    const QPointF centre = map.Line(ux, uy);
    // The angle is in user space, so the direction goes through the same signed factors as the
    // points. Using the angle directly would draw it wrongly when an axis is flipped or the two
    // factors differ.
    QPointF dir(std::cos(angle) * map.kx(), std::sin(angle) * map.ky());
    const double length = std::hypot(dir.x(), dir.y());
    // The negated comparison also catches a NaN length, which a test for <= 0 would let through.
    if (!(length > 0) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return std::nullopt;
    // Half the segment's length before clipping. It grows with the centre's distance from the
    // figure's origin, so that a line through a point far outside the plot still gets to it.
    const double reach = 2 * (plot.width() + plot.height() + std::fabs(centre.x()) + std::fabs(centre.y()));
    dir *= reach / length;
    return ClipSegment(centre - dir, centre + dir, plot);
}

// The outline the screen draws (43 points, single precision), clipped to the plot: one path,
// broken where it leaves the plot.
QPainterPath EllipsePath(const FigureMap &map, double cx, double cy, double a, double b, double angle,
                         const QRectF &plot)
{
    const std::vector<OutlinePoint> outline = EllipseOutline(cx, cy, a, b, angle);
    QPainterPath path;
    QPointF pen;
    bool penDown = false;
    for (size_t k = 1; k < outline.size(); ++k) {
        // These points a and b hide the parameters of the same names inside the loop.
        const QPointF a = map.Line(outline[k - 1].x, outline[k - 1].y);
        const QPointF b = map.Line(outline[k].x, outline[k].y);
        const auto part = ClipSegment(a, b, plot);
        // The segment misses the plot altogether, so the next visible one has to begin a new
        // piece.
        if (!part) {
            penDown = false;
            continue;
        }
        // A start that differs from the last end means the outline left the plot and came back.
        // Continuing the old piece would draw a false line between the two points on the edge.
        if (!penDown || part->p1() != pen)
            path.moveTo(part->p1());
        path.lineTo(part->p2());
        pen = part->p2();
        penDown = true;
    }
    return path;
}

// The dots as one transparent picture of the plot at `scale` pixels per figure unit, drawn with
// the Fry raster so that it matches the screen. A picture beyond kMaxRasterPixels is made
// coarser: it would not fit in memory.
QImage DotImage(const FigureDescription &figure, const QSizeF &plot, double scale)
{
    // Pixels grow with the square of the scale: a plot of 1000 x 1000 units is held to sqrt(64e6 /
    // 1e6) = 8 pixels per unit.
    const double most = std::sqrt(kMaxRasterPixels / (plot.width() * plot.height()));
    scale = std::min(scale, most);
    const FigureView &v = figure.view;
    const int w = std::max(1, int(std::lround(plot.width() * scale)));
    const int h = std::max(1, int(std::lround(plot.height() * scale)));
    // Computed after the scale is limited, so the dots keep their size relative to the plot in a
    // coarser picture.
    const int stamp = std::max(1, int(std::lround(figure.dotSize * scale)));
    const UserPixelMap map(v.scaleLeft, v.scaleTop, v.scaleWidth, v.scaleHeight, w, h);
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb colour = figure.dotColour.rgb() | 0xFF000000u;
    // A Fry plot without dots of its own is built from the pairs of points; fewer than two points
    // make no pair, and the picture stays transparent.
    if (figure.fryPlot && !figure.dots) {
        if (figure.points.size() < 2)
            return image;
        std::vector<int32_t> xs, ys;
        xs.reserve(figure.points.size());
        ys.reserve(figure.points.size());
        for (const DataPoint &p : figure.points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        const DotMask pairs = FryPairCentres(xs.data(), ys.data(), 0, int(xs.size()), map, stamp, 2);
        StampMask(image, pairs, stamp, colour);
        return image;
    }
    // Dots of their own, or the data plot's points.
    DotMask mask = MakeDotMask(map, stamp);
    if (figure.dots)
        for (const QPointF &p : *figure.dots)
            MarkDot(mask, map, float(p.x()), float(p.y()));
    else
        for (const DataPoint &p : figure.points)
            MarkDot(mask, map, float(p.x), float(p.y));
    StampMask(image, mask, stamp, colour);
    return image;
}

// One square mark per dot, placed over the pixels the screen's stamp covers.
void DrawDotMarks(QPainter &painter, const FigureDescription &figure, const FigureMap &map,
                  const QRectF &plot)
{
    const double s = figure.dotSize;
    // An odd size reaches one unit further right and down than left and up: size 3 covers from 1
    // before the position to 2 after it.
    const double back = std::floor(s / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(figure.dotColour);
    auto mark = [&](float ux, float uy) {
        const QRectF r(map.X(ux) - back, map.Y(uy) - back, s, s);
        // Marks wholly outside the plot are left out, so they add nothing to a vector file.
        if (r.intersects(plot))
            painter.drawRect(r);
    };
    if (figure.dots) {
        for (const QPointF &p : *figure.dots)
            mark(float(p.x()), float(p.y()));
        return;
    }
    const std::vector<DataPoint> &pts = figure.points;
    if (!figure.fryPlot) {
        for (const DataPoint &p : pts)
            mark(float(p.x), float(p.y));
        return;
    }
    // The differences are taken in 32 bits and converted to single precision, as on screen.
    for (size_t n = 1; n < pts.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            // The subtraction runs on 64-bit values, so coordinates far apart do not wrap. The
            // result is then narrowed to float, which holds whole numbers exactly up to 16777216.
            const float dx = float(int64_t(pts[n].x) - int64_t(pts[i].x));
            const float dy = float(int64_t(pts[n].y) - int64_t(pts[i].y));
            // The loops visit a pair once and mark both directions: 3 points give 3 pairs and 6
            // marks, the n * (n - 1) that FigureDotCount reports.
            mark(dx, dy);
            mark(-dx, -dy);
        }
}

// Six significant digits without trailing zeros: 0.5 stays "0.5", while 1000000 becomes "1e+06".
QString NumberText(double v)
{
    return QString::number(v, 'g', 6);
}

// With a reference line the angle is given relative to it, otherwise as it stands; the wording
// changes too, so that a reader can tell which one is meant.
QString AngleWords(double radians, std::optional<double> refAngle)
{
    return refAngle ? QStringLiteral("angle to reference line %1")
                          .arg(DegreesLabel(AngleToReference(radians, *refAngle)))
                    : QStringLiteral("long axis at %1").arg(DegreesLabel(radians));
}

// Zero takes the plural, as in "0 points".
QString Counted(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

void DrawScaleBar(QPainter &painter, const FigureDescription &figure, const FigureMap &map,
                  const QRectF &plot)
{
    // The view's width in the scale's unit; its sign only tells which way the axis runs.
    const double span = std::fabs(figure.scale.FromDataUnits(figure.view.scaleWidth));
    const double length = ScaleBarLength(span);
    // No bar, rather than one of length 0, when the span gives no usable length.
    if (!(length > 0))
        return;
    // Back from the scale's unit to data units, then to figure units, so the bar is exactly as
    // long as that distance in the plot.
    const double pixels = figure.scale.ToDataUnits(length) * std::fabs(map.kx());
    const double x0 = plot.left(), y = plot.bottom() + 12;
    // Flat caps end the bar at its exact length; square ones would lengthen it by half the pen's
    // width at both ends.
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(x0, y), QPointF(x0 + pixels, y));
    painter.drawLine(QPointF(x0, y - 4), QPointF(x0, y + 4));
    painter.drawLine(QPointF(x0 + pixels, y - 4), QPointF(x0 + pixels, y + 4));
    painter.drawText(QPointF(x0 + pixels + 6, y + 4),
                     QStringLiteral("%1 %2").arg(NumberText(length), figure.scale.UnitLabel()));
}

// Ticks outside the left and bottom edges with their values, and what the axes measure.
void DrawAxes(QPainter &painter, const FigureDescription &figure, const Layout &layout, const FigureMap &map)
{
    const QRectF &plot = layout.plot;
    const double line = layout.lineHeight;
    const double slack = 0.01; // a tick on the plot's edge is still a tick
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    for (qsizetype k = 0; k < layout.xTicks.labels.size(); ++k) {
        const double x = map.X(figure.scale.ToDataUnits(layout.xTicks.values[size_t(k)]));
        // RoundTicks lets a tick lie a hair outside the range, and rounding in the map can add to
        // that. The slack keeps such ticks and drops those clearly outside.
        if (x < plot.left() - slack || x > plot.right() + slack)
            continue;
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kFigureTick));
        // The box is much wider than a label and centred on the tick, so the text is centred there
        // without having to be measured.
        painter.drawText(QRectF(x - 200, plot.bottom() + kFigureTick + 2, 400, line),
                         Qt::AlignHCenter | Qt::AlignTop, layout.xTicks.labels[k]);
    }
    for (qsizetype k = 0; k < layout.yTicks.labels.size(); ++k) {
        const double y = map.Y(figure.scale.ToDataUnits(layout.yTicks.values[size_t(k)]));
        if (y < plot.top() - slack || y > plot.bottom() + slack)
            continue;
        painter.drawLine(QPointF(plot.left() - kFigureTick, y), QPointF(plot.left(), y));
        const double labelRight = plot.left() - kFigureTick - 3;
        // The right edge is what matters: the labels end 3 units before the tick, and the extra 50
        // only gives room to the left.
        painter.drawText(
            QRectF(labelRight - layout.yLabelsWidth - 50, y - line / 2, layout.yLabelsWidth + 50, line),
            Qt::AlignRight | Qt::AlignVCenter, layout.yTicks.labels[k]);
    }
    const QString unit = figure.scale.UnitLabel();
    const QString xName = figure.fryPlot ? QStringLiteral("Δx") : QStringLiteral("x");
    const QString yName = figure.fryPlot ? QStringLiteral("Δy") : QStringLiteral("y");
    painter.drawText(QRectF(plot.left(), plot.bottom() + kFigureTick + 2 + line + 2, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1 (%2)").arg(xName, unit));
    painter.save();
    // After the quarter turn the local x axis runs up the page and the local y axis to the right.
    // The origin is therefore the left edge of the name's line at the plot's mid-height, and the
    // text's width is the plot's height.
    painter.translate(plot.left() - kFigureTick - 3 - layout.yLabelsWidth - 4 - line, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("%1 (%2)").arg(yName, unit));
    painter.restore();
}

void DrawLegend(QPainter &painter, const FigureDescription &figure, const Layout &layout)
{
    for (size_t k = 0; k < figure.legend.size(); ++k) {
        const FigureLegendEntry &entry = figure.legend[k];
        const QRectF &text = layout.legendRows[k];
        // An entry with an invalid colour has no line sample; its text keeps the same indent as
        // the others.
        if (entry.colour.isValid()) {
            // Level with the middle of the first line of text, also when the entry wraps onto
            // several.
            const double y = text.top() + layout.lineHeight / 2;
            // At least 1, because Qt draws a pen of width 0 as one device pixel whatever the
            // scale.
            painter.setPen(QPen(entry.colour, std::max(1, entry.width), entry.style, Qt::FlatCap));
            painter.drawLine(QPointF(kMargin, y), QPointF(kMargin + kSampleWidth, y));
        }
        painter.setPen(Qt::black);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, entry.text);
    }
}

// The part of the photograph inside the plot, at most `scale` photograph pixels to a figure unit:
// a photograph of many megapixels would otherwise go whole into every file.
void DrawPhotograph(QPainter &painter, const FigureDescription &figure, const FigureMap &map,
                    const QRectF &plot, double scale)
{
    const QImage &photo = figure.photograph;
    const PicturePlacement &r = figure.photographPlace;
    // The mapped corners can come out in reverse order when an axis is flipped. Sorting them keeps
    // the width and height positive for the divisions below.
    const QRectF target =
        QRectF(QPointF(map.X(r.left), map.Y(r.top)), QPointF(map.X(r.left + r.width), map.Y(r.bottom()))).normalized();
    const QRectF visible = target.intersected(plot);
    if (visible.isEmpty())
        return;
    // Photograph pixels per figure unit, separately for the two directions.
    const double sx = photo.width() / target.width(), sy = photo.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    // Widened to whole pixels for the copy, then held inside the photograph, as rounding outwards
    // can pass its edge.
    const QRect whole = source.toAlignedRect() & photo.rect();
    if (whole.isEmpty())
        return;
    QImage part = photo.copy(whole);
    // Keeps the fraction lost to whole pixels: a source starting at 10.3 is cut at 10 and read
    // from 0.3. Without it the photograph would shift against the points.
    QRectF within = source.translated(-whole.topLeft());
    // The size the cut-out needs at the wanted resolution: 4000 pixels at 8 to a unit cover 500
    // units, and at scale 3.125 that is 1562.5, rounded up to 1563.
    const QSize most(std::max(1, int(std::ceil(whole.width() / sx * scale))),
                     std::max(1, int(std::ceil(whole.height() / sy * scale))));
    if (part.width() > most.width() || part.height() > most.height()) {
        // Taken from the rounded sizes and not from `scale`, so that `within` matches the picture
        // as it was really resized.
        const double fx = double(most.width()) / part.width(), fy = double(most.height()) / part.height();
        part = part.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        within = QRectF(within.left() * fx, within.top() * fy, within.width() * fx, within.height() * fy);
    }
    painter.save();
    painter.setClipRect(plot);
    painter.drawImage(visible, part, within);
    painter.restore();
}

// How the dots and the photograph go into one output: as vector marks or a picture, at how many
// pixels per figure unit, and whether the picture is placed on the output's own pixels.
struct RasterChoice {
    bool dotsAsPicture = false;
    // Also limits the photograph's resolution, so it matters even when the dots are vector marks.
    double scale = 1;
    // Read only when dotsAsPicture is set.
    bool onDevicePixels = false;
};

RasterChoice VectorOutput(const FigureDescription &figure)
{
    // Beyond maxVectorDots the squares give way to one picture. 300 dpi becomes 300 / 96 = 3.125
    // pixels per unit; a resolution below 1 dpi counts as 1, which keeps the scale above zero.
    return {FigureDotCount(figure) > figure.maxVectorDots, std::max(figure.rasterDpi, 1.0) / 96, false};
}

// Everything, in figure units.
void Paint(QPainter &painter, const FigureDescription &figure, const Layout &layout, RasterChoice raster)
{
    // The order of the steps below is the stacking order: a later part covers an earlier one, so
    // the fitted ellipses lie over the dots and the frame over both.
    const QRectF &plot = layout.plot;
    const FigureMap map(figure.view, plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), layout.size), Qt::white);
    painter.fillRect(plot, figure.background);

    if (!figure.photograph.isNull())
        DrawPhotograph(painter, figure, map, plot, raster.scale);

    // The grains' outlines over the photograph, as the data window draws them.
    if (!figure.grainOutlines.empty()) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(figure.grainColour, 1));
        for (const Grain &g : figure.grainOutlines)
            painter.drawPath(EllipsePath(map, g.x, g.y, g.a, g.b, g.angle, plot));
        painter.restore();
    }

    painter.setPen(QPen(kFigureAxisColour, 1));
    // The axes through the user origin; one that misses the plot yields no line and is skipped.
    for (const double angle : {0.0, kTruePi / 2})
        if (const auto line = LineAcross(map, 0, 0, angle, plot))
            painter.drawLine(*line);

    if (!raster.dotsAsPicture) {
        DrawDotMarks(painter, figure, map, plot);
    } else if (raster.onDevicePixels) {
        // One picture pixel on each output pixel, from the output's pixel nearest the corner.
        const QImage dots = DotImage(figure, plot.size(), raster.scale);
        // Has to be read before the transform is reset, since it turns the plot's corner into
        // device pixels. Drawing without a transform then avoids resampling, which would blur the
        // dots.
        const QPointF corner = painter.transform().map(plot.topLeft());
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), dots);
        painter.restore();
    } else {
        // Here the picture is stretched over the plot's rectangle, which hides any coarsening done
        // in DotImage.
        painter.drawImage(plot, DotImage(figure, plot.size(), raster.scale));
    }

    if (figure.refAngle) {
        painter.setPen(QPen(figure.refColour, 1, Qt::DashDotDotLine));
        if (const auto line =
                LineAcross(map, figure.refThrough.x(), figure.refThrough.y(), *figure.refAngle, plot))
            painter.drawLine(*line);
    }
    // DrawDotMarks leaves its fill colour set; without this line the ellipses and the frame would
    // be filled and cover the plot.
    painter.setBrush(Qt::NoBrush);
    if (figure.handEllipse && figure.handEllipse->major > 0) {
        const FigureEllipse &e = *figure.handEllipse;
        painter.setPen(QPen(e.colour, std::max(1, e.width)));
        painter.drawPath(EllipsePath(map, 0, 0, e.major, e.minor, e.angle, plot));
    }
    if (figure.objectiveEllipse && figure.objectiveEllipse->major > 0) {
        const FigureEllipse &e = *figure.objectiveEllipse;
        painter.setPen(QPen(e.colour, std::max(1, e.width), Qt::DashLine));
        painter.drawPath(EllipsePath(map, 0, 0, e.major, e.minor, e.angle, plot));
    }
    painter.setPen(QPen(Qt::black, 1));
    // Moved in by half the pen's width, so the frame's stroke lies just inside the plot.
    painter.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));

    // The same font MakeLayout measured with; another one would not fit the rectangles.
    painter.setFont(FigureFont());
    if (figure.axes)
        DrawAxes(painter, figure, layout, map);
    else
        DrawScaleBar(painter, figure, map, plot);
    DrawLegend(painter, figure, layout);
    painter.setPen(Qt::black);
    painter.drawText(layout.caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, figure.caption);
}

// Dots of their own are tested first, as they take precedence over the points in the drawing code
// too.
QString FigureTitle(const FigureDescription &figure)
{
    if (figure.dots)
        return QStringLiteral("Normalized Fry plot");
    return figure.fryPlot ? QStringLiteral("Fry plot") : QStringLiteral("Data plot");
}

} // namespace

// How many dots will be drawn, those outside the plot included. A Fry plot has one per ordered
// pair, so 100000 points give 9999900000, too many for 32 bits; hence the 64-bit count.
qint64 FigureDotCount(const FigureDescription &figure)
{
    if (figure.dots)
        return qint64(figure.dots->size());
    const auto n = qint64(figure.points.size());
    return figure.fryPlot ? n * std::max<qint64>(n - 1, 0) : n;
}

FigureGeometry FigureLayout(const FigureDescription &figure)
{
    if (!Drawable(figure.view))
        return {};
    const Layout layout = MakeLayout(figure);
    return {layout.size, layout.plot};
}

QSize FigureSize(const FigureDescription &figure)
{
    const QSizeF size = FigureLayout(figure).size;
    // Rounded up so that nothing is cut off. The small allowance keeps rounding noise from adding
    // a pixel: 480.0000001 gives 480, not 481.
    return {int(std::ceil(size.width() - 1e-6)), int(std::ceil(size.height() - 1e-6))};
}

// The layout is worked out here once and captured, so the outputs painted from one drawing share
// the same arrangement whatever their device.
FigureDrawing PlotFigureDrawing(const FigureDescription &figure)
{
    if (!Drawable(figure.view))
        return {};
    FigureDrawing drawing;
    const Layout layout = MakeLayout(figure);
    drawing.size = layout.size;
    drawing.title = FigureTitle(figure);
    drawing.description = figure.caption;
    // Shared, not copied: a drawing is copied freely and the figure may hold many points.
    drawing.paint = [held = std::make_shared<const FigureDescription>(figure),
                     layout](QPainter &painter, const FigureDevice &device) {
        // A bitmap gets the dots as a picture at its own resolution, aligned to its pixels. Other
        // devices follow VectorOutput, which decides by the number of dots.
        Paint(painter, *held, layout,
              device.bitmap ? RasterChoice{true, device.pixelsPerUnit, true} : VectorOutput(*held));
    };
    return drawing;
}

QString HandFitLegend(const HandFit &fit, std::optional<double> refAngle)
{
    return QStringLiteral("Hand fit: R = %1, %2")
        .arg(AxialRatioText(fit.major, fit.minor), AngleWords(fit.angle, refAngle));
}

QString ObjectiveFitLegend(const ObjectiveFit &fit, std::optional<double> refAngle)
{
    return MethodFitLegend(QStringLiteral("Objective fit"), fit, refAngle);
}

QString MethodFitLegend(const QString &title, const ObjectiveFit &fit, std::optional<double> refAngle)
{
    const QString ratio = QString::number(fit.ratio, 'f', 2);
    const bool interval = fit.region.ok;
    // The region holds R = 1: no direction is known, so no axis and no interval of angles.
    if (fit.region.noStrain)
        return interval ? QStringLiteral("%4: no strain detected (R = %1, 95 %: up to %2, from %3 "
                                         "resamples)")
                              .arg(ratio, QString::number(fit.region.ratioHigh, 'f', 2))
                              .arg(fit.resamplesUsed)
                              .arg(title)
                        : QStringLiteral("%1: no strain detected (R = %2)").arg(title, ratio);
    QString line = QStringLiteral("%1: R = %2").arg(title, ratio);
    if (interval)
        line += QStringLiteral(" (%1 to %2)").arg(fit.region.ratioLow, 0, 'f', 2).arg(fit.region.ratioHigh, 0, 'f', 2);
    // The same reference angle goes to AngleWords here and to the interval's ends below, so that
    // the angle and its interval are measured from the same line.
    line += QStringLiteral(", ") + AngleWords(fit.angle, refAngle);
    if (interval) {
        const double low = refAngle ? AngleToReference(fit.region.angleLow, *refAngle) : fit.region.angleLow;
        // Conversion can leave the low end above the high one. With ends at 80 and -75 the
        // interval goes 10 degrees up to 90 and 15 more from -90, 25 in all, and the added words
        // tell the reader so.
        const double high = refAngle ? AngleToReference(fit.region.angleHigh, *refAngle) : fit.region.angleHigh;
        // An interval across +-90 degrees runs from its low end up through 90 to its high end.
        line +=
            QStringLiteral(" (%1 to %2%3), 95 % intervals from %4 resamples")
                .arg(DegreesLabel(low), DegreesLabel(high), low <= high ? QString() : QStringLiteral(" through 90°"))
                .arg(fit.resamplesUsed);
    }
    return line;
}

QString RefLineLegend(double refAngle)
{
    return QStringLiteral("Reference line at %1 to the x axis").arg(DegreesLabel(refAngle));
}

namespace {

// A name that is blank or only spaces is left out together with its "of". Both texts are passed to
// one arg call, so a place marker inside a dataset's name is not replaced.
QString Captioned(const QString &what, const QString &datasetName, const QString &counts)
{
    const QString of =
        datasetName.trimmed().isEmpty() ? what : QStringLiteral("%1 of %2").arg(what, datasetName);
    return QStringLiteral("%1: %2.").arg(of, counts);
}

} // namespace

// For a Fry plot the number of vectors is derived from the points as in FigureDotCount: 3 points
// named A read "Fry plot of A: 3 points, 6 centre-to-centre vectors."
QString FigureCaption(bool fryPlot, const QString &datasetName, qint64 points)
{
    QString counts = Counted(points, "point", "points");
    if (fryPlot)
        counts += QStringLiteral(", ") + Counted(points * std::max<qint64>(points - 1, 0),
                                                 "centre-to-centre vector", "centre-to-centre vectors");
    return Captioned(fryPlot ? QStringLiteral("Fry plot") : QStringLiteral("Data plot"), datasetName, counts);
}

// The number of vectors is passed in rather than derived from the points as FigureCaption does.
QString NormalizedFryCaption(const QString &datasetName, qint64 points, qint64 vectors)
{
    return Captioned(QStringLiteral("Normalized Fry plot"), datasetName,
                     Counted(points, "point", "points") + QStringLiteral(", ") +
                         Counted(vectors, "normalized vector", "normalized vectors"));
}

// Ticks at whole multiples of a step of 1, 2 or 5 times a power of ten, the smallest that is not
// below minStep. From -0.12 to 0.12 with minStep 0.03 the step is 0.05 and the labels run from
// -0.10 to 0.10 in five ticks. Unusable input gives no ticks.
AxisTicks RoundTicks(double low, double high, double minStep)
{
    if (low > high)
        std::swap(low, high);
    if (!(minStep > 0) || !std::isfinite(minStep) || !std::isfinite(low) || !std::isfinite(high))
        return {};
    // For minStep 0.03 the power is 0.01, and 5 * 0.01 is the first multiple large enough. For
    // 0.07 none is, and the step stays at the 10 * power set beforehand.
    const double power = std::pow(10.0, std::floor(std::log10(minStep)));
    double step = 10 * power;
    for (const double multiple : {1.0, 2.0, 5.0})
        if (multiple * power >= minStep * (1 - 1e-12)) {
            step = multiple * power;
            break;
        }
    // Few enough to draw: a step of 1e-300 over a range of 1e300 gives none.
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    // Written as a negation so that NaN is refused as well; at most 1000 ticks get through. The
    // 1e-9 above keeps a tick at the very end of the range: 0.3 / 0.1 comes out just below 3 and
    // would otherwise be floored to 2.
    if (!(last - first < 1000))
        return {};
    // Just enough decimals for the step: 0.05 needs 2, 0.1 needs 1, 20 needs none. The small
    // addition guards against a logarithm that falls slightly short of a whole number.
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    AxisTicks ticks;
    for (double k = first; k <= last; ++k) {
        // Multiplied afresh rather than added up, so rounding errors do not pile up along the
        // axis.
        const double value = k == 0 ? 0.0 : k * step; // never "-0"
        ticks.values.push_back(value);
        ticks.labels << QString::number(value, 'f', decimals);
    }
    return ticks;
}

// The longest round length, 1, 2 or 5 times a power of ten, within a fifth of the span: 1200 gives
// a target of 240 and a bar of 200. A span that is zero, negative or not finite gives 0, which
// DrawScaleBar takes as no bar.
double ScaleBarLength(double span)
{
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    const double target = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= target)
            return step * power;
    // Reached only when rounding puts the power slightly above the target.
    return power;
}

} // namespace fry
