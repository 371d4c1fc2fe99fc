/*
 * Edits a sample's list of sections in a table, fits an ellipsoid to them on the analysis runner,
 * plots the result and saves the list as a csv file. A user's edit changes a copy of m_sections
 * and goes to Edit, whose undo step brings it back through SetSections; ShowSections then refills
 * table, buttons, result and title. Compute stores its sections beside the result, so that a later
 * edit can be told from what was fitted. Opening, starting anew and saving bypass Edit and clear
 * the history.
 */
#include "ui/samplewindow.h"

#include "core/document/recentfiles.h"
#include "core/formats/datafile.h"
#include "core/formats/filewriter.h"
#include "platform/dialogs.h"
#include "ui/figuredialog.h"
#include "ui/plotwindow.h"
#include "workflow/workspace.h"
#include "workflow/document_routines.h"
#include "workflow/figurefile_routines.h"
#include "workflow/sample_routines.h"
#include "util/numbers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace fry {

namespace {

// The values are the table's column numbers, so their order and count must match the header labels
// and the 9 columns set in the constructor.
enum Column { ColDataset, ColDipDirection, ColDip, ColRefRake, ColView, ColMethod, ColRatio, ColRake, ColMisfit };

const QString kSampleFilter = QStringLiteral("Tarnwick sample (*.csv)");

QString Number(double v)
{
    // Up to ten significant digits without trailing zeros: 90.0 gives "90" and 12.50 gives "12.5".
    return QString::number(v, 'g', 10);
}

} // namespace

// Paints the chosen plot of the window's figure into its whole area.
class SamplePlotCanvas : public QWidget
{
public:
    SamplePlotCanvas(const SampleWindow *window, QWidget *parent) : QWidget(parent), m_window(window)
    {
        setMinimumSize(260, 220);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The widget is marked as opaque, so Qt does not clear it; the white fill does that before
        // the plot is drawn.
        painter.fillRect(rect(), Qt::white);
        PaintEllipsoidPlot(painter, QRectF(rect()), m_window->Figure());
    }

private:
    const SampleWindow *m_window;
};

