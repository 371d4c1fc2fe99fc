/*
 * Keeps a plot as a retained image and paints overlays above it. Drawing calls turn user
 * coordinates into pixels through the current mapping, write them into m_image with the pen's
 * colour, width and mode, and ask for a repaint. paintEvent then copies the exposed part and lays
 * the XOR figure, the outline and the visible lines over that copy, so removing an overlay needs
 * no redrawing. EnsureImageSize brings the image to the widget's size before it is written or
 * painted. The pen position, in user units, carries over from PSet, LineTo or Polyline to the next
 * LineTo. Mouse events go from pixels back to user units and leave as signals.
 */
#include "platform/plotsurface.h"

#include "platform/controls.h"
#include "util/clip.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fry {

namespace {

// For the one button that caused an event; a button other than these three becomes None.
int ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return int(MouseButton::Left);
    case Qt::RightButton:
        return int(MouseButton::Right);
    case Qt::MiddleButton:
        return int(MouseButton::Middle);
    default:
        return int(MouseButton::None);
    }
}

// The codes are separate bits, so held buttons combine: left and right together give 1 | 2 = 3.
int ButtonsCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? int(MouseButton::Left) : 0) |
           (buttons & Qt::RightButton ? int(MouseButton::Right) : 0) |
           (buttons & Qt::MiddleButton ? int(MouseButton::Middle) : 0);
}

int ShiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? kShiftKey : 0) |
           (modifiers & Qt::ControlModifier ? kCtrlKey : 0) | (modifiers & Qt::AltModifier ? kAltKey : 0);
}

