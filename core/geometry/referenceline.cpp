#include "core/geometry/referenceline.h"

#include "core/model/datapoint.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <cmath>

namespace fry {

RefDirection RefDirectionFromEnds(double x1, double y1, double x2, double y2)
{
    // Two identical points also end here and count as vertical.
    if (x2 == x1)
        return {kVerticalRefLine, kHalfPi};
    // The slope is kept in single precision, and the angle taken from that rounded slope, so
    // that the angle shown and stored agrees with the slope the data file is written from.
    const double slope = static_cast<float>((y2 - y1) / (x2 - x1));
    return {slope, std::atan(slope)};
}

LineEnds RefLineAcross(double slope, double left, double top, double width, double height)
{
    if (std::fabs(slope) > 1) {
        // Half the horizontal run between top and bottom: slope 2, left 0, top 100, width 200 and
        // height -100 give 25, so the line runs from (125, 100) to (75, 0).
        const double h = std::fabs(height) / (2 * slope);
        const double cx = left + width / 2;
        return {cx + h, top, cx - h, top + height};
    }
    const double h = slope * std::fabs(width) / 2;
    const double cy = top - std::fabs(height) / 2;
    return {left, cy - h, left + width, cy + h};
}

LineEnds RefLineThroughOrigin(double slope, double scaleWidth, double scaleHeight)
{
    if (std::fabs(slope) > 1) {
        const double y1 = scaleHeight / 2;
        const double x1 = y1 / slope;
        return {x1, y1, -x1, -y1};
    }
    const double x1 = scaleWidth / 2;
    const double y1 = slope * x1;
    return {x1, y1, -x1, -y1};
}

QString RefAngleReadout(double refAngle)
{
    return GeneralSingle(RadToDeg(refAngle));
}

QString RefLineFileReadout(double refAngle)
{
    QString text = FixedDecimals(RadToDeg(refAngle), 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return QStringLiteral("Refline = ") + text;
}

QString PositionReadout(float x, float y)
{
    return GeneralSingle(x) + QStringLiteral(", ") + GeneralSingle(y);
}

} // namespace fry
