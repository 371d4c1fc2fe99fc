/*
 * Shows the Rf/φ plot of a dataset's grains and keeps its fit up to date. A change of points sets
 * m_stale and, if the window is visible, StartFit hands a job to the analysis runner; a hidden
 * window waits for showEvent. The result comes back through TakeResult and the job's end through
 * FitEnded. Canvas and export both draw what Figure() returns, which depends on m_stale, the
 * runner's state and the label texts.
 */
#include "ui/rfphiwindow.h"
#include "workflow/workspace.h"
#include "platform/dialogs.h"

#include "core/document/document.h"
#include "core/output/rfphiplot.h"
#include "ui/figuredialog.h"

#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace fry {

// Paints the plot of the view's figure into its whole area.
class RfPhiCanvas : public QWidget
{
public:
    explicit RfPhiCanvas(const RfPhiWindow *view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setMinimumSize(240, 180);
        // Qt no longer clears the background, so the paint below has to cover the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Built anew at each paint, so an update() is enough to bring a changed state onto the
        // canvas.
        const RfPhiFigure figure = m_view->Figure();
        PaintRfPhiPlot(painter, QRectF(rect()), figure.grains, figure.fit, figure.style);
    }

private:
    const RfPhiWindow *m_view;
};

RfPhiWindow::RfPhiWindow(Dataset &dataset, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_dataset(dataset)
{
    setObjectName(QStringLiteral("frmRfPhi"));
    setWindowTitle(QStringLiteral("Tarnwick  Rf/φ Plot"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    picRfPhi = new RfPhiCanvas(this, central);
    picRfPhi->setObjectName(QStringLiteral("picRfPhi"));
    lblRfPhiFit = new QLabel(central);
    lblRfPhiFit->setObjectName(QStringLiteral("lblRfPhiFit"));
    lblRfPhiFit->setWordWrap(true);
    lblRfPhiFit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblThetaFit = new QLabel(central);
    lblThetaFit->setObjectName(QStringLiteral("lblThetaFit"));
    lblThetaFit->setWordWrap(true);
    lblThetaFit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRfPhiStatus = new QLabel(central);
    lblRfPhiStatus->setObjectName(QStringLiteral("lblRfPhiStatus"));
    layout->addWidget(picRfPhi, 1);
    layout->addWidget(lblRfPhiFit);
    layout->addWidget(lblThetaFit);
    layout->addWidget(lblRfPhiStatus);
    setCentralWidget(central);
    resize(560, 480);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileExportFigure =
        file->addAction(QStringLiteral("Export &Figure..."), this, &RfPhiWindow::mnuFileExportFigure_Click);
    mnuFileExportFigure->setObjectName(QStringLiteral("mnuFileExportFigure"));
    mnuFileClose = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    mnuFileClose->setObjectName(QStringLiteral("mnuFileClose"));
    mnuFileClose->setShortcut(QKeySequence::Close);

    const Document &document = m_dataset.document;
    // A hidden window just takes note of the change; the fit then starts in showEvent, and several
    // changes made meanwhile cost one fit.
    const auto changed = [this] {
        m_stale = true;
        if (isVisible())
            StartFit();
    };
    // Queued: a load tells of new points before it has stored their grains.
    connect(&document, &Document::PointsReplaced, this, changed, Qt::QueuedConnection);
    connect(&document, &Document::PointAdded, this, changed, Qt::QueuedConnection);
    connect(&document, &Document::PointRemoved, this, changed, Qt::QueuedConnection);
    // The reference line alters the text of the result but needs no new fit.
    connect(&document, &Document::RefLineChanged, this, &RfPhiWindow::ShowFitLine);
}

RfPhiFigure RfPhiWindow::Figure() const
{
    RfPhiFigure figure;
    // While a fit is on its way the grains of now show without curves.
    if (m_stale || FitPending()) {
        figure.grains = m_dataset.document.Grains();
    } else {
        // The grains come from the result and not from the document, so that points and curves
        // belong to the same fit.
        figure.grains = m_result.grains;
        figure.fit = m_result.fit;
    }
    // Taken from the labels, so an exported figure carries the same words as the window.
    figure.lines = {lblRfPhiFit->text()};
    if (!lblThetaFit->text().isEmpty())
        figure.lines << lblThetaFit->text();
    figure.title = QStringLiteral("Rf/φ plot of %1").arg(m_dataset.document.State().name);
    return figure;
}

void RfPhiWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_stale && !FitPending())
        StartFit();
}

void RfPhiWindow::StartFit()
{
    const Document &document = m_dataset.document;
    // Without grains there is nothing to fit: the old result is emptied and no job is started.
    // m_stale is cleared before the lines are shown.
    if (!document.HasGrains()) {
        m_result = {};
        m_stale = false;
        ShowFitLine();
        return;
    }
    // Called while m_stale is still true, so the label says that a fit is under way before the job
    // exists.
    ShowFitLine();
    // A fit of older points still on the runner gives way to this one.
    QPointer<RfPhiWindow> view(this);
    AnalysisJob job = RfPhiJob(document, [view](const RfPhiResult &result) {
        if (view)
            view->TakeResult(result);
    });
    job.finished = [this](AnalysisOutcome outcome) { FitEnded(outcome); };
    m_fit = m_dataset.runner.Start(this, std::move(job));
    // Cleared after Start, so that if the end of an older fit is told during that call, the mark
    // FitEnded sets does not stay on the new one.
    m_stale = false;
    picRfPhi->update();
}

bool RfPhiWindow::FitPending() const
{
    return m_dataset.runner.IsActive(m_fit);
}

void RfPhiWindow::FitEnded(AnalysisOutcome outcome)
{
    // Dropped because the points changed: the change starts a fit of the points of now.
    if (outcome != AnalysisOutcome::Delivered)
        m_stale = true;
    // If the fit was not delivered, m_stale makes Figure() drop the curves, and the next showEvent
    // can start another fit.
    ShowFitLine();
}

void RfPhiWindow::TakeResult(const RfPhiResult &result)
{
    m_result = result;
    ShowFitLine();
    picRfPhi->update();
}

void RfPhiWindow::ShowFitLine()
{
    // Tested first, because m_stale can also be true for a dataset without grains, and no fit
    // would then be coming.
    if (!m_dataset.document.HasGrains()) {
        lblRfPhiFit->setText(QStringLiteral("Rf/φ: no grain shapes (the dataset has no grain lines)"));
        lblThetaFit->clear();
    } else if (FitPending() || m_stale) {
        lblRfPhiFit->setText(
            QStringLiteral("Rf/φ: fitting %1 grains...").arg(m_dataset.document.Grains().size()));
        lblThetaFit->clear();
    } else {
        lblRfPhiFit->setText(RfPhiResultLine(m_result, m_dataset.document));
        lblThetaFit->setText(ThetaResultLine(m_result, m_dataset.document));
    }
    mnuFileExportFigure->setEnabled(m_dataset.document.HasGrains());
    picRfPhi->update();
}

void RfPhiWindow::mnuFileExportFigure_Click()
{
    // The figure carries the result lines as well, so their height is added: a plot of 540 by 300
    // with two labels 17 high gives 540 by 334.
    const QSize pixels = picRfPhi->size() + QSize(0, lblRfPhiFit->height() + lblThetaFit->height());
    const auto options = AskFigureChoices(m_dataset.Dialogs(), this, m_dataset.workspace.figureChoices.rfPhi,
                                          true, false, pixels);
    if (!options)
        return;
    const QString line = ExportRfPhiFigure(m_dataset, this, Figure(), *options, QSizeF(pixels));
    // Figure() is called after the choices are made, so it holds the fit of that moment. An empty
    // line leaves the status as it was.
    if (!line.isEmpty())
        lblRfPhiStatus->setText(line);
}

} // namespace fry
