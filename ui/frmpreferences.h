#pragma once

#include "workflow/views.h"

#include <QDialog>
#include <QFrame>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace fry {

namespace platform {
class Dialogs;
}

class OverlayLine;
class PlotSurface;

// A colour swatch: a plain box of one colour that reports clicks and double-clicks.
class ColourSwatch : public QFrame
{
    Q_OBJECT
public:
    ColourSwatch(int32_t colour, QWidget *parent);
    [[nodiscard]] int32_t colour() const { return m_colour; }

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int32_t m_colour;
};

// The preferences dialog: edits the plot style table with a live preview. It talks to the
// program only through PreferencesView: the styles go in and the edited styles come out.
class frmPreferences : public QDialog, public PreferencesView
{
    Q_OBJECT
public:
    // The colour dialog is asked through `dialogs`, which outlives the dialog.
    explicit frmPreferences(platform::Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the dialog modally; returns when OK or Cancel hides it or its close box closes it.
    void ShowModal() override;
    void SetStyles(const PlotStyles &styles) override;
    [[nodiscard]] PlotStyles Styles() const override;
    void Hide() override;

    [[nodiscard]] int SymbolType() const { return mSymbolType; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFrame *panSymbols;
    std::array<QLabel *, 3> lblSymbols;
    std::array<QRadioButton *, 7> optSymbolType;
    std::array<PlotSurface *, 2> picPlotSymbols;
    OverlayLine *shpRefLineData;
    OverlayLine *shpRefLineFry;
    QGroupBox *fraColours;
    std::array<ColourSwatch *, 25> picColour;
    QPushButton *cmdMoreColours;
    QLabel *lblSymbolSize;
    QSlider *sldSymbSize;
    std::array<QPushButton *, 3> cmdOk; // 0 Cancel, 1 OK, 2 Defaults

    void InitPreview();
    void InitPreviewFromLayout(); // InitPreview from its second step on
    void DrawPreviewEllipse();
    void UpdatePreview();
    void RestoreSavedStyles();
    void SetDefaultStyles();
    void SelectEntry(int index);
    void TakeColour(int32_t colour);
    void ChooseMoreColours();
    void SizeChanged(int value);

    bool m_opening = false; // set by ShowModal until the dialog is on screen
    platform::Dialogs &m_dialogs;
    PlotStyles mWork;       // the values being edited
    PlotStyles mSaved;      // the values the dialog opened with: Cancel returns them
    int mSymbolType = 0;
    int32_t mDataCentreX = 0, mDataCentreY = 0, mFryCentreX = 0, mFryCentreY = 0;
    std::array<float, 2> mPreviewAxes{};
    double mPreviewAngle = -2;
};

} // namespace fry
