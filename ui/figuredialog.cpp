/*
 * Asks how a plot is to be exported or printed and passes the answer on. The dialog is filled from
 * the remembered options and reads its controls back into a fresh set. AskFigureChoices runs it
 * and overwrites the remembered options only if it was accepted, AskFigureOptions supplies those
 * options and the plot's size on screen, and the functions after it start the export or the print.
 * Cancelling therefore changes nothing and starts nothing.
 */
#include "ui/figuredialog.h"
#include "platform/dialogs.h"

#include "workflow/workspace.h"
#include "workflow/export_routines.h"
#include "workflow/views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace fry {

namespace {

// An inch is 25.4 mm and is counted as 96 pixels, whatever the screen's real density.
constexpr double kMmPerPixel = 25.4 / 96;
constexpr double kDefaultWidthMm = 80; // one journal column

} // namespace

// A remembered width above 0 means a size on paper; otherwise the plot's own size is chosen.
FigureDialog::FigureDialog(QWidget *parent, const FigureOptions &initial, bool fryPlot, bool printing,
                           QSize plotPixels)
    : QDialog(parent), m_printing(printing), m_format(initial.format)
{
    setWindowTitle(printing ? QStringLiteral("Print Figure") : QStringLiteral("Export Figure"));
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    cboFigureFormat = new QComboBox(this);
    cboFigureFormat->addItems(
        {QStringLiteral("SVG drawing"), QStringLiteral("PDF document"), QStringLiteral("PNG picture")});
    // The row number is cast to and from FigureFormat, here and in Options(), so the rows have to
    // stand in the order of its values.
    cboFigureFormat->setCurrentIndex(int(initial.format));
    // For printing the box is hidden but still made, since the table of names below refers to it.
    if (!printing)
        form->addRow(QStringLiteral("&Format:"), cboFigureFormat);
    else
        cboFigureFormat->hide();
    layout->addLayout(form);

    auto *size = new QGroupBox(QStringLiteral("Size"), this);
    auto *sizeRows = new QFormLayout(size);
    // A plot of 640 by 480 pixels reads "169.3 × 127.0 mm".
    optFigurePlotSize = new QRadioButton(QStringLiteral("The plot's size on screen (%1 × %2 mm)")
                                             .arg(plotPixels.width() * kMmPerPixel, 0, 'f', 1)
                                             .arg(plotPixels.height() * kMmPerPixel, 0, 'f', 1),
                                         size);
    optFigurePaperSize = new QRadioButton(QStringLiteral("On paper:"), size);
    spnFigureWidth = new QDoubleSpinBox(size);
    spnFigureWidth->setRange(20, 1000);
    spnFigureWidth->setDecimals(1);
    spnFigureWidth->setSuffix(QStringLiteral(" mm"));
    // Without a remembered width the box offers 80 mm, ready for a switch to paper size.
    spnFigureWidth->setValue(initial.widthMm > 0 ? initial.widthMm : kDefaultWidthMm);
    // Height 0 lets the plot's shape decide it.
    spnFigureHeight = new QDoubleSpinBox(size);
    spnFigureHeight->setRange(0, 1000);
    spnFigureHeight->setDecimals(1);
    spnFigureHeight->setSuffix(QStringLiteral(" mm"));
    spnFigureHeight->setSpecialValueText(QStringLiteral("from the plot's shape"));
    spnFigureHeight->setValue(initial.heightMm);
    sizeRows->addRow(optFigurePlotSize);
    sizeRows->addRow(optFigurePaperSize);
    sizeRows->addRow(QStringLiteral("&Width:"), spnFigureWidth);
    sizeRows->addRow(QStringLiteral("&Height:"), spnFigureHeight);
    (initial.widthMm > 0 ? optFigurePaperSize : optFigurePlotSize)->setChecked(true);
    // One connection is enough: radio buttons with the same parent exclude each other, so choosing
    // either one toggles this one.
    connect(optFigurePaperSize, &QRadioButton::toggled, this, &FigureDialog::ShowSizeChoice);
    layout->addWidget(size);

    auto *resolution = new QFormLayout;
    spnFigureDpi = new QSpinBox(this);
    spnFigureDpi->setRange(72, 1200);
    spnFigureDpi->setSingleStep(50);
    spnFigureDpi->setSuffix(QStringLiteral(" dpi"));
    // Rounds to the nearest whole number, where the cast alone would turn 299.7 into 299.
    spnFigureDpi->setValue(int(std::lround(initial.dpi)));
    spnFigureDpi->setToolTip(
        QStringLiteral("Pixels per inch of a PNG picture, and of the pictures inside a "
                       "drawing: the photograph, and the dots when there are more than %1.")
            .arg(kMaxVectorDots));
    resolution->addRow(QStringLiteral("&Resolution:"), spnFigureDpi);
    layout->addLayout(resolution);

    auto *include = new QGroupBox(QStringLiteral("Include"), this);
    auto *includeRows = new QVBoxLayout(include);
    // Adds each box below the one before, so the order of the calls is the order on screen.
    const auto check = [include, includeRows](const QString &text, bool on) {
        auto *box = new QCheckBox(text, include);
        box->setChecked(on);
        includeRows->addWidget(box);
        return box;
    };
    chkFigureLegend = check(QStringLiteral("&Legend of the fits"), initial.legend);
    chkFigureAxes = check(QStringLiteral("&Axes with ticks and labels"), initial.axes);
    chkFigureRefLine = check(QStringLiteral("Reference &line"), initial.refLine);
    chkFigurePhotograph = check(QStringLiteral("&Photograph"), initial.photograph);
    // Hidden, the box still holds the remembered choice and Options() returns it. Both plots share
    // one set of remembered options, so a Fry plot's figure does not lose what was chosen for the
    // data plot. The grain outlines work the same way.
    chkFigurePhotograph->setVisible(!fryPlot);
    chkFigureGrainOutlines = check(QStringLiteral("&Grain outlines"), initial.grainOutlines);
    chkFigureGrainOutlines->setVisible(!fryPlot);
    chkFigureCaption = check(QStringLiteral("&Caption"), initial.caption);
    layout->addWidget(include);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(printing ? QStringLiteral("&Print...") : QStringLiteral("&Save..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const std::pair<QObject *, const char *> names[] = {
        {cboFigureFormat, "cboFigureFormat"},
        {optFigurePlotSize, "optFigurePlotSize"},
        {optFigurePaperSize, "optFigurePaperSize"},
        {spnFigureWidth, "spnFigureWidth"},
        {spnFigureHeight, "spnFigureHeight"},
        {spnFigureDpi, "spnFigureDpi"},
        {chkFigureLegend, "chkFigureLegend"},
        {chkFigureAxes, "chkFigureAxes"},
        {chkFigureRefLine, "chkFigureRefLine"},
        {chkFigurePhotograph, "chkFigurePhotograph"},
        {chkFigureGrainOutlines, "chkFigureGrainOutlines"},
        {chkFigureCaption, "chkFigureCaption"},
        {buttons->button(QDialogButtonBox::Ok), "cmdFigureOK"},
        {buttons->button(QDialogButtonBox::Cancel), "cmdFigureCancel"},
    };
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));
    // The radio button was checked before its signal was connected, so the width and height boxes
    // get their first state here.
    ShowSizeChoice();
}

