#pragma once

#include "core/model/plotstyles.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace fry {

inline constexpr double kDefaultScrollStep = 300;

// What belongs to this session and these windows rather than to the document: the zooms and
// scroll steps, which overlays show, the digitizing modes, the start-up flag, the recent files
// and the plot styles. Nothing here is saved with a dataset or undone.
struct Session {
    double gFryZoom = 1;
    double gDataZoom = 1;
    bool gZoomLinked = false;
    // The Fry plot grows as points are added and is rebuilt when a file is read.
    bool gFryActive = true;
    // The data window is starting up: its layout waits until the settings are read.
    bool gStarting = false;
    double gScrollStepX = kDefaultScrollStep;
    double gScrollStepY = kDefaultScrollStep;
    // The accepted grains' outlines show on the data plot (a setting).
    bool grainOutlinesShown = false;
    // The style table: colour 0 data points, 1 Fry points, 2/3 reference lines, 4 ellipse, 5/6
    // backgrounds (gPlotColour), point sizes (gPlotSize), reference line widths (gRefLineStyle).
    PlotStyles styles;
    // The recent data files, newest first, as the settings store holds them (at most four).
    QStringList recentFiles;

    // The zooms and scroll steps of a new dataset.
    void ResetView()
    {
        gFryZoom = gDataZoom = 1;
        gScrollStepX = gScrollStepY = kDefaultScrollStep;
    }
};

} // namespace fry
