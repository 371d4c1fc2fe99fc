#pragma once

#include "core/output/figure.h"

namespace fry {

class Dataset;

// File > "Export Results...": the report of the dataset's strain as CSV, or aligned text
// when the chosen name ends in .txt.
void ExportResults(Dataset &dataset);
// "Export Points...": an x,y table in data units, or in the scale's unit when the dataset has
// one and the user chooses it.
void ExportPoints(Dataset &dataset);
// "Export Figure...", once the figure dialog has given `options`: the Fry plot (or the data
// plot) at its current view as a figure in their format, or in the one the name chosen in the
// Save dialog ends with.
void ExportFigure(Dataset &dataset, bool fryPlot, const FigureOptions &options);
// "Print Figure...": the same figure through the print dialog, at its own size on the page.
void PrintFigure(Dataset &dataset, bool fryPlot, const FigureOptions &options);
// "Copy FryPlot": the plot as shown, objective ellipse included, as a bitmap and as SVG.
void CopyFryPlot(Dataset &dataset);

} // namespace fry
