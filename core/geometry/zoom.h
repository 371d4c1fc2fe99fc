#pragma once

#include <QString>

#include <optional>

namespace fry {

// The zoom spinner runs 1..1000: below 50 the zoom is v / 50 (steps of 0.02), from 50 on it
// is (v - 40) / 10 (steps of 0.1). The text boxes accept 0.02..96 and map back.
inline constexpr int kSpinnerMin = 1;
inline constexpr int kSpinnerMax = 1000;

[[nodiscard]] double SpinnerToZoom(int v);

// The spinner's starting position (zoom 1), and the zoom box's limits: a typed zoom must map
// into the spinner's range.
inline constexpr int kSpinnerAtZoomOne = 50;

// The zoom that fits a box of dX by dY data units into a plot of Wp by Hp twips: 1 when it
// fits already, else the tighter of the two ratios. Nothing when there is no plot to fit into.
[[nodiscard]] std::optional<double> ZoomToFit(double dX, double dY, double Wp, double Hp);

// Unrounded spinner position of a typed zoom, for the range test.
[[nodiscard]] double ZoomToSpinnerExact(double z);

// The spinner position on its own steps (even values below 70, multiples of 10 from there)
// nearest to the zoom `z`, within the spinner's range.
[[nodiscard]] int SpinnerOnStepsFor(double z);

// The Fry plot's zoom at which its central vacancy spans about a third of the plot's smaller
// side (`plotSideTwips`): the vacancy's radius is about the centres' mean nearest-neighbour
// distance (`meanNearest`, data units), and at zoom z one unit covers z twips. As a spinner
// position on its steps; nothing without a distance or a plot.
[[nodiscard]] std::optional<int> VacancyZoomSpinner(double meanNearest, double plotSideTwips);

// The Fry plot's coordinate range on a plot of `widthTwips` x `heightTwips` at `zoom`, as the
// corners (x1, y1) top-left and (x2, y2) bottom-right in data units: one scale for x and y, so
// the ellipse keeps its shape; the vertical half-range in whole units and the left edge a whole
// unit too (the origin up to half a unit off the centre), so pixels fall on whole units where
// the zoom puts one unit on a pixel. Nothing when the plot has no size or the zoom no range.
struct FryPlotRange {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
[[nodiscard]] std::optional<FryPlotRange> FryPlotRangeFor(double widthTwips, double heightTwips, double zoom);

struct SpinnerSteps {
    int small;
    int large;
};
[[nodiscard]] SpinnerSteps StepsForSpinner(int v);

// A zoom box's text as it stands while being typed: a zoom the box accepts now (it reads as a
// zoom of 0.02..96), the start of one that more keys can still complete ("", "0", "0.", ".",
// "0.0"), or text that no further key can turn into one ("0.01", "97", "abc").
enum class ZoomTextState { Acceptable, Incomplete, Refused };
[[nodiscard]] ZoomTextState ClassifyZoomText(const QString &text);

// A zoom written into a zoom box: shortest decimal ("1", "0.98", "1.6").
[[nodiscard]] QString ZoomText(double z);
[[nodiscard]] QString ZoomTextSingle(float z);

} // namespace fry
