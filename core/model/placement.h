#pragma once

#include <QPointF>

namespace fry {

// Where a photograph lies on the data plot, and how its pixels map to data units and back. Its
// top-left corner is (left, top) in data units, and it runs `width` to the right and `height`
// down (y grows upward, so it covers top - height to top). With its size in pixels known, pixel
// (px, py), counted from the top-left corner with y down, is the data point
// (left + px * width / pixelsWide, top - py * height / pixelsHigh).
struct PicturePlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int pixelsWide = 0; // 0: not known (a data file stores only the place)
    int pixelsHigh = 0;

    // Pixels and data units map both ways.
    [[nodiscard]] bool valid() const { return pixelsWide > 0 && pixelsHigh > 0 && width > 0 && height > 0; }
    [[nodiscard]] QPointF ToData(double px, double py) const
    {
        return {left + px * width / pixelsWide, top - py * height / pixelsHigh};
    }
    [[nodiscard]] QPointF ToPicture(double x, double y) const
    {
        return {(x - left) * pixelsWide / width, (top - y) * pixelsHigh / height};
    }
    [[nodiscard]] double DataUnitsPerPixelX() const { return width / pixelsWide; }
    [[nodiscard]] double DataUnitsPerPixelY() const { return height / pixelsHigh; }
    [[nodiscard]] double bottom() const { return top - height; }

    // The same place for a picture of this many pixels.
    [[nodiscard]] PicturePlacement WithPixels(int wide, int high) const
    {
        PicturePlacement p = *this;
        p.pixelsWide = wide;
        p.pixelsHigh = high;
        return p;
    }
    // The place as the data plot keeps a picture's: left, top and width in single precision, the
    // height in whole data units.
    [[nodiscard]] PicturePlacement AsShown() const;
    // The same rectangle on the data plot, whatever the pixels.
    [[nodiscard]] bool SamePlace(const PicturePlacement &other) const
    {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
    bool operator==(const PicturePlacement &) const = default;
};

} // namespace fry
