/*
 * Computes where a background picture goes in a view, then compares the two as rectangles with
 * ordered edges. Signed extents are normalised on the way into DataRect, so the overlap test and
 * the direction text need no sign handling.
 */
#include "core/geometry/imageplacement.h"

#include "util/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// When the conversion yields no value, a positive input becomes INT32_MAX and anything else, NaN
// included, becomes 0.
int32_t ClampedRound(double v)
{
    const auto r = ToInt32HalfEven(v);
    if (r)
        return *r;
    return v > 0 ? INT32_MAX : 0;
}

} // namespace

PicturePlacement PlaceImageIn(double aspect, double sw, double sh)
{
    PicturePlacement p;
    const double absW = std::fabs(sw);
    const double absH = std::fabs(sh);
    p.left = 0;
    p.top = static_cast<float>(absH);
    // Aspect 2 in a 100 by 80 view needs height 50, so width decides; in 100 by 30 height decides,
    // giving 60 by 30. Aspect 0.5 in 100 by 80 takes width 100 and height 200, past the view.
    const bool fitWidth =
        aspect >= 1 ? float(absH) >= float(absW / aspect) : float(absW) >= float(absH * aspect);
    if (fitWidth) {
        p.width = static_cast<float>(sw);
        p.height = ClampedRound(sw / aspect);
    } else {
        p.height = ClampedRound(absH);
        // Uses the already rounded height, so the width matches the height that is stored.
        p.width = static_cast<float>(double(p.height) * aspect);
    }
    return p;
}

double ImageScrollStep(double extent)
{
    return std::fabs(extent) / 50;
}

} // namespace fry

namespace fry {

DataRect DataRect::Picture(const PicturePlacement &picture)
{
    // The picture hangs down from its top: top 80 and height 50 cover y 30 to 80.
    const double left = picture.left, top = picture.top, width = picture.width, height = picture.height;
    return {std::min(left, left + width), std::max(left, left + width), std::min(top - height, top),
            std::max(top - height, top)};
}

DataRect DataRect::View(double scaleLeft, double scaleTop, double scaleWidth, double scaleHeight)
{
    return {std::min(scaleLeft, scaleLeft + scaleWidth), std::max(scaleLeft, scaleLeft + scaleWidth),
            std::min(scaleTop, scaleTop + scaleHeight), std::max(scaleTop, scaleTop + scaleHeight)};
}

bool DataRect::Overlaps(const DataRect &other) const
{
    // Strict comparisons mean rectangles that merely share an edge do not overlap, which matches
    // the inclusive tests in PictureOutOfViewText.
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
}

QString PictureOutOfViewText(const DataRect &picture, const DataRect &view)
{
    if (picture.Overlaps(view))
        return {};
    QStringList ways;
    // Each axis adds at most one word, so a picture off a corner gives, for example, "scroll down
    // and left".
    if (picture.y1 <= view.y0)
        ways << QStringLiteral("down");
    else if (picture.y0 >= view.y1)
        ways << QStringLiteral("up");
    if (picture.x1 <= view.x0)
        ways << QStringLiteral("left");
    else if (picture.x0 >= view.x1)
        ways << QStringLiteral("right");
    // A picture of no area lies on no side in particular.
    const QString scroll = ways.isEmpty() ? QStringLiteral("scroll")
                                          : QStringLiteral("scroll ") + ways.join(QStringLiteral(" and "));
    auto whole = [](double v) { return QString::number(std::llround(v)); };
    return QStringLiteral("The picture lies outside the view (x %1 to %2, y %3 to %4): zoom out or %5 to "
                          "bring it into view.")
        .arg(whole(picture.x0), whole(picture.x1), whole(picture.y0), whole(picture.y1), scroll);
}

} // namespace fry
