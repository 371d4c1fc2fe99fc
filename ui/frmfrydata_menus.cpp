// The data window's menus.

#include "ui/frmfrydata.h"

#include "workflow/workspace.h"
#include "workflow/datafile_routines.h"
#include "workflow/export_routines.h"
#include "workflow/import_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/session_routines.h"
#include "platform/clipboard.h"
#include "platform/plotsurface.h"
#include "ui/figuredialog.h"
#include "ui/helpmenu.h"
#include "ui/samplewindow.h"

#include <QMenuBar>
#include <QPushButton>

namespace fry {

// Fills the window's menu bar from left to right and wires each item to the routine that does its
// work, nearly always by passing the window's m_dataset on. Shared items are added by helpers at
// the point where they should appear, so the order of the calls is the order on screen. Two steps
// need everything before them: the table of object names reads the action pointers, and the
// closing loop connects only the menus already in the bar, so a menu added after it would leave
// the last message standing when opened.
void frmFryData::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    // The menu owns the actions it creates here; the mnu members only point at them, so that other
    // methods can enable, rename or check them later.
    mnuFileNew = file->addAction(QStringLiteral("&New Data"), this, &frmFryData::mnuFileNew_Click);
    mnuFileNew->setShortcut(QKeySequence::New);
    mnuFileOpen = file->addAction(QStringLiteral("&Load data"), this, [this] { LoadDataFile(m_dataset); });
    mnuFileOpen->setShortcut(QKeySequence::Open);
    mnuFileImage = file->addAction(QStringLiteral("Load &Image"), this, [this] { RunImageCommand(0); });
    mnuFileSave =
        file->addAction(QStringLiteral("&Save data"), this, [this] { (void)SaveDataFile(m_dataset); });
    mnuFileSave->setShortcut(QKeySequence::Save);
    mnuFileSaveAs = file->addAction(QStringLiteral("Save data &As..."), this,
                                    [this] { (void)SaveDataFileAs(m_dataset); });
    // Spelled out, unlike its neighbours, whose standard keys follow the platform: the standard
    // Save As key can be unbound on some platforms.
    mnuFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    mnuFileExportResults =
        file->addAction(QStringLiteral("Export &Results..."), this, [this] { ExportResults(m_dataset); });
    mnuFileExportPoints =
        file->addAction(QStringLiteral("E&xport Points..."), this, [this] { ExportPoints(m_dataset); });
    mnuFileImportPoints =
        file->addAction(QStringLiteral("Import Poin&ts..."), this, [this] { ImportPointsTable(m_dataset); });
    mnuFileExportFigure = file->addAction(QStringLiteral("Export &Figure..."), this,
                                          [this] { AskExportFigure(m_dataset, this, false); });
    file->addSeparator();
    AddSampleItems(m_dataset, file, this);
    file->addSeparator();
    mnuFileCopyPlot = file->addAction(QStringLiteral("&Copy plot window"), this,
                                      [this] { platform::PutBitmapOnClipboard(picDataPlots->Image()); });
    mnuFileCopyPlot->setShortcut(QKeySequence::Copy);
    mnuFilePrint = file->addAction(QStringLiteral("&Print Data Plot"), this, [this] { PrintWindow(); });
    mnuFilePrint->setShortcut(QKeySequence::Print);
    AddPrintFigureItem(m_dataset, file, this, false);
    file->addSeparator();
    // The question comes first, and a refusal leaves the program running with nothing changed by
    // this item.
    mnuFileQuit = file->addAction(QStringLiteral("&Quit"), this, [this] {
        if (ConfirmSampleDiscard(this))
            QuitProgram(m_dataset);
    });
    mnuFileQuit->setShortcut(QKeySequence::Quit);
    // The recent data files close the menu, newest first; ShowRecentFiles fills them in.
    mnuFileRecentBar = file->addSeparator();
    // Each slot keeps its action for good and only its contents change: the path is read from the
    // action's data when it is clicked, not now. k is captured by value because the loop variable
    // is gone by then.
    for (size_t k = 0; k < mnuFileRecent.size(); ++k) {
        mnuFileRecent[k] = file->addAction(
            QString(), this, [this, k] { OpenRecentFile(m_dataset, mnuFileRecent[k]->data().toString()); });
        mnuFileRecent[k]->setObjectName(QStringLiteral("mnuFileRecent%1").arg(k));
    }
    ShowRecentFiles({});

