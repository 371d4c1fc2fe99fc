#pragma once

#include "workflow/detect_routines.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace fry {

// Data > Detect Grains: the detector's few choices, a preview of the grains it finds drawn over
// the photograph (detected again whenever a choice changes), and the buttons that accept them
// as points or reject them. Modeless, so that the candidates can be edited on the plot.
class DetectGrainsDialog : public QDialog
{
    Q_OBJECT
public:
    // `viewArea` gives the data plot's visible area in data units, for Accept in View.
    DetectGrainsDialog(QWidget *parent, std::function<QRectF()> viewArea);

    [[nodiscard]] GrainReview &Review() { return m_review; }
    // Shows the dialog and detects with its choices.
    void Open();

private:
    [[nodiscard]] GrainReviewOptions Options() const;
    void ChoiceChanged();
    void ShowReview();
    void ShowProgress(const QString &text);
    void AcceptCandidates(bool inView);

    GrainReview m_review;
    std::function<QRectF()> m_viewArea;
    QTimer m_debounce;
    QComboBox *cboPolarity;
    QDoubleSpinBox *spnSmoothing;
    QComboBox *cboThreshold;
    QSpinBox *spnMinArea;
    QSpinBox *spnMaxArea;
    QCheckBox *chkSplit;
    QCheckBox *chkIncludeBorder;
    QLabel *lblCount;
    QPushButton *cmdAcceptAll;
    QPushButton *cmdAcceptInView;
    QPushButton *cmdReject;
    QPushButton *cmdCancel;
};

} // namespace fry
