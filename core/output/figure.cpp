#include "core/output/figure.h"

#include "util/clip.h"

#include "core/geometry/ellipsemath.h"
#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "util/angles.h"
#include "util/ellipse.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

constexpr int kScaleBarRow = 26; // the scale bar and its label, below the plot
constexpr int kMargin = 8;
const QColor kAxisColour(0xA0, 0xA0, 0xA0);

QFont StripFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

// The caption's box below the scale bar, wrapped to the figure's width.
QRectF CaptionRect(const FigureDescription &figure)
{
    const QRectF room(kMargin, figure.view.pixelHeight + kScaleBarRow,
                      std::max(1, figure.view.pixelWidth - 2 * kMargin), 1e6);
    if (figure.caption.isEmpty())
        return {room.topLeft(), QSizeF(room.width(), 0)};
    const QRectF used =
        QFontMetricsF(StripFont()).boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, figure.caption);
    return {room.topLeft(), QSizeF(room.width(), std::ceil(used.height()) + 2)};
}

// User coordinates to figure coordinates (screen pixels of the plot, unrounded).
class FigureMap
{
public:
    explicit FigureMap(const FigureView &v)
        : m_left(v.scaleLeft), m_top(v.scaleTop), m_kx(v.pixelWidth / v.scaleWidth),
          m_ky(v.pixelHeight / v.scaleHeight)
    {}
    [[nodiscard]] double X(double u) const { return (u - m_left) * m_kx; }
    [[nodiscard]] double Y(double u) const { return (u - m_top) * m_ky; }
    // Lines run through pixel centres, as on screen.
    [[nodiscard]] QPointF Line(double ux, double uy) const { return {X(ux) + 0.5, Y(uy) + 0.5}; }
    [[nodiscard]] double kx() const { return m_kx; }
    [[nodiscard]] double ky() const { return m_ky; }

private:
    double m_left, m_top, m_kx, m_ky;
};

bool Drawable(const FigureView &v)
{
    return v.pixelWidth > 0 && v.pixelHeight > 0 && v.scaleWidth != 0 && v.scaleHeight != 0 &&
           std::isfinite(v.scaleWidth) && std::isfinite(v.scaleHeight);
}

