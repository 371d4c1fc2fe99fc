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
    double fryZoom = 1;
    double dataZoom = 1;
    bool zoomLinked = false;
    // The Fry plot grows as points are added and is rebuilt when a file is read.
    bool fryActive = true;
    // The data window is starting up: its layout waits until the settings are read.
    bool starting = false;
    double scrollStepX = kDefaultScrollStep;
    double scrollStepY = kDefaultScrollStep;
    // The hand ellipse shows on the Fry plot.
    bool ellipseShown = false;
    // The accepted grains' outlines show on the data plot (a setting).
    bool grainOutlinesShown = false;
    PlotStyles styles;
    // The recent data files, newest first, as the settings store holds them (at most four).
    QStringList recentFiles;

    // The zooms and scroll steps of a new dataset.
    void ResetView()
    {
        fryZoom = dataZoom = 1;
        scrollStepX = scrollStepY = kDefaultScrollStep;
        ellipseShown = false;
    }
};

[[nodiscard]] Session &TheSession();

// The session's variables under the names the windows and tests use.
extern double &gFryZoom;
extern double &gDataZoom;
extern bool &gZoomLinked;
extern bool &gFryActive;
extern bool &gStarting;
extern double &gScrollStepX;
extern double &gScrollStepY;
// Plot style table: 0 data points, 1 Fry points, 2/3 reference lines, 4 ellipse, 5/6 backgrounds.
extern std::array<int32_t, 7> &gPlotColour;
extern std::array<int, 5> &gPlotSize;
extern std::array<int, 2> &gRefLineStyle;

} // namespace fry