SampleWindow::SampleWindow(Dataset &dataset, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_dataset(dataset), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("frmSample"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    tblSampleSections = new QTableWidget(0, 9, central);
    tblSampleSections->setObjectName(QStringLiteral("tblSampleSections"));
    tblSampleSections->setHorizontalHeaderLabels(
        {QStringLiteral("Dataset"), QStringLiteral("Dip direction"), QStringLiteral("Dip"),
         QStringLiteral("Ref. rake"), QStringLiteral("View"), QStringLiteral("Method"), QStringLiteral("R"),
         QStringLiteral("Rake"), QStringLiteral("Misfit")});
    tblSampleSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblSampleSections->setSelectionMode(QAbstractItemView::SingleSelection);
    tblSampleSections->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblSampleSections->horizontalHeader()->setSectionResizeMode(ColDataset, QHeaderView::Stretch);
    layout->addWidget(tblSampleSections, 1);

    auto *buttons = new QHBoxLayout;
    // Creates the button, stores it in the member passed by reference and appends it to the row,
    // so the order of the calls is the order on screen.
    const auto button = [&](QPushButton *&b, const QString &caption, const char *name) {
        b = new QPushButton(caption, central);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(cmdSampleAdd, QStringLiteral("&Add Section..."), "cmdSampleAdd");
    button(cmdSampleRemove, QStringLiteral("&Remove Section"), "cmdSampleRemove");
    buttons->addStretch(1);
    button(cmdSampleCompute, QStringLiteral("&Compute"), "cmdSampleCompute");
    button(cmdSampleCancel, QStringLiteral("Cancel"), "cmdSampleCancel");
    layout->addLayout(buttons);

    auto *plotRow = new QHBoxLayout;
    cboSamplePlot = new QComboBox(central);
    cboSamplePlot->setObjectName(QStringLiteral("cboSamplePlot"));
    // The items must stand in the order of EllipsoidPlot's values from 0 on, because Figure()
    // casts the chosen index straight to that type.
    for (const EllipsoidPlot plot : {EllipsoidPlot::Flinn, EllipsoidPlot::Hsu, EllipsoidPlot::Stereonet})
        cboSamplePlot->addItem(EllipsoidPlotTitle(plot));
    plotRow->addWidget(new QLabel(QStringLiteral("Plot:"), central));
    plotRow->addWidget(cboSamplePlot);
    plotRow->addStretch(1);
    layout->addLayout(plotRow);
    picSamplePlot = new SamplePlotCanvas(this, central);
    picSamplePlot->setObjectName(QStringLiteral("picSamplePlot"));
    layout->addWidget(picSamplePlot, 2);
    lblSampleResult = new QLabel(central);
    lblSampleResult->setObjectName(QStringLiteral("lblSampleResult"));
    lblSampleResult->setWordWrap(true);
    lblSampleResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblSampleResult);
    lblSampleStatus = new QLabel(central);
    lblSampleStatus->setObjectName(QStringLiteral("lblSampleStatus"));
    lblSampleStatus->setWordWrap(true);
    layout->addWidget(lblSampleStatus);
    setCentralWidget(central);
    resize(720, 720);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuSampleNew = file->addAction(QStringLiteral("&New Sample"), this, &SampleWindow::NewSample);
    mnuSampleNew->setShortcut(QKeySequence::New);
    mnuSampleOpen = file->addAction(QStringLiteral("&Open Sample..."), this, &SampleWindow::OpenSample);
    mnuSampleOpen->setShortcut(QKeySequence::Open);
    mnuSampleSave = file->addAction(QStringLiteral("&Save Sample"), this, [this] { (void)SaveSample(); });
    mnuSampleSave->setShortcut(QKeySequence::Save);
    mnuSampleSaveAs = file->addAction(QStringLiteral("Save Sample &As..."), this, [this] { (void)SaveSampleAs(); });
    mnuSampleSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    mnuSampleExportFigure = file->addAction(QStringLiteral("Export &Figure..."), this, &SampleWindow::ExportFigure);
    file->addSeparator();
    mnuSampleClose = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    mnuSampleClose->setShortcut(QKeySequence::Close);
    file->addSeparator();
    // The entries are made once and without text. ShowRecentFiles fills in caption and path later,
    // so the handler reads the path at the click instead of capturing it here.
    for (size_t k = 0; k < mnuSampleRecent.size(); ++k) {
        mnuSampleRecent[k] = file->addAction(QString(), this, [this, k] {
            if (ConfirmDiscard())
                (void)OpenSampleFile(mnuSampleRecent[k]->data().toString());
        });
        mnuSampleRecent[k]->setObjectName(QStringLiteral("mnuSampleRecent%1").arg(k));
    }
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuSampleUndo = m_undo->createUndoAction(this, QStringLiteral("&Undo"));
    mnuSampleUndo->setShortcut(QKeySequence::Undo);
    mnuSampleRedo = m_undo->createRedoAction(this, QStringLiteral("&Redo"));
    mnuSampleRedo->setShortcut(QKeySequence::Redo);
    edit->addAction(mnuSampleUndo);
    edit->addAction(mnuSampleRedo);
    // The table copies the pointers, so it has to come after all of these actions have been made.
    const std::pair<QAction *, const char *> names[] = {
        {mnuSampleNew, "mnuSampleNew"},       {mnuSampleOpen, "mnuSampleOpen"},
        {mnuSampleSave, "mnuSampleSave"},     {mnuSampleSaveAs, "mnuSampleSaveAs"},
        {mnuSampleExportFigure, "mnuSampleExportFigure"}, {mnuSampleClose, "mnuSampleClose"},
        {mnuSampleUndo, "mnuSampleUndo"},     {mnuSampleRedo, "mnuSampleRedo"}};
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));

    connect(cmdSampleAdd, &QPushButton::clicked, this, &SampleWindow::AddSection);
    connect(cmdSampleRemove, &QPushButton::clicked, this, &SampleWindow::RemoveSection);
    connect(cmdSampleCompute, &QPushButton::clicked, this, &SampleWindow::Compute);
    connect(cmdSampleCancel, &QPushButton::clicked, this, [this] { m_dataset.runner.Cancel(m_job); });
    connect(tblSampleSections, &QTableWidget::cellChanged, this, &SampleWindow::CellEdited);
    connect(tblSampleSections, &QTableWidget::itemSelectionChanged, this, [this] {
        cmdSampleRemove->setEnabled(tblSampleSections->currentRow() >= 0 && !m_sections.empty());
    });
    // A repaint is enough, since the canvas asks Figure() for the chosen plot each time it paints.
    connect(cboSamplePlot, &QComboBox::currentIndexChanged, picSamplePlot, qOverload<>(&QWidget::update));
    // The stack signals when it passes its saved state in either direction, also by undo, which
    // keeps the title's modified mark right.
    connect(m_undo, &QUndoStack::cleanChanged, this, &SampleWindow::ShowTitle);
    // The program's end by the data window's close asks about this sample's changes first.
    if (parent)
        parent->installEventFilter(this);
    // These come last because they write to the menu entries, table, buttons and labels made
    // above.
    ShowRecentFiles();
    ShowSections();
}

