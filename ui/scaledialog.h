#pragma once

#include "core/model/lengthscale.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fry {

// Options > Set Scale: a known length measured along a line dragged over the photograph, or
// the photograph's pixels per unit. Modeless, so that the line can be dragged while it shows.
class ScaleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScaleDialog(QWidget *parent = nullptr);

    // The line dragged on the plot: its length in data units and in photograph pixels (0 when
    // no photograph is loaded).
    void SetMeasuredLine(double dataLength, double pixelLength);
    // Whether a photograph gives pixels to count (the pixels-per-unit choice needs one).
    void SetPhotographPixels(double dataUnitsPerPixel);
    // The scale the fields describe; not valid while they describe none.
    [[nodiscard]] LengthScale Scale() const;

Q_SIGNALS:
    void ScaleChosen(const fry::LengthScale &scale);
    void ScaleRemoved();

private:
    QRadioButton *optKnownLength;
    QRadioButton *optPixels;
    QLabel *lblLine;
    QLineEdit *txtLength;
    QLineEdit *txtPixels;
    QComboBox *cboUnit;
    QPushButton *cmdOK;
    QPushButton *cmdRemove;
    QPushButton *cmdCancel;

    void UpdateOK();
    double m_dataLength = 0;
    double m_dataUnitsPerPixel = 0;
};

} // namespace fry
