#pragma once

#include "core/output/figure.h"
#include "workflow/analysisrunner.h"
#include "workflow/shape_routines.h"

#include <QMainWindow>

class QAction;
class QLabel;

namespace fry {

class Dataset;

class RfPhiCanvas;

// The Rf/phi view: the grains' axial ratios against their long axes' angles with the curves of
// the fitted strain, the fit's line below, and the plot as a figure. The fit runs on the
// analysis runner when the view opens and whenever the points change.
class RfPhiWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RfPhiWindow(Dataset &dataset, QWidget *parent = nullptr);
    ~RfPhiWindow() override = default;
    RfPhiWindow(const RfPhiWindow &) = delete;
    RfPhiWindow &operator=(const RfPhiWindow &) = delete;

    // The fit shown; ok is false until the first fit has come back.
    [[nodiscard]] const RfPhiResult &Result() const { return m_result; }
    // The figure as the view shows it.
    [[nodiscard]] RfPhiFigure Figure() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // True while a fit for the points of now is on the runner or waiting for it.
    [[nodiscard]] bool FitPending() const;
    void StartFit();
    void FitEnded(AnalysisOutcome outcome);
    void TakeResult(const RfPhiResult &result);
    void ShowFitLine();
    void mnuFileExportFigure_Click();

    RfPhiCanvas *picRfPhi;
    QLabel *lblRfPhiFit;
    QLabel *lblThetaFit;
    QLabel *lblRfPhiStatus;
    QAction *mnuFileExportFigure;
    QAction *mnuFileClose;

    Dataset &m_dataset;
    RfPhiResult m_result;
    bool m_stale = true;  // the points changed since the fit shown was started
    AnalysisHandle m_fit; // this view's fit on the runner
};

} // namespace fry
