/*
 * Shows the strain methods' results in a dock and lets the user edit the centre error they depend
 * on. The document holds the results: the dock redraws its table, picture and status from the
 * document's state whenever a connected signal arrives. Compute hands a job to the shared runner,
 * whose callbacks report progress and finally reach Ended, which resets the buttons and refreshes
 * the view. The centre error dialog only collects a value; the menu handler applies it to the
 * document as an edit.
 */
#include "ui/methodsdock.h"
#include "platform/dialogs.h"

#include "core/document/document.h"
#include "core/model/lengthscale.h"
#include "platform/clipboard.h"
#include "workflow/workspace.h"
#include "workflow/commands.h"
#include "workflow/figurefile_routines.h"
#include "workflow/methods_routines.h"
#include "ui/figuredialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fry {

namespace {

constexpr int kMinResamples = 50;
constexpr int kMaxResamples = 5000;

// The methods picture of the document's results, painted into the whole widget.
class MethodsPicture : public QWidget
{
public:
    MethodsPicture(const Document &document, QWidget *parent) : QWidget(parent), m_document(document)
    {
        setMinimumSize(360, 170);
        // Qt no longer clears the background before a paint event, so paintEvent has to cover the
        // whole rectangle or old pixels would remain.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The figure is made afresh from the document at each paint, with nothing cached, so a
        // plain update() is enough to bring the picture up to date.
        PaintMethodsFigure(painter, QRectF(rect()), MethodsFigureOf(m_document.State()));
    }

private:
    const Document &m_document;
};

} // namespace

MethodsDock::MethodsDock(Dataset &dataset, QWidget *parent)
    : QDockWidget(QStringLiteral("Strain Methods"), parent), m_dataset(dataset)
{
    setObjectName(QStringLiteral("dockStrainMethods"));
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    // The row count is fixed here and ShowMethods does not change it, so MethodsTableRows has to
    // deliver rows that fit kStrainMethods.
    tblMethods = new QTableWidget(int(kStrainMethods.size()), int(MethodsTableHeader().size()), client);
    tblMethods->setObjectName(QStringLiteral("tblMethods"));
    tblMethods->setHorizontalHeaderLabels(MethodsTableHeader());
    tblMethods->verticalHeader()->hide();
    tblMethods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMethods->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblMethods->horizontalHeader()->setStretchLastSection(true);
    lblStatus = new QLabel(client);
    lblStatus->setObjectName(QStringLiteral("lblMethodsStatus"));
    lblStatus->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    cmdCompute = new QPushButton(QStringLiteral("&Compute"), client);
    cmdCompute->setObjectName(QStringLiteral("cmdComputeMethods"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), client);
    cmdCancel->setObjectName(QStringLiteral("cmdCancelMethods"));
    // Compute and Cancel are enabled in opposition: Compute() swaps them when a job starts and
    // Ended() swaps them back.
    cmdCancel->setEnabled(false);
    cmdCopy = new QPushButton(QStringLiteral("Copy &Table"), client);
    cmdCopy->setObjectName(QStringLiteral("cmdCopyMethods"));
    spnResamples = new QSpinBox(client);
    spnResamples->setObjectName(QStringLiteral("spnMethodsResamples"));
    // The range must be set before the value, because a spin box clamps to its current range. With
    // the default range of 0 to 99, a value of 200 would be cut to 99.
    spnResamples->setRange(kMinResamples, kMaxResamples);
    spnResamples->setValue(StrainMethodOptions().resamples);
    spnResamples->setSuffix(QStringLiteral(" resamples"));
    buttons->addWidget(cmdCompute);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(spnResamples);
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    picMethods = new MethodsPicture(m_dataset.document, client);
    picMethods->setObjectName(QStringLiteral("picMethods"));
    cmdExportPicture = new QPushButton(QStringLiteral("Export &Figure..."), client);
    cmdExportPicture->setObjectName(QStringLiteral("cmdExportMethodsFigure"));
    cmdCopyPicture = new QPushButton(QStringLiteral("Copy &Picture..."), client);
    cmdCopyPicture->setObjectName(QStringLiteral("cmdCopyMethodsPicture"));
    buttons->addWidget(cmdExportPicture);
    buttons->addWidget(cmdCopyPicture);
    // The table and its picture side by side.
    auto *results = new QHBoxLayout;
    results->addWidget(tblMethods, 3);
    results->addWidget(picMethods, 2);
    layout->addLayout(results);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    setWidget(client);
    resize(1180, 260);

    connect(cmdCompute, &QPushButton::clicked, this, &MethodsDock::Compute);
    connect(cmdExportPicture, &QPushButton::clicked, this, [this] { ExportPicture(false); });
    connect(cmdCopyPicture, &QPushButton::clicked, this, [this] { ExportPicture(true); });
    connect(cmdCancel, &QPushButton::clicked, this, &MethodsDock::CancelCompute);
    connect(cmdCopy, &QPushButton::clicked, this, [this] {
        // The text comes from the document's state rather than from the table's cells, so the
        // whole table is copied whatever is selected, and results shown as stale are copied too.
        const DocumentState &s = m_dataset.document.State();
        auto *data = new QMimeData;
        data->setText(MethodsTableText(MethodsTableRows(s.methodFits, s.gRefAngle), s.gRefSlope.has_value()));
        platform::PutMimeDataOnClipboard(data);
    });
    const Document &document = m_dataset.document;
    // Every change that can make the results stale comes with one of these.
    connect(&document, &Document::ResultsChanged, this, &MethodsDock::ShowMethods);
    connect(&document, &Document::PointAdded, this, &MethodsDock::ShowMethods);
    connect(&document, &Document::PointRemoved, this, &MethodsDock::ShowMethods);
    connect(&document, &Document::PointsReplaced, this, &MethodsDock::ShowMethods);
    connect(&document, &Document::CentreErrorChanged, this, &MethodsDock::ShowMethods);
    connect(&document, &Document::RefLineChanged, this, &MethodsDock::ShowMethods);
    // The signals report later changes only; this call shows what the document already holds when
    // the dock is created.
    ShowMethods();
}