SampleWindow::~SampleWindow()
{
    // The job's progress and finished handlers hold a bare pointer to this window, so the job is
    // stopped before anything else goes.
    m_dataset.runner.Stop(m_job);
    // The children go after this window's own parts: what they signal on their way (the undo
    // stack's clean state, the table's selection) must not reach it.
    m_undo->disconnect(this);
    tblSampleSections->disconnect(this);
}

bool SampleWindow::Modified() const
{
    // Undoing back to the saved state makes the sample unmodified again.
    return !m_undo->isClean();
}

void SampleWindow::Status(const QString &text)
{
    lblSampleStatus->setText(text);
}

QString SampleWindow::ShownName() const
{
    return m_path.isEmpty() ? QStringLiteral("untitled") : QFileInfo(m_path).fileName();
}

void SampleWindow::ShowTitle()
{
    // Qt shows its modified mark in place of [*] when setWindowModified is given true, and hides
    // the placeholder otherwise.
    setWindowTitle(QStringLiteral("Tarnwick  Sample  %1[*]").arg(ShownName()));
    setWindowModified(Modified());
}

// Replaces the sections without recording a step. The undo steps call it to apply their state, so
// it must not go through Edit, which would push another step.
void SampleWindow::SetSections(const std::vector<SampleSection> &sections)
{
    m_sections = sections;
    ShowSections();
}

void SampleWindow::Edit(const QString &caption, std::vector<SampleSection> sections)
{
    // Choosing or typing the value already held leaves no empty step in the history.
    if (sections == m_sections)
        return;
    // push runs the step's redo at once, and the callback is what puts the new sections into
    // m_sections; nothing else here assigns them.
    m_undo->push(new SampleEdit(caption, m_sections, std::move(sections),
                                [this](const std::vector<SampleSection> &s) { SetSections(s); }));
}