// Styles 2 to 5 pick a broken line; any other number, such as an overlay line's initial 0, is
// drawn solid.
Qt::PenStyle PenStyleFor(int borderStyle)
{
    switch (borderStyle) {
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DotLine;
    case 4:
        return Qt::DashDotLine;
    case 5:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

// Keeps each end twice: in user units for Remap, and in pixels for painting. The pixels are worked
// out here and not at paint time, so a resize alone does not move the line.
void OverlayLine::SetEnds(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    m_p1 = m_surface->UserToPixel(x1, y1);
    m_p2 = m_surface->UserToPixel(x2, y2);
    Changed();
}

void OverlayLine::SetEnd1(double x1, double y1)
{
    m_x1 = x1;
    m_y1 = y1;
    m_p1 = m_surface->UserToPixel(x1, y1);
    Changed();
}

void OverlayLine::SetEnd2(double x2, double y2)
{
    m_x2 = x2;
    m_y2 = y2;
    m_p2 = m_surface->UserToPixel(x2, y2);
    Changed();
}

void OverlayLine::Remap()
{
    m_p1 = m_surface->UserToPixel(m_x1, m_y1);
    m_p2 = m_surface->UserToPixel(m_x2, m_y2);
    Changed();
}

void OverlayLine::SetBorderColor(int32_t bgr)
{
    m_colour = bgr;
    Changed();
}

void OverlayLine::SetBorderWidth(int width)
{
    // Out-of-range widths are pulled in, not refused: 0 becomes 1 and 250 becomes 100.
    m_width = std::clamp(width, 1, 100);
    Changed();
}

void OverlayLine::SetBorderStyle(int style)
{
    m_style = style;
    Changed();
}

void OverlayLine::SetDrawMode(PenMode mode)
{
    m_mode = mode;
    Changed();
}

void OverlayLine::SetVisible(bool visible)
{
    m_visible = visible;
    Changed();
}

// Updates the whole surface, so the place the line has left is repainted as well as its new one.
void OverlayLine::Changed()
{
    m_surface->update();
}

PlotSurface::PlotSurface(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills all of the exposed area itself, so Qt need not clear it first; static
    // contents let a growing widget repaint only its new part.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    m_image = QImage(1, 1, QImage::Format_RGB32);
    m_image.fill(BgrToRgb(m_backColour));
}

PlotSurface::~PlotSurface() = default;

void PlotSurface::SetScaleModeTwips()
{
    // The numbers of the last Scale stay stored but are not used: the getters now give origin 0, 0
    // and the widget's size in twips.
    m_customScale = false;
}

// Takes two opposite corners, and the extent may be negative: Scale(0, 10, 5, 0) stores top 10 and
// height -10, so y grows upward. Pixels already drawn stay as they are; only later drawing uses
// the new system.
void PlotSurface::Scale(double x1, double y1, double x2, double y2)
{
    m_customScale = true;
    m_scaleLeft = x1;
    m_scaleTop = y1;
    m_scaleWidth = x2 - x1;
    m_scaleHeight = y2 - y1;
    // Must follow the assignments above, because Remap reads the new scale through UserToPixel.
    for (const auto &line : m_lines)
        line->Remap();
}

double PlotSurface::ScaleLeft() const
{
    return m_customScale ? m_scaleLeft : 0.0;
}

double PlotSurface::ScaleTop() const
{
    return m_customScale ? m_scaleTop : 0.0;
}

double PlotSurface::ScaleWidth() const
{
    return m_customScale ? m_scaleWidth : WidthTwips();
}

double PlotSurface::ScaleHeight() const
{
    return m_customScale ? m_scaleHeight : HeightTwips();
}

double PlotSurface::WidthTwips() const
{
    return PixelsToTwips(width());
}

double PlotSurface::HeightTwips() const
{
    return PixelsToTwips(height());
}

// Built afresh from the live widget size, so a map kept by a caller does not follow a later resize
// or Scale.
UserPixelMap PlotSurface::Mapping() const
{
    return UserPixelMap(ScaleLeft(), ScaleTop(), ScaleWidth(), ScaleHeight(), width(), height());
}

QPoint PlotSurface::UserToPixel(double x, double y) const
{
    const UserPixelMap map = Mapping();
    return QPoint(map.MapX(x), map.MapY(y));
}

void PlotSurface::SetBackColor(int32_t bgr)
{
    m_backColour = bgr;
    // The background is part of the image's pixels, not a layer below them, so a new colour means
    // filling the image again.
    Cls();
}

// Erases the retained drawing only: the overlay lines, outline, XOR figure and pen position stay.
void PlotSurface::Cls()
{
    EnsureImageSize();
    m_image.fill(BgrToRgb(m_backColour));
    update();
}

QRgb PlotSurface::PenRgb() const
{
    return BgrToRgb(m_foreColour);
}

void PlotSurface::StampDot(int px, int py, QRgb pen)
{
    EnsureImageSize();
    const int w = m_drawWidth;
    // Cut to the image here, because the fill below writes to the rows without further bounds
    // checks.
    const QRect dot = QRect(StampStart(px, w), StampStart(py, w), w, w) & m_image.rect();
    if (dot.isEmpty())
        return;
    if (m_drawMode == PenMode::CopyPen) {
        for (int y = dot.top(); y <= dot.bottom(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            // QRect::right() is the last column inside the dot, so the end of the range is one
            // past it.
            std::fill(line + dot.left(), line + dot.right() + 1, pen);
        }
        return;
    }
    // The other modes are worked out pixel by pixel in ApplyPen.
    std::vector<QPoint> pixels;
    for (int y = dot.top(); y <= dot.bottom(); ++y)
        for (int x = dot.left(); x <= dot.right(); ++x)
            pixels.emplace_back(x, y);
    ApplyCoverage(pixels, pen);
}

namespace {

// Each pixel once, row by row, so that an XOR pen touches each pixel of a figure once.
void SortUnique(std::vector<QPoint> &pixels)
{
    std::sort(pixels.begin(), pixels.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    // std::unique drops only neighbouring equals, which is why the sort has to come first.
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
}

// Writes `pen` over the pixels of `image` (pixel p lands at p - origin) in the given mode;
// returns the rectangle it changed, in the pixels' own coordinates.
QRect ApplyPen(QImage &image, const std::vector<QPoint> &pixels, QRgb pen, PenMode mode, QPoint origin)
{
    QRect dirty;
    // The image's own area in the pixels' coordinates. With origin (50, 20), the pixel (60, 25) is
    // written at (10, 5).
    const QRect bounds = image.rect().translated(origin);
    for (const QPoint &p : pixels) {
        if (!bounds.contains(p))
            continue;
        dirty |= QRect(p, QSize(1, 1));
        QRgb &dst = reinterpret_cast<QRgb *>(image.scanLine(p.y() - origin.y()))[p.x() - origin.x()];
        switch (mode) {
        case PenMode::XorPen:
            // Only the colour bits are inverted and alpha stays opaque. A second pass restores the
            // pixel: 0xFFFFFFFF under pen 0xFF0000FF becomes 0xFFFFFF00, then 0xFFFFFFFF again.
            dst = 0xFF000000u | ((dst ^ pen) & 0x00FFFFFFu);
            break;
        case PenMode::NotCopyPen:
            dst = 0xFF000000u | (~pen & 0x00FFFFFFu);
            break;
        default:
            dst = pen;
            break;
        }
    }
    return dirty;
}

} // namespace

// Sorts the caller's vector in place. The stamps of a wide line overlap, and without dropping the
// repeats an XOR pen would cancel itself wherever a pixel came up twice.
QRect PlotSurface::ApplyCoverage(std::vector<QPoint> &pixels, QRgb pen)
{
    EnsureImageSize();
    SortUnique(pixels);
    return ApplyPen(m_image, pixels, pen, m_drawMode, QPoint());
}

void PlotSurface::UpdateAround(const QRect &pixels)
{
    // Empty when the whole figure fell outside the image, so there is nothing to repaint.
    if (pixels.isEmpty())
        return;
    // Padded by the pen width: a dot's stamp reaches that far from its centre pixel.
    const int pad = m_drawWidth + 1;
    update(pixels.adjusted(-pad, -pad, pad, pad));
}

void PlotSurface::PSet(float x, float y)
{
    PSet(x, y, m_foreColour);
}

void PlotSurface::PSet(float x, float y, int32_t bgr)
{
    const UserPixelMap map = Mapping();
    const int px = map.MapX(double(x)), py = map.MapY(double(y));
    StampDot(px, py, BgrToRgb(bgr));
    // The pen moves even when the dot lies off the surface, so a following LineTo starts from the
    // true point.
    m_penX = x;
    m_penY = y;
    UpdateAround(QRect(px, py, 1, 1));
}

void PlotSurface::AddSegment(std::vector<QPoint> &pixels, QPoint from, QPoint to, int width) const
{
    // Bresenham over the pixel path; each path pixel carries a square stamp of the pen width.
    const QRect bounds = m_image.rect().adjusted(-width, -width, width, width);
    auto stamp = [&](int px, int py) {
        const int x0 = StampStart(px, width);
        const int y0 = StampStart(py, width);
        for (int y = y0; y < y0 + width; ++y)
            for (int x = x0; x < x0 + width; ++x)
                pixels.emplace_back(x, y);
    };
    // Clip absurdly long segments to the neighbourhood of the surface first.
    QLineF line(from, to);
    // Wider than the image by the pen width and a little more, so that a path running just outside
    // still leaves the part of its stamps that reaches in.
    const QRectF clip = QRectF(bounds).adjusted(-2, -2, 2, 2);
    if (!clip.contains(line.p1()) || !clip.contains(line.p2())) {
        const auto clipped = ClipSegment(line.p1(), line.p2(), clip);
        if (!clipped)
            return;
        // The clipped ends are rounded back to whole pixels, since the loop below stops only on an
        // exact match with `to`.
        from = QPoint(int(std::lround(clipped->x1())), int(std::lround(clipped->y1())));
        to = QPoint(int(std::lround(clipped->x2())), int(std::lround(clipped->y2())));
    }
    int x = from.x(), y = from.y();
    // dx is kept positive and dy negative, so that one error term serves all directions. From (0,
    // 0) to (3, 1), dx = 3, dy = -1 and err starts at 2; the path is (0, 0), (1, 0), (2, 1), (3,
    // 1).
    const int dx = std::abs(to.x() - x), sx = x < to.x() ? 1 : -1;
    const int dy = -std::abs(to.y() - y), sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (true) {
        // Stamped before the end test, so both ends are included and a segment of zero length
        // still gives one dot.
        stamp(x, y);
        if (x == to.x() && y == to.y())
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void PlotSurface::LineTo(float x, float y)
{
    std::vector<QPoint> pixels;
    // The pen position is kept in user units, so the start is mapped by the scale in force now,
    // not by the one it was set under.
    AddSegment(pixels, UserToPixel(m_penX, m_penY), UserToPixel(x, y), m_drawWidth);
    const QRect dirty = ApplyCoverage(pixels, PenRgb());
    m_penX = x;
    m_penY = y;
    UpdateAround(dirty);
}

std::vector<QPoint> PlotSurface::PolylinePixels(const std::vector<OutlinePoint> &points, int width) const
{
    std::vector<QPoint> pixels;
    if (points.empty())
        return pixels;
    QPoint previous = UserToPixel(points.front().x, points.front().y);
    // A segment from the first point to itself makes the dot, so a list of one point still draws
    // something.
    AddSegment(pixels, previous, previous, width);
    for (size_t k = 1; k < points.size(); ++k) {
        const QPoint next = UserToPixel(points[k].x, points[k].y);
        // Each joint is stamped by both of its segments; callers remove the repeats with
        // SortUnique before applying the pen.
        AddSegment(pixels, previous, next, width);
        previous = next;
    }
    return pixels;
}

void PlotSurface::Polyline(const std::vector<OutlinePoint> &points)
{
    if (points.empty())
        return;
    std::vector<QPoint> pixels = PolylinePixels(points, m_drawWidth);
    const QRect dirty = ApplyCoverage(pixels, PenRgb());
    m_penX = points.back().x;
    m_penY = points.back().y;
    UpdateAround(dirty);
}

void PlotSurface::SetXorFigure(std::vector<OutlinePoint> points, int32_t bgr, int width)
{
    // Removing a figure that is not there costs no repaint.
    if (points.empty() && m_figure.empty())
        return;
    m_figure = std::move(points);
    m_figureColour = bgr;
    m_figureWidth = width < 1 ? 1 : width;
    // The cache is checked against the mapping only, so without this a new figure under the same
    // mapping would show the old pixels.
    m_figurePixels.clear();
    update();
}

void PlotSurface::ApplyXorFigure(QImage &image, QPoint origin)
{
    if (m_figure.empty())
        return;
    // Its pixels are worked out once for each coordinate system and size, not at every paint.
    const UserPixelMap map = Mapping();
    // The mapping includes the widget's size, so both a resize and a new scale force the pixels to
    // be worked out again.
    if (m_figurePixels.empty() || !(m_figureMap == map)) {
        m_figurePixels = PolylinePixels(m_figure, m_figureWidth);
        SortUnique(m_figurePixels);
        m_figureMap = map;
    }
    ApplyPen(image, m_figurePixels, BgrToRgb(m_figureColour), PenMode::XorPen, origin);
}

void PlotSurface::DrawDotMask(const DotMask &centres)
{
    EnsureImageSize();
    if (m_drawMode == PenMode::CopyPen) {
        StampMask(m_image, centres, m_drawWidth, PenRgb());
    } else {
        // The mask is stored row by row: in a mask 10 wide, row 2, column 3 is bit 23. The origin
        // then shifts it to surface pixels.
        for (int r = 0; r < centres.height; ++r)
            for (int c = 0; c < centres.width; ++c)
                if (centres.bits[size_t(r) * size_t(centres.width) + size_t(c)])
                    StampDot(c + centres.originX, r + centres.originY, PenRgb());
    }
    update();
}

void PlotSurface::PaintPicture(const QImage &picture, const PicturePlacement &place)
{
    EnsureImageSize();
    if (picture.isNull() || m_image.isNull())
        return;
    const UserPixelMap map = Mapping();
    // The far corner may map to the left of or above the near one, depending on the direction of
    // the axes; the ends are then swapped and the picture is mirrored instead.
    int x0 = map.MapX(place.left), x1 = map.MapX(place.left + place.width);
    int y0 = map.MapY(place.top), y1 = map.MapY(place.bottom());
    const bool mirrorX = x1 < x0;
    const bool mirrorY = y1 < y0;
    if (mirrorX)
        std::swap(x0, x1);
    if (mirrorY)
        std::swap(y0, y1);
    const QRect target(x0, y0, x1 - x0, y1 - y0);
    const QRect visible = target & m_image.rect();
    if (target.isEmpty() || visible.isEmpty())
        return;

    QPainter painter(&m_image);
    // Scaled as a whole while the picture is not much larger than the surface; zoomed far in,
    // only the visible part is scaled.
    const bool wholeCopy = target.width() <= 2 * std::max(this->width(), 256) &&
                           target.height() <= 2 * std::max(this->height(), 256);
    if (wholeCopy) {
        const QImage &scaled = ScaledPicture(picture, target.size());
        // The visible part counted from the target's corner, which is a position in the scaled
        // copy.
        const QRect source = visible.translated(-target.topLeft());
        if (!mirrorX && !mirrorY)
            painter.drawImage(visible.topLeft(), scaled, source);
        else
            painter.drawImage(visible.topLeft(), scaled.mirrored(mirrorX, mirrorY), source);
    } else {
        const double sx = double(picture.width()) / target.width();
        const double sy = double(picture.height()) / target.height();
        // The same part in the picture's own pixels, kept fractional so that a deep zoom does not
        // jump by whole source pixels.
        QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                      visible.width() * sx, visible.height() * sy);
        // Takes the part from the opposite side: in a picture 100 wide, 10 to 30 becomes 70 to 90.
        if (mirrorX)
            source.moveLeft(picture.width() - source.right());
        if (mirrorY)
            source.moveTop(picture.height() - source.bottom());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (mirrorX || mirrorY) {
            // Flips the painter about the middle of the visible part, so it lands on itself. With
            // columns 10 to 19, x goes to 30 - x, which swaps the edges 10 and 20.
            painter.translate(mirrorX ? visible.left() + visible.right() + 1 : 0,
                              mirrorY ? visible.top() + visible.bottom() + 1 : 0);
            painter.scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
        }
        painter.drawImage(QRectF(visible), picture, source);
    }
    update(visible);
}

void PlotSurface::PaintOverImage(const QImage &image)
{
    EnsureImageSize();
    if (image.isNull() || m_image.isNull())
        return;
    QPainter painter(&m_image);
    painter.drawImage(QPoint(0, 0), image);
    update(image.rect() & m_image.rect());
}

// The returned reference is to the cache and holds only until the next call replaces it.
const QImage &PlotSurface::ScaledPicture(const QImage &picture, QSize size)
{
    // A different picture drops the scaled copy too; otherwise an equal target size would return
    // the old picture.
    if (m_pyramidKey != picture.cacheKey()) {
        m_pyramid.clear();
        m_pyramid.push_back(picture);
        m_pyramidKey = picture.cacheKey();
        m_cachedPicture = QImage();
    }
    if (!m_cachedPicture.isNull() && m_cachedSize == size)
        return m_cachedPicture;
    // The smallest halving still at least as large as the target keeps the quality of
    // scaling from the original at a fraction of the cost.
    size_t level = 0;
    // Halvings are made on demand and kept. For 1000 x 800 shown at 200 x 150, the loop passes 500
    // x 400 and stops at 250 x 200, as another halving would be narrower than the target.
    while (true) {
        const QImage &current = m_pyramid[level];
        if (current.width() < 2 * size.width() || current.height() < 2 * size.height() ||
            current.width() < 4 || current.height() < 4)
            break;
        if (level + 1 == m_pyramid.size())
            m_pyramid.push_back(current.scaled(current.width() / 2, current.height() / 2,
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        ++level;
    }
    m_cachedPicture = m_pyramid[level]
                          .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
    m_cachedSize = size;
    return m_cachedPicture;
}

void PlotSurface::Refresh()
{
    // Paints before returning, whereas update() waits for the event loop.
    repaint();
}

void PlotSurface::SetMousePointer(int pointer)
{
    m_pointer = pointer;
    if (pointer == 2)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

OverlayLine *PlotSurface::AddOverlayLine()
{
    // The surface owns the line. It is held by pointer, so the returned address stays valid as
    // more lines are added; it is hidden until SetVisible(true).
    m_lines.push_back(std::make_unique<OverlayLine>(this));
    return m_lines.back().get();
}

void PlotSurface::SetOverlayPath(std::vector<OutlinePoint> points, int32_t bgr, int style)
{
    m_path = std::move(points);
    m_pathColour = bgr;
    m_pathStyle = style;
    update();
}

QImage PlotSurface::ImageWithOverlayPath()
{
    EnsureImageSize();
    // A deep copy, so the overlays painted below do not reach the retained drawing.
    QImage image = m_image.copy();
    ApplyXorFigure(image, QPoint());
    QPainter painter(&image);
    PaintOverlayPath(painter);
    return image;
}

void PlotSurface::PaintOverlayPath(QPainter &painter) const
{
    if (!m_path.empty()) {
        const UserPixelMap map = Mapping();
        QPolygon polygon;
        for (const OutlinePoint &p : m_path)
            polygon << QPoint(map.MapX(p.x), map.MapY(p.y));
        QPen pen(BgrColour(m_pathColour));
        pen.setWidth(2);
        pen.setStyle(PenStyleFor(m_pathStyle));
        painter.setPen(pen);
        painter.drawPolyline(polygon);
    }
}

void PlotSurface::PaintOverlays(QPainter &painter) const
{
    PaintOverlayPath(painter);
    for (const auto &line : m_lines) {
        if (!line->Visible())
            continue;
        QPen pen(BgrColour(line->BorderColor()));
        pen.setWidth(line->BorderWidth());
        pen.setStyle(PenStyleFor(line->BorderStyle()));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Set for both cases, because the painter keeps its mode from one line to the next.
        painter.setCompositionMode(line->DrawMode() == PenMode::XorPen
                                       ? QPainter::RasterOp_SourceXorDestination
                                       : QPainter::CompositionMode_SourceOver);
        painter.drawLine(line->PixelEnd1(), line->PixelEnd2());
    }
}

QImage PlotSurface::ComposedImage()
{
    // Must come before the copy, which would otherwise miss what the owner's callback draws.
    RunPendingDrawing();
    EnsureImageSize();
    QImage composed = m_image.copy();
    ApplyXorFigure(composed, QPoint());
    QPainter painter(&composed);
    PaintOverlays(painter);
    return composed;
}

void PlotSurface::paintEvent(QPaintEvent *event)
{
    EnsureImageSize();
    QPainter painter(this);
    const bool anyOverlay =
        !m_path.empty() || !m_figure.empty() ||
        std::any_of(m_lines.begin(), m_lines.end(), [](const auto &l) { return l->Visible(); });
    const QRect area = event->rect() & m_image.rect();
    if (!anyOverlay) {
        painter.drawImage(area, m_image, area);
        return;
    }
    // Only the exposed part is composed: the drawing's pixels there, the overlays above them. The
    // buffer is kept from paint to paint: fresh memory of a plot's size costs more to touch
    // than the copy itself.
    if (m_composed.size() != area.size() || m_composed.format() != m_image.format())
        m_composed = QImage(area.size(), m_image.format());
    const qsizetype rowBytes = qsizetype(area.width()) * (m_image.depth() / 8);
    // Copied row by row, since the two images have different widths and so different row lengths.
    // Every pixel is overwritten, so the reused buffer needs no clearing.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(m_composed.scanLine(y),
                    m_image.constScanLine(area.top() + y) + area.left() * (m_image.depth() / 8),
                    size_t(rowBytes));
    ApplyXorFigure(m_composed, area.topLeft());
    QPainter overlay(&m_composed);
    // Overlays are painted in surface pixels, while the buffer's corner is the corner of the
    // exposed area.
    overlay.translate(-area.topLeft());
    PaintOverlays(overlay);
    overlay.end();
    painter.drawImage(area.topLeft(), m_composed);
}

void PlotSurface::resizeEvent(QResizeEvent *event)
{
    EnsureImageSize();
    QWidget::resizeEvent(event);
}

void PlotSurface::EnsureImageSize()
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (size != m_image.size()) {
        QImage resized(size, QImage::Format_RGB32);
        resized.fill(BgrToRgb(m_backColour));
        QPainter painter(&resized);
        // The old drawing keeps its place at the top left, unscaled. New space shows the
        // background, and what a smaller size cuts off does not come back when the widget grows
        // again.
        painter.drawImage(0, 0, m_image);
        painter.end();
        m_image = resized;
    }
}

void PlotSurface::mousePressEvent(QMouseEvent *event)
{
    const UserPixelMap map = Mapping();
    Q_EMIT MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()),
                     static_cast<float>(map.UnmapX(event->position().x())),
                     static_cast<float>(map.UnmapY(event->position().y())));
}

// QWidget's own handler passes a double-click on to mousePressEvent, which would emit a second
// MouseDown.
void PlotSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void PlotSurface::mouseMoveEvent(QMouseEvent *event)
{
    const UserPixelMap map = Mapping();
    // Reports all the buttons held, unlike a press, which reports the one that changed; with none
    // held the code is 0.
    Q_EMIT MouseMove(ButtonsCode(event->buttons()), ShiftCode(event->modifiers()),
                     static_cast<float>(map.UnmapX(event->position().x())),
                     static_cast<float>(map.UnmapY(event->position().y())));
}

void ApplyPlotStyle(PlotSurface *plot, OverlayLine *refLine, const PlotStyles &styles, PlotStyleIndex points,
                    PlotStyleIndex background, PlotStyleIndex line)
{
    plot->SetForeColor(styles.colour[points]);
    // This erases the drawing, so apply the style before drawing the plot, not after.
    plot->SetBackColor(styles.colour[background]);
    plot->SetDrawWidth(styles.size[points]);
    refLine->SetBorderColor(styles.colour[line]);
    refLine->SetBorderWidth(styles.size[line]);
}

} // namespace fry