// The callbacks set in Compute capture this dock and write to its label, so a job still running
// afterwards would call into a destroyed object.
MethodsDock::~MethodsDock()
{
    // The job holds no pointer into the table, but must not outlive its window.
    m_dataset.runner.Stop(m_job);
}

bool MethodsDock::Running() const
{
    return m_dataset.runner.IsActive(m_job);
}

// Leaves the buttons and m_job as they are: they are reset in Ended, when the runner reports the
// outcome.
void MethodsDock::CancelCompute()
{
    m_dataset.runner.Cancel(m_job);
}

// Rebuilds the table, repaints the picture and chooses the status text, all from the document's
// current state. It may be called at any time, also while a job runs.
void MethodsDock::ShowMethods()
{
    const DocumentState &s = m_dataset.document.State();
    const bool any = HasMethodFits(s);
    const bool current = MethodFitsCurrent(s);
    const std::vector<QStringList> rows = MethodsTableRows(s.methodFits, s.gRefAngle);
    // The headers depend on whether a reference line is set, so they are renewed along with the
    // rows.
    tblMethods->setHorizontalHeaderLabels(MethodsTableHeader(s.gRefSlope.has_value()));
    const QColor stale = palette().color(QPalette::Disabled, QPalette::Text);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c) {
            auto *item = new QTableWidgetItem(rows[size_t(r)][c]);
            // Results that no longer match the document stay readable but take the disabled text
            // colour. Without any fits there is nothing to mark as stale.
            if (any && !current)
                item->setForeground(stale);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // refreshes do not pile up items.
            tblMethods->setItem(r, c, item);
        }
    tblMethods->resizeColumnsToContents();
    picMethods->update();
    // While a job runs, the label belongs to its progress messages. The table and picture above
    // have been refreshed all the same.
    if (Running())
        return;
    // The order of the cases matters. A message from Ended comes first, and the centre error case
    // must precede the general stale case, which would otherwise catch it and blame the points.
    if (!m_outcome.isEmpty())
        lblStatus->setText(m_outcome);
    else if (!any)
        lblStatus->setText(QStringLiteral("Press Compute to run the strain methods on these points."));
    else if (!current && MethodFitsStaleByCentreError(s))
        lblStatus->setText(QStringLiteral("The centre error has changed since these results: press Compute."));
    else if (!current)
        lblStatus->setText(QStringLiteral("The points have changed since these results: press Compute."));
    else {
        const QString resamples = MethodsResamplesText(s.methodFits);
        QString text = resamples.isEmpty() ? QStringLiteral("Results for the points as they are.")
                                           : QStringLiteral("Results for the points as they are (%1).").arg(resamples);
        const QString disagreement = MethodsDisagreementText(s.methodFits);
        if (!disagreement.isEmpty())
            text += QLatin1Char(' ') + disagreement;
        lblStatus->setText(text);
    }
}

