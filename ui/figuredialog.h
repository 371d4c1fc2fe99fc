#pragma once

#include "core/output/figure.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QRadioButton;
class QSpinBox;

namespace fry {

class Dataset;

namespace platform {
class Dialogs;
}

// The figure dialog: the format (not when printing), the size on paper or the plot's size on
// screen, the resolution, and what goes into the figure (the photograph only for the data plot).
class FigureDialog : public QDialog
{
public:
    // `plotPixels` is the plot's size on screen, shown beside the choice that keeps it.
    FigureDialog(QWidget *parent, const FigureOptions &initial, bool fryPlot, bool printing,
                 QSize plotPixels);
    [[nodiscard]] FigureOptions Options() const;

private:
    void ShowSizeChoice();

    bool m_printing;
    FigureFormat m_format; // the format the dialog opened with
    QComboBox *cboFigureFormat;
    QRadioButton *optFigurePlotSize;
    QRadioButton *optFigurePaperSize;
    QDoubleSpinBox *spnFigureWidth;
    QDoubleSpinBox *spnFigureHeight;
    QSpinBox *spnFigureDpi;
    QCheckBox *chkFigureLegend;
    QCheckBox *chkFigureAxes;
    QCheckBox *chkFigureRefLine;
    QCheckBox *chkFigurePhotograph;
    QCheckBox *chkFigureGrainOutlines;
    QCheckBox *chkFigureCaption;
};

// The dialog over `parent` preset to `remembered`, the last accepted choices of this kind of
// figure: the choices, kept in `remembered` for next time, or nothing when cancelled.
[[nodiscard]] std::optional<FigureOptions> AskFigureChoices(platform::Dialogs &dialogs, QWidget *parent,
                                                            FigureOptions &remembered, bool fryPlot,
                                                            bool printing, QSize plotPixels);
// The same for the Fry or the data plot, preset to this session's last choices for them.
[[nodiscard]] std::optional<FigureOptions> AskFigureOptions(Dataset &dataset, QWidget *parent, bool fryPlot,
                                                            bool printing);

// File > "Export Figure..." and "Print Figure...": the dialog, then the export or the print.
void AskExportFigure(Dataset &dataset, QWidget *parent, bool fryPlot);
void AskPrintFigure(Dataset &dataset, QWidget *parent, bool fryPlot);
// The "Print Figure..." item (mnuFilePrintFigure) of `window`'s File menu.
void AddPrintFigureItem(Dataset &dataset, QMenu *file, QWidget *window, bool fryPlot);

} // namespace fry
