/*
 * Holds the dataset, plot styles and window pointers that both windows share, and the operations
 * that change them together. A session starts with the data window; the Fry plot window appears on
 * first demand, and ResetData needs the former and creates the latter. Points enter through
 * AppendPoint, which also grows the bounding box that ZoomToData later fits to the data plot.
 * Drawing copies the points into separate axes, has the raster compute a mask of dot centres and
 * hands that mask to the Fry surface.
 */
#include "core/frycore.h"

#include "core/ellipsemath.h"
#include "core/fryraster.h"
#include "core/settingsschema.h"
#include "core/zoom.h"
#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "ui/frmpreferences.h"
#include "util/angles.h"
#include "util/ellipse.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace fry {

int16_t gNumPoints = 0;
std::vector<DataPoint> gPoints;
// Inverted start values let the first point set the box: after (120, 80) the minima are 120 and
// 80, and so are the maxima.
int32_t gDataMinX = kBoxMinSentinel, gDataMinY = kBoxMinSentinel, gDataMaxX = 0, gDataMaxY = 0;
double gRefSlope = kNoRefLine;
double gRefAngle = 0;
int16_t gRefLinePending = kFalse;
// The first two entries feed the axial ratio text; the third is derived by ShowEllipseResult from
// gEllipseAngle and gRefAngle.
std::array<double, 3> gEllipse = {0, 0, 0};
double gEllipseAngle = 0;
int16_t gEllipseDrawn = kFalse;
double gFryZoom = 1;
double gDataZoom = 1;
bool gZoomLinked = false;
int16_t gFryActive = kTrue;
int16_t gStarting = kFalse;
double gScrollStepX = 300;
double gScrollStepY = 300;

std::array<int32_t, 7> gPlotColour = kDefaultPlotColour;
std::array<int16_t, 5> gPlotSize = kDefaultPlotSize;
std::array<int16_t, 2> gRefLineStyle = {5, 5};
std::array<QString, 5> gFileMenuArray;

QImage gImage;
double gImageAspect = 0;
float gImageLeft = 0;
float gImageTop = 0;
float gImageWidth = 0;
int32_t gImageHeight = 0;

frmFryData *frmData = nullptr;
frmFryPlot *frmPlot = nullptr;
frmPreferences *frmPrefs = nullptr;

namespace {
// Outlives the windows: EndProgram sets it and only StartProgram clears it.
bool gEnded = false;
} // namespace

frmFryData *StartProgram()
{
    gEnded = false;
    frmData = new frmFryData();
    // The global pointer is already set here, so code run by the load handler can reach the window
    // through frmData.
    frmData->Load();
    frmData->show();
    return frmData;
}

frmFryPlot *EnsureFryPlotWindow()
{
    if (!frmPlot) {
        // Assigned before Load, so a nested call during loading returns this window instead of
        // creating a second one.
        frmPlot = new frmFryPlot();
        frmPlot->Load();
    }
    return frmPlot;
}

void EndProgram()
{
    gEnded = true;
    // No close handler runs: the windows go without writing anything.
    if (frmPlot) {
        frmPlot->mClosing = true;
        frmPlot->hide();
    }
    if (frmData) {
        frmData->mClosing = true;
        frmData->hide();
    }
    if (frmPrefs)
        frmPrefs->hide();
    // Only asks the event loop to stop: the call returns, and the windows stay allocated until
    // DestroyProgramWindows.
    QCoreApplication::exit(0);
}

bool ProgramEnded()
{
    return gEnded;
}

void DestroyProgramWindows()
{
    if (frmPlot)
        frmPlot->mClosing = true;
    if (frmData)
        frmData->mClosing = true;
    // The dialog was constructed with frmData, so it goes before that window. Each pointer is
    // nulled after its delete, which lets the creation checks build a new window later.
    delete frmPrefs;
    frmPrefs = nullptr;
    delete frmPlot;
    frmPlot = nullptr;
    delete frmData;
    frmData = nullptr;
    gImage = QImage();
    gNumPoints = 0;
    gPoints.clear();
}

