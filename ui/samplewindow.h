#pragma once

#include "core/formats/samplefile.h"
#include "core/output/ellipsoidplots.h"
#include "core/sample/samplefit.h"
#include "workflow/analysisrunner.h"

#include <QMainWindow>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QUndoStack;

namespace fry {

class Dataset;

class SamplePlotCanvas;

// The Sample window: the oriented sections of one rock, each a dataset file with its plane, its
// photograph's reference rake and viewing side and its strain method; Compute measures every
// section from its file and fits the strain ellipsoid on the analysis runner; the result, each
// section's misfit, and the Flinn and Hsu plots and the stereonet, exported through the figure
// dialog. The sample's edits have their own undo; its files their own recent list.
class SampleWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A sample window beside the dataset's windows, using its workspace's runner.
    explicit SampleWindow(Dataset &dataset, QWidget *parent = nullptr);
    ~SampleWindow() override;
    SampleWindow(const SampleWindow &) = delete;
    SampleWindow &operator=(const SampleWindow &) = delete;

    // File > New Sample and Open Sample..., after the question about unsaved changes.
    void NewSample();
    void OpenSample();
    bool OpenSampleFile(const QString &path);
    bool SaveSample();
    bool SaveSampleAs();

    [[nodiscard]] const std::vector<SampleSection> &Sections() const { return m_sections; }
    [[nodiscard]] QString SamplePath() const { return m_path; }
    [[nodiscard]] bool Modified() const;
    // The last fit, and whether it was made from the sections as they are.
    [[nodiscard]] const std::optional<SampleFit> &Result() const { return m_result; }
    [[nodiscard]] bool ResultCurrent() const { return m_result && m_resultSections == m_sections; }
    [[nodiscard]] EllipsoidFigure Figure() const;
    // The question before the sample's unsaved changes are lost; true when they may go.
    [[nodiscard]] bool ConfirmDiscard();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Dataset &m_dataset;
    // Sets the sections as one undoable step named `caption`.
    void Edit(const QString &caption, std::vector<SampleSection> sections);
    void SetSections(const std::vector<SampleSection> &sections);
    // Other sections in place of these, with no result and no history: a new or opened sample.
    void StartOver(const std::vector<SampleSection> &sections);
    void ShowSections();
    void ShowResult();
    // The sample's file name as the title and questions show it; "untitled" before it has one.
    [[nodiscard]] QString ShownName() const;
    void ShowTitle();
    void ShowRecentFiles();
    void RememberRecent(const QString &path);
    [[nodiscard]] bool WriteTo(const QString &path);
    void AddSection();
    void RemoveSection();
    void CellEdited(int row, int column);
    void Compute();
    void ComputeEnded(AnalysisOutcome outcome);
    void ExportFigure();
    void Status(const QString &text);

    QTableWidget *tblSampleSections;
    QPushButton *cmdSampleAdd;
    QPushButton *cmdSampleRemove;
    QPushButton *cmdSampleCompute;
    QPushButton *cmdSampleCancel;
    QComboBox *cboSamplePlot;
    SamplePlotCanvas *picSamplePlot;
    QLabel *lblSampleResult;
    QLabel *lblSampleStatus;
    QAction *mnuSampleNew;
    QAction *mnuSampleOpen;
    QAction *mnuSampleSave;
    QAction *mnuSampleSaveAs;
    QAction *mnuSampleExportFigure;
    QAction *mnuSampleClose;
    QAction *mnuSampleUndo;
    QAction *mnuSampleRedo;
    std::array<QAction *, 4> mnuSampleRecent{};

    QUndoStack *m_undo;
    std::vector<SampleSection> m_sections;
    QString m_path; // "" until saved
    std::optional<SampleFit> m_result;
    std::vector<SampleSection> m_resultSections;
    QString m_resultPath;
    AnalysisHandle m_job; // Compute on the runner
    bool m_filling = false; // the table is being filled from the sections
    QString m_lastDialogPath;
};

// File > "New Sample..." and "Open Sample..." of the data window: the one Sample window, made
// when first asked for, brought to the front.
void AddSampleItems(Dataset &dataset, QMenu *file, QWidget *dataWindow);
// Before the program ends by File > Quit: the question about the Sample window's unsaved
// changes, if it has any; true when the program may end.
[[nodiscard]] bool ConfirmSampleDiscard(QWidget *dataWindow);

} // namespace fry
