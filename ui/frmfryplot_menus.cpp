// The Fry plot window's menus: what each item runs.

#include "ui/frmfryplot.h"

#include "workflow/datafile_routines.h"
#include "workflow/document_routines.h"
#include "workflow/export_routines.h"
#include "workflow/plot_routines.h"
#include "workflow/preferences_routines.h"
#include "workflow/session_routines.h"
#include "workflow/workspace.h"
#include "ui/figuredialog.h"
#include "ui/helpmenu.h"

#include <QMenuBar>

namespace fry {

// Runs once from the constructor, before the document's signals are connected. ShowRefLine,
// ShowEllipse and ShowResults use actions made here whose pointers the class declares without an
// initial value, so none of the three may run before this has finished. Items appear in the order
// they are added.
void frmFryPlot::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuLoadData = file->addAction(QStringLiteral("&Load Data"), this, [this] { LoadDataFile(m_dataset); });
    mnuLoadData->setShortcut(QKeySequence::Open);
    mnuSaveData =
        file->addAction(QStringLiteral("&Save Data"), this, [this] { (void)SaveDataFile(m_dataset); });
    mnuSaveData->setShortcut(QKeySequence::Save);
    mnuSaveDataAs = file->addAction(QStringLiteral("Save Data &As..."), this,
                                    [this] { (void)SaveDataFileAs(m_dataset); });
    mnuSaveDataAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    mnuFileExportResults =
        file->addAction(QStringLiteral("Export &Results..."), this, [this] { ExportResults(m_dataset); });
    mnuFileExportFigure = file->addAction(QStringLiteral("Export &Figure..."), this,
                                          [this] { AskExportFigure(m_dataset, this, true); });
    file->addSeparator();
    mnuFileCopyFryPlot =
        file->addAction(QStringLiteral("&Copy FryPlot"), this, [this] { CopyFryPlot(m_dataset); });
    mnuFileCopyFryPlot->setShortcut(QKeySequence::Copy);
    // A zoom or size change may still be waiting on the rebuild timer; flushing it first makes the
    // printed plot match the scale that LayOut has already set.
    mnuFilePrint = file->addAction(QStringLiteral("&Print Fry Plot"), this, [this] {
        FlushRebuild();
        PrintWindow();
    });
    mnuFilePrint->setShortcut(QKeySequence::Print);
    AddPrintFigureItem(m_dataset, file, this, true);
    file->addSeparator();
    mnuFileQuit = file->addAction(QStringLiteral("&Quit"), this, [this] { QuitProgram(m_dataset); });
    mnuFileQuit->setShortcut(QKeySequence::Quit);

    AddEditMenu(this, m_dataset.editHistories, mnuEditUndo, mnuEditRedo);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    // Starts hidden, because ShowEllipse shows it only while the document has a fit to show, and
    // rewrites its text to say hide or show. While the ellipse button is down, choosing it
    // releases the button instead of switching the ellipse.
    mnuOptionsEllipse =
        options->addAction(QStringLiteral("&Hide Ellipse"), this, &frmFryPlot::mnuOptionsEllipse_Click);
    mnuOptionsEllipse->setVisible(false);
    // A checkable action flips its check before it reports the trigger, so ShowRefLine already
    // reads the new state. Setting the check from code would not call ShowRefLine.
    mnuOptionsReference =
        options->addAction(QStringLiteral("Show &Reference Line"), this, &frmFryPlot::ShowRefLine);
    mnuOptionsReference->setCheckable(true);
    mnuOptionsData = options->addAction(QStringLiteral("Show &Data Plot"), this, [this] {
        if (DataView *data = m_dataset.DataWindow())
            BringToFront(data->Widget());
    });
    mnuOptionsZoom = options->addAction(QStringLiteral("&Zoom same as Data Plot"), this,
                                        [this] { ToggleZoomLink(m_dataset, this); });
    mnuOptionsZoom->setCheckable(true);
    mnuOptionsZoomVacancy =
        options->addAction(QStringLiteral("Zoom to &Vacancy"), this, [this] { ZoomFryToVacancy(m_dataset); });
    // Adds its own separator before and after its two items, so the call's place here decides
    // where that group stands in the menu.
    BuildShapeMenus(options);
    mnuOptionsPreferences =
        options->addAction(QStringLiteral("&Preferences..."), this, [this] { EditPreferences(m_dataset); });
    options->addSeparator();
    // The handler disables this item once a fit has been accepted by the runner, and
    // ObjectiveFitEnded enables it again; a refused start leaves it enabled.
    mnuOptionsObjectiveFit =
        options->addAction(QStringLiteral("&Objective Fit"), this, &frmFryPlot::mnuOptionsObjectiveFit_Click);
    mnuOptionsUseObjectiveFit = options->addAction(QStringLiteral("Use Objective Fit"), this,
                                                   &frmFryPlot::mnuOptionsUseObjectiveFit_Click);
    // There is no fit to use yet. ShowResults enables the item when the document holds a current
    // objective fit and this window has none running.
    mnuOptionsUseObjectiveFit->setEnabled(false);
    AddStrainMethodsItems(m_dataset, this, options);
    AddHelpMenu(m_dataset, this, mnuHelpContents, mnuHelpAbout);

    // The table copies the pointers' values, so it has to follow the creation of each action it
    // lists. BuildShapeMenus names its own two items.
    const std::pair<QAction *, const char *> names[] = {
        {mnuLoadData, "mnuLoadData"},
        {mnuSaveData, "mnuSaveData"},
        {mnuSaveDataAs, "mnuSaveDataAs"},
        {mnuFileCopyFryPlot, "mnuFileCopyFryPlot"},
        {mnuFileExportResults, "mnuFileExportResults"},
        {mnuFileExportFigure, "mnuFileExportFigure"},
        {mnuFilePrint, "mnuFilePrint"},
        {mnuFileQuit, "mnuFileQuit"},
        {mnuOptionsEllipse, "mnuOptionsEllipse"},
        {mnuOptionsReference, "mnuOptionsReference"},
        {mnuOptionsData, "mnuOptionsData"},
        {mnuOptionsZoom, "mnuOptionsZoom"},
        {mnuOptionsZoomVacancy, "mnuOptionsZoomVacancy"},
        {mnuOptionsPreferences, "mnuOptionsPreferences"},
        {mnuOptionsObjectiveFit, "mnuOptionsObjectiveFit"},
        {mnuOptionsUseObjectiveFit, "mnuOptionsUseObjectiveFit"},
    };
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
}

} // namespace fry
