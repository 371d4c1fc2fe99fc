/*
 * Lets the user detect grains on a photograph, correct the candidates with drawing tools and
 * accept them as points. A changed choice or stroke restarts one of two timers; when it runs out,
 * the controls are read into an options struct and handed to m_review, whose Changed signal comes
 * back to refresh the count and the buttons. The dialog neither detects nor draws: the review gets
 * the detection calls, and tool choices and polygon keys go out as signals. Opening switches the
 * review and the key actions on, and the handler of the finished signal switches them off again,
 * so the two have to stay in step.
 */
#include "ui/detectgrainsdialog.h"

#include "core/document/document.h"
#include "workflow/workspace.h"
#include "workflow/analysisrunner.h"
#include "workflow/commands.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoGroup>
#include <QVBoxLayout>

#include <algorithm>

namespace fry {

namespace {

// A choice changed this long ago without another one after it starts a detection.
constexpr int kDebounceMs = 250;
// The strokes changed this long ago without another stroke after it: the preview starts.
constexpr int kPreviewDebounceMs = 200;
// The brush's width, picture pixels: its range, its first value, and the step of [ and ].
constexpr int kMaxBrushWidth = 400;
constexpr int kDefaultBrushWidth = 9;
// Even, so stepping from 9 keeps the width odd: 7, 5, 3, 1 or 11, 13 and so on.
constexpr int kBrushStep = 2;

} // namespace

// Built on the first call and kept until the program ends, so references into it stay valid.
// BuildTools makes one button and one key action for each entry, in this order, and SetTool finds
// the button by objectName, so those names must be unique.
const std::vector<ReviewToolInfo> &ReviewTools()
{
    // Each key must differ from the others and from the brackets, Enter, Backspace and Esc, which
    // BuildTools adds. When two enabled actions share a shortcut in one context, Qt calls it
    // ambiguous and triggers neither.
    static const std::vector<ReviewToolInfo> tools = {
        {ReviewTool::Pick, QStringLiteral("cmdToolPick"), QStringLiteral("Pick"), QKeySequence(Qt::Key_P),
         QStringLiteral("Pick: click a grain to remove or restore it, click elsewhere to find a grain there, "
                        "drag a box to remove the grains in it.")},
        {ReviewTool::Split, QStringLiteral("cmdToolSplit"), QStringLiteral("Split"), QKeySequence(Qt::Key_S),
         QStringLiteral("Split: drag a line across a grain to cut it in two.")},
        {ReviewTool::Merge, QStringLiteral("cmdToolMerge"), QStringLiteral("Merge"), QKeySequence(Qt::Key_M),
         QStringLiteral("Merge: drag across touching pieces to join them into one grain.")},
        {ReviewTool::Outline, QStringLiteral("cmdToolOutline"), QStringLiteral("Outline"),
         QKeySequence(Qt::Key_O),
         QStringLiteral("Outline: drag round a missed grain, or click its corners and press Enter (or click the "
                        "first corner).")},
        {ReviewTool::Exclude, QStringLiteral("cmdToolExclude"), QStringLiteral("Exclude"),
         QKeySequence(Qt::Key_X),
         QStringLiteral("Exclude: drag a rectangle, or click a polygon's corners and press Enter, over what is "
                        "no grain (a scale bar, a label, a crack).")},
        {ReviewTool::Brush, QStringLiteral("cmdToolBrush"), QStringLiteral("Brush"), QKeySequence(Qt::Key_B),
         QStringLiteral("Brush: paint grain with the left button, not grain (matrix, gap, shadow) with the right; "
                        "the detector learns from the strokes. [ and ] narrow and widen the brush.")},
        {ReviewTool::Eraser, QStringLiteral("cmdToolEraser"), QStringLiteral("Eraser"), QKeySequence(Qt::Key_E),
         QStringLiteral("Eraser: drag over painted strokes to rub them out. [ and ] narrow and widen it.")},
    };
    return tools;
}

const ReviewToolInfo &ReviewToolOf(ReviewTool tool)
{
    for (const ReviewToolInfo &info : ReviewTools())
        if (info.tool == tool)
            return info;
    // A tool without an entry gets the first one, Pick, so there is a valid reference to return in
    // any case.
    return ReviewTools().front();
}

// Keeps only a reference to the dataset, which has to outlive the dialog. `viewArea` is called
// without a check, so it must hold a function. The signals are connected after the controls have
// their first values, so filling them in starts no detection.
DetectGrainsDialog::DetectGrainsDialog(Dataset &dataset, QWidget *parent, std::function<QRectF()> viewArea)
    : QDialog(parent), m_dataset(dataset), m_review(dataset), m_viewArea(std::move(viewArea))
{
    setObjectName(QStringLiteral("frmDetectGrains"));
    setWindowTitle(QStringLiteral("Detect Grains"));
    const GrainDetectionOptions defaults;

    cboPolarity = new QComboBox(this);
    cboPolarity->setObjectName(QStringLiteral("cboPolarity"));
    // The order of the rows is tied to the array in Options(), which is indexed by row: row 1
    // gives Dark, row 2 gives Light. The scene box below works the same way.
    cboPolarity->addItems({QStringLiteral("Automatic"), QStringLiteral("Darker than the matrix"),
                           QStringLiteral("Lighter than the matrix"), QStringLiteral("Darker and lighter")});
    cboScene = new QComboBox(this);
    cboScene->setObjectName(QStringLiteral("cboScene"));
    cboScene->addItems({QStringLiteral("Automatic"), QStringLiteral("Grains in a matrix"),
                        QStringLiteral("Packed grains")});
    spnGrainSize = new QDoubleSpinBox(this);
    spnGrainSize->setObjectName(QStringLiteral("spnGrainSize"));
    // A spin box shows its special text at its minimum, so 0 reads as "auto" here and is passed on
    // as plain 0. The two area boxes do the same with their 0.
    spnGrainSize->setRange(0, kMaxGrainSize);
    spnGrainSize->setDecimals(0);
    spnGrainSize->setSpecialValueText(QStringLiteral("auto"));
    spnGrainSize->setSuffix(QStringLiteral(" px"));
    spnGrainSize->setValue(defaults.grainSize);
    spnSmoothing = new QDoubleSpinBox(this);
    spnSmoothing->setObjectName(QStringLiteral("spnSmoothing"));
    // The lowest value stands for the smoothing that follows the grain size.
    spnSmoothing->setRange(-0.5, kMaxGrainSmoothing);
    // One step up from "auto" is 0.0, which is a choice of its own and not the automatic one.
    spnSmoothing->setSpecialValueText(QStringLiteral("auto"));
    spnSmoothing->setSingleStep(0.5);
    spnSmoothing->setDecimals(1);
    spnSmoothing->setSuffix(QStringLiteral(" px"));
    // A negative default such as -1 is raised to -0.5 and so shows as "auto"; Options() turns it
    // back into -1.
    spnSmoothing->setValue(std::max(-0.5, defaults.smoothing));
    cboThreshold = new QComboBox(this);
    cboThreshold->setObjectName(QStringLiteral("cboThreshold"));
    // Options() takes row 1 as Local and whatever else is current as Global.
    cboThreshold->addItems({QStringLiteral("Global (one level)"), QStringLiteral("Local (uneven light)")});
    spnMinArea = new QSpinBox(this);
    spnMinArea->setObjectName(QStringLiteral("spnMinArea"));
    spnMinArea->setRange(0, 10'000'000);
    spnMinArea->setSpecialValueText(QStringLiteral("auto"));
    spnMinArea->setSuffix(QStringLiteral(" px"));
    spnMinArea->setValue(int(defaults.minArea));
    spnMaxArea = new QSpinBox(this);
    spnMaxArea->setObjectName(QStringLiteral("spnMaxArea"));
    spnMaxArea->setRange(0, 100'000'000);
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
    spnBrushWidth = new QSpinBox(this);
    spnBrushWidth->setObjectName(QStringLiteral("spnBrushWidth"));
    spnBrushWidth->setRange(1, kMaxBrushWidth);
    spnBrushWidth->setSuffix(QStringLiteral(" px"));
    spnBrushWidth->setValue(kDefaultBrushWidth);
    spnBrushWidth->setToolTip(QStringLiteral("The width of the brush and the eraser, in the photograph's pixels"));
    auto *hint = new QLabel(QStringLiteral("Keys: P, S, M, O, X, B, E choose the tool; Enter closes a polygon, "
                                           "Backspace takes back its last corner; [ and ] narrow and widen "
                                           "the brush; Esc abandons what is being drawn, then stops a "
                                           "detection, then closes; Ctrl+Z and Ctrl+Shift+Z undo and redo the "
                                           "review's steps, a stroke among them."),
                            this);
    hint->setObjectName(QStringLiteral("lblReviewKeys"));
    hint->setWordWrap(true);

    cmdAcceptAll = new QPushButton(QStringLiteral("Accept &All"), this);
    cmdAcceptAll->setObjectName(QStringLiteral("cmdAcceptAll"));
    cmdAcceptInView = new QPushButton(QStringLiteral("Accept in &View"), this);
    cmdAcceptInView->setObjectName(QStringLiteral("cmdAcceptInView"));
    cmdReject = new QPushButton(QStringLiteral("&Reject"), this);
    cmdReject->setObjectName(QStringLiteral("cmdReject"));
    cmdRemoveExclusions = new QPushButton(QStringLiteral("Remove Exc&lusions"), this);
    cmdRemoveExclusions->setObjectName(QStringLiteral("cmdRemoveExclusions"));
    cmdRemoveExclusions->setToolTip(QStringLiteral("Removes the regions drawn with Exclude; the next detection "
                                                   "looks there again"));
    cmdDetect = new QPushButton(QStringLiteral("Detect &Whole Photograph"), this);
    cmdDetect->setObjectName(QStringLiteral("cmdDetect"));
    cmdDetect->setToolTip(QStringLiteral("Detects the grains on the whole photograph, by the detector the strokes "
                                         "teach where there are strokes"));
    cmdClearStrokes = new QPushButton(QStringLiteral("Clear Stro&kes"), this);
    cmdClearStrokes->setObjectName(QStringLiteral("cmdClearStrokes"));
    cmdClearStrokes->setToolTip(QStringLiteral("Removes every stroke painted with the brush"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancelDetect"));
    cmdCancel->setToolTip(QStringLiteral("Stops the detection in progress"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could click one of them,
    // Accept All for instance, while here Enter is meant to close a polygon.
    for (QPushButton *button :
         {cmdDetect, cmdAcceptAll, cmdAcceptInView, cmdReject, cmdRemoveExclusions, cmdClearStrokes, cmdCancel})
        button->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sc&ene:"), cboScene);
    form->addRow(QStringLiteral("&Grains:"), cboPolarity);
    form->addRow(QStringLiteral("Grain si&ze:"), spnGrainSize);
    form->addRow(QStringLiteral("S&moothing:"), spnSmoothing);
    form->addRow(QStringLiteral("&Threshold:"), cboThreshold);
    form->addRow(QStringLiteral("Mi&nimum area:"), spnMinArea);
    form->addRow(QStringLiteral("Ma&ximum area:"), spnMaxArea);
    form->addRow(QStringLiteral("&Brush width:"), spnBrushWidth);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDetect);
    buttons->addWidget(cmdAcceptAll);
    buttons->addWidget(cmdAcceptInView);
    buttons->addWidget(cmdReject);
    buttons->addWidget(cmdRemoveExclusions);
    buttons->addWidget(cmdClearStrokes);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkSplit);
    layout->addWidget(chkIncludeBorder);
    layout->addWidget(lblCount);
    BuildTools(layout);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    // Starting a running timer begins its wait again. With changes at 0 and 100 ms there is one
    // detection, at 350 ms, made with the choices as they stand then.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { m_review.Detect(Options()); });
    m_previewDebounce.setSingleShot(true);
    m_previewDebounce.setInterval(kPreviewDebounceMs);
    // The visible area is asked for when the timer runs out, not when the stroke ends, so a scroll
    // in between is taken into account.
    connect(&m_previewDebounce, &QTimer::timeout, this,
            [this] { m_review.Preview(Options(), m_review.PictureArea(m_viewArea())); });
    // Clear Strokes needs no refresh of its own, as the document's signal brings the change back
    // here.
    connect(&m_dataset.document, &Document::StrokesChanged, this, &DetectGrainsDialog::StrokesChanged);
    connect(cmdClearStrokes, &QPushButton::clicked, &m_review, &GrainReview::ClearStrokes);
    connect(cmdDetect, &QPushButton::clicked, this, [this] {
        // A timer still waiting would otherwise start another detection or a preview on top of
        // this one.
        m_debounce.stop();
        m_previewDebounce.stop();
        m_review.Detect(Options());
    });
    connect(cboPolarity, &QComboBox::currentIndexChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(cboThreshold, &QComboBox::currentIndexChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(cboScene, &QComboBox::currentIndexChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnGrainSize, &QDoubleSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnSmoothing, &QDoubleSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnMinArea, &QSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(spnMaxArea, &QSpinBox::valueChanged, this, &DetectGrainsDialog::ChoiceChanged);
    connect(chkSplit, &QCheckBox::toggled, this, &DetectGrainsDialog::ChoiceChanged);
    // Goes straight to the review and not through ChoiceChanged, so a toggle starts no timer.
    // Options() still hands the setting to the next detection.
    connect(chkIncludeBorder, &QCheckBox::toggled, &m_review, &GrainReview::SetIncludeBorder);
    connect(cmdAcceptAll, &QPushButton::clicked, this, [this] { AcceptCandidates(false); });
    connect(cmdAcceptInView, &QPushButton::clicked, this, [this] { AcceptCandidates(true); });
    connect(cmdReject, &QPushButton::clicked, &m_review, &GrainReview::Reject);
    connect(cmdRemoveExclusions, &QPushButton::clicked, &m_review, &GrainReview::RemoveExclusions);
    connect(cmdCancel, &QPushButton::clicked, &m_review, &GrainReview::Cancel);
    // Progress writes over the count only for a while: the next Changed makes ShowReview set the
    // label again.
    connect(&m_review, &GrainReview::Progress, lblCount, &QLabel::setText);
    connect(&m_review, &GrainReview::Changed, this, &DetectGrainsDialog::ShowReview);
    // However the dialog closes, its candidates go, a detection in progress stops, and the Edit
    // menus act on the document's history again.
    connect(this, &QDialog::finished, this, [this] {
        // The timers stop first, so neither can start work for a closed dialog. What is switched
        // off here is what Open() switches on.
        m_debounce.stop();
        m_previewDebounce.stop();
        m_review.Clear();
        m_review.SetOpen(false);
        // The data window may hold these actions as well, and left enabled they would go on taking
        // plain letters there after the dialog has closed.
        for (QAction *action : m_keyActions)
            action->setEnabled(false);
    });
    // Nothing has sent Changed yet, so the label and the buttons get their first state here.
    ShowReview();
}

// Fills m_keyActions with the tools' keys first and the drawing keys after them. Undo and Redo
// stay out of that list, so they are not handed out by KeyActions() nor switched off on closing.
void DetectGrainsDialog::BuildTools(QBoxLayout *layout)
{
    m_toolButtons = new QButtonGroup(this);
    m_toolButtons->setExclusive(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Tool:"), this));
    for (const ReviewToolInfo &info : ReviewTools()) {
        // The button shows the tool; its key is an action of its own, which the data window
        // takes too.
        auto *button = new QToolButton(this);
        button->setObjectName(info.objectName);
        button->setText(info.caption);
        button->setCheckable(true);
        button->setChecked(info.tool == m_tool);
        // For Pick the tip ends in "(P)", with the key written the way the platform writes it.
        button->setToolTip(QStringLiteral("%1 (%2)").arg(info.hint, info.key.toString(QKeySequence::NativeText)));
        m_toolButtons->addButton(button);
        row->addWidget(button);
        auto *key = new QAction(info.caption, this);
        key->setShortcut(info.key);
        const ReviewTool tool = info.tool;
        // The clicked signal comes from the user and not from setChecked, so SetTool can check a
        // button without being called again by it.
        connect(button, &QToolButton::clicked, this, [this, tool] { SetTool(tool); });
        connect(key, &QAction::triggered, this, [this, tool] { SetTool(tool); });
        m_keyActions << key;
    }
    row->addStretch();
    // Undo and Redo of the review's steps in the dialog itself; in the data and Fry windows the
    // Edit menus do the same while the review has steps. Alt+R is Reject's.
    QUndoGroup &histories = m_dataset.editHistories;
    // The group's actions work on whichever history is active in it and enable themselves by what
    // that history can undo or redo.
    QAction *undo = histories.createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = histories.createRedoAction(this, QStringLiteral("Re&do"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    for (auto [action, name] : {std::pair{undo, "cmdReviewUndo"}, std::pair{redo, "cmdReviewRedo"}}) {
        // Having the dialog as parent is not enough: a shortcut works only through a widget the
        // action has been added to.
        addAction(action);
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        // The button takes its text, its tip and its enabled state from the action and follows
        // them when they change.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(button);
    }
    layout->addLayout(row);

    auto *close = new QAction(QStringLiteral("Close the Polygon"), this);
    // Return is the main key, Enter the one on the number pad.
    close->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Connects a signal to a signal: the dialog holds no polygon, so the key press is passed on to
    // whoever draws it. Backspace works alike.
    connect(close, &QAction::triggered, this, &DetectGrainsDialog::CloseDrawing);
    auto *back = new QAction(QStringLiteral("Take Back the Last Corner"), this);
    back->setShortcut(QKeySequence(Qt::Key_Backspace));
    connect(back, &QAction::triggered, this, &DetectGrainsDialog::TakeBackCorner);
    auto *narrower = new QAction(QStringLiteral("Narrower Brush"), this);
    narrower->setShortcut(QKeySequence(Qt::Key_BracketLeft));
    connect(narrower, &QAction::triggered, this, [this] { WidenBrush(-1); });
    auto *wider = new QAction(QStringLiteral("Wider Brush"), this);
    wider->setShortcut(QKeySequence(Qt::Key_BracketRight));
    connect(wider, &QAction::triggered, this, [this] { WidenBrush(1); });
    auto *escape = new QAction(QStringLiteral("Abandon, Stop or Close"), this);
    // While this action is enabled it takes Esc before QDialog does, whose own handling would
    // close the dialog at once.
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &DetectGrainsDialog::Escape);
    m_keyActions << close << back << narrower << wider << escape;
    // Has to follow the last addition to the list, or the actions added later would have no
    // working key in the dialog.
    addActions(m_keyActions);
    // The dialog is built hidden, so its keys wait for Open().
    for (QAction *action : m_keyActions)
        action->setEnabled(false);
}

// Buttons and keys both end up here. A key press does not click the button, so it is checked by
// hand, and the exclusive group unchecks the one before. ToolChosen goes out even when the tool is
// the same as before, and after m_tool is set, so a listener can already ask Tool().
void DetectGrainsDialog::SetTool(ReviewTool tool)
{
    m_tool = tool;
    for (QAbstractButton *button : m_toolButtons->buttons())
        if (button->objectName() == ReviewToolOf(tool).objectName)
            button->setChecked(true);
    Q_EMIT ToolChosen(tool);
}

double DetectGrainsDialog::BrushWidth() const
{
    return spnBrushWidth->value();
}

void DetectGrainsDialog::WidenBrush(int steps)
{
    // The spin box keeps the result in its range: at 1 a narrower brush stays 1, and at 399 a
    // wider one becomes 400, from which the next step down gives 398.
    spnBrushWidth->setValue(spnBrushWidth->value() + steps * kBrushStep);
}

void DetectGrainsDialog::StrokesChanged()
{
    // However the strokes changed (a stroke, the eraser, Clear, Undo), the preview follows them.
    ShowReview();
    // Strokes can change while the dialog is hidden; then only the buttons are brought up to date.
    if (isVisible())
        m_previewDebounce.start();
}

// Each press does one thing at most, so closing can take several presses.
void DetectGrainsDialog::Escape()
{
    // First what is being drawn, then a detection in progress, then the dialog.
    if (m_abandonDrawing && m_abandonDrawing())
        return;
    if (m_review.Detecting()) {
        // A choice changed during the detection may have left this timer waiting, and it would
        // start a new detection right after the cancel.
        m_debounce.stop();
        m_review.Cancel();
        return;
    }
    // Nothing runs yet but something is about to: Esc within the wait calls it off and leaves the
    // dialog open.
    if (m_debounce.isActive() || m_previewDebounce.isActive()) {
        m_debounce.stop();
        m_previewDebounce.stop();
        return;
    }
    // Ends in the finished signal, whose handler does the cleaning up.
    reject();
}

void DetectGrainsDialog::Open()
{
    // Read before show(), after which it would be false every time. On a dialog already open, the
    // call only brings it to the front and detects again.
    const bool opening = !isVisible();
    show();
    raise();
    activateWindow();
    if (opening) {
        m_review.SetOpen(true);
        for (QAction *action : m_keyActions)
            action->setEnabled(true);
    }
    // The detection below uses the current choices, so whatever the timers were waiting for is
    // covered by it.
    m_debounce.stop();
    m_previewDebounce.stop();
    m_review.Detect(Options());
}

GrainReviewOptions DetectGrainsDialog::Options() const
{
    GrainReviewOptions options;
    const GrainPolarity polarities[] = {GrainPolarity::Auto, GrainPolarity::Dark, GrainPolarity::Light,
                                        GrainPolarity::Both};
    // A combo box without a current row reports -1, which the clamp turns into row 0, Auto.
    options.detection.polarity = polarities[std::clamp(cboPolarity->currentIndex(), 0, 3)];
    const GrainScene scenes[] = {GrainScene::Auto, GrainScene::Matrix, GrainScene::Packed};
    options.detection.scene = scenes[std::clamp(cboScene->currentIndex(), 0, 2)];
    options.detection.grainSize = spnGrainSize->value();
    options.detection.threshold =
        cboThreshold->currentIndex() == 1 ? GrainThreshold::Local : GrainThreshold::Global;
    // The box's -0.5 becomes -1, while 0 and above pass unchanged, 1.5 as 1.5.
    options.detection.smoothing = spnSmoothing->value() < 0 ? -1 : spnSmoothing->value();
    options.detection.minArea = spnMinArea->value();
    options.detection.maxArea = spnMaxArea->value();
    options.detection.split = chkSplit->isChecked();
    options.includeBorder = chkIncludeBorder->isChecked();
    return options;
}

void DetectGrainsDialog::ChoiceChanged()
{
    // A change made while hidden needs no timer, because Open() detects with the choices as they
    // are.
    if (isVisible())
        m_debounce.start();
}

// Works everything out anew from the review and the document, so it can be called at any time and
// in any order.
void DetectGrainsDialog::ShowReview()
{
    const bool detecting = m_review.Detecting();
    lblCount->setText(detecting ? QStringLiteral("Detecting grains...") : m_review.Summary());
    cmdCancel->setEnabled(detecting);
    const bool any = !m_review.Candidates().empty();
    // Accepting and rejecting wait until the detection is over and need at least one candidate.
    cmdAcceptAll->setEnabled(!detecting && any);
    cmdAcceptInView->setEnabled(!detecting && any);
    cmdReject->setEnabled(!detecting && any);
    cmdRemoveExclusions->setEnabled(!m_dataset.document.State().photograph.exclusions.empty());
    // No strokes at all is a null pointer here, not an empty list.
    cmdClearStrokes->setEnabled(m_dataset.document.State().strokes != nullptr);
}

void DetectGrainsDialog::AcceptCandidates(bool inView)
{
    // The count says how many were accepted for as long as that step is the last one done.
    if (inView)
        (void)m_review.Accept(m_viewArea());
    else
        (void)m_review.Accept();
}

} // namespace fry
