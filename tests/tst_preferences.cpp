#include "fixture.h"

#include "core/settingsschema.h"
#include "ui/frmpreferences.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <functional>

using namespace fry;
using namespace fry::test;

class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openingSelectsDataPoints();
    void sliderFollowsSelection_data();
    void sliderFollowsSelection();
    void swatchAndSliderChangePreview();
    void ellipseShowsXorColour();
    void backgroundFillsBox();
    void cancelRestoresOpeningValues();
    void defaultsThenOk();
    void moreColoursPresetAndTaken();
    void closeBoxEndsLikeOk();
    void bothMenusOpenTheSameDialog();
    void newPointStyleAppliesToAllPoints();
    void outOfRangeSizeIsClamped();

private:
    // Runs the dialog through the data window's button; `actions` runs while it is shown and
    // must end it. A dialog left open is closed after a few seconds so that no test hangs.
    void RunDialog(const std::function<void(frmPreferences *)> &actions, QAction *menu = nullptr);
    ProgramFixture m_fixture;
};

void TestPreferences::RunDialog(const std::function<void(frmPreferences *)> &actions, QAction *menu)
{
    QTimer::singleShot(0, frmData, [actions] {
        QVERIFY(frmPrefs && frmPrefs->isVisible());
        actions(frmPrefs);
    });
    QTimer::singleShot(5000, frmData, [] {
        if (frmPrefs && frmPrefs->isVisible())
            frmPrefs->reject();
    });
    if (menu)
        menu->trigger();
    else
        frmData->cmdPreferences->click();
}

void TestPreferences::init()
{
    m_fixture.Start();
}

void TestPreferences::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestPreferences::openingSelectsDataPoints()
{
    RunDialog([](frmPreferences *d) {
        d->optSymbolType[5]->click();
        QCOMPARE(d->SymbolType(), 5);
        d->cmdOk[1]->click();
    });
    bool checked = false;
    RunDialog([&checked](frmPreferences *d) {
        QVERIFY(d->optSymbolType[0]->isChecked());
        QCOMPARE(d->SymbolType(), 0);
        QVERIFY(d->sldSymbSize->isEnabled());
        QCOMPARE(d->sldSymbSize->value(), 2);
        QCOMPARE(d->windowTitle(), QStringLiteral("Tarnwick Preferences"));
        checked = true;
        d->cmdOk[1]->click();
    });
    QVERIFY(checked);
}

void TestPreferences::sliderFollowsSelection_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("value");
    QTest::newRow("data points") << 0 << true << 2;
    QTest::newRow("fry points") << 1 << true << 4;
    QTest::newRow("data ref line") << 2 << true << 1;
    QTest::newRow("ellipse") << 4 << true << 3;
    QTest::newRow("data background") << 5 << false << -1;
    QTest::newRow("fry background") << 6 << false << -1;
}

void TestPreferences::sliderFollowsSelection()
{
    QFETCH(int, entry);
    QFETCH(bool, enabled);
    QFETCH(int, value);
    gPlotSize[1] = 4;
    gPlotSize[4] = 3;
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        d->optSymbolType[size_t(entry)]->click();
        QCOMPARE(d->sldSymbSize->isEnabled(), enabled);
        if (value > 0)
            QCOMPARE(d->sldSymbSize->value(), value);
        ran = true;
        d->cmdOk[0]->click();
    });
    QVERIFY(ran);
}

void TestPreferences::swatchAndSliderChangePreview()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        d->optSymbolType[2]->click();
        QTest::mouseClick(d->picColour[6], Qt::LeftButton); // red
        QCOMPARE(d->shpRefLineData->BorderColor(), 0x0000FF);
        d->sldSymbSize->setValue(5);
        QCOMPARE(d->shpRefLineData->BorderWidth(), 5);
        // Data points: swatch and slider redraw box 0's dot at once.
        d->optSymbolType[0]->click();
        QTest::mouseDClick(d->picColour[15], Qt::LeftButton); // green
        d->sldSymbSize->setValue(4);
        QCOMPARE(CountColour(d->picPlotSymbols[0]->Image(), qRgb(0, 255, 0)), 16);
        ran = true;
        d->cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(gPlotColour[2], 0x0000FF);
    QCOMPARE(gPlotSize[2], int16_t(5));
    QCOMPARE(gPlotColour[0], 0x00FF00);
    QCOMPARE(gPlotSize[0], int16_t(4));
    QCOMPARE(frmData->RefLine->BorderColor(), 0x0000FF);
}

void TestPreferences::ellipseShowsXorColour()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        QVERIFY(CountColour(d->picPlotSymbols[1]->Image(), qRgb(0xFF, 0x3F, 0x3F)) > 20);
        d->optSymbolType[4]->click();
        QTest::mouseClick(d->picColour[5], Qt::LeftButton); // black: XOR leaves white alone
        QCOMPARE(CountColour(d->picPlotSymbols[1]->Image(), qRgb(0xFF, 0x3F, 0x3F)), 0);
        ran = true;
        d->cmdOk[0]->click();
    });
    QVERIFY(ran);
    QCOMPARE(gPlotColour[4], 0xC0C000);
}