// Disabled boxes keep their numbers, so switching to the plot's size and back loses nothing.
void FigureDialog::ShowSizeChoice()
{
    const bool paper = optFigurePaperSize->isChecked();
    spnFigureWidth->setEnabled(paper);
    spnFigureHeight->setEnabled(paper);
}

FigureOptions FigureDialog::Options() const
{
    FigureOptions options;
    if (!m_printing)
        options.format = FigureFormat(cboFigureFormat->currentIndex());
    else
        options.format = m_format; // printing keeps the export format chosen last
    // With the plot's size chosen, width and height stay at the defaults of FigureOptions and the
    // boxes' numbers are not read.
    if (optFigurePaperSize->isChecked()) {
        options.widthMm = spnFigureWidth->value();
        options.heightMm = spnFigureHeight->value();
    }
    options.dpi = spnFigureDpi->value();
    options.legend = chkFigureLegend->isChecked();
    options.axes = chkFigureAxes->isChecked();
    options.refLine = chkFigureRefLine->isChecked();
    options.photograph = chkFigurePhotograph->isChecked();
    options.grainOutlines = chkFigureGrainOutlines->isChecked();
    options.caption = chkFigureCaption->isChecked();
    return options;
}

std::optional<FigureOptions> AskFigureChoices(platform::Dialogs &dialogs, QWidget *parent,
                                              FigureOptions &remembered, bool fryPlot, bool printing,
                                              QSize plotPixels)
{
    FigureDialog dialog(parent, remembered, fryPlot, printing, plotPixels);
    if (!dialogs.RunModal(dialog))
        return std::nullopt;
    // `remembered` is the caller's own object, so this is what makes the choices reappear next
    // time.
    remembered = dialog.Options();
    return remembered;
}

std::optional<FigureOptions> AskFigureOptions(Dataset &dataset, QWidget *parent, bool fryPlot, bool printing)
{
    // The cast gives both branches one type, as the conditional operator needs. The window may be
    // null, and then a default FigureView supplies the size.
    WindowView *window = fryPlot ? static_cast<WindowView *>(dataset.FryWindow()) : dataset.DataWindow();
    const FigureView view = window ? window->PlotView() : FigureView();
    // Export and print share these options too, so a caption switched off for a print is off in
    // the next export.
    return AskFigureChoices(dataset.Dialogs(), parent, dataset.workspace.figureChoices.plot, fryPlot,
                            printing, QSize(view.pixelWidth, view.pixelHeight));
}

void AskExportFigure(Dataset &dataset, QWidget *parent, bool fryPlot)
{
    // An empty result means the dialog was cancelled, and nothing is exported.
    if (const auto options = AskFigureOptions(dataset, parent, fryPlot, false))
        ExportFigure(dataset, fryPlot, *options);
}

void AskPrintFigure(Dataset &dataset, QWidget *parent, bool fryPlot)
{
    if (const auto options = AskFigureOptions(dataset, parent, fryPlot, true))
        PrintFigure(dataset, fryPlot, *options);
}

void AddPrintFigureItem(Dataset &dataset, QMenu *file, QWidget *window, bool fryPlot)
{
    // The window is the connection's context, so Qt drops the handler when the window is
    // destroyed. The dataset is held by reference and has to live as long as the menu item can be
    // chosen.
    QAction *item = file->addAction(QStringLiteral("Print Fi&gure..."), window, [&dataset, window, fryPlot] {
        AskPrintFigure(dataset, window, fryPlot);
    });
    item->setObjectName(QStringLiteral("mnuFilePrintFigure"));
}

} // namespace fry