// A line through user point (ux, uy) at `angle`, across the whole plot.
std::optional<QLineF> LineAcross(const FigureMap &map, double ux, double uy, double angle, const QRectF &plot)
{
    const QPointF centre = map.Line(ux, uy);
    QPointF dir(std::cos(angle) * map.kx(), std::sin(angle) * map.ky());
    const double length = std::hypot(dir.x(), dir.y());
    if (!(length > 0) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return std::nullopt;
    const double reach = 2 * (plot.width() + plot.height() + std::fabs(centre.x()) + std::fabs(centre.y()));
    dir *= reach / length;
    return ClipSegment(centre - dir, centre + dir, plot);
}

// The outline the screen draws (43 points, single precision), clipped to the plot: one path,
// broken where it leaves the plot.
QPainterPath EllipsePath(const FigureMap &map, const FigureEllipse &e, const QRectF &plot)
{
    const std::vector<OutlinePoint> outline = EllipseOutline(0, 0, e.major, e.minor, e.angle);
    QPainterPath path;
    QPointF pen;
    bool penDown = false;
    for (size_t k = 1; k < outline.size(); ++k) {
        const QPointF a = map.Line(outline[k - 1].x, outline[k - 1].y);
        const QPointF b = map.Line(outline[k].x, outline[k].y);
        const auto part = ClipSegment(a, b, plot);
        if (!part) {
            penDown = false;
            continue;
        }
        if (!penDown || part->p1() != pen)
            path.moveTo(part->p1());
        path.lineTo(part->p2());
        pen = part->p2();
        penDown = true;
    }
    return path;
}

// The dots as one transparent image of the plot at `scale` times its screen pixels, drawn with
// the Fry raster so that it matches the screen.
QImage DotImage(const FigureDescription &figure, double scale)
{
    const FigureView &v = figure.view;
    const int w = std::max(1, int(std::lround(v.pixelWidth * scale)));
    const int h = std::max(1, int(std::lround(v.pixelHeight * scale)));
    const int stamp = std::max(1, int(std::lround(figure.dotSize * scale)));
    const UserPixelMap map(v.scaleLeft, v.scaleTop, v.scaleWidth, v.scaleHeight, w, h);
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb colour = figure.dotColour.rgb() | 0xFF000000u;
    if (figure.fryPlot) {
        if (figure.points.size() < 2)
            return image;
        std::vector<int32_t> xs, ys;
        xs.reserve(figure.points.size());
        ys.reserve(figure.points.size());
        for (const DataPoint &p : figure.points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        const DotMask mask = FryPairCentres(xs.data(), ys.data(), 1, int(xs.size()), map, stamp, 2);
        StampMask(image, mask, stamp, colour);
    } else {
        DotMask mask = MakeDotMask(map, stamp);
        for (const DataPoint &p : figure.points)
            MarkDot(mask, map, float(p.x), float(p.y));
        StampMask(image, mask, stamp, colour);
    }
    return image;
}

// One square mark per dot, placed over the pixels the screen's stamp covers.
void DrawDotMarks(QPainter &painter, const FigureDescription &figure, const FigureMap &map,
                  const QRectF &plot)
{
    const double s = figure.dotSize;
    const double back = std::floor(s / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(figure.dotColour);
    auto mark = [&](float ux, float uy) {
        const QRectF r(map.X(ux) - back, map.Y(uy) - back, s, s);
        if (r.intersects(plot))
            painter.drawRect(r);
    };
    const std::vector<DataPoint> &pts = figure.points;
    if (!figure.fryPlot) {
        for (const DataPoint &p : pts)
            mark(float(p.x), float(p.y));
        return;
    }
    // The differences are taken in 32 bits and converted to single precision, as on screen.
    for (size_t n = 1; n < pts.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            const float dx = float(int64_t(pts[n].x) - int64_t(pts[i].x));
            const float dy = float(int64_t(pts[n].y) - int64_t(pts[i].y));
            mark(dx, dy);
            mark(-dx, -dy);
        }
}

QString NumberText(double v)
{
    return QString::number(v, 'g', 6);
}

void DrawScaleBar(QPainter &painter, const FigureDescription &figure, const FigureMap &map, double top)
{
    const double span = std::fabs(figure.view.scaleWidth);
    const double length = ScaleBarLength(span);
    if (!(length > 0))
        return;
    const double pixels = length * std::fabs(map.kx());
    const double x0 = kMargin, y = top + 8;
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(x0, y), QPointF(x0 + pixels, y));
    painter.drawLine(QPointF(x0, y - 4), QPointF(x0, y + 4));
    painter.drawLine(QPointF(x0 + pixels, y - 4), QPointF(x0 + pixels, y + 4));
    painter.drawText(QPointF(x0 + pixels + 6, y + 4),
                     QStringLiteral("%1 data units").arg(NumberText(length)));
}

// The part of the photograph inside the plot, at most `scale` photograph pixels to a figure pixel:
// a photograph of many megapixels would otherwise go whole into every file.
void DrawPhotograph(QPainter &painter, const FigureDescription &figure, const FigureMap &map,
                    const QRectF &plot, double scale)
{
    const QImage &photo = figure.photograph;
    const QRectF r = figure.photographRect;
    const QRectF target = QRectF(QPointF(map.X(r.left()), map.Y(r.top())),
                                 QPointF(map.X(r.left() + r.width()), map.Y(r.top() + r.height())))
                              .normalized();
    const QRectF visible = target.intersected(plot);
    if (visible.isEmpty())
        return;
    const double sx = photo.width() / target.width(), sy = photo.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    const QRect whole = source.toAlignedRect() & photo.rect();
    if (whole.isEmpty())
        return;
    QImage part = photo.copy(whole);
    QRectF within = source.translated(-whole.topLeft());
    const QSize most(std::max(1, int(std::ceil(whole.width() / sx * scale))),
                     std::max(1, int(std::ceil(whole.height() / sy * scale))));
    if (part.width() > most.width() || part.height() > most.height()) {
        const double fx = double(most.width()) / part.width(), fy = double(most.height()) / part.height();
        part = part.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        within = QRectF(within.left() * fx, within.top() * fy, within.width() * fx, within.height() * fy);
    }
    painter.save();
    painter.setClipRect(plot);
    painter.drawImage(visible, part, within);
    painter.restore();
}

// Everything, in figure coordinates; `dotScale` is the resolution of the dot image relative to
// the screen's, or 0 to draw each dot as a vector mark.
void PaintFigure(QPainter &painter, const FigureDescription &figure, double dotScale)
{
    const FigureView &v = figure.view;
    const QSize size = FigureSize(figure);
    const QRectF plot(0, 0, v.pixelWidth, v.pixelHeight);
    const FigureMap map(v);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
    painter.fillRect(plot, figure.background);

    if (!figure.photograph.isNull())
        DrawPhotograph(painter, figure, map, plot, std::max(2.0, dotScale));

    const QPen axisPen(kAxisColour, 1);
    painter.setPen(axisPen);
    for (const double angle : {0.0, kTruePi / 2})
        if (const auto line = LineAcross(map, 0, 0, angle, plot))
            painter.drawLine(*line);

    if (dotScale > 0)
        painter.drawImage(plot, DotImage(figure, dotScale));
    else
        DrawDotMarks(painter, figure, map, plot);

    if (figure.refAngle) {
        painter.setPen(QPen(figure.refColour, 1, Qt::DashDotDotLine));
        if (const auto line =
                LineAcross(map, figure.refThrough.x(), figure.refThrough.y(), *figure.refAngle, plot))
            painter.drawLine(*line);
    }
    painter.setBrush(Qt::NoBrush);
    if (figure.handEllipse && figure.handEllipse->major > 0) {
        const FigureEllipse &e = *figure.handEllipse;
        painter.setPen(QPen(e.colour, std::max(1, e.width)));
        painter.drawPath(EllipsePath(map, e, plot));
    }
    if (figure.objectiveEllipse && figure.objectiveEllipse->major > 0) {
        const FigureEllipse &e = *figure.objectiveEllipse;
        painter.setPen(QPen(e.colour, std::max(1, e.width), Qt::DashLine));
        painter.drawPath(EllipsePath(map, e, plot));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));

    painter.setFont(StripFont());
    DrawScaleBar(painter, figure, map, plot.bottom() + 4);
    painter.drawText(CaptionRect(figure), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, figure.caption);
}

double DotScaleForVectors(const FigureDescription &figure)
{
    return FigureDotCount(figure) > figure.maxVectorDots ? 1.0 : 0.0;
}

QString AngleWords(double radians, std::optional<double> refAngle)
{
    return refAngle
               ? QStringLiteral("angle to ref. line %1°").arg(AngleText(AngleToReference(radians, *refAngle)))
               : QStringLiteral("long axis at %1°").arg(AngleText(radians));
}

} // namespace

