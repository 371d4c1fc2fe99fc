/*
 * Lets the user edit a working copy of the plot styles, with a small live preview of the data plot
 * and the Fry plot. A caller hands the styles in with SetStyles, runs ShowModal and reads the
 * result with Styles. The chosen radio button sets an index into the working colours and sizes;
 * the swatches, the colour chooser and the slider write at that index, and UpdatePreview redraws
 * the part concerned. The first show of each opening saves a second copy, which Cancel and Esc put
 * back, while OK and the close box keep the edits.
 */
#include "ui/frmpreferences.h"

#include "workflow/plot_routines.h"
#include "core/formats/settingsschema.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/plotsurface.h"
#include "util/numbers.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <utility>

namespace fry {

namespace {

// Position in twips inside the colour frame, with the colour as 0x00BBGGRR: 0x0000FF is pure red
// and 0xFF0000 pure blue.
struct SwatchPlace {
    int left;
    int top;
    int32_t colour;
};

// Swatch k of the palette, within the colour frame.
constexpr std::array<SwatchPlace, 25> kSwatches = {{
    {1080, 1152, 0xFFFFFF}, {72, 180, 0xFFFFFF},   {396, 180, 0xC0C0C0},  {720, 180, 0x808080},
    {1044, 180, 0x404040},  {1368, 180, 0x000000}, {1692, 180, 0x0000FF}, {2016, 180, 0x0000C0},
    {72, 504, 0x80FFFF},    {396, 504, 0x00FFFF},  {720, 504, 0x00C0C0},  {1044, 504, 0x0080FF},
    {1368, 504, 0x0040C0},  {1692, 504, 0x000080}, {2016, 504, 0x800080}, {72, 828, 0x00FF00},
    {396, 828, 0x00C000},   {720, 828, 0x808000},  {1044, 828, 0xC0C000}, {1368, 828, 0xFFFF80},
    {1692, 828, 0xFF00FF},  {2016, 828, 0xC000C0}, {72, 1152, 0xFF0000},  {396, 1152, 0xBB0000},
    {720, 1152, 0x800000},
}};

// The parent owns the label. Its background is transparent so that the panel or dialog behind it
// shows through.
QLabel *MakeLabel(QWidget *parent, const QString &text, int32_t colour, bool bold)
{
    auto *label = new QLabel(text, parent);
    SetTextColour(label, colour);
    // Starting from the label's own font keeps the family and size it took from the dialog and
    // changes the weight alone.
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

ColourSwatch::ColourSwatch(int32_t colour, QWidget *parent) : QFrame(parent), m_colour(colour)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColour(this, colour);
}

// A click counts on release and only inside the swatch, so dragging off it before letting go
// cancels the choice.
void ColourSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Qt sends a release before and after the double-click event, so a double click also emits
// clicked. TakeColour then runs repeatedly with one colour, which gives the same result as running
// once.
void ColourSwatch::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

// Builds and places the controls but shows no styles; that waits for InitPreview at the first
// show. The font is set before any child exists, so labels made by MakeLabel start from it.
frmPreferences::frmPreferences(platform::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Tarnwick Preferences"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // A plain small font: the captions must fit their design widths.
    setFont(ClassicFont(7, false));
    setFixedSize(TwipsToPixels(4452), TwipsToPixels(2568));

    panSymbols = new QFrame(this);
    panSymbols->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlaceTwips(panSymbols, 36, 0, 1956, 2400);
    lblSymbols[2] = MakeLabel(panSymbols, QStringLiteral("Change:"), 0x800000, true);
    PlaceTwips(lblSymbols[2], 540, 0, 780, 252);
    lblSymbols[0] = MakeLabel(panSymbols, QStringLiteral("Data plot"), 0x404040, true);
    PlaceTwips(lblSymbols[0], 72, 216, 960, 252);
    lblSymbols[1] = MakeLabel(panSymbols, QStringLiteral("Fry plot"), 0x404040, true);
    PlaceTwips(lblSymbols[1], 1116, 216, 780, 252);

    const std::array<const char *, 7> captions = {"Points",  "Points", "RefLine", "RefLine",
                                                  "Ellipse", "B'gnd",  "B'gnd"};
    // Left, top and width in twips; the height of 264 is shared. The row number is also the index
    // into the style colours, so the order is fixed: data points, Fry points, data line, Fry line,
    // ellipse, data background, Fry background. Left 72 is the data plot's column and 1008 the Fry
    // plot's.
    const std::array<std::array<int, 3>, 7> places = {{{72, 396, 876},
                                                       {1008, 396, 804},
                                                       {72, 612, 876},
                                                       {1008, 612, 876},
                                                       {1008, 828, 876},
                                                       {72, 828, 876},
                                                       {1008, 1044, 876}}};
    for (int i = 0; i < 7; ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(captions[size_t(i)]), panSymbols);
        PlaceTwips(option, places[size_t(i)][0], places[size_t(i)][1], places[size_t(i)][2], 264);
        // Connected to clicked, which setChecked does not emit, so code that checks a button must
        // call SelectEntry itself, as InitPreviewFromLayout does.
        connect(option, &QRadioButton::clicked, this, [this, i] { SelectEntry(i); });
        optSymbolType[size_t(i)] = option;
    }
    optSymbolType[0]->setChecked(true);