// Brings the whole window in line with m_sections, the result and the runner's state. It can be
// called at any time after construction, and cells and combo boxes that exist are reused.
void SampleWindow::ShowSections()
{
    // Setting texts and combo indexes below fires the same signals as a user's edit. While this
    // flag is true, CellEdited and the combo handlers return at once; without it, filling the
    // table would push undo steps.
    m_filling = true;
    const int selected = tblSampleSections->currentRow();
    tblSampleSections->setRowCount(int(m_sections.size()));
    const bool current = ResultCurrent();
    for (int row = 0; row < int(m_sections.size()); ++row) {
        const SampleSection &s = m_sections[size_t(row)];
        // Creates the cell on first use and afterwards just updates it. The flags are set each
        // time, as they decide whether the user can type into the cell.
        const auto item = [&](int column, const QString &text, bool editable) {
            QTableWidgetItem *it = tblSampleSections->item(row, column);
            if (!it) {
                it = new QTableWidgetItem;
                tblSampleSections->setItem(row, column, it);
            }
            it->setText(text);
            it->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                                  : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            return it;
        };
        // The cell shows the bare file name; the tool tip gives the path resolved against the
        // sample's own place, which tells apart files of the same name.
        item(ColDataset, QFileInfo(s.dataset).fileName(), false)
            ->setToolTip(ResolvePhotographPath(s.dataset, m_path));
        item(ColDipDirection, Number(s.dipDirection), true);
        item(ColDip, Number(s.dip), true);
        item(ColRefRake, Number(s.refRake), true);
        auto *view = qobject_cast<QComboBox *>(tblSampleSections->cellWidget(row, ColView));
        // The combo box is made once for a row position and keeps that number in its handler. This
        // holds because rows are added and dropped at the end by setRowCount while the sections
        // move up: after removing section 0 of 3, row 2 goes and rows 0 and 1 show the former
        // sections 1 and 2.
        if (!view) {
            view = new QComboBox;
            view->setObjectName(QStringLiteral("cboSampleView%1").arg(row));
            view->addItems({ViewingSideWord(ViewingSide::Upper), ViewingSideWord(ViewingSide::Lower)});
            connect(view, &QComboBox::currentIndexChanged, this, [this, row](int index) {
                if (m_filling || row >= int(m_sections.size()))
                    return;
                // The change is made on a copy, so that Edit can still compare it with the old
                // sections and store both in the undo step.
                auto sections = m_sections;
                sections[size_t(row)].side = index == 0 ? ViewingSide::Upper : ViewingSide::Lower;
                Edit(QStringLiteral("Set View"), sections);
            });
            tblSampleSections->setCellWidget(row, ColView, view);
        }
        view->setCurrentIndex(s.side == ViewingSide::Upper ? 0 : 1);
        auto *method = qobject_cast<QComboBox *>(tblSampleSections->cellWidget(row, ColMethod));
        if (!method) {
            method = new QComboBox;
            method->setObjectName(QStringLiteral("cboSampleMethod%1").arg(row));
            for (const StrainMethod m : kStrainMethods)
                method->addItem(MethodTitle(m));
            connect(method, &QComboBox::currentIndexChanged, this, [this, row](int index) {
                // A combo box without a choice reports -1, which as a size_t would index far
                // beyond kStrainMethods.
                if (m_filling || row >= int(m_sections.size()) || index < 0)
                    return;
                auto sections = m_sections;
                sections[size_t(row)].method = kStrainMethods[size_t(index)];
                Edit(QStringLiteral("Set Method"), sections);
            });
            tblSampleSections->setCellWidget(row, ColMethod, method);
        }
        // The combo box was filled in the order of kStrainMethods, so the method's position there
        // is its index.
        method->setCurrentIndex(int(std::find(kStrainMethods.begin(), kStrainMethods.end(), s.method) -
                                    kStrainMethods.begin()));
        // The section's reading and misfit while the result is of these sections.
        QString ratio, rake, misfit;
        // The sizes are tested because the result may hold fewer sections than the table has rows;
        // such rows keep empty cells. The misfits have their own test, as a section can have a
        // reading without the ellipsoid having a misfit for it.
        if (current && size_t(row) < m_result->sections.size() && m_result->sections[size_t(row)].ok) {
            const SectionReading &r = m_result->sections[size_t(row)].reading;
            ratio = FixedDecimals(r.ratio, 2);
            rake = FixedDecimals(r.rake, 1);
            if (size_t(row) < m_result->ellipsoid.sectionMisfits.size())
                misfit = FixedDecimals(m_result->ellipsoid.sectionMisfits[size_t(row)], 3);
        } else if (current && size_t(row) < m_result->sections.size()) {
            // A section that gave no reading shows its reason in the misfit column.
            misfit = m_result->sections[size_t(row)].error;
        }
        item(ColRatio, ratio, false);
        item(ColRake, rake, false);
        item(ColMisfit, misfit, false)->setToolTip(misfit);
    }
    // The selection is kept by row number, so after a removal it falls on the section that moved
    // up. If the last row was removed, nothing is selected here.
    if (selected >= 0 && selected < int(m_sections.size()))
        tblSampleSections->selectRow(selected);
    m_filling = false;
    cmdSampleRemove->setEnabled(tblSampleSections->currentRow() >= 0 && !m_sections.empty());
    // Compute and Cancel exclude each other: a running or waiting job disables the first and
    // enables the second.
    const bool running = m_dataset.runner.IsActive(m_job);
    cmdSampleCompute->setEnabled(!running && !m_sections.empty());
    cmdSampleCancel->setEnabled(running);
    ShowResult();
    ShowTitle();
}