void MethodsDock::ExportPicture(bool toClipboard)
{
    const auto options =
        AskFigureChoices(m_dataset.Dialogs(), this, m_dataset.workspace.figureChoices.methodsFigure, true,
                         false, picMethods->size());
    if (!options)
        return;
    // Read after the dialog has closed, so the figure shows the document as it is when the choices
    // are confirmed.
    const MethodsFigure figure = MethodsFigureOf(m_dataset.document.State());
    if (toClipboard) {
        const QImage image = MethodsFigureImage(figure, *options, QSizeF(picMethods->size()));
        // A null image must not reach the clipboard: returning here leaves the clipboard's present
        // content in place.
        if (image.isNull()) {
            lblStatus->setText(QStringLiteral("The picture could not be drawn at that size: nothing was copied."));
            return;
        }
        platform::PutBitmapOnClipboard(image);
        lblStatus->setText(QStringLiteral("Copied the methods picture."));
        return;
    }
    const QString line = ExportMethodsFigure(m_dataset, this, figure, *options, QSizeF(picMethods->size()));
    // An empty line means there is nothing to report, and the earlier status text stays.
    if (!line.isEmpty())
        lblStatus->setText(line);
}

void MethodsDock::Compute()
{
    AnalysisRunner &runner = m_dataset.runner;
    // Starting again would overwrite m_job, and with it the handle that Cancel and the destructor
    // need to reach the running job.
    if (runner.IsActive(m_job))
        return;
    // The resample count is read once, here; turning the spin box during a run affects the next
    // run.
    AnalysisJob job = StrainMethodsJob(m_dataset.document, spnResamples->value());
    job.progress = [this](const QString &text) { lblStatus->setText(text); };
    job.finished = [this](AnalysisOutcome outcome) { Ended(outcome); };
    // This relies on Start returning before the finished callback runs. Ended clears m_job and
    // enables Compute, and the lines from here on would undo both.
    m_job = runner.Start(this, std::move(job));
    m_outcome.clear();
    cmdCompute->setEnabled(false);
    cmdCancel->setEnabled(true);
    // The runner may hold the job back while another analysis is active, so the first text depends
    // on the state it was given. Progress messages replace it later.
    lblStatus->setText(runner.StateOf(m_job) == AnalysisRunner::State::Waiting
                           ? QStringLiteral("Waiting for another analysis to end...")
                           : QStringLiteral("Computing..."));
}

void MethodsDock::Ended(AnalysisOutcome outcome)
{
    // The handle is cleared before ShowMethods is called, because that method skips the status
    // text while Running() is true.
    m_job = {};
    cmdCompute->setEnabled(true);
    cmdCancel->setEnabled(false);
    // Other outcomes leave m_outcome empty, so ShowMethods picks the status from the state of the
    // results.
    if (outcome == AnalysisRunner::Outcome::Cancelled)
        m_outcome = QStringLiteral("Cancelled: the results shown are the earlier ones.");
    else if (outcome == AnalysisRunner::Outcome::Dropped)
        m_outcome = QStringLiteral("The points changed while the methods ran: press Compute again.");
    ShowMethods();
    // The message lasts for one refresh; the next change to the document brings back the usual
    // status text.
    m_outcome.clear();
}

