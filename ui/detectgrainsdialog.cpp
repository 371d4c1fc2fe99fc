/*
 * Lets the user choose how grains are detected, starts detections and accepts or rejects the
 * candidates found. Changed detection choices restart a short timer, and when it runs out Options
 * gathers the widgets' values for m_review, which holds the candidates and the detection state.
 * The review's Changed signal comes back to ShowReview, which sets the label and buttons from that
 * state. Closing the dialog stops the timer and clears the review.
 */
#include "ui/detectgrainsdialog.h"

#include "workflow/analysisrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fry {

namespace {

// A choice changed this long ago without another one after it starts a detection.
constexpr int kDebounceMs = 250;

} // namespace

// Widgets get their starting values before the signals are connected, so filling them in starts
// nothing. viewArea is kept and called at each "Accept in View", so it must be callable and stay
// valid as long as the dialog.
DetectGrainsDialog::DetectGrainsDialog(QWidget *parent, std::function<QRectF()> viewArea)
    : QDialog(parent), m_viewArea(std::move(viewArea))
{
    setObjectName(QStringLiteral("frmDetectGrains"));
    setWindowTitle(QStringLiteral("Detect Grains"));
    // Most starting values come from a default-constructed options object, so the dialog follows a
    // change of those defaults.
    const GrainDetectionOptions defaults;

    cboPolarity = new QComboBox(this);
    cboPolarity->setObjectName(QStringLiteral("cboPolarity"));
    // The order of the entries is a contract with Options, which turns the index into a polarity:
    // 0 automatic, 1 dark, 2 light.
    cboPolarity->addItems({QStringLiteral("Automatic"), QStringLiteral("Darker than the matrix"),
                           QStringLiteral("Lighter than the matrix")});
    spnSmoothing = new QDoubleSpinBox(this);
    spnSmoothing->setObjectName(QStringLiteral("spnSmoothing"));
    spnSmoothing->setRange(0, kMaxGrainSmoothing);
    spnSmoothing->setSingleStep(0.5);
    spnSmoothing->setDecimals(1);
    spnSmoothing->setSuffix(QStringLiteral(" px"));
    spnSmoothing->setValue(defaults.smoothing);
    cboThreshold = new QComboBox(this);
    cboThreshold->setObjectName(QStringLiteral("cboThreshold"));
    // Options tests for index 1 as the local threshold, so these two must keep their order.
    cboThreshold->addItems({QStringLiteral("Global (one level)"), QStringLiteral("Local (uneven light)")});
    spnMinArea = new QSpinBox(this);
    spnMinArea->setObjectName(QStringLiteral("spnMinArea"));
    spnMinArea->setRange(1, 10'000'000);
    spnMinArea->setSuffix(QStringLiteral(" px"));
    spnMinArea->setValue(int(defaults.minArea));
    spnMaxArea = new QSpinBox(this);
    spnMaxArea->setObjectName(QStringLiteral("spnMaxArea"));
    spnMaxArea->setRange(0, 100'000'000);
    // Qt shows this text in place of the number at the minimum of the range, so 0 reads "no
    // limit". The value handed on is still 0.
    spnMaxArea->setSpecialValueText(QStringLiteral("no limit"));
    spnMaxArea->setSuffix(QStringLiteral(" px"));
    spnMaxArea->setValue(int(defaults.maxArea));
    chkSplit = new QCheckBox(QStringLiteral("&Split touching grains"), this);
    chkSplit->setObjectName(QStringLiteral("chkSplit"));
    chkSplit->setChecked(defaults.split);
    chkIncludeBorder = new QCheckBox(QStringLiteral("&Include grains cut by the border"), this);
    chkIncludeBorder->setObjectName(QStringLiteral("chkIncludeBorder"));
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblGrainCount"));
    lblCount->setWordWrap(true);
    auto *hint =
        new QLabel(QStringLiteral("On the plot: click a grain to remove or restore it, drag a box to "
                                  "remove the grains in it, click elsewhere to find a grain there."),
                   this);
    hint->setWordWrap(true);

    cmdAcceptAll = new QPushButton(QStringLiteral("Accept &All"), this);
    cmdAcceptAll->setObjectName(QStringLiteral("cmdAcceptAll"));
    cmdAcceptInView = new QPushButton(QStringLiteral("Accept in &View"), this);
    cmdAcceptInView->setObjectName(QStringLiteral("cmdAcceptInView"));
    cmdReject = new QPushButton(QStringLiteral("&Reject"), this);
    cmdReject->setObjectName(QStringLiteral("cmdReject"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancelDetect"));
    cmdCancel->setToolTip(QStringLiteral("Stops the detection in progress"));
    // Push buttons in a QDialog are auto-default otherwise, and Enter typed in a spin box could
    // then press one, such as Accept All.
    for (QPushButton *button : {cmdAcceptAll, cmdAcceptInView, cmdReject, cmdCancel})
        button->setAutoDefault(false);

    auto *form = new QFormLayout;
    // The ampersand makes a shortcut key, and addRow ties the label to its field, so the key moves
    // the focus there.
    form->addRow(QStringLiteral("&Grains:"), cboPolarity);
    form->addRow(QStringLiteral("S&moothing:"), spnSmoothing);
    form->addRow(QStringLiteral("&Threshold:"), cboThreshold);
    form->addRow(QStringLiteral("Mi&nimum area:"), spnMinArea);
    form->addRow(QStringLiteral("Ma&ximum area:"), spnMaxArea);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAcceptAll);
    buttons->addWidget(cmdAcceptInView);
    buttons->addWidget(cmdReject);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkSplit);
    layout->addWidget(chkIncludeBorder);
    layout->addWidget(lblCount);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The options are read when the timer runs out, not when a choice changes, so several quick
    // changes lead to one detection with the final values.
    connect(&m_debounce, &QTimer::timeout, this, [this] { m_review.Detect(Options()); });
    connect(cboPolarity, &QComboBox::currentIndexChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(cboThreshold, &QComboBox::currentIndexChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnSmoothing, &QDoubleSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnMinArea, &QSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnMaxArea, &QSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(chkSplit, &QCheckBox::toggled, this, &DetectGrainsDialog::ChoiceChanged);
    // This choice goes straight to the review, without the timer or a call to Detect from here.
    // Options still carries it, so the next detection starts with the same setting.
    connect(chkIncludeBorder, &QCheckBox::toggled, &m_review, &GrainReview::SetIncludeBorder);
    connect(cmdAcceptAll, &QPushButton::clicked, this, [this] { AcceptCandidates(false); });
    connect(cmdAcceptInView, &QPushButton::clicked, this, [this] { AcceptCandidates(true); });
    // Reject and Cancel act on the review, not on the dialog: neither of these connections closes
    // it.
    connect(cmdReject, &QPushButton::clicked, &m_review, &GrainReview::Reject);
    connect(cmdCancel, &QPushButton::clicked, &m_review, &GrainReview::Cancel);
    connect(&AnalysisRunner::The(), &AnalysisRunner::Progress, this, &DetectGrainsDialog::ShowProgress);
    connect(&m_review, &GrainReview::Changed, this, &DetectGrainsDialog::ShowReview);
    // However the dialog closes, its candidates go and a detection in progress stops.
    connect(this, &QDialog::finished, this, [this] {
        // Stopped before the clearing, so that a change made just before closing cannot start a
        // detection for a closed dialog.
        m_debounce.stop();
        m_review.Clear();
    });
    // Nothing has signalled yet, so the label and buttons are set once by hand.
    ShowReview();
}

// Shows the dialog and detects at once with the choices as they were left. If it is already open,
// this brings it to the front and detects again.
void DetectGrainsDialog::Open()
{
    show();
    raise();
    activateWindow();
    // A waiting timer would start a second detection with the same choices shortly after this one.
    m_debounce.stop();
    m_review.Detect(Options());
}

GrainReviewOptions DetectGrainsDialog::Options() const
{
    GrainReviewOptions options;
    const GrainPolarity polarities[] = {GrainPolarity::Auto, GrainPolarity::Dark, GrainPolarity::Light};
    // currentIndex is -1 when nothing is selected; max turns that into 0, the automatic polarity,
    // instead of reading before the array. Index 2 gives Light.
    options.detection.polarity = polarities[std::max(0, cboPolarity->currentIndex())];
    options.detection.threshold =
        cboThreshold->currentIndex() == 1 ? GrainThreshold::Local : GrainThreshold::Global;
    options.detection.smoothing = spnSmoothing->value();
    options.detection.minArea = spnMinArea->value();
    options.detection.maxArea = spnMaxArea->value();
    options.detection.split = chkSplit->isChecked();
    options.includeBorder = chkIncludeBorder->isChecked();
    return options;
}

void DetectGrainsDialog::ChoiceChanged()
{
    // While hidden, changes only stay in the widgets, and Open picks them up. Starting a running
    // timer begins the wait anew: changes at 0 and 200 ms give one detection at about 450 ms.
    if (isVisible())
        m_debounce.start();
}

// Derives the whole state from the review each time, so it can be called at any moment. Cancel is
// enabled only during a detection, the accept and reject buttons only when none runs and there are
// candidates.
void DetectGrainsDialog::ShowReview()
{
    const bool detecting = m_review.Detecting();
    lblCount->setText(detecting ? QStringLiteral("Detecting grains...") : m_review.Summary());
    cmdCancel->setEnabled(detecting);
    const bool any = !m_review.Candidates().empty();
    cmdAcceptAll->setEnabled(!detecting && any);
    cmdAcceptInView->setEnabled(!detecting && any);
    cmdReject->setEnabled(!detecting && any);
}

void DetectGrainsDialog::ShowProgress(const QString &text)
{
    // The runner is shared, so its progress text is taken only while this review is detecting;
    // otherwise it would overwrite the summary.
    if (m_review.Detecting())
        lblCount->setText(text);
}

// Accepts the candidates in the current view or without that limit, and leaves the dialog open.
void DetectGrainsDialog::AcceptCandidates(bool inView)
{
    const int added = inView ? m_review.Accept(m_viewArea()) : m_review.Accept();
    // Written after Accept returns, so that a ShowReview run by the acceptance cannot wipe out the
    // count. The summary is the one after accepting, and the next Changed signal replaces this
    // text.
    lblCount->setText(QStringLiteral("%1 (%2 accepted)").arg(m_review.Summary()).arg(added));
}

} // namespace fry