void SampleWindow::ShowResult()
{
    // An outdated result is still passed on, together with the flag that says so, and is not
    // dropped when the sections change.
    lblSampleResult->setText(SampleResultText(m_result, ResultCurrent()));
    mnuSampleExportFigure->setEnabled(true);
    picSamplePlot->update();
}

EllipsoidFigure SampleWindow::Figure() const
{
    // The index is cast directly, which relies on the order in which the constructor filled the
    // combo box.
    return SampleFigure(EllipsoidPlot(cboSamplePlot->currentIndex()), m_result, ResultCurrent(), m_sections, m_path);
}

void SampleWindow::ShowRecentFiles()
{
    const QStringList files = RecentSampleFiles();
    for (size_t k = 0; k < mnuSampleRecent.size(); ++k) {
        // With two files remembered, entries 0 and 1 show them numbered 1 and 2, and the rest are
        // hidden and emptied.
        const bool used = qsizetype(k) < files.size();
        mnuSampleRecent[k]->setVisible(used);
        mnuSampleRecent[k]->setText(used ? RecentFileCaption(int(k) + 1, files[qsizetype(k)]) : QString());
        mnuSampleRecent[k]->setData(used ? files[qsizetype(k)] : QString());
    }
}

void SampleWindow::RememberRecent(const QString &path)
{
    RememberSampleFile(path);
    ShowRecentFiles();
}

// True when the present sample may be put away. Callers must ask before they change anything,
// since false means that the user wants to keep it.
bool SampleWindow::ConfirmDiscard()
{
    if (!Modified())
        return true;
    switch (m_dataset.Dialogs().AskSaveChanges(
        this, QStringLiteral("Tarnwick"),
        QStringLiteral("The sample \"%1\" has changes that are not saved.").arg(ShownName()))) {
    case platform::SaveChoice::Save:
        // A cancelled file dialog or a failed write gives false here, so the changes are not lost
        // by choosing Save.
        return SaveSample();
    case platform::SaveChoice::Discard:
        return true;
    case platform::SaveChoice::Cancel:
        break;
    }
    return false;
}

void SampleWindow::StartOver(const std::vector<SampleSection> &sections)
{
    // A Compute still under way was asked for the sections being put away: its result must not
    // come into the new sample.
    m_dataset.runner.Stop(m_job);
    m_job = {};
    // Result and history go before SetSections, which redraws the window: the old fit is then not
    // shown with the new sections, and the title shows no modified mark. Undo cannot lead back
    // into the earlier sample.
    m_result.reset();
    m_resultSections.clear();
    m_undo->clear();
    SetSections(sections);
}

