// The data window's photograph: loading, showing and hiding it, its scale, and tables of
// points measured on it.

#include "ui/frmfrydata.h"
#include "platform/dialogs.h"

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "workflow/workspace.h"
#include "workflow/commands.h"
#include "workflow/picture_routines.h"
#include "platform/plotsurface.h"
#include "ui/scaledialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace fry {

// Keeps the plot, the Load and Hide buttons and their menu items in step with the dataset's
// PictureState. RunImageCommand changes that state, with index 1 toggling the photograph and any
// other index loading one, while ShowPictureState follows changes made elsewhere, such as an undo.
// For the scale, ShowScaleDialog opens a dialog that stays up while MeasureScale turns left-button
// drags on the plot into lengths for it, and the dialog's signals then reach ApplyScale.
// AskImportChoice stands apart: it asks how a table of points should be placed and changes nothing
// itself.
void frmFryData::RunImageCommand(int index)
{
    if (index != 1) {
        LoadImageFile(m_dataset);
        activateWindow();
        return;
    }
    PictureState &picture = m_dataset.picture;
    // Taken before picture.shown is flipped below, and used to the end of the method as the
    // direction the user asked for.
    const bool showing = !picture.shown;
    if (showing) {
        PaintImage(m_dataset);
        picture.shown = true;
    } else {
        picDataPlots->Cls();
        picture.shown = false;
    }
    // The captions name what the next click will do, not the present state: a photograph on show
    // reads Hide.
    cmdImage[1]->setText(picture.shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
    mnuOptionsHideImage->setText(picture.shown ? QStringLiteral("Hide Image") : QStringLiteral("Show Image"));
    // Needed after either branch, because the points lie over the photograph and clearing the plot
    // takes them away too.
    RedrawDataPoints();
    // Whether a linked photograph shows is saved with the dataset, and undone as an edit.
    if (m_dataset.document.State().photograph.linked())
        RunEdit(m_dataset, showing ? EditKind::ShowPhotograph : EditKind::HidePhotograph,
                [showing](Document &document) { document.SetPhotographHidden(!showing); });
    if (showing)
        ReportPictureOutOfView(m_dataset);
}

// Can be called after any change to the picture, as it derives the captions and menu items from
// the state and records no edit.
void frmFryData::ShowPictureState()
{
    const PictureState &picture = m_dataset.picture;
    cmdImage[0]->setText(picture.loaded ? QStringLiteral("New") : QStringLiteral("Load"));
    cmdImage[1]->setVisible(picture.loaded);
    if (picture.loaded)
        mnuOptionsHideImage->setVisible(true);
    // Also closes an open Detect Grains dialog if the photograph is no longer loaded.
    ShowGrainMenus();
    // An undo may show or hide the picture: the captions follow it.
    const bool captionShows = cmdImage[1]->text() == QLatin1String("Show");
    // Equal means out of step, since Show is the right caption only for a hidden photograph. With
    // the caption Show and picture.shown true, both sides are true and the captions become Hide;
    // with Hide and true they differ and nothing is touched. Only the button is tested, so the
    // menu item's text must always be changed along with it.
    if (picture.loaded && captionShows == picture.shown) {
        cmdImage[1]->setText(picture.shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        mnuOptionsHideImage->setText(picture.shown ? QStringLiteral("Hide Image") : QStringLiteral("Show Image"));
    }
}

// Draws the image at its stored place without looking at loaded or shown; that decision is the
// caller's.
void frmFryData::PaintPicture()
{
    const PictureState &p = m_dataset.picture;
    picDataPlots->PaintPicture(p.gImage, p.place);
}

void frmFryData::ShowScaleDialog()
{
    // Built at the first use and then kept, so the signals are connected once; connecting at every
    // opening would apply a chosen scale several times over.
    if (!mScaleDialog) {
        mScaleDialog = new ScaleDialog(this);
        connect(mScaleDialog, &ScaleDialog::ScaleChosen, this,
                [this](const LengthScale &scale) { ApplyScale(m_dataset, scale); });
        connect(mScaleDialog, &ScaleDialog::ScaleRemoved, this,
                [this] { ApplyScale(m_dataset, LengthScale()); });
        // However the dialog ends (OK, Remove Scale, Cancel, Esc), the measured line goes.
        connect(mScaleDialog, &QDialog::finished, this, [this] { ScaleLine->SetVisible(false); });
    }
    // Refreshed at each opening, because another photograph may have been loaded since the last
    // one.
    mScaleDialog->SetPhotographPixels(DataUnitsPerPhotographPixel(m_dataset));
    // Not modal: show returns at once and the plot goes on receiving the mouse, which MeasureScale
    // depends on.
    mScaleDialog->show();
    mScaleDialog->raise();
    ShowInfo(QStringLiteral("Drag along a scale bar or a feature of known length, then type its length."));
}

// Returns true when it has used the mouse event. Moves without the left button held are refused,
// so the line stays as it was when the drag ended.
bool frmFryData::MeasureScale(int button, float x, float y, bool press)
{
    if (!mScaleDialog || !mScaleDialog->isVisible() || button != int(MouseButton::Left))
        return false;
    // A press puts both ends on one point, giving length 0; later moves shift only the second end.
    if (press) {
        ScaleLine->SetEnds(x, y, x, y);
        ScaleLine->SetVisible(true);
    } else {
        ScaleLine->SetEnd2(x, y);
    }
    const double length = std::hypot(ScaleLine->X2() - ScaleLine->X1(), ScaleLine->Y2() - ScaleLine->Y1());
    const double perPixel = DataUnitsPerPhotographPixel(m_dataset);
    // A line from (10, 20) to (40, 60) is 50 data units long; at 0.5 units per pixel that makes
    // 100 pixels. Without a usable pixel size the count is given as 0, which also avoids dividing
    // by zero.
    mScaleDialog->SetMeasuredLine(length, perPixel > 0 ? length / perPixel : 0);
    ShowInfo(QStringLiteral("Line: %1").arg(LengthText(length, m_dataset.document.State().scale)));
    return true;
}

std::optional<ImportChoice> frmFryData::AskImportChoice(const ImportChoice &proposal)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmImportChoice"));
    dialog.setWindowTitle(QStringLiteral("Import Points"));
    auto *yDown = new QCheckBox(QStringLiteral("&y axis points down (picture pixels)"), &dialog);
    yDown->setObjectName(QStringLiteral("chkYDown"));
    yDown->setChecked(proposal.yDown);
    auto *onPhotograph = new QCheckBox(QStringLiteral("&Place on the loaded photograph"), &dialog);
    onPhotograph->setObjectName(QStringLiteral("chkOnPhotograph"));
    onPhotograph->setEnabled(proposal.photographAvailable);
    // A proposal to use the photograph counts only if one is available. Otherwise the box is both
    // clear and disabled, so the answer read below must be false.
    onPhotograph->setChecked(proposal.onPhotograph && proposal.photographAvailable);
    auto *note = new QLabel(proposal.yDown ? QStringLiteral("The table's columns look like measurements on a "
                                                            "picture: its y axis most likely points down.")
                                           : QString(),
                            &dialog);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(note);
    layout->addWidget(yDown);
    layout->addWidget(onPhotograph);
    layout->addWidget(buttons);
    if (!m_dataset.Dialogs().RunModal(dialog))
        return std::nullopt;
    // Starts from the proposal so that fields the dialog does not ask about are handed back
    // unchanged.
    ImportChoice choice = proposal;
    choice.yDown = yDown->isChecked();
    choice.onPhotograph = onPhotograph->isChecked();
    return choice;
}

} // namespace fry