qint64 FigureDotCount(const FigureDescription &figure)
{
    const auto n = qint64(figure.points.size());
    return figure.fryPlot ? n * std::max<qint64>(n - 1, 0) : n;
}

QSize FigureSize(const FigureDescription &figure)
{
    return {figure.view.pixelWidth, int(CaptionRect(figure).bottom()) + kMargin / 2};
}

QByteArray FigureSvg(const FigureDescription &figure)
{
    if (!Drawable(figure.view))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(FigureSize(figure));
    generator.setViewBox(QRect(QPoint(0, 0), FigureSize(figure)));
    generator.setResolution(96);
    generator.setTitle(figure.fryPlot ? QStringLiteral("Fry plot") : QStringLiteral("Data plot"));
    generator.setDescription(figure.caption);
    QPainter painter(&generator);
    PaintFigure(painter, figure, DotScaleForVectors(figure));
    painter.end();
    return bytes;
}

QByteArray FigurePdf(const FigureDescription &figure)
{
    if (!Drawable(figure.view))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = FigureSize(figure);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    // One page of the figure's own size: 96 pixels to the inch, 72 points to the inch.
    writer.setPageSize(QPageSize(QSizeF(size) * 0.75, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Tarnwick %1").arg(ProgramVersion()));
    writer.setTitle(figure.fryPlot ? QStringLiteral("Fry plot") : QStringLiteral("Data plot"));
    QPainter painter(&writer);
    PaintFigure(painter, figure, DotScaleForVectors(figure));
    painter.end();
    return bytes;
}

QImage FigureImage(const FigureDescription &figure, double dpi)
{
    if (!Drawable(figure.view) || !(dpi > 0))
        return {};
    const double scale = dpi / 96;
    const QSize size = FigureSize(figure);
    QImage image(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintFigure(painter, figure, scale);
    painter.end();
    return image;
}

QByteArray FigurePng(const FigureDescription &figure, double dpi)
{
    const QImage image = FigureImage(figure, dpi);
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QMimeData *FigureMimeData(const FigureDescription &figure, const QImage &picture)
{
    auto *mime = new QMimeData;
    if (!picture.isNull())
        mime->setImageData(picture);
    const QByteArray svg = FigureSvg(figure);
    if (!svg.isEmpty())
        mime->setData(QStringLiteral("image/svg+xml"), svg);
    return mime;
}

QString FigureCaption(const std::optional<HandFit> &hand, const std::optional<ObjectiveFit> &objective,
                      std::optional<double> refAngle)
{
    QStringList lines;
    if (hand && hand->major > 0)
        lines << QStringLiteral("Hand fit: R = %1, %2")
                     .arg(AxialRatioText(hand->major, hand->minor), AngleWords(hand->angle, refAngle));
    if (objective && objective->estimate.ok) {
        const ObjectiveFit &f = *objective;
        QString line = QStringLiteral("Objective fit: R = %1").arg(f.estimate.ratio, 0, 'f', 2);
        if (f.resamplesUsed >= 2)
            line += QStringLiteral(" (%1 to %2)").arg(f.ratioLow, 0, 'f', 2).arg(f.ratioHigh, 0, 'f', 2);
        line += QStringLiteral(", ") + AngleWords(f.estimate.angle, refAngle);
        if (f.resamplesUsed >= 2) {
            const double low = refAngle ? AngleToReference(f.angleLow, *refAngle) : f.angleLow;
            const double high = refAngle ? AngleToReference(f.angleHigh, *refAngle) : f.angleHigh;
            line += QStringLiteral(" (%1° to %2°), 95 % intervals from %3 resamples")
                        .arg(AngleText(low), AngleText(high))
                        .arg(f.resamplesUsed);
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

double ScaleBarLength(double span)
{
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    const double target = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= target)
            return step * power;
    return power;
}

} // namespace fry