    for (int k = 0; k < 2; ++k) {
        auto *box = new PlotSurface(panSymbols);
        box->SetBackColor(0xFFFFFF);
        picPlotSymbols[size_t(k)] = box;
    }
    PlaceTwips(picPlotSymbols[0], 72, 1368, 852, 924);
    PlaceTwips(picPlotSymbols[1], 972, 1368, 888, 924);
    // The reference lines are overlay objects, not drawn dots, so a new colour or width is set on
    // them directly without clearing the box.
    shpRefLineData = picPlotSymbols[0]->AddOverlayLine();
    shpRefLineData->SetEnds(396, 0, 36, 864);
    shpRefLineData->SetBorderStyle(5);
    shpRefLineData->SetVisible(true);
    shpRefLineFry = picPlotSymbols[1]->AddOverlayLine();
    shpRefLineFry->SetEnds(396, 0, 72, 864);
    shpRefLineFry->SetBorderStyle(5);
    shpRefLineFry->SetVisible(true);

    fraColours = new QGroupBox(QStringLiteral("Colour"), this);
    SetTextColour(fraColours, 0x800000);
    PlaceTwips(fraColours, 2016, 360, 2376, 1488);
    // The grid steps by 324 twips, leaving 24 between squares of 300. Swatch 0 breaks the order:
    // it stands last in the bottom row, at left 1080.
    for (int k = 0; k < 25; ++k) {
        auto *swatch = new ColourSwatch(kSwatches[size_t(k)].colour, fraColours);
        PlaceTwips(swatch, kSwatches[size_t(k)].left, kSwatches[size_t(k)].top, 300, 300);
        connect(swatch, &ColourSwatch::clicked, this, [this, swatch] { TakeColour(swatch->colour()); });
        connect(swatch, &ColourSwatch::doubleClicked, this, [this, swatch] { TakeColour(swatch->colour()); });
        picColour[size_t(k)] = swatch;
    }
    cmdMoreColours = new QPushButton(QStringLiteral("More..."), fraColours);
    PlaceTwips(cmdMoreColours, 1440, 1188, 876, 264);
    connect(cmdMoreColours, &QPushButton::clicked, this, &frmPreferences::ChooseMoreColours);

    lblSymbolSize = MakeLabel(this, QStringLiteral("Size"), 0x800000, false);
    lblSymbolSize->setAlignment(Qt::AlignCenter);
    PlaceTwips(lblSymbolSize, 2268, 72, 372, 264);
    sldSymbSize = new QSlider(Qt::Horizontal, this);
    // A new slider stands at 0, so this range moves it to 1 and emits valueChanged. SizeChanged is
    // connected further down so that this move does not write a size into the working styles.
    sldSymbSize->setRange(1, 20);
    sldSymbSize->setTickPosition(QSlider::TicksBelow);
    PlaceTwips(sldSymbSize, 2664, 72, 1716, 288);
    connect(sldSymbSize, &QSlider::valueChanged, this, &frmPreferences::SizeChanged);

    cmdOk[2] = new QPushButton(QStringLiteral("Defaults"), this);
    PlaceTwips(cmdOk[2], 2052, 2088, 876, 300);
    cmdOk[0] = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceTwips(cmdOk[0], 3492, 1908, 876, 300);
    cmdOk[1] = new QPushButton(QStringLiteral("OK"), this);
    PlaceTwips(cmdOk[1], 3492, 2268, 876, 300);
    cmdOk[1]->setDefault(true);
    // Styles returns the working copy whichever button ended the dialog, so Cancel has to put the
    // saved styles back.
    connect(cmdOk[0], &QPushButton::clicked, this, [this] {
        RestoreSavedStyles();
        hide();
    });
    // The edits are already in the working copy, so OK has nothing to store.
    connect(cmdOk[1], &QPushButton::clicked, this, [this] { hide(); });
    connect(cmdOk[2], &QPushButton::clicked, this, &frmPreferences::SetDefaultStyles);