void TestPreferences::backgroundFillsBox()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        d->optSymbolType[6]->click();
        QTest::mouseClick(d->picColour[9], Qt::LeftButton); // yellow
        const QImage &box = d->picPlotSymbols[1]->Image();
        QCOMPARE(CountColour(box, qRgb(255, 255, 0)), box.width() * box.height());
        ran = true;
        d->cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(gPlotColour[6], 0x00FFFF);
    QCOMPARE(frmPlot->picFryPlot->Image().pixel(3, 3), qRgb(255, 255, 0));
}

void TestPreferences::cancelRestoresOpeningValues()
{
    gPlotColour[1] = 0x123456;
    gPlotSize[3] = 7;
    const auto colours = gPlotColour;
    const auto sizes = gPlotSize;
    const int layouts = frmData->mLayoutCount;
    const int rebuilds = frmPlot->mRebuildCount;
    RunDialog([](frmPreferences *d) {
        d->optSymbolType[1]->click();
        QTest::mouseClick(d->picColour[20], Qt::LeftButton);
        d->sldSymbSize->setValue(9);
        d->cmdOk[2]->click(); // Defaults
        d->cmdOk[0]->click(); // Cancel
    });
    QCOMPARE(gPlotColour, colours);
    QCOMPARE(gPlotSize, sizes);
    // Both plots are laid out and redrawn all the same.
    QVERIFY(frmData->mLayoutCount > layouts);
    QVERIFY(frmPlot->mRebuildCount > rebuilds);
}

void TestPreferences::defaultsThenOk()
{
    gPlotColour = {1, 2, 3, 4, 5, 6, 7};
    gPlotSize = {9, 9, 9, 9, 9};
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        d->optSymbolType[3]->click();
        d->cmdOk[2]->click();
        QVERIFY(d->optSymbolType[0]->isChecked());
        QCOMPARE(d->SymbolType(), 0);
        QCOMPARE(d->sldSymbSize->value(), 2);
        QCOMPARE(d->picPlotSymbols[0]->Image().pixel(2, 2), qRgb(255, 255, 255));
        ran = true;
        d->cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(gPlotColour, kDefaultPlotColour);
    QCOMPARE(gPlotSize, kDefaultPlotSize);
}

void TestPreferences::moreColoursPresetAndTaken()
{
    gPlotColour[3] = 0x445566;
    platform::script::AnswerColour(0x0A0B0C);
    platform::script::AnswerColour(std::nullopt);
    RunDialog([](frmPreferences *d) {
        d->optSymbolType[3]->click();
        d->cmdMoreColours->click();
        d->optSymbolType[1]->click();
        d->cmdMoreColours->click(); // cancelled: no change
        d->cmdOk[1]->click();
    });
    QCOMPARE(gPlotColour[3], 0x0A0B0C);
    QCOMPARE(gPlotColour[1], 0);
    QCOMPARE(platform::script::LastColourPreset(), 0);
    QCOMPARE(platform::script::Unanswered(), 0);
}

void TestPreferences::closeBoxEndsLikeOk()
{
    RunDialog([](frmPreferences *d) {
        d->optSymbolType[5]->click();
        QTest::mouseClick(d->picColour[3], Qt::LeftButton); // grey
        d->close();
    });
    QCOMPARE(gPlotColour[5], 0x808080);
    QCOMPARE(frmData->picDataPlots->Image().pixel(3, 3), qRgb(128, 128, 128));
    // Closing the main window afterwards still ends the program.
    frmData->close();
    QVERIFY(!frmData->isVisible() && !frmPlot->isVisible());
}

void TestPreferences::bothMenusOpenTheSameDialog()
{
    frmPreferences *first = nullptr;
    frmPreferences *second = nullptr;
    RunDialog(
        [&](frmPreferences *d) {
            first = d;
            d->cmdOk[1]->click();
        },
        frmData->mnuOptionsPreferences);
    RunDialog(
        [&](frmPreferences *d) {
            second = d;
            d->cmdOk[1]->click();
        },
        frmPlot->mnuOptionsPreferences);
    QVERIFY(first && first == second);
}

void TestPreferences::newPointStyleAppliesToAllPoints()
{
    AppendPoint(0, 0);
    AppendPoint(300, 150);
    frmData->ResizeDataArea();
    frmPlot->ResizeFryPlotArea();
    RunDialog([](frmPreferences *d) {
        QTest::mouseClick(d->picColour[6], Qt::LeftButton); // data points red
        d->optSymbolType[1]->click();
        QTest::mouseClick(d->picColour[22], Qt::LeftButton); // Fry points blue
        d->sldSymbSize->setValue(3);
        d->cmdOk[1]->click();
    });
    QCOMPARE(CountColour(frmData->picDataPlots->Image(), qRgb(255, 0, 0)), 8);
    QCOMPARE(CountColour(frmPlot->picFryPlot->Image(), qRgb(0, 0, 255)), 18);
}

void TestPreferences::outOfRangeSizeIsClamped()
{
    gPlotSize[0] = 40;
    RunDialog([](frmPreferences *d) {
        QCOMPARE(d->sldSymbSize->value(), 20);
        d->cmdOk[1]->click();
    });
    QCOMPARE(gPlotSize[0], int16_t(20));
}

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
