/*
 * Turns a measured line or a pixel count, with a unit, into a length scale, and hands it out
 * through signals without storing it. The window owning the plot feeds in measurements through
 * SetMeasuredLine and SetPhotographPixels; typing in a field selects the choice it belongs to.
 * Scale computes the result from the current fields each time it is called, and UpdateOK uses its
 * validity to enable OK. OK and Remove Scale emit their signal before closing the dialog.
 */
#include "ui/scaledialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fry {

namespace {

// The combo box is filled in this order, and Scale turns its index back into a unit through this
// array.
constexpr LengthUnit kUnits[] = {LengthUnit::Micrometre, LengthUnit::Millimetre, LengthUnit::Centimetre,
                                 LengthUnit::Metre};

// Empty or half-typed text that does not parse, such as a lone ".", counts as 0; " 2.5 " gives
// 2.5.
double FieldValue(const QLineEdit *field)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok ? value : 0;
}

} // namespace

ScaleDialog::ScaleDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Scale"));
    setObjectName(QStringLiteral("frmScale"));
    optKnownLength = new QRadioButton(QStringLiteral("&Known length along a line dragged on the photograph"), this);
    lblLine = new QLabel(QStringLiteral("Drag along a scale bar or a feature of known length."), this);
    txtLength = new QLineEdit(this);
    optPixels = new QRadioButton(QStringLiteral("&Pixels of the photograph per unit"), this);
    txtPixels = new QLineEdit(this);
    cboUnit = new QComboBox(this);
    for (const LengthUnit unit : kUnits)
        cboUnit->addItem(UnitSymbol(unit));
    // Index 1 of kUnits makes millimetres the initial unit.
    cboUnit->setCurrentIndex(1);
    for (QLineEdit *field : {txtLength, txtPixels}) {
        auto *validator = new QDoubleValidator(0, 1e12, 9, field);
        // The same locale as FieldValue parses with, so the decimal point is "." whatever the
        // system's settings.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        field->setValidator(validator);
    }
    txtLength->setObjectName(QStringLiteral("txtLength"));
    txtPixels->setObjectName(QStringLiteral("txtPixels"));
    cboUnit->setObjectName(QStringLiteral("cboUnit"));
    optKnownLength->setObjectName(QStringLiteral("optKnownLength"));
    optPixels->setObjectName(QStringLiteral("optPixels"));
    lblLine->setObjectName(QStringLiteral("lblLine"));
    optKnownLength->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QDialogButtonBox::Ok);
    cmdRemove = buttons->addButton(QStringLiteral("&Remove Scale"), QDialogButtonBox::DestructiveRole);
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Length:"), txtLength);
    auto *pixelsForm = new QFormLayout;
    pixelsForm->addRow(QStringLiteral("Pi&xels:"), txtPixels);
    auto *unitForm = new QFormLayout;
    unitForm->addRow(QStringLiteral("&Unit:"), cboUnit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(optKnownLength);
    layout->addWidget(lblLine);
    layout->addLayout(form);
    layout->addWidget(optPixels);
    layout->addLayout(pixelsForm);
    layout->addLayout(unitForm);
    layout->addWidget(buttons);

    connect(txtLength, &QLineEdit::textChanged, this, [this] {
        optKnownLength->setChecked(true);
        UpdateOK();
    });
    connect(txtPixels, &QLineEdit::textChanged, this, [this] {
        // Emptying this field leaves the current choice alone.
        if (!txtPixels->text().isEmpty())
            optPixels->setChecked(true);
        UpdateOK();
    });
    // The two radio buttons share a parent and exclude each other, so this one toggles whichever
    // way the choice changes.
    connect(optKnownLength, &QRadioButton::toggled, this, [this] { UpdateOK(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // Computed afresh at the click, so it includes the unit as last chosen.
        const LengthScale scale = Scale();
        if (!scale.valid())
            return;
        Q_EMIT ScaleChosen(scale);
        accept();
    });
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        Q_EMIT ScaleRemoved();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetPhotographPixels(0);
    // The known-length choice was checked before its signal was connected, so OK's first state is
    // set here.
    UpdateOK();
}

void ScaleDialog::SetMeasuredLine(double dataLength, double pixelLength)
{
    m_dataLength = dataLength;
    // Lengths of 12.34 and 250 show as "Line: 12.3 data units (250.0 pixels of the photograph)";
    // the unrounded data length is kept for Scale.
    QString text = QStringLiteral("Line: %1 data units").arg(QString::number(dataLength, 'f', 1));
    if (pixelLength > 0)
        text += QStringLiteral(" (%1 pixels of the photograph)").arg(QString::number(pixelLength, 'f', 1));
    lblLine->setText(text);
    optKnownLength->setChecked(true);
    UpdateOK();
}

void ScaleDialog::SetPhotographPixels(double dataUnitsPerPixel)
{
    m_dataUnitsPerPixel = dataUnitsPerPixel;
    optPixels->setEnabled(dataUnitsPerPixel > 0);
    txtPixels->setEnabled(dataUnitsPerPixel > 0);
    // A disabled choice must not stay selected, or Scale would go on reading the pixels field.
    if (dataUnitsPerPixel <= 0)
        optKnownLength->setChecked(true);
}

LengthScale ScaleDialog::Scale() const
{
    // With nothing selected the index is -1, which clamps to the first unit; the upper bound 3
    // must follow the size of kUnits.
    const LengthUnit unit = kUnits[std::clamp(cboUnit->currentIndex(), 0, 3)];
    if (optPixels->isChecked())
        return ScaleFromPixels(FieldValue(txtPixels), m_dataUnitsPerPixel, unit);
    return ScaleFromLength(m_dataLength, FieldValue(txtLength), unit);
}

void ScaleDialog::UpdateOK()
{
    cmdOK->setEnabled(Scale().valid());
}

} // namespace fry