    const std::pair<QObject *, const char *> names[] = {
        {panSymbols, "panSymbols"},       {fraColours, "fraColours"},   {cmdMoreColours, "cmdMoreColours"},
        {lblSymbolSize, "lblSymbolSize"}, {sldSymbSize, "sldSymbSize"},
    };
    for (const auto &[object, name] : names)
        object->setObjectName(QLatin1String(name));
    for (size_t k = 0; k < optSymbolType.size(); ++k)
        optSymbolType[k]->setObjectName(QStringLiteral("optSymbolType%1").arg(k));
    for (size_t k = 0; k < picPlotSymbols.size(); ++k)
        picPlotSymbols[k]->setObjectName(QStringLiteral("picPlotSymbols%1").arg(k));
    for (size_t k = 0; k < picColour.size(); ++k)
        picColour[k]->setObjectName(QStringLiteral("picColour%1").arg(k));
    for (size_t k = 0; k < cmdOk.size(); ++k)
        cmdOk[k]->setObjectName(QStringLiteral("cmdOk%1").arg(k));
    for (size_t k = 0; k < lblSymbols.size(); ++k)
        lblSymbols[k]->setObjectName(QStringLiteral("lblSymbols%1").arg(k));
}

// Replaces the working copy only. The preview and the copy for Cancel follow at the next opening,
// so call this before ShowModal.
void frmPreferences::SetStyles(const PlotStyles &styles)
{
    mWork = styles;
}

PlotStyles frmPreferences::Styles() const
{
    return mWork;
}

void frmPreferences::Hide()
{
    hide();
}

// The flag must be set before exec, which shows the dialog and so triggers showEvent.
void frmPreferences::ShowModal()
{
    m_opening = true;
    // Hiding the dialog (OK, Cancel) or closing it ends the modal loop alike.
    exec();
}

void frmPreferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: a dialog shown again after being minimised (or after "show desktop")
    // keeps its edits and the copy that Cancel returns to.
    if (std::exchange(m_opening, false))
        InitPreview();
}

