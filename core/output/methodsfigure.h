#pragma once

#include "core/output/figure.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace fry {

// One method's result as the methods picture shows it: R and the long axis (degrees, to the
// reference line or the x axis) with their 95 % intervals when there are any. An axis interval
// with low > high runs from low up through 90 degrees to high.
struct MethodsFigureRow {
    QString title;
    std::optional<double> ratio, ratioLow, ratioHigh;
    std::optional<double> axis, axisLow, axisHigh;
};

// The methods side by side: a row per method, the hand fit marked across all rows.
struct MethodsFigure {
    std::vector<MethodsFigureRow> rows;
    std::optional<double> handRatio, handAxis; // degrees, as the rows' axes
    QString axisCaption = QStringLiteral("Long axis to x axis (°)");
    QString title = QStringLiteral("Strain methods");
    QColor interval = QColor(0x1f, 0x4e, 0x9a);
    QColor hand = QColor(0xc0, 0x20, 0x20);
};

// Where the picture puts its parts in `area`: the methods' titles on the left, then R on a log
// axis and the long axis from -90 to 90 degrees, one row per method.
struct MethodsFigureLayout {
    QRectF ratioPanel, axisPanel;
    double ratioMin = 1, ratioMax = 2; // the log axis's ends
    int rows = 0;
    [[nodiscard]] double RatioX(double ratio) const;
    [[nodiscard]] double AxisX(double degrees) const;
    [[nodiscard]] double RowY(int row) const; // the centre line of a row's bars
};

[[nodiscard]] MethodsFigureLayout LayOutMethodsFigure(const QRectF &area, const MethodsFigure &figure,
                                                      const QFontMetricsF &metrics);

// Draws the picture into `area`: a white ground, per row a bar for each interval and a dot at
// each estimate, the hand fit as a dashed line in each panel. Measures text, so it needs a
// QGuiApplication.
void PaintMethodsFigure(QPainter &painter, const QRectF &area, const MethodsFigure &figure);

// The picture of `size` figure units for the figure encoder.
[[nodiscard]] FigureDrawing MethodsFigureDrawing(const MethodsFigure &figure, const QSizeF &size);

} // namespace fry