void SampleWindow::NewSample()
{
    if (!ConfirmDiscard())
        return;
    // Cleared before StartOver, because the redraw there uses m_path for the title and for
    // resolving the datasets' paths.
    m_path.clear();
    StartOver({});
    Status(QString());
}

void SampleWindow::OpenSample()
{
    if (!ConfirmDiscard())
        return;
    if (const auto path =
            platform::RunOpenDialog(m_dataset.Dialogs(), this, m_lastDialogPath, platform::kFileMustExist))
        (void)OpenSampleFile(*path);
}

bool SampleWindow::OpenSampleFile(const QString &path)
{
    // The file is read completely before anything changes, so a failure leaves the open sample,
    // its path and its history as they were.
    const SampleFileRead read = ReadSampleAt(path);
    if (!read.error.isEmpty()) {
        m_dataset.Dialogs().ShowMessage(this, QStringLiteral("Tarnwick"), read.error,
                                        platform::MessageIcon::Warning);
        return false;
    }
    const SampleContent &content = read.content;
    // Set before StartOver, whose redraw resolves the sections' paths against the new file's
    // place.
    m_path = QFileInfo(path).absoluteFilePath();
    StartOver(content.sections);
    RememberRecent(m_path);
    // Unreadable lines do not stop the opening: two of them give "2 lines were not read: " with
    // the problems joined by semicolons.
    Status(content.linesNotRead > 0 ? QStringLiteral("%1 lines were not read: %2")
                                          .arg(content.linesNotRead)
                                          .arg(content.problems.join(QStringLiteral("; ")))
                                    : QString());
    return true;
}

bool SampleWindow::WriteTo(const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    // The datasets' paths as the sample at its new place should hold them.
    const std::vector<SampleSection> sections = SectionsForPlace(m_sections, m_path, target);
    const SaveResult result = SaveFileBytes(target, WriteSampleFile(sections),
                                            InPlaceSaveAsked(m_dataset, QStringLiteral("the sample")));
    // Up to here no member has been changed, so after a failed save the sample is still modified
    // and still belongs to its old path.
    if (!result.saved()) {
        m_dataset.Dialogs().ShowMessage(this, QStringLiteral("Tarnwick"),
                                        result.message(QStringLiteral("the sample")),
                                        platform::MessageIcon::Warning);
        return false;
    }
    // Paths re-expressed for the new place are no edit of the sample: the same files.
    const bool resultWasCurrent = ResultCurrent();
    // ResultCurrent was asked before this assignment. m_resultSections then gets the same
    // rewritten paths, so that saving alone does not make the result count as outdated.
    m_sections = sections;
    if (resultWasCurrent)
        m_resultSections = sections;
    m_path = target;
    // The recorded steps hold paths written for the old place, so they are dropped. A save
    // therefore also ends what can be undone.
    m_undo->clear();
    m_undo->setClean();
    ShowSections();
    RememberRecent(target);
    Status(QStringLiteral("Saved %1.").arg(QFileInfo(target).fileName()));
    return true;
}

bool SampleWindow::SaveSample()
{
    return m_path.isEmpty() ? SaveSampleAs() : WriteTo(m_path);
}

bool SampleWindow::SaveSampleAs()
{
    QString name = m_path.isEmpty() ? QStringLiteral("sample.csv") : m_path;
    const auto path =
        platform::RunSaveDialog(m_dataset.Dialogs(), this, name, platform::kOverwritePrompt, {kSampleFilter});
    // A cancelled dialog gives false, which ConfirmDiscard takes as a wish to keep the sample.
    return path && WriteTo(*path);
}