    AddEditMenu(this, m_dataset.editHistories, mnuEditUndo, mnuEditRedo);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptionsFryplot =
        options->addAction(QStringLiteral("&Fryplot active"), this, &frmFryData::mnuOptionsFryplot_Click);
    mnuOptionsFryplot->setCheckable(true);
    // Setting the check mark in code emits toggled but not triggered, so the click handler does
    // not run while the menus are being built.
    mnuOptionsFryplot->setChecked(true);
    mnuOptionsHideImage =
        options->addAction(QStringLiteral("&Hide image"), this, [this] { RunImageCommand(1); });
    // Hidden until there is a photograph to hide; ShowPictureState reveals it once one is loaded.
    mnuOptionsHideImage->setVisible(false);
    mnuOptionsScale = options->addAction(QStringLiteral("Set &Scale..."), this, &frmFryData::ShowScaleDialog);
    mnuOptionsZoom = options->addAction(QStringLiteral("&Zoom same as Tarnwick"), this,
                                        [this] { ToggleZoomLink(m_dataset, this); });
    // Qt flips a checkable item's mark before it emits triggered, so the mark already shows the
    // new state when ToggleZoomLink runs.
    mnuOptionsZoom->setCheckable(true);
    // Goes through the button, so both share one handler, and the item does nothing while the
    // button is disabled.
    mnuOptionsPreferences =
        options->addAction(QStringLiteral("&Preferences..."), this, [this] { cmdPreferences->click(); });
    // Needs the finished Options menu: it inserts the Data menu to the left of it and appends the
    // outlines item at its end. It also sets two pointers that the table below reads.
    BuildGrainMenus(options);

    AddHelpMenu(m_dataset, this, mnuHelpContents, mnuHelpAbout);

    // The table copies the pointers as they are now, so an action created further down would be
    // named through an unset pointer. The recent files are absent because their loop names them by
    // number, from mnuFileRecent0.
    const std::pair<QAction *, const char *> names[] = {
        {mnuFileNew, "mnuFileNew"},
        {mnuFileOpen, "mnuFileOpen"},
        {mnuFileImage, "mnuFileImage"},
        {mnuFileSave, "mnuFileSave"},
        {mnuFileSaveAs, "mnuFileSaveAs"},
        {mnuFileExportResults, "mnuFileExportResults"},
        {mnuFileExportPoints, "mnuFileExportPoints"},
        {mnuFileImportPoints, "mnuFileImportPoints"},
        {mnuFileExportFigure, "mnuFileExportFigure"},
        {mnuFileCopyPlot, "mnuFileCopyPlot"},
        {mnuFilePrint, "mnuFilePrint"},
        {mnuFileQuit, "mnuFileQuit"},
        {mnuOptionsFryplot, "mnuOptionsFryplot"},
        {mnuOptionsHideImage, "mnuOptionsHideImage"},
        {mnuOptionsScale, "mnuOptionsScale"},
        {mnuOptionsZoom, "mnuOptionsZoom"},
        {mnuOptionsPreferences, "mnuOptionsPreferences"},
        {mnuDataDetectGrains, "mnuDataDetectGrains"},
        {mnuOptionsGrainOutlines, "mnuOptionsGrainOutlines"},
    };
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
    // Opening a menu begins a new action: the message of the last one goes.
    for (QAction *menu : menuBar()->actions())
        if (menu->menu())
            connect(menu->menu(), &QMenu::aboutToShow, this, &frmFryData::ShowStandingInfo);
}

} // namespace fry