void ResetData()
{
    // Zero is enough to drop the old points: gPoints keeps its size until the next AppendPoint
    // shrinks it to two slots, the unused slot 0 and the new point.
    gNumPoints = 0;
    gRefSlope = kNoRefLine;
    gEllipseAngle = 0;
    gRefAngle = 0;
    gEllipse = {0, 0, 0};
    gEllipseDrawn = kFalse;
    // Must come before ApplyPlotStyles and the other uses of frmPlot below, which dereference it
    // unchecked.
    EnsureFryPlotWindow()->show();
    gRefLinePending = kFalse;
    gDataMaxX = 0;
    gDataMaxY = 0;
    gDataMinX = kBoxMinSentinel;
    gDataMinY = kBoxMinSentinel;
    gFryZoom = 1;
    gDataZoom = 1;
    gScrollStepY = 300;
    gScrollStepX = 300;
    ApplyPlotStyles();
    frmPlot->picFryPlot->SetDrawMode(kDrawCopyPen);
    frmData->picDataPlots->SetDrawMode(kDrawCopyPen);
    frmData->picDataPlots->SetDrawStyle(0);
    frmData->txtZoom->setText(QStringLiteral("1"));
    frmData->spnZoom->setValue(50);
    frmPlot->txtZoom->setText(QStringLiteral("1"));
    frmPlot->spnZoom->setValue(50);
    frmData->txtName->setText(QStringLiteral("unnamed"));
    frmData->lblXY->setText(QString());
    frmData->panNumData->setText(QStringLiteral("0"));
    frmData->cmdAddData->setChecked(false);
    frmData->cmdImage[0]->setText(QStringLiteral("Load"));
    frmData->cmdImage[1]->setText(QStringLiteral("Hide"));
    frmData->cmdImage[1]->hide();
    frmData->RefLine->SetVisible(false);
    frmPlot->cmdEllipse->setChecked(false);
    frmPlot->txtAxialRatio[0]->setText(QString());
    frmPlot->txtAxialRatio[1]->setText(QString());
    frmPlot->RefLine->SetVisible(false);
    frmPlot->mnuOptionsEllipse->setVisible(false);
    frmPlot->ClearObjectiveFit();
}

// Both windows must exist. The ellipse style, entry 4 of each table, is not applied here because
// it shares the Fry surface's pen with the dots.
void ApplyPlotStyles()
{
    PlotSurface *data = frmData->picDataPlots;
    PlotSurface *fry = frmPlot->picFryPlot;
    data->SetForeColor(gPlotColour[0]);
    data->SetBackColor(gPlotColour[5]);
    data->SetDrawWidth(gPlotSize[0]);
    fry->SetForeColor(gPlotColour[1]);
    fry->SetBackColor(gPlotColour[6]);
    fry->SetDrawWidth(gPlotSize[1]);
    frmData->RefLine->SetBorderColor(gPlotColour[2]);
    frmData->RefLine->SetBorderWidth(gPlotSize[2]);
    frmPlot->RefLine->SetBorderColor(gPlotColour[3]);
    frmPlot->RefLine->SetBorderWidth(gPlotSize[3]);
}

// Finds the label by object name, so it works for either window; a null form or one without such a
// label is ignored.
void ShowInfoLine(QWidget *form, const QString &text)
{
    if (!form)
        return;
    if (auto *panel = form->findChild<QLabel *>(QStringLiteral("panInfoLine")))
        panel->setText(text);
}

bool AppendPoint(int32_t x, int32_t y)
{
    if (gNumPoints >= kMaxPoints)
        return false;
    if (gPoints.empty())
        gPoints.push_back({0, 0});
    ++gNumPoints;
    // One slot more than the count, because points are 1-based: the third point needs size 4 and
    // goes to index 3.
    gPoints.resize(size_t(gNumPoints) + 1);
    gPoints[size_t(gNumPoints)] = {x, y};
    if (x < gDataMinX)
        gDataMinX = x;
    if (y < gDataMinY)
        gDataMinY = y;
    if (x > gDataMaxX)
        gDataMaxX = x;
    if (y > gDataMaxY)
        gDataMaxY = y;
    return true;
}

namespace {

// The Fry dots of points nFrom..nTo on the Fry plot with the Fry point pen.
void DrawFryPairs(int nFrom, int nTo, int threads)
{
    PlotSurface *fry = frmPlot->picFryPlot;
    // Set before the raster call below, which reads the width back as the stamp size.
    fry->SetDrawWidth(gPlotSize[1]);
    fry->SetForeColor(gPlotColour[1]);
    // A single point has no partner, so there are no dots; the pen has still been set.
    if (nTo < 2)
        return;
    // Shifts to the raster's 0-based axes. All points from 1 are copied even when only nFrom..nTo
    // are drawn, since each is paired with every earlier one.
    std::vector<int32_t> xs(static_cast<size_t>(nTo));
    std::vector<int32_t> ys(static_cast<size_t>(nTo));
    for (int k = 1; k <= nTo; ++k) {
        xs[size_t(k - 1)] = gPoints[size_t(k)].x;
        ys[size_t(k - 1)] = gPoints[size_t(k)].y;
    }
    const DotMask centres =
        FryPairCentres(xs.data(), ys.data(), nFrom, nTo, fry->Mapping(), fry->DrawWidth(), threads);
    fry->DrawDotMask(centres);
}

} // namespace

// Draws only the dots that point n adds, two for each earlier point: n = 4 gives 6. Point n must
// already be in gPoints.
void PlotFryPairs(int n)
{
    DrawFryPairs(n, n, 1);
}

void PlotAllFryPairs()
{
    DrawFryPairs(1, gNumPoints, 2);
}

// Uses whatever pen the surface currently holds, so the caller sets colour and width first.
void DrawEllipse(PlotSurface *surface, double cx, double cy, double a, double b, double angle)
{
    surface->Polyline(EllipseOutline(cx, cy, a, b, angle));
}

// Call again after a change to either angle, since the stored relative angle is not updated
// otherwise.
void ShowEllipseResult()
{
    gEllipse[2] = AngleToReference(gEllipseAngle, gRefAngle);
    frmPlot->txtAxialRatio[0]->setText(AxialRatioText(gEllipse[0], gEllipse[1]));
    frmPlot->txtAxialRatio[1]->setText(AngleText(gEllipse[2]));
}

