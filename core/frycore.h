#pragma once

#include "core/datafile.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QMainWindow;
class QWidget;

namespace fry {

class frmFryData;
class frmFryPlot;
class frmPreferences;

// Flags hold True = -1 and False = 0.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

inline constexpr int32_t kNoRefLine = -99999;
inline constexpr int32_t kVerticalRefLine = 999999;
inline constexpr int32_t kBoxMinSentinel = 99999;

// The dataset and the modes both windows consult. Point i (1..gNumPoints) is gPoints[i];
// gPoints[0] is allocated but never holds a point.
extern int16_t gNumPoints;
extern std::vector<DataPoint> gPoints;
extern int32_t gDataMinX, gDataMinY, gDataMaxX, gDataMaxY;
extern double gRefSlope;
extern double gRefAngle;
extern int16_t gRefLinePending;
extern std::array<double, 3> gEllipse;
extern double gEllipseAngle;
extern int16_t gEllipseDrawn;
extern double gFryZoom;
extern double gDataZoom;
extern bool gZoomLinked;
extern int16_t gFryActive;
extern int16_t gStarting;
extern double gScrollStepX;
extern double gScrollStepY;

// Plot style table: 0 data points, 1 Fry points, 2/3 reference lines, 4 ellipse, 5/6 backgrounds.
extern std::array<int32_t, 7> gPlotColour;
extern std::array<int16_t, 5> gPlotSize;
extern std::array<int16_t, 2> gRefLineStyle;
extern std::array<QString, 5> gFileMenuArray;

// Background picture, placed in data units.
extern QImage gImage;
extern double gImageAspect;
extern float gImageLeft;
extern float gImageTop;
extern float gImageWidth;
extern int32_t gImageHeight;

// The windows; they exist from start-up until the program ends.
extern frmFryData *frmData;
extern frmFryPlot *frmPlot;
extern frmPreferences *frmPrefs;

// Start-up: creates the data window, runs its load handler and shows it.
frmFryData *StartProgram();
// Creates the Fry plot window (running its load handler) if it does not exist yet.
frmFryPlot *EnsureFryPlotWindow();
// "&Quit": ends at once; no close handler runs and nothing is written.
void EndProgram();
[[nodiscard]] bool ProgramEnded();
// Destroys both windows without running any handler (tests start every case afresh).
void DestroyProgramWindows();

void ResetData();
void ApplyPlotStyles();
void LoadSettings();
void SaveSettings();
[[nodiscard]] int SettingsWrites(); // how many times SaveSettings ran in this process

void ShowInfoLine(QWidget *form, const QString &text);
void PlaceRefLines();
void ZoomToData();
void PlotFryPairs(int n);
void PlotAllFryPairs(); // PlotFryPairs(1..gNumPoints) in one pass
void ShowEllipseResult();
void DrawEllipse(class PlotSurface *surface, double cx, double cy, double a, double b, double angle);

[[nodiscard]] QString ShowOpenDialog();
void LoadDataFile();
void SaveDataFile();
void LoadDataFromPath(const QString &path); // the part of LoadDataFile after the dialog

void LoadImageFile();
void PlaceImage();
void PaintImage(); // the picture at its stored place on the data plot

void EditPreferences();
void ShowAbout();
[[nodiscard]] QString AboutText();
void OpenHelpFile(int index);
// The Help menu both main windows carry: help contents, help on help, About.
void AddHelpMenu(QMainWindow *window, std::array<QAction *, 2> &contents, QAction *&about);
[[nodiscard]] QString HelpFilePath();

// Adds a point to the list (rounded, bounding box grown). False when the list is full.
bool AppendPoint(int32_t x, int32_t y);

} // namespace fry