void SampleWindow::AddSection()
{
    const auto path =
        platform::RunOpenDialog(m_dataset.Dialogs(), this, m_lastDialogPath, platform::kFileMustExist);
    if (!path)
        return;
    SampleSection s;
    // The path is expressed for the sample's place, the same m_path against which ShowSections
    // resolves it.
    s.dataset = PhotographPathForFile(*path, m_path);
    // A new section starts out vertical; the user then sets its angles in the table.
    s.dip = 90;
    auto sections = m_sections;
    sections.push_back(s);
    Edit(QStringLiteral("Add Section"), sections);
    // By now Edit has run SetSections, so m_sections includes the new section and its row exists.
    tblSampleSections->selectRow(int(m_sections.size()) - 1);
}

void SampleWindow::RemoveSection()
{
    const int row = tblSampleSections->currentRow();
    // currentRow is -1 when the table has no current cell.
    if (row < 0 || row >= int(m_sections.size()))
        return;
    auto sections = m_sections;
    sections.erase(sections.begin() + row);
    Edit(QStringLiteral("Remove Section"), sections);
}

void SampleWindow::CellEdited(int row, int column)
{
    if (m_filling || row < 0 || row >= int(m_sections.size()))
        return;
    // Just the three angles are typed in; view and method have combo boxes with handlers of their
    // own, and the other columns are filled by the program.
    if (column != ColDipDirection && column != ColDip && column != ColRefRake)
        return;
    const SectionAngle angle = column == ColDipDirection ? SectionAngle::DipDirection
                               : column == ColDip        ? SectionAngle::Dip
                                                         : SectionAngle::RefRake;
    auto sections = m_sections;
    // Works on the section in the copy, so a refused text leaves m_sections untouched. A refusal
    // that is not empty says why.
    const auto [caption, refusal] = ChangeSectionAngle(sections[size_t(row)], angle, tblSampleSections->item(row, column)->text());
    if (!refusal.isEmpty()) {
        Status(refusal);
        ShowSections(); // the cell shows the section's value again
        return;
    }
    Status(QString());
    Edit(caption, sections);
    // Needed even when Edit finds no change and returns without a redraw: if 45.0 is typed over 45
    // and read as the same angle, this puts "45" back in the cell.
    ShowSections();
}

void SampleWindow::Compute()
{
    AnalysisRunner &runner = m_dataset.runner;
    // The window has one job at a time, as m_job could not refer to a second one.
    if (runner.IsActive(m_job) || m_sections.empty())
        return;
    // The job and its result handler keep this copy. If the user edits the table during the run,
    // the result is still stored with the sections it was made from.
    const std::vector<SampleSection> sections = m_sections;
    QPointer<SampleWindow> self(this);
    AnalysisJob job = SampleFitJob(sections, m_path, [self, sections](SampleFit fit) {
        // The window may be gone when the result arrives; the guarded pointer is then null.
        if (!self)
            return;
        self->m_result = std::move(fit);
        self->m_resultSections = sections;
        self->ShowSections();
    });
    // The sections are read from their files: the data window's points do not touch the job.
    job.progress = [this](const QString &text) { Status(text); };
    job.finished = [this](AnalysisOutcome outcome) { ComputeEnded(outcome); };
    m_job = runner.Start(this, std::move(job));
    // The runner may be busy with another analysis, in which case the job is queued and the status
    // says so.
    Status(runner.StateOf(m_job) == AnalysisRunner::State::Waiting
               ? QStringLiteral("Waiting for another analysis to end...")
               : QStringLiteral("Computing..."));
    // Redrawn now that m_job is set, which disables Compute and enables Cancel.
    ShowSections();
}

void SampleWindow::ComputeEnded(AnalysisOutcome outcome)
{
    // Reset before ShowSections, so that the redraw finds no active job and offers Compute again.
    m_job = {};
    if (outcome == AnalysisOutcome::Cancelled)
        Status(QStringLiteral("Compute was cancelled."));
    else
        Status(m_result && m_result->ok() ? QStringLiteral("Computed.") : QString());
    ShowSections();
}

