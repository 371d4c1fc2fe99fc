/*
 * Keeps the one session value, built on first use, and binds global names to some of its fields.
 * The names are references, so a write through either is seen through both.
 */
#include "core/document/session.h"

namespace fry {

Session &TheSession()
{
    static Session session;
    return session;
}

double &gFryZoom = TheSession().fryZoom;
double &gDataZoom = TheSession().dataZoom;
bool &gZoomLinked = TheSession().zoomLinked;
bool &gFryActive = TheSession().fryActive;
bool &gStarting = TheSession().starting;
double &gScrollStepX = TheSession().scrollStepX;
double &gScrollStepY = TheSession().scrollStepY;
std::array<int32_t, 7> &gPlotColour = TheSession().styles.colour;
std::array<int, 5> &gPlotSize = TheSession().styles.size;
std::array<int, 2> &gRefLineStyle = TheSession().styles.refLineStyle;

} // namespace fry
