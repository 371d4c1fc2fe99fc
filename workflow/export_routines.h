#pragma once

namespace fry {

// File > "Export Results...": the report of the dataset's strain as CSV, or aligned text
// when the chosen name ends in .txt.
void ExportResults();
// "Export Points..." and "Import Points...": x,y tables in data units.
void ExportPoints();
void ImportPoints();
// "Export Figure...": the Fry plot (or the data plot) at its current view as SVG, PDF or PNG.
void ExportFigure(bool fryPlot);
// "Copy FryPlot": the plot as shown, objective ellipse included, as a bitmap and as SVG.
void CopyFryPlot();

} // namespace fry