void frmPreferences::keyPressEvent(QKeyEvent *event)
{
    // Esc cancels, exactly as the Cancel button does; the dialog's default would only hide it
    // and keep the edits. The close box still ends it like OK (closeEvent).
    if (event->matches(QKeySequence::Cancel)) {
        cmdOk[0]->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The copy for Cancel is taken first, because the layout step goes through SelectEntry, which may
// clamp the point size.
void frmPreferences::InitPreview()
{
    mSaved = mWork;
    InitPreviewFromLayout();
}

// Redraws the whole preview from the working styles and goes back to entry 0. It leaves mSaved
// alone, which lets SetDefaultStyles use it without losing what Cancel returns to.
void frmPreferences::InitPreviewFromLayout()
{
    PlotSurface *box0 = picPlotSymbols[0];
    PlotSurface *box1 = picPlotSymbols[1];
    // Centres are whole numbers, with halves going to the even neighbour: a width of 853 gives
    // 426.5 and so 426.
    mDataCentreX = int32_t(RoundHalfEven(box0->ScaleWidth() / 2));
    mDataCentreY = int32_t(RoundHalfEven(box0->ScaleHeight() / 2));
    mFryCentreX = int32_t(RoundHalfEven(box1->ScaleWidth() / 2));
    mFryCentreY = int32_t(RoundHalfEven(box1->ScaleHeight() / 2));
    box0->SetBackColor(mWork.colour[5]);
    box1->SetBackColor(mWork.colour[6]);
    box0->SetDrawMode(PenMode::CopyPen);
    box1->SetDrawMode(PenMode::CopyPen);
    box0->SetDrawWidth(mWork.size[0]);
    box1->SetDrawWidth(mWork.size[1]);
    box0->SetDrawStyle(0);
    box0->Cls();
    box1->Cls();
    box0->PSet(float(mDataCentreX), float(mDataCentreY), mWork.colour[0]);
    box1->PSet(float(mFryCentreX), float(mFryCentreY), mWork.colour[1]);
    shpRefLineData->SetBorderColor(mWork.colour[2]);
    shpRefLineData->SetBorderWidth(mWork.size[2]);
    shpRefLineFry->SetBorderColor(mWork.colour[3]);
    shpRefLineFry->SetBorderWidth(mWork.size[3]);
    optSymbolType[0]->setChecked(true);
    SelectEntry(0);
    mSymbolType = 0;
    sldSymbSize->setValue(mWork.size[0]);
    // Half and a quarter of the box width, so a width of 888 gives 444 and 222, a ratio of 2. Both
    // are set before the ellipse is drawn from them.
    mPreviewAxes[0] = static_cast<float>(box1->ScaleWidth() / 2);
    mPreviewAxes[1] = static_cast<float>(box1->ScaleWidth() / 4);
    mPreviewAngle = -2;
    DrawPreviewEllipse();
}

// Drawn in XOR, so a second pass over the same outline would erase it; callers clear the box and
// redraw its dot first. The pen mode and colour are put back afterwards, but the width stays the
// ellipse's, which is why UpdatePreview sets the point width before its dot.
void frmPreferences::DrawPreviewEllipse()
{
    PlotSurface *box1 = picPlotSymbols[1];
    box1->SetDrawMode(PenMode::XorPen);
    box1->SetForeColor(mWork.colour[4]);
    box1->SetDrawWidth(mWork.size[4]);
    DrawEllipse(box1, mFryCentreX, mFryCentreY, mPreviewAxes[0], mPreviewAxes[1], mPreviewAngle);
    box1->SetDrawMode(PenMode::CopyPen);
    box1->SetForeColor(mWork.colour[1]);
}

void frmPreferences::UpdatePreview()
{
    PlotSurface *box0 = picPlotSymbols[0];
    PlotSurface *box1 = picPlotSymbols[1];
    switch (mSymbolType) {
    case 0:
        box0->SetDrawMode(PenMode::CopyPen);
        box0->SetDrawWidth(mWork.size[0]);
        // Without the clear, a dot made smaller would stay hidden under the larger one drawn
        // before.
        box0->Cls();
        box0->PSet(float(mDataCentreX), float(mDataCentreY), mWork.colour[0]);
        break;
    // The Fry dot and the ellipse share one box, and clearing it removes both, so a change to
    // either redraws the two.
    case 1:
    case 4:
        box1->SetDrawWidth(mWork.size[1]);
        box1->Cls();
        box1->PSet(float(mFryCentreX), float(mFryCentreY), mWork.colour[1]);
        DrawPreviewEllipse();
        break;
    case 2:
        shpRefLineData->SetBorderColor(mWork.colour[2]);
        shpRefLineData->SetBorderWidth(mWork.size[2]);
        break;
    case 3:
        shpRefLineFry->SetBorderColor(mWork.colour[3]);
        shpRefLineFry->SetBorderWidth(mWork.size[3]);
        break;
    case 5:
        box0->SetBackColor(mWork.colour[5]);
        break;
    case 6:
        box1->SetBackColor(mWork.colour[6]);
        break;
    default:
        break;
    }
}

void frmPreferences::SelectEntry(int index)
{
    // The index must change before the slider moves, because setValue calls SizeChanged at once
    // and that writes to the current entry. Going from entry 0 at size 8 to entry 2 at size 3 in
    // the other order would store 3 as the size of entry 0.
    mSymbolType = index;
    // Backgrounds have a colour but no size, so the slider is disabled and the sizes are not
    // indexed.
    if (index == 5 || index == 6) {
        sldSymbSize->setEnabled(false);
        return;
    }
    sldSymbSize->setEnabled(true);
    // A size from a hand-edited store that the slider cannot show is clamped into its range.
    mWork.size[size_t(index)] = std::clamp(mWork.size[size_t(index)], 1, 20);
    // The slider signals only a real change. If it already stood at 20, a stored 30 would stay in
    // the working styles without the clamp above.
    sldSymbSize->setValue(mWork.size[size_t(index)]);
}

void frmPreferences::TakeColour(int32_t colour)
{
    mWork.colour[size_t(mSymbolType)] = colour;
    UpdatePreview();
}

void frmPreferences::ChooseMoreColours()
{
    // Tests whether a colour came back, not its value, so black (0) is accepted; with no colour
    // returned the entry stays as it was.
    if (const auto colour = m_dialogs.ChooseColour(this, mWork.colour[size_t(mSymbolType)]))
        TakeColour(*colour);
}

void frmPreferences::SizeChanged(int value)
{
    // Entries 5 and 6 are the backgrounds, for which a slider value has no meaning.
    if (mSymbolType > 4)
        return;
    mWork.size[size_t(mSymbolType)] = value;
    UpdatePreview();
}

void frmPreferences::RestoreSavedStyles()
{
    mWork = mSaved;
    InitPreview();
}

// Replaces the styles of all entries, not just the selected one. The dialog stays open and Cancel
// still returns to the styles saved at opening.
void frmPreferences::SetDefaultStyles()
{
    mWork.colour = kDefaultPlotColour;
    mWork.size = kDefaultPlotSize;
    InitPreviewFromLayout();
}

} // namespace fry
