/*
 * Finds the widgets and menu actions of an open window by object name and gathers them into plain
 * structs of pointers, one struct for each kind of window, dock or dialog. Each gathering function
 * searches the window afresh on every call through one lookup that ends the program when a name is
 * missing, so callers use the pointers without null checks. The structs own nothing and must not
 * be used after their window is destroyed. Drawn lines are not found by name but asked of the plot
 * surface by index, once that surface has been found. The mouse helpers at the end emit the
 * surface's own signals, so connected handlers run without a real mouse event.
 */
#pragma once

// The windows' controls as tests and benchmarks reach them: by their object names, as a user
// or an accessibility tool would, never through the windows' members.

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/document_routines.h"
#include "core/output/abouttext.h"
#include "workflow/help_routines.h"
#include "workflow/picture_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/preferences_routines.h"
#include "workflow/settings_routines.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "platform/settingsstore.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "ui/frmpreferences.h"
#include "ui/program.h"
#include "tests/runningprogram.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QComboBox>
#include <QTableWidget>

#include <array>

namespace fry::test {

// A control of a window by its object name; the test stops at once when there is none.
template <typename T> T *Find(QObject *window, const QString &name)
{
    // The search goes through all descendants, not just direct children, and a match needs both
    // the name and the type T. A null window is treated like a missing control.
    T *found = window ? window->findChild<T *>(name) : nullptr;
    // A control that exists under this name but with another type ends here too, with the same
    // message, so check the class as well as the name when this fires. qFatal ends the whole test
    // program, not just the current test function.
    if (!found)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

// Borrowed pointers into one data window, good only while that window lives. Text, enabled state
// and the like are read live through them, so a held struct still shows later changes.
struct DataControls {
    QFrame *panTool;
    RibbonToggle *cmdAddData;
    QLabel *lblDataAdd;
    Panel *panNumData;
    QLabel *lblPts;
    QLabel *lblXY;
    QLabel *Label1;
    std::array<QPushButton *, 2> cmdImage;
    QLabel *Label2;
    FocusLineEdit *txtZoom;
    QScrollBar *spnZoom;
    QPushButton *cmdPreferences;
    PlotSurface *picDataPlots;
    // Const because tests only look at the line; it belongs to the surface in picDataPlots.
    const OverlayLine *RefLine;
    QScrollBar *scrlVert;
    QScrollBar *scrlHorz;
    QLineEdit *txtRefLine;
    QLabel *lblName;
    QLineEdit *txtName;
    Panel *panInfoLine;
    QAction *mnuFileExportResults, *mnuFileExportPoints, *mnuFileImportPoints, *mnuFileExportFigure;
    QAction *mnuFileNew, *mnuFileOpen, *mnuFileImage, *mnuFileSave, *mnuFileSaveAs, *mnuFileCopyPlot, *mnuFilePrint,
        *mnuFileQuit, *mnuOptionsFryplot, *mnuOptionsHideImage, *mnuOptionsZoom, *mnuOptionsPreferences;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;
};

// The default argument is evaluated at each call, so a bare DataCtl() follows whatever
// TestDataWindow() returns at that moment. With several datasets open, pass the window explicitly,
// as in DataCtl(windows.data).
inline DataControls DataCtl(QWidget *w = TestDataWindow())
{
    // The braces set every pointer to null first. A field added to the struct but not looked up
    // here stays null and skips the clear message Find would give.
    DataControls c{};
    c.panTool = Find<QFrame>(w, QStringLiteral("panTool"));
    c.cmdAddData = Find<RibbonToggle>(w, QStringLiteral("cmdAddData"));
    c.lblDataAdd = Find<QLabel>(w, QStringLiteral("lblDataAdd"));
    c.panNumData = Find<Panel>(w, QStringLiteral("panNumData"));
    c.lblPts = Find<QLabel>(w, QStringLiteral("lblPts"));
    c.lblXY = Find<QLabel>(w, QStringLiteral("lblXY"));
    c.Label1 = Find<QLabel>(w, QStringLiteral("Label1"));
    // Array controls carry their index at the end of the object name: element 0 is cmdImage0,
    // element 1 is cmdImage1.
    c.cmdImage = {Find<QPushButton>(w, QStringLiteral("cmdImage0")),
                  Find<QPushButton>(w, QStringLiteral("cmdImage1"))};
    c.Label2 = Find<QLabel>(w, QStringLiteral("Label2"));
    c.txtZoom = Find<FocusLineEdit>(w, QStringLiteral("txtZoom"));
    c.spnZoom = Find<QScrollBar>(w, QStringLiteral("spnZoom"));
    c.cmdPreferences = Find<QPushButton>(w, QStringLiteral("cmdPreferences"));
    c.picDataPlots = Find<PlotSurface>(w, QStringLiteral("picDataPlots"));
    // Needs picDataPlots from the line before, since the overlay is reached through it. This
    // result does not pass through Find, so a missing overlay is not reported here.
    c.RefLine = c.picDataPlots->Overlay(0);
    c.scrlVert = Find<QScrollBar>(w, QStringLiteral("scrlVert"));
    c.scrlHorz = Find<QScrollBar>(w, QStringLiteral("scrlHorz"));
    c.txtRefLine = Find<QLineEdit>(w, QStringLiteral("txtRefLine"));
    c.lblName = Find<QLabel>(w, QStringLiteral("lblName"));
    c.txtName = Find<QLineEdit>(w, QStringLiteral("txtName"));
    c.panInfoLine = Find<Panel>(w, QStringLiteral("panInfoLine"));
    c.mnuFileExportResults = Find<QAction>(w, QStringLiteral("mnuFileExportResults"));
    c.mnuFileExportPoints = Find<QAction>(w, QStringLiteral("mnuFileExportPoints"));
    c.mnuFileImportPoints = Find<QAction>(w, QStringLiteral("mnuFileImportPoints"));
    c.mnuFileExportFigure = Find<QAction>(w, QStringLiteral("mnuFileExportFigure"));
    c.mnuFileNew = Find<QAction>(w, QStringLiteral("mnuFileNew"));
    c.mnuFileOpen = Find<QAction>(w, QStringLiteral("mnuFileOpen"));
    c.mnuFileImage = Find<QAction>(w, QStringLiteral("mnuFileImage"));
    c.mnuFileSave = Find<QAction>(w, QStringLiteral("mnuFileSave"));
    c.mnuFileSaveAs = Find<QAction>(w, QStringLiteral("mnuFileSaveAs"));
    c.mnuFileCopyPlot = Find<QAction>(w, QStringLiteral("mnuFileCopyPlot"));
    c.mnuFilePrint = Find<QAction>(w, QStringLiteral("mnuFilePrint"));
    c.mnuFileQuit = Find<QAction>(w, QStringLiteral("mnuFileQuit"));
    c.mnuOptionsFryplot = Find<QAction>(w, QStringLiteral("mnuOptionsFryplot"));
    c.mnuOptionsHideImage = Find<QAction>(w, QStringLiteral("mnuOptionsHideImage"));
    c.mnuOptionsZoom = Find<QAction>(w, QStringLiteral("mnuOptionsZoom"));
    c.mnuOptionsPreferences = Find<QAction>(w, QStringLiteral("mnuOptionsPreferences"));
    c.mnuHelpContents = {Find<QAction>(w, QStringLiteral("mnuHelpContents0")),
                         Find<QAction>(w, QStringLiteral("mnuHelpContents1"))};
    c.mnuHelpAbout = Find<QAction>(w, QStringLiteral("mnuHelpAbout"));
    return c;
}

// Several fields share their object names with the data window, such as panTool, txtZoom and
// mnuFileQuit. The window given to the lookup decides which one is meant.
struct FryControls {
    QFrame *panTool;
    RibbonToggle *cmdEllipse;
    QLabel *lblDataAdd;
    std::array<QLineEdit *, 2> txtAxialRatio;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label2;
    FocusLineEdit *txtZoom;
    QScrollBar *spnZoom;
    PlotSurface *picFryPlot;
    std::array<const OverlayLine *, 2> AxisLine;
    const OverlayLine *RefLine;
    Panel *panInfoLine;
    QAction *mnuFileExportResults, *mnuFileExportFigure;
    QAction *mnuLoadData, *mnuSaveData, *mnuSaveDataAs, *mnuOptionsZoomVacancy, *mnuFileCopyFryPlot, *mnuFilePrint, *mnuFileQuit, *mnuOptionsEllipse,
        *mnuOptionsReference, *mnuOptionsData, *mnuOptionsZoom, *mnuOptionsPreferences,
        *mnuOptionsObjectiveFit, *mnuOptionsUseObjectiveFit;
    std::array<QAction *, 2> mnuHelpContents;
    QAction *mnuHelpAbout;
};

// Every call repeats the full set of lookups, also when it is polled in a wait loop for the
// enabled state of mnuOptionsObjectiveFit. The window must therefore have all of these controls,
// even if the caller reads only one.
inline FryControls FryCtl(QWidget *w = TestFryWindow())
{
    FryControls c{};
    c.panTool = Find<QFrame>(w, QStringLiteral("panTool"));
    c.cmdEllipse = Find<RibbonToggle>(w, QStringLiteral("cmdEllipse"));
    c.lblDataAdd = Find<QLabel>(w, QStringLiteral("lblDataAdd"));
    c.txtAxialRatio = {Find<QLineEdit>(w, QStringLiteral("txtAxialRatio0")),
                       Find<QLineEdit>(w, QStringLiteral("txtAxialRatio1"))};
    c.Label8 = Find<QLabel>(w, QStringLiteral("Label8"));
    c.Label9 = Find<QLabel>(w, QStringLiteral("Label9"));
    c.Label2 = Find<QLabel>(w, QStringLiteral("Label2"));
    c.txtZoom = Find<FocusLineEdit>(w, QStringLiteral("txtZoom"));
    c.spnZoom = Find<QScrollBar>(w, QStringLiteral("spnZoom"));
    c.picFryPlot = Find<PlotSurface>(w, QStringLiteral("picFryPlot"));
    // Overlay numbers depend on the surface: here 0 and 1 are the axis lines and 2 is the
    // reference line, while on the data plot the reference line is 0. Renumbering a window's
    // overlays means changing these indices too.
    c.AxisLine = {c.picFryPlot->Overlay(0), c.picFryPlot->Overlay(1)};
    c.RefLine = c.picFryPlot->Overlay(2);
    c.panInfoLine = Find<Panel>(w, QStringLiteral("panInfoLine"));
    c.mnuFileExportResults = Find<QAction>(w, QStringLiteral("mnuFileExportResults"));
    c.mnuFileExportFigure = Find<QAction>(w, QStringLiteral("mnuFileExportFigure"));
    c.mnuLoadData = Find<QAction>(w, QStringLiteral("mnuLoadData"));
    c.mnuSaveData = Find<QAction>(w, QStringLiteral("mnuSaveData"));
    c.mnuSaveDataAs = Find<QAction>(w, QStringLiteral("mnuSaveDataAs"));
    c.mnuOptionsZoomVacancy = Find<QAction>(w, QStringLiteral("mnuOptionsZoomVacancy"));
    c.mnuFileCopyFryPlot = Find<QAction>(w, QStringLiteral("mnuFileCopyFryPlot"));
    c.mnuFilePrint = Find<QAction>(w, QStringLiteral("mnuFilePrint"));
    c.mnuFileQuit = Find<QAction>(w, QStringLiteral("mnuFileQuit"));
    c.mnuOptionsEllipse = Find<QAction>(w, QStringLiteral("mnuOptionsEllipse"));
    c.mnuOptionsReference = Find<QAction>(w, QStringLiteral("mnuOptionsReference"));
    c.mnuOptionsData = Find<QAction>(w, QStringLiteral("mnuOptionsData"));
    c.mnuOptionsZoom = Find<QAction>(w, QStringLiteral("mnuOptionsZoom"));
    c.mnuOptionsPreferences = Find<QAction>(w, QStringLiteral("mnuOptionsPreferences"));
    c.mnuOptionsObjectiveFit = Find<QAction>(w, QStringLiteral("mnuOptionsObjectiveFit"));
    c.mnuOptionsUseObjectiveFit = Find<QAction>(w, QStringLiteral("mnuOptionsUseObjectiveFit"));
    c.mnuHelpContents = {Find<QAction>(w, QStringLiteral("mnuHelpContents0")),
                         Find<QAction>(w, QStringLiteral("mnuHelpContents1"))};
    c.mnuHelpAbout = Find<QAction>(w, QStringLiteral("mnuHelpAbout"));
    return c;
}

// The array sizes are part of the lookup, because the loops that fill them build object names from
// 0 up to size minus one.
struct PreferencesControls {
    std::array<QRadioButton *, 7> optSymbolType;
    std::array<PlotSurface *, 2> picPlotSymbols;
    std::array<const OverlayLine *, 2> shpRefLine; // the reference line in each preview box
    std::array<QWidget *, 25> picColour;
    QPushButton *cmdMoreColours;
    QSlider *sldSymbSize;
    std::array<QPushButton *, 3> cmdOk; // 0 Cancel, 1 OK, 2 Defaults
};

inline PreferencesControls PrefCtl(QWidget *w = TestPreferencesWindow())
{
    PreferencesControls c{};
    // With 7 elements this asks for optSymbolType0 to optSymbolType6. An array made too large
    // stops the test at the first missing name; one made too small leaves the extra controls out
    // without notice.
    for (size_t k = 0; k < c.optSymbolType.size(); ++k)
        c.optSymbolType[k] = Find<QRadioButton>(w, QStringLiteral("optSymbolType%1").arg(k));
    for (size_t k = 0; k < c.picPlotSymbols.size(); ++k)
        c.picPlotSymbols[k] = Find<PlotSurface>(w, QStringLiteral("picPlotSymbols%1").arg(k));
    // Must follow the loop that fills picPlotSymbols, whose pointers it dereferences. Both arrays
    // need the same length, as k indexes the two together.
    for (size_t k = 0; k < c.shpRefLine.size(); ++k)
        c.shpRefLine[k] = c.picPlotSymbols[k]->Overlay(0);
    // Asking for plain QWidget accepts any widget class under the names picColour0 to picColour24.
    for (size_t k = 0; k < c.picColour.size(); ++k)
        c.picColour[k] = Find<QWidget>(w, QStringLiteral("picColour%1").arg(k));
    c.cmdMoreColours = Find<QPushButton>(w, QStringLiteral("cmdMoreColours"));
    c.sldSymbSize = Find<QSlider>(w, QStringLiteral("sldSymbSize"));
    for (size_t k = 0; k < c.cmdOk.size(); ++k)
        c.cmdOk[k] = Find<QPushButton>(w, QStringLiteral("cmdOk%1").arg(k));
    return c;
}

// The strain methods' table (the dock "dockStrainMethods" of the Fry plot window).
struct MethodsControls {
    QTableWidget *tblMethods;
    QLabel *lblStatus;
    QSpinBox *spnResamples;
    QPushButton *cmdCompute, *cmdCancel, *cmdCopy;
    QWidget *picMethods;
    QPushButton *cmdExportPicture, *cmdCopyPicture;
};

// There is no default window here: the caller passes the dock, and a null one ends in Find's fatal
// message.
inline MethodsControls MethodsCtl(QWidget *dock)
{
    MethodsControls c{};
    c.tblMethods = Find<QTableWidget>(dock, QStringLiteral("tblMethods"));
    // From here on several object names carry "Methods" where the field does not, for example
    // lblStatus for lblMethodsStatus and cmdCompute for cmdComputeMethods. Search the window code
    // for the object name, not the field name.
    c.lblStatus = Find<QLabel>(dock, QStringLiteral("lblMethodsStatus"));
    c.spnResamples = Find<QSpinBox>(dock, QStringLiteral("spnMethodsResamples"));
    c.cmdCompute = Find<QPushButton>(dock, QStringLiteral("cmdComputeMethods"));
    c.cmdCancel = Find<QPushButton>(dock, QStringLiteral("cmdCancelMethods"));
    c.cmdCopy = Find<QPushButton>(dock, QStringLiteral("cmdCopyMethods"));
    c.picMethods = Find<QWidget>(dock, QStringLiteral("picMethods"));
    c.cmdExportPicture = Find<QPushButton>(dock, QStringLiteral("cmdExportMethodsFigure"));
    c.cmdCopyPicture = Find<QPushButton>(dock, QStringLiteral("cmdCopyMethodsPicture"));
    return c;
}

// The Set Scale dialog ("frmScale").
struct ScaleControls {
    QRadioButton *optKnownLength, *optPixels;
    QLabel *lblLine;
    QLineEdit *txtLength, *txtPixels;
    QComboBox *cboUnit;
    QPushButton *cmdOK, *cmdRemove, *cmdCancel;
};

// Call it while the dialog exists, and gather again for a dialog that has been newly created,
// since the old pointers belong to the old one.
inline ScaleControls ScaleCtl(QWidget *dialog)
{
    ScaleControls c{};
    c.optKnownLength = Find<QRadioButton>(dialog, QStringLiteral("optKnownLength"));
    c.optPixels = Find<QRadioButton>(dialog, QStringLiteral("optPixels"));
    c.lblLine = Find<QLabel>(dialog, QStringLiteral("lblLine"));
    c.txtLength = Find<QLineEdit>(dialog, QStringLiteral("txtLength"));
    c.txtPixels = Find<QLineEdit>(dialog, QStringLiteral("txtPixels"));
    c.cboUnit = Find<QComboBox>(dialog, QStringLiteral("cboUnit"));
    c.cmdOK = Find<QPushButton>(dialog, QStringLiteral("cmdOK"));
    c.cmdRemove = Find<QPushButton>(dialog, QStringLiteral("cmdRemove"));
    c.cmdCancel = Find<QPushButton>(dialog, QStringLiteral("cmdCancel"));
    return c;
}

// A mouse press on a plot at exact user coordinates, as the surface reports one.
inline void PressOn(PlotSurface *surface, int button, int shift, float x, float y)
{
    // The coordinates go to the handlers as given, with no conversion from pixels, so 10.25
    // arrives as 10.25. Only the press is sent; no move or release follows.
    Q_EMIT surface->MouseDown(button, shift, x, y);
}

// Acts on the default data window only. For another window, call PressOn with the surface from
// DataCtl(window).
inline void DataPress(int button, int shift, float x, float y)
{
    PressOn(DataCtl().picDataPlots, button, shift, x, y);
}

// Sends a move alone and presses nothing: button is just the value the handlers receive. To
// imitate a drag, call DataPress first and then this.
inline void DataMove(int button, int shift, float x, float y)
{
    Q_EMIT DataCtl().picDataPlots->MouseMove(button, shift, x, y);
}

// The counterpart of DataPress for the default Fry plot window; it looks the surface up again at
// each call, so no pointer is kept between presses.
inline void FryPress(int button, int shift, float x, float y)
{
    PressOn(FryCtl().picFryPlot, button, shift, x, y);
}

} // namespace fry::test