void SampleWindow::ExportFigure()
{
    // The result text is part of the figure, so its height is added: a plot of 500 by 300 with a
    // text 40 high gives 500 by 340.
    const QSize pixels = picSamplePlot->size() + QSize(0, lblSampleResult->height());
    const auto chosen = AskFigureChoices(m_dataset.Dialogs(), this, m_dataset.workspace.figureChoices.sample,
                                         true, false, pixels);
    if (!chosen)
        return;
    const FigureOptions options = *chosen;
    EllipsoidFigure figure = Figure();
    // Without a legend the result lines are left out; the axes choice decides about the labels.
    // Both act on this local figure, so the window's own plot stays as it is.
    if (!options.legend)
        figure.lines.clear();
    figure.labels = options.axes;
    const QString base = m_path.isEmpty() ? QString() : QFileInfo(m_path).completeBaseName();
    // The suggested name takes its ending from the title's first word: a title that begins with
    // "Flinn " adds "-flinn". An unsaved sample has an empty base.
    const FigureExport done = ExportFigureFile(
        m_dataset, this,
        FigureFileName(base, QStringLiteral("sample"),
                       QLatin1Char('-') + figure.title.section(QLatin1Char(' '), 0, 0).toLower(),
                       options.format),
        options, [&] { return EllipsoidFigureDrawing(figure, FigureSizeOnPaper(options, QSizeF(pixels))); },
        QStringLiteral("the figure"));
    // There are three endings: no file chosen leaves the status alone, a missing save result shows
    // the refusal, and otherwise the save itself says whether it worked.
    if (!done.chosen)
        return;
    if (!done.saved)
        Status(done.refusal);
    else
        Status(done.saved->saved() ? QStringLiteral("Exported %1.").arg(QFileInfo(done.path).fileName())
                                   : done.saved->message(QStringLiteral("the figure")));
}

void SampleWindow::closeEvent(QCloseEvent *event)
{
    // An accepted close hides the window without destroying it, as no delete-on-close is set;
    // AddSampleItems finds it again later.
    if (ConfirmDiscard())
        event->accept();
    else
        event->ignore();
}

bool SampleWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the data window this one belongs to. If the user keeps the sample, the close is
    // marked as ignored and returning true keeps it from the data window's own handler.
    if (watched == parent() && event->type() == QEvent::Close && Modified() && !ConfirmDiscard()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void SampleWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken over just while a job is active; otherwise it goes on to the base class.
    if (event->key() == Qt::Key_Escape && m_dataset.runner.IsActive(m_job)) {
        m_dataset.runner.Cancel(m_job);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool ConfirmSampleDiscard(QWidget *dataWindow)
{
    // The sample window is a direct child of the data window, so the search stops at that level.
    // If none has been made, there is nothing to ask about.
    auto *window = dataWindow->findChild<SampleWindow *>(QString(), Qt::FindDirectChildrenOnly);
    return !window || window->ConfirmDiscard();
}

void AddSampleItems(Dataset &dataset, QMenu *file, QWidget *dataWindow)
{
    // Finds the data window's sample window or makes it on first use, so both menu items work on
    // the same one. It is brought to the front before any question or file dialog appears.
    const auto window = [&dataset, dataWindow] {
        auto *w = dataWindow->findChild<SampleWindow *>(QString(), Qt::FindDirectChildrenOnly);
        if (!w)
            w = new SampleWindow(dataset, dataWindow);
        BringToFront(w);
        return w;
    };
    QAction *newSample = file->addAction(QStringLiteral("New Sa&mple..."), dataWindow, [window] { window()->NewSample(); });
    newSample->setObjectName(QStringLiteral("mnuFileNewSample"));
    QAction *openSample =
        file->addAction(QStringLiteral("Open Sampl&e..."), dataWindow, [window] { window()->OpenSample(); });
    openSample->setObjectName(QStringLiteral("mnuFileOpenSample"));
}

} // namespace fry
