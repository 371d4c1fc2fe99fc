#pragma once

#include "workflow/detect_routines.h"

#include <QDialog>
#include <QKeySequence>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace fry {

class Dataset;

// What a press, a drag and a release on the data plot do while the candidates are reviewed.
enum class ReviewTool {
    Pick,    // click: remove or restore a grain, or find one where there is none; drag: a box removed
    Split,   // drag a line across a grain: cut it in two along the line
    Merge,   // drag across touching pieces: join them into one grain
    Outline, // drag round a missed grain (lasso), or click its corners (polygon)
    Exclude, // drag a rectangle, or click a polygon's corners: no grain is taken there
    Brush,   // paint "grain" with the left button, "not grain" with the right: the detector learns
    Eraser,  // rub painted strokes out, with either button
};

struct ReviewToolInfo {
    ReviewTool tool;
    QString objectName; // of its button in the dialog
    QString caption; // no access key: the tool's own key is a plain letter
    QKeySequence key;
    QString hint; // for the info line while the tool is chosen
};

// The review's tools in the order the dialog shows them, each with its key: the one list of
// them. Polygons close with Enter or a click on their first corner; Backspace takes back the
// last corner; Esc abandons what is being drawn.
[[nodiscard]] const std::vector<ReviewToolInfo> &ReviewTools();
[[nodiscard]] const ReviewToolInfo &ReviewToolOf(ReviewTool tool);

// Data > Detect Grains: the detector's few choices, a preview of the grains it finds drawn over
// the photograph (detected again whenever a choice changes), and the buttons that accept them
// as points or reject them. Modeless, so that the candidates can be edited on the plot.
class DetectGrainsDialog : public QDialog
{
    Q_OBJECT
public:
    // `viewArea` gives the data plot's visible area in data units, for Accept in View.
    DetectGrainsDialog(Dataset &dataset, QWidget *parent, std::function<QRectF()> viewArea);

    [[nodiscard]] GrainReview &Review() { return m_review; }
    // Shows the dialog and detects with its choices.
    void Open();

    [[nodiscard]] ReviewTool Tool() const { return m_tool; }
    void SetTool(ReviewTool tool);
    // The brush's and the eraser's width, picture pixels.
    [[nodiscard]] double BrushWidth() const;
    // The keys of the review (the tools, Enter, Backspace, Esc), for the data window to add so
    // that they work there too; enabled while the dialog is open.
    [[nodiscard]] QList<QAction *> KeyActions() const { return m_keyActions; }
    // What Esc abandons before it stops a detection or closes the dialog: a handler that
    // returns true when it abandoned a line or polygon being drawn.
    void SetAbandonDrawing(std::function<bool()> abandon) { m_abandonDrawing = std::move(abandon); }

Q_SIGNALS:
    void ToolChosen(ReviewTool tool);
    // Enter: close the polygon being drawn. Backspace: take back its last corner.
    void CloseDrawing();
    void TakeBackCorner();

private:
    void Escape();
    void BuildTools(QBoxLayout *layout);
    [[nodiscard]] GrainReviewOptions Options() const;
    void ChoiceChanged();
    void ShowReview();
    void AcceptCandidates(bool inView);
    void StrokesChanged();
    void WidenBrush(int steps);

    Dataset &m_dataset;
    GrainReview m_review;
    std::function<QRectF()> m_viewArea;
    QTimer m_debounce;
    QTimer m_previewDebounce;
    QComboBox *cboScene = nullptr;
    QDoubleSpinBox *spnGrainSize = nullptr;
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
    QPushButton *cmdRemoveExclusions;
    QSpinBox *spnBrushWidth;
    QPushButton *cmdClearStrokes;
    QPushButton *cmdDetect;
    QButtonGroup *m_toolButtons;
    QList<QAction *> m_keyActions;
    ReviewTool m_tool = ReviewTool::Pick;
    std::function<bool()> m_abandonDrawing;
};

} // namespace fry
