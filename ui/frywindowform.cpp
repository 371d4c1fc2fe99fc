/*
 * Creates the controls of the Fry plot window and puts them at fixed places given in twips: a tool
 * strip on top, the plot surface under it and a status line at the bottom. Qt parents own the
 * widgets, so the member pointers are plain references into that tree. They have no value until
 * BuildControls has run, so a deriving window must call it before it touches any of them.
 */
#include "ui/frywindowform.h"

#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "ui/zoombox.h"
#include "workflow/workspace.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace fry {

void FryWindowForm::BuildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    panTool = new QFrame(client);
    panTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panTool, 0, 0, 6816, kToolStripHeight);
    cmdEllipse = new RibbonToggle(panTool);
    cmdEllipse->SetBackColour(0x008000);
    PlaceTwips(cmdEllipse, 72, 108, 372, 348);
    lblDataAdd = MakeLabel(panTool, QStringLiteral("Fit Ellipse"));
    lblDataAdd->setWordWrap(true);
    PlaceTwips(lblDataAdd, 468, 72, 624, 408);
    for (int k = 0; k < 2; ++k) {
        txtAxialRatio[size_t(k)] = new QLineEdit(panTool);
        SetBackColour(txtAxialRatio[size_t(k)], 0x808080);
        SetTextColour(txtAxialRatio[size_t(k)], 0x000040);
    }
    // The ratio box is 48 twips wider than designed, its label as much narrower, so that a
    // ratio of 10 or more ("12.34") shows whole.
    PlaceTwips(txtAxialRatio[0], 1116, 48, 516, 288);
    // The strip's upper row is packed tightly: the ratio box ends at 1116 + 516 = 1632 and its
    // label starts at 1668, while that label ends at 2604 and this box starts at 2628. Widening
    // one means moving its neighbours.
    PlaceTwips(txtAxialRatio[1], 2628, 36, 468, 288);
    Label8 = MakeLabel(panTool, QStringLiteral("Axial Ratio"), Qt::AlignLeft | Qt::AlignTop, 0x800000);
    PlaceTwips(Label8, 1668, 108, 936, 228);
    Label9 = MakeLabel(panTool, QStringLiteral("Angle to Ref. Line"), Qt::AlignLeft | Qt::AlignTop, 0x800000);
    PlaceTwips(Label9, 3132, 72, 1596, 228);
    Label2 = MakeLabel(panTool, QStringLiteral("Zoom"));
    PlaceTwips(Label2, 1116, 432, 480, 192);
    m_zoom = new ZoomBox(m_dataset.Dialogs(), panTool);
    // Up to the spinner (designed 408 wide): the zoom "0.98" needs the extra pixels.
    PlaceTwips(m_zoom->TextBox(), 1620, 396, 432, 252);
    // The text box ends at 1620 + 432 = 2052, exactly where the spinner begins, so the two must
    // move together.
    PlaceTwips(m_zoom->Spinner(), 2052, 396, 732, 240);

    picFryPlot = new PlotSurface(client);
    // The top of 672 leaves 12 twips under the 660 of the tool strip. The bottom, 672 + 3288 =
    // 3960, is the top given to panInfoLine below, so a change of height must be made in both
    // places.
    PlaceTwips(picFryPlot, 72, 672, 3516, 3288);
    picFryPlot->SetBackColor(RgbToBgr(QApplication::palette().color(QPalette::Base).rgb()));
    picFryPlot->SetForeColor(0x800000);
    for (auto &line : AxisLine) {
        line = picFryPlot->AddOverlayLine();
        line->SetBorderColor(0xFFFF00);
        line->SetDrawMode(PenMode::XorPen);
    }
    RefLine = picFryPlot->AddOverlayLine();
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);
    panInfoLine = new Panel(client);
    panInfoLine->setWordWrap(true);
    PlaceTwips(panInfoLine, 0, 3960, 4656, kInfoLineHeight);

    // Tests and accessibility find the controls by these names.
    const std::pair<QObject *, const char *> names[] = {
        {panTool, "panTool"},
        {cmdEllipse, "cmdEllipse"},
        {lblDataAdd, "lblDataAdd"},
        {txtAxialRatio[0], "txtAxialRatio0"},
        {txtAxialRatio[1], "txtAxialRatio1"},
        {Label8, "Label8"},
        {Label9, "Label9"},
        {Label2, "Label2"},
        {picFryPlot, "picFryPlot"},
        {panInfoLine, "panInfoLine"},
    };
    // The table holds copies of the pointers, so it has to come after the controls are created.
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));

    cmdCancelFit = new QPushButton(QStringLiteral("Cancel"), panTool);
    // Shown while a long objective fit runs.
    cmdCancelFit->setObjectName(QStringLiteral("cmdCancelFit"));
    PlaceTwips(cmdCancelFit, 3132, 372, 876, 264);
    // A child widget appears together with its parent unless it was hidden explicitly, so without
    // this the button would show as soon as the window opens.
    cmdCancelFit->hide();
}

} // namespace fry