CentreErrorDialog::CentreErrorDialog(const Document &document, QWidget *parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Centre Error"));
    setObjectName(QStringLiteral("frmCentreError"));
    const DocumentState &s = m_document.State();
    auto *layout = new QVBoxLayout(this);
    auto *explain =
        new QLabel(QStringLiteral("The error of each digitized centre, as a standard deviation per "
                                  "coordinate (0: the rounding to whole data units only):"),
                   this);
    explain->setWordWrap(true);
    auto *row = new QHBoxLayout;
    // The value is shown in the document's length unit, not in data units, and in the C locale, so
    // the decimal sign is a point on every system. ErrorInDataUnits parses with the same locale
    // and converts back.
    txtCentreError = new QLineEdit(QLocale::c().toString(s.scale.FromDataUnits(s.centreError), 'g', 6), this);
    txtCentreError->setObjectName(QStringLiteral("txtCentreError"));
    row->addWidget(txtCentreError);
    row->addWidget(new QLabel(s.scale.UnitLabel(), this));
    lblSpacing = new QLabel(this);
    lblSpacing->setObjectName(QStringLiteral("lblCentreSpacing"));
    lblSpacing->setWordWrap(true);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOK = box->button(QDialogButtonBox::Ok);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    layout->addWidget(explain);
    layout->addLayout(row);
    layout->addWidget(lblSpacing);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The error means most beside the spacing of the centres: a tenth of it blurs the vacancy.
    const double spacing = MeanNearestPointDistance(m_document.Points());
    // Runs on each edit of the text and keeps OK disabled while the input is invalid. The spacing
    // and the scale are copied in once, which suffices while the modal dialog is open.
    const auto update = [this, spacing, scale = s.scale] {
        const std::optional<double> error = ErrorInDataUnits();
        cmdOK->setEnabled(error.has_value());
        // Without a positive spacing there is nothing to compare with, and the percentage would
        // divide by zero. The label stays empty, but OK still follows the input.
        if (spacing <= 0) {
            lblSpacing->setText(QString());
        } else if (!error) {
            lblSpacing->setText(QStringLiteral("Give a number of 0 or more."));
        } else {
            // Both numbers in the ratio are in data units: a spacing of 200 and an error of 5 give
            // 100 * 5 / 200, shown as 2.5 %.
            lblSpacing->setText(
                QStringLiteral("The mean nearest-neighbour distance is %1: this error is %2 % of it.")
                    .arg(LengthText(spacing, scale), QString::number(100 * *error / spacing, 'f', 1)));
        }
    };
    connect(txtCentreError, &QLineEdit::textChanged, this, update);
    // textChanged has not fired for the initial text, so the first state of OK and the label is
    // set by hand.
    update();
}

// Returns nothing for text that is empty, not a number, infinite or negative; 0 is valid. The
// caller reads it after the dialog has closed, which works because the line edit lives as long as
// the dialog object.
std::optional<double> CentreErrorDialog::ErrorInDataUnits() const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(txtCentreError->text().trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return m_document.State().scale.ToDataUnits(value);
}

void AddStrainMethodsItems(Dataset &dataset, QMainWindow *window, QMenu *options)
{
    options->addSeparator();
    // Each window gets at most one dock, created at first use and found again as the window's
    // child. Closing it merely hides it, so choosing the item again brings back the same dock,
    // including a job in progress.
    QAction *compare = options->addAction(QStringLiteral("Compare &Methods..."), window, [&dataset, window] {
        auto *dock = window->findChild<MethodsDock *>();
        if (!dock) {
            dock = new MethodsDock(dataset, window);
            window->addDockWidget(Qt::BottomDockWidgetArea, dock);
            // Floating, so that the window's own layout stays as it is until the user docks it.
            dock->setFloating(true);
        }
        dock->show();
        dock->raise();
    });
    compare->setObjectName(QStringLiteral("mnuOptionsCompareMethods"));
    QAction *error = options->addAction(QStringLiteral("Centre &Error..."), window, [&dataset, window] {
        CentreErrorDialog dialog(dataset.document, window);
        if (!dataset.Dialogs().RunModal(dialog))
            return;
        const std::optional<double> e = dialog.ErrorInDataUnits();
        // The check for a missing value guards the dereference. An unchanged value ends here, so
        // confirming the same error makes no edit and does not turn current results stale.
        if (!e || *e == dataset.document.State().centreError)
            return;
        RunEdit(dataset, EditKind::SetCentreError, [e](Document &d) { d.SetCentreError(*e); });
    });
    error->setObjectName(QStringLiteral("mnuOptionsCentreError"));
}

} // namespace fry
