/*
 * Creates the data window's controls in one pass and sets them at fixed places: a tool strip on
 * top, the plot with its two scroll bars below it, then a row of text boxes and an information
 * line. BuildControls fills the member pointers, which hold nothing usable before, so the deriving
 * window has to call it before it touches a control. Connecting signals is left to that window.
 */
#include "ui/datawindowform.h"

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

// Places count from the parent's corner: the strip's for controls made on panTool, the client
// area's for the rest. Qt parents own their children, so nothing here needs deleting.
void DataWindowForm::BuildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    panTool = new QFrame(client);
    panTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panTool, 36, 0, 5628, kToolStripHeight);

    cmdAddData = new RibbonToggle(panTool);
    PlaceTwips(cmdAddData, 732, 72, 372, 348);
    cmdAddData->SetBackColour(0x0000C0);
    lblDataAdd = MakeLabel(panTool, QStringLiteral("Add Data"));
    lblDataAdd->setWordWrap(true);
    PlaceTwips(lblDataAdd, 1164, 72, 516, 444);
    // Wide enough for the largest count, 32767; the controls to its right sit 300 twips further
    // right than in the original layout to make room.
    panNumData = new Panel(panTool);
    // Ends at 36 + 660 = 696, which leaves 36 twips before the button at 732.
    PlaceTwips(panNumData, 36, 108, 660, 228);
    lblPts = MakeLabel(panTool, QStringLiteral("pts"));
    PlaceTwips(lblPts, 72, 324, 336, 192);
    lblXY = MakeLabel(panTool, QStringLiteral("1234 5678"));
    lblXY->setEnabled(false);
    lblXY->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(lblXY, 0x404040);
    {
        // A disabled label keeps its dark text, as the read-out is meant to be read.
        QPalette p = lblXY->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, BgrColour(0x404040));
        lblXY->setPalette(p);
    }
    // As wide as the strip allows below the counter, left of the image buttons: the widest
    // read-out, "-12345.5, -23456.5", needs about 1450 twips.
    PlaceTwips(lblXY, 36, 540, 1464, 228);
    Label1 = MakeLabel(panTool, QStringLiteral("Image"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(Label1, 1776, 36, 660, 192);
    cmdImage[0] = new QPushButton(QStringLiteral("Load"), panTool);
    PlaceTwips(cmdImage[0], 1812, 252, 660, 228);
    cmdImage[1] = new QPushButton(QStringLiteral("Hide"), panTool);
    PlaceTwips(cmdImage[1], 1812, 504, 660, 228);
    // An explicit hide() outlasts the parent's show(), so this button stays out of sight until
    // some code shows it.
    cmdImage[1]->hide();
    Label2 = MakeLabel(panTool, QStringLiteral("Zoom"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(Label2, 2724, 60, 588, 192);
    // The zoom box hands out two widgets that are placed separately, the spinner right under the
    // text: 240 + 252 = 492.
    m_zoom = new ZoomBox(m_dataset.Dialogs(), panTool);
    PlaceTwips(m_zoom->TextBox(), 2832, 240, 444, 252);
    PlaceTwips(m_zoom->Spinner(), 2724, 492, 696, 240);
    cmdPreferences = new QPushButton(QStringLiteral("Preferences..."), panTool);
    PlaceTwips(cmdPreferences, 3540, 504, 1575, 240);

    picDataPlots = new PlotSurface(client);
    // The rows from here down depend on each other's numbers: the horizontal bar ends at 4104 +
    // 252 = 4356, where the text row starts, and that row ends at 4356 + 288 = 4644, where the
    // information line starts. A changed height moves everything below it.
    PlaceTwips(picDataPlots, 0, 792, 5376, 3288);
    picDataPlots->SetBackColor(0xFFFFFF);
    picDataPlots->SetForeColor(0);
    RefLine = picDataPlots->AddOverlayLine();
    ScaleLine = picDataPlots->AddOverlayLine();
    ScaleLine->SetBorderColor(0x00FFFF);
    ScaleLine->SetBorderWidth(2);
    RefLine->SetBorderColor(0x0080FF);
    RefLine->SetBorderStyle(5);

    scrlVert = new QScrollBar(Qt::Vertical, client);
    scrlHorz = new QScrollBar(Qt::Horizontal, client);
    // Starting at 50 leaves equal travel both ways: 50 single steps or 10 pages.
    for (QScrollBar *bar : {scrlVert, scrlHorz}) {
        bar->setRange(0, 100);
        bar->setSingleStep(1);
        bar->setPageStep(5);
        bar->setValue(50);
    }
    PlaceTwips(scrlVert, 5376, 792, kScrollBarThickness, 3324);
    PlaceTwips(scrlHorz, 36, 4104, 5340, kScrollBarThickness);

    txtRefLine = new QLineEdit(QStringLiteral("RefLine = 0°"), client);
    txtRefLine->setEnabled(false);
    SetBackColour(txtRefLine, 0xC0C0C0);
    SetTextColour(txtRefLine, 0x800000);
    {
        // Qt paints a disabled widget from the palette's Disabled group, so the text and
        // background colours are set for that group too.
        QPalette p = txtRefLine->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, BgrColour(0x800000));
        p.setColor(QPalette::Disabled, QPalette::Base, BgrColour(0xC0C0C0));
        txtRefLine->setPalette(p);
    }
    PlaceTwips(txtRefLine, 36, 4356, 1344, kTextRowHeight);
    lblName = MakeLabel(client, QStringLiteral("Name:"), Qt::AlignRight | Qt::AlignTop);
    PlaceTwips(lblName, 1404, 4392, 696, 228);
    txtName = new QLineEdit(client);
    SetBackColour(txtName, 0xC0C0C0);
    SetTextColour(txtName, 0x000080);
    PlaceTwips(txtName, kNameBoxLeft, 4356, 3576, kTextRowHeight);
    panInfoLine = new Panel(client);
    panInfoLine->setWordWrap(true); // the digitizing help takes both of its lines
    PlaceTwips(panInfoLine, 0, 4644, 5700, kInfoLineHeight);

    // Tests and accessibility find the controls by these names.
    const std::pair<QObject *, const char *> names[] = {
        {panTool, "panTool"},
        {cmdAddData, "cmdAddData"},
        {lblDataAdd, "lblDataAdd"},
        {panNumData, "panNumData"},
        {lblPts, "lblPts"},
        {lblXY, "lblXY"},
        {Label1, "Label1"},
        {cmdImage[0], "cmdImage0"},
        {cmdImage[1], "cmdImage1"},
        {Label2, "Label2"},
        {cmdPreferences, "cmdPreferences"},
        {picDataPlots, "picDataPlots"},
        {scrlVert, "scrlVert"},
        {scrlHorz, "scrlHorz"},
        {txtRefLine, "txtRefLine"},
        {lblName, "lblName"},
        {txtName, "txtName"},
        {panInfoLine, "panInfoLine"},
    };
    // The table holds copies of the pointers, so it has to come after the last control is made.
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));
}

} // namespace fry