void PlaceRefLines()
{
    if (gRefSlope == kNoRefLine)
        return;
    PlotSurface *data = frmData->picDataPlots;
    const double left = data->ScaleLeft(), top = data->ScaleTop();
    const double width = data->ScaleWidth(), height = data->ScaleHeight();
    // Steep lines run from top to bottom edge, others from left to right, so the division never
    // meets a slope near zero. With left 0, top 400, width 600 and height -400, slope 2 gives h =
    // 100 and ends (400, 400) and (200, 0); slope 0.5 gives h = 150 and ends (0, 50) and (600,
    // 350).
    if (std::fabs(gRefSlope) > 1) {
        const double h = std::fabs(height) / (2 * gRefSlope);
        const double cx = left + width / 2;
        frmData->RefLine->SetEnds(cx + h, top, cx - h, top + height);
    } else {
        const double h = gRefSlope * std::fabs(width) / 2;
        const double cy = top - std::fabs(height) / 2;
        frmData->RefLine->SetEnds(left, cy - h, left + width, cy + h);
    }
    frmPlot->PlaceRefLineThroughOrigin();
    frmData->RefLine->SetVisible(true);
    if (frmPlot->mnuOptionsReference->isChecked()) {
        frmPlot->RefLine->SetVisible(true);
        frmPlot->picFryPlot->Refresh();
    }
}

void ZoomToData()
{
    // Widened first because the difference of two 32-bit values can overflow 32 bits.
    const double dX = double(int64_t(gDataMaxX) - int64_t(gDataMinX));
    const double dY = double(int64_t(gDataMaxY) - int64_t(gDataMinY));
    const double Wp = frmData->picDataPlots->WidthTwips();
    const double Hp = frmData->picDataPlots->HeightTwips();
    bool haveZoom = true;
    double z = 1;
    // Data that already fits is never enlarged. An empty dataset also lands here, its extents
    // being 0 - 99999.
    if (Wp >= dX && Hp >= dY) {
        z = 1;
    } else if (Wp <= 0 || Hp <= 0) {
        // No plot to fit into: leave the zoom as it is.
        haveZoom = false;
    } else if (dY <= 0) {
        // With no height to fit, the failed test above means dX exceeds the positive Wp, so the
        // divisor is not zero; the next branch mirrors this.
        z = Wp / dX;
    } else if (dX <= 0) {
        z = Hp / dY;
    } else if (float(Wp / Hp) < float(dX / dY)) {
        // The tighter axis decides: a 6000 by 4000 plot with 12000 by 5000 data compares 1.5 with
        // 2.4 and takes 6000 / 12000 = 0.5, leaving the height at 2500.
        z = Wp / dX;
    } else {
        z = Hp / dY;
    }
    if (haveZoom)
        frmData->txtZoom->setText(ZoomTextSingle(static_cast<float>(z)));
    frmPlot->ResizeFryPlotArea();
}

void EditPreferences()
{
    if (!frmPrefs)
        frmPrefs = new frmPreferences(frmData);
    frmPreferences &dialog = *frmPrefs;
    dialog.setDataPlotPointColour(gPlotColour[0]);
    dialog.setDataPlotPointSize(gPlotSize[0]);
    dialog.setFryPlotPointColour(gPlotColour[1]);
    dialog.setFryPlotPointSize(gPlotSize[1]);
    dialog.setDataRefLineColour(gPlotColour[2]);
    dialog.setDataRefLineWidth(gPlotSize[2]);
    dialog.setFryRefLineColour(gPlotColour[3]);
    dialog.setFryRefLineWidth(gPlotSize[3]);
    dialog.setFryPlotEllipseColour(gPlotColour[4]);
    dialog.setFryPlotEllipseWidth(gPlotSize[4]);
    dialog.setDataPlotBgndColour(gPlotColour[5]);
    dialog.setFryPlotBgndColour(gPlotColour[6]);

    dialog.ShowModal();

    // Copied back whatever way the dialog closed, as no result is checked; the getters alone
    // decide what the tables receive.
    gPlotColour[0] = dialog.DataPlotPointColour();
    gPlotSize[0] = dialog.DataPlotPointSize();
    gPlotColour[1] = dialog.FryPlotPointColour();
    gPlotSize[1] = dialog.FryPlotPointSize();
    gPlotColour[2] = dialog.DataRefLineColour();
    gPlotSize[2] = dialog.DataRefLineWidth();
    gPlotColour[3] = dialog.FryRefLineColour();
    gPlotSize[3] = dialog.FryRefLineWidth();
    gPlotColour[4] = dialog.FryPlotEllipseColour();
    gPlotSize[4] = int16_t(dialog.FryPlotEllipseWidth());
    gPlotColour[5] = dialog.DataPlotBgndColour();
    gPlotColour[6] = dialog.FryPlotBgndColour();

    ApplyPlotStyles();
    frmData->ResizeDataArea();
    frmPlot->ResizeFryPlotArea();
}

} // namespace fry
