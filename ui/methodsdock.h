#pragma once

#include "workflow/analysisrunner.h"

#include <QDialog>
#include <QDockWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace fry {

class Dataset;
class Document;

// Options > Compare Methods: the strain methods' results side by side, as the document holds
// them, greyed while the points or the centre error have changed since they were made. Compute
// runs the four methods on the analysis runner.
class MethodsDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit MethodsDock(Dataset &dataset, QWidget *parent = nullptr);
    ~MethodsDock() override;

    // Whether this table's methods are on the analysis runner (running or waiting to).
    [[nodiscard]] bool Running() const;
    // Stops this table's methods, if they are on the runner.
    void CancelCompute();

private:
    QTableWidget *tblMethods;
    QLabel *lblStatus;
    QSpinBox *spnResamples;
    QPushButton *cmdCompute;
    QPushButton *cmdCancel;
    QPushButton *cmdCopy;
    QWidget *picMethods;           // the methods picture beside the table
    QPushButton *cmdExportPicture; // Export Figure of the picture, through the figure dialog
    QPushButton *cmdCopyPicture;   // the picture as a bitmap, through the figure dialog

    void ShowMethods();
    void ExportPicture(bool toClipboard);
    void Compute();
    void Ended(AnalysisOutcome outcome);
    Dataset &m_dataset;
    AnalysisHandle m_job; // this table's methods on the runner
    QString m_outcome;      // how the last Compute ended, when it gave no results
};

// Options > Centre Error: the centres' digitizing error as a standard deviation per coordinate,
// in the scale's unit when the dataset has a scale, in data units otherwise.
class CentreErrorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CentreErrorDialog(const Document &document, QWidget *parent = nullptr);
    // The error the field states, in data units; none while it states no number of 0 or more.
    [[nodiscard]] std::optional<double> ErrorInDataUnits() const;

private:
    QLineEdit *txtCentreError;
    QLabel *lblSpacing;
    QPushButton *cmdOK;

private:
    const Document &m_document;
};

// Adds Compare Methods... and Centre Error... to a Fry plot window's Options menu.
void AddStrainMethodsItems(Dataset &dataset, QMainWindow *window, QMenu *options);

} // namespace fry
