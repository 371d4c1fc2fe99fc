#pragma once

#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "core/model/placement.h"
#include "core/model/plotstyles.h"
#include "util/ellipse.h"

#include <QImage>
#include <QWidget>

class QPainter;

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fry {

class PlotSurface;

// Drawing modes of the pen, numbered as the settings and the classic toolkit number them.
enum class PenMode { NotCopyPen = 4, XorPen = 7, CopyPen = 13 };

// Mouse buttons of the MouseDown and MouseMove signals; the keys held come as a sum of
// kShiftKey, kCtrlKey and kAltKey.
enum class MouseButton { None = 0, Left = 1, Right = 2, Middle = 4 };
inline constexpr int kShiftKey = 1;
inline constexpr int kCtrlKey = 2;
inline constexpr int kAltKey = 4;

// A line that lies above a surface's retained drawing and is never part of it. Its ends are
// given in the surface's user coordinates and stay where they were placed on the screen when
// the surface's coordinate system changes later.
class OverlayLine
{
public:
    explicit OverlayLine(PlotSurface *surface) : m_surface(surface) {}
    OverlayLine(const OverlayLine &) = delete;
    OverlayLine &operator=(const OverlayLine &) = delete;

    void SetEnds(double x1, double y1, double x2, double y2);
    void SetEnd1(double x1, double y1);
    void SetEnd2(double x2, double y2);
    [[nodiscard]] double X1() const { return m_x1; }
    [[nodiscard]] double Y1() const { return m_y1; }
    [[nodiscard]] double X2() const { return m_x2; }
    [[nodiscard]] double Y2() const { return m_y2; }
    [[nodiscard]] QPoint PixelEnd1() const { return m_p1; }
    [[nodiscard]] QPoint PixelEnd2() const { return m_p2; }

    void SetBorderColor(int32_t bgr);
    void SetBorderWidth(int width);
    void SetBorderStyle(int style);
    void SetDrawMode(PenMode mode);
    void SetVisible(bool visible);
    // Places the ends again by the surface's current coordinate system.
    void Remap();
    [[nodiscard]] int32_t BorderColor() const { return m_colour; }
    [[nodiscard]] int BorderWidth() const { return m_width; }
    [[nodiscard]] int BorderStyle() const { return m_style; }
    [[nodiscard]] PenMode DrawMode() const { return m_mode; }
    [[nodiscard]] bool Visible() const { return m_visible; }

private:
    void Changed();

    PlotSurface *m_surface;
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    QPoint m_p1, m_p2;
    int32_t m_colour = 0;
    int m_width = 1;
    int m_style = 0;
    PenMode m_mode = PenMode::CopyPen;
    bool m_visible = false;
};

// A plot surface: a retained drawing (a QImage) with a user coordinate system, a pen and
// overlay lines painted above it.
class PlotSurface : public QWidget
{
    Q_OBJECT
public:
    explicit PlotSurface(QWidget *parent = nullptr);
    ~PlotSurface() override;

    // Coordinate system. In twips mode (the default) the origin is the top-left corner and one
    // unit is a twip; Scale sets a user system that stays until the next SetScaleModeTwips.
    void SetScaleModeTwips();
    void Scale(double x1, double y1, double x2, double y2);
    [[nodiscard]] double ScaleLeft() const;
    [[nodiscard]] double ScaleTop() const;
    [[nodiscard]] double ScaleWidth() const;
    [[nodiscard]] double ScaleHeight() const;
    [[nodiscard]] UserPixelMap Mapping() const;
    [[nodiscard]] QPoint UserToPixel(double x, double y) const;

    // Pen and background (colours 0x00BBGGRR). Setting the background erases the drawing.
    void SetForeColor(int32_t bgr) { m_foreColour = bgr; }
    void SetDrawWidth(int width) { m_drawWidth = width < 1 ? 1 : width; }
    void SetDrawMode(PenMode mode) { m_drawMode = mode; }
    void SetDrawStyle(int style) { m_drawStyle = style; }
    void SetBackColor(int32_t bgr);
    [[nodiscard]] int32_t ForeColor() const { return m_foreColour; }
    [[nodiscard]] int DrawWidth() const { return m_drawWidth; }
    [[nodiscard]] PenMode DrawMode() const { return m_drawMode; }
    [[nodiscard]] int DrawStyle() const { return m_drawStyle; }
    [[nodiscard]] int32_t BackColor() const { return m_backColour; }

    void Cls();
    void PSet(float x, float y);
    void PSet(float x, float y, int32_t bgr);
    void LineTo(float x, float y);
    // A dot at the first point and a line through the rest, drawn as one figure so that an
    // XOR pen touches every pixel of it exactly once.
    void Polyline(const std::vector<OutlinePoint> &points);
    // Dots of the current pen at every marked centre, at once (copy pen only; other modes
    // fall back to one dot at a time).
    void DrawDotMask(const DotMask &centres);
    // The picture stretched over its place in user units: from (left, top) to
    // (left + width, top - height), upright on a y-upward surface.
    void PaintPicture(const QImage &picture, const PicturePlacement &place);
    // An image of the surface's own size laid over the drawing, its transparency kept.
    void PaintOverImage(const QImage &image);
    void Refresh();

    // The retained drawing, at the surface's current size, with any drawing its owner still
    // owes it done first.
    [[nodiscard]] const QImage &Image()
    {
        RunPendingDrawing();
        EnsureImageSize();
        return m_image;
    }
    // Run before the drawing is read (Image, ComposedImage): the owner's pending rebuild.
    void SetPendingDrawing(std::function<void()> draw) { m_pendingDrawing = std::move(draw); }
    // What the screen shows: the drawing with the figure, the outline and the visible overlay
    // lines above it.
    [[nodiscard]] QImage ComposedImage();
    // The drawing with the XOR figure and the overlay outline above it, not the lines: what a
    // copy of the plot holds.
    [[nodiscard]] QImage ImageWithOverlayPath();

    // 0 default, 2 crosshair.
    void SetMousePointer(int pointer);
    [[nodiscard]] int MousePointer() const { return m_pointer; }

    OverlayLine *AddOverlayLine();
    // Overlay line k in the order they were added; null past the last.
    [[nodiscard]] const OverlayLine *Overlay(size_t k) const
    {
        return k < m_lines.size() ? m_lines[k].get() : nullptr;
    }

    // A closed outline above the drawing, in user coordinates that follow the coordinate
    // system (used for the objective ellipse). An empty list removes it.
    void SetOverlayPath(std::vector<OutlinePoint> points, int32_t bgr, int style);
    [[nodiscard]] bool HasOverlayPath() const { return !m_path.empty(); }
    // A figure over the drawing in XOR, as Polyline would draw it with an XOR pen of this colour
    // and width, but kept apart from the drawing: no drawing needs to erase it first. Its
    // points are in user coordinates and follow the coordinate system; none removes it.
    void SetXorFigure(std::vector<OutlinePoint> points, int32_t bgr, int width);

    // Pixel size in twips (the inner size; the surface has no border).
    [[nodiscard]] double WidthTwips() const;
    [[nodiscard]] double HeightTwips() const;

Q_SIGNALS:
    // button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; user coordinates.
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // The second press of a double-click is reported as a double-click, not as another press.
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class OverlayLine;
    // Writes the pen over the pixels; returns the rectangle it changed.
    QRect ApplyCoverage(std::vector<QPoint> &pixels, QRgb pen);
    void UpdateAround(const QRect &pixels);
    void StampDot(int px, int py, QRgb pen);
    void AddSegment(std::vector<QPoint> &pixels, QPoint from, QPoint to, int width) const;
    [[nodiscard]] std::vector<QPoint> PolylinePixels(const std::vector<OutlinePoint> &points,
                                                     int width) const;
    // The XOR figure onto `image`, whose pixel (0, 0) is the surface's pixel `origin`.
    void ApplyXorFigure(QImage &image, QPoint origin);
    [[nodiscard]] QRgb PenRgb() const;
    void PaintOverlays(QPainter &painter) const;
    void PaintOverlayPath(QPainter &painter) const;

    void RunPendingDrawing()
    {
        if (m_pendingDrawing)
            m_pendingDrawing();
    }
    std::function<void()> m_pendingDrawing;

    // Follows the widget's size at once, also while hidden (resize events wait for a show).
    void EnsureImageSize();
    QImage m_image;
    bool m_customScale = false;
    double m_scaleLeft = 0, m_scaleTop = 0, m_scaleWidth = 0, m_scaleHeight = 0;
    int32_t m_foreColour = 0;
    int32_t m_backColour = 0xFFFFFF;
    int m_drawWidth = 1;
    PenMode m_drawMode = PenMode::CopyPen;
    int m_drawStyle = 0;
    float m_penX = 0, m_penY = 0;
    int m_pointer = 0;
    std::vector<std::unique_ptr<OverlayLine>> m_lines;
    std::vector<OutlinePoint> m_path;
    int32_t m_pathColour = 0;
    int m_pathStyle = 0;
    std::vector<OutlinePoint> m_figure;
    int32_t m_figureColour = 0;
    int m_figureWidth = 1;
    QImage m_composed;                  // the exposed part with the overlays, reused from paint to paint
    std::vector<QPoint> m_figurePixels; // the figure's pixels under m_figureMap, each once
    UserPixelMap m_figureMap;

    // Halvings of the last painted picture, and its copy scaled to the last target size: a
    // scroll only blits, a zoom step scales from the nearest halving instead of the original.
    [[nodiscard]] const QImage &ScaledPicture(const QImage &picture, QSize size);
    qint64 m_pyramidKey = 0;
    std::vector<QImage> m_pyramid;
    QSize m_cachedSize;
    QImage m_cachedPicture;
};

// A plot's colours and sizes from the style table: its points, background and reference line.
void ApplyPlotStyle(PlotSurface *plot, OverlayLine *refLine, const PlotStyles &styles, PlotStyleIndex points,
                    PlotStyleIndex background, PlotStyleIndex line);

} // namespace fry
