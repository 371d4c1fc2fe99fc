/*
 * Works the preferences dialog the way a user does, with clicks, slider moves and keys, then
 * compares the session's style table and the plots' pixels with the expected outcome. Each test
 * goes through RunDialog, which queues the test's actions and then opens the dialog; the actions
 * run while it is shown and have to end it themselves. The style table holds seven colours,
 * entries 0 to 6, but only five sizes, entries 0 to 4. Its colours are stored as 0xBBGGRR, so red
 * is 0x0000FF there, while image pixels are compared through qRgb.
 */
#include "fixture.h"

#include "core/formats/settingsschema.h"
#include "ui/frmpreferences.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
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
    void cancelAfterMinimiseAndRestore();
    void escapeCancels();
    void bothMenusOpenTheSameDialog();
    void newPointStyleAppliesToAllPoints();
    void outOfRangeSizeIsClamped();

private:
    // Runs the dialog through the data window's button; `actions` runs while it is shown and
    // must end it (the fixture's watchdog fails a test that leaves it open).
    void RunDialog(const std::function<void(frmPreferences *)> &actions, QAction *menu = nullptr);
    // One fixture object serves the whole class; init and cleanup start and stop it around each
    // test, so no test undoes its own style changes.
    ProgramFixture m_fixture;
};

void TestPreferences::RunDialog(const std::function<void(frmPreferences *)> &actions, QAction *menu)
{
    // The shot must be queued before the dialog is opened: the click or trigger below comes back
    // only after the dialog has ended, and the timer fires in the event loop that runs meanwhile.
    // The lambda holds its own copy of `actions`.
    QTimer::singleShot(0, TestDataWindow(), [actions] {
        // QVERIFY returns only from the function it stands in. A check that fails here or inside
        // `actions` ends that lambda with the dialog still open, and the test function goes on
        // after RunDialog.
        QVERIFY(TestPreferencesWindow() && TestPreferencesWindow()->isVisible());
        actions(TestPreferencesWindow());
    });
    if (menu)
        menu->trigger();
    else
        DataCtl().cmdPreferences->click();
}

void TestPreferences::init()
{
    // Qt Test calls init before each test function and before each data row, so every row starts
    // the fixture anew.
    m_fixture.Start();
}

void TestPreferences::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestPreferences::openingSelectsDataPoints()
{
    // The first run ends with entry 5 chosen, so the second can show that a new opening goes back
    // to entry 0 and does not keep the last choice.
    RunDialog([](frmPreferences *d) {
        PrefCtl(d).optSymbolType[5]->click();
        QCOMPARE(d->SymbolType(), 5);
        PrefCtl(d).cmdOk[1]->click();
    });
    // A failed check inside the lambda does not stop this function, but it leaves the flag false,
    // and the QVERIFY after RunDialog then reports it. The `ran` flags in other tests work the
    // same way.
    bool checked = false;
    RunDialog([&checked](frmPreferences *d) {
        QVERIFY(PrefCtl(d).optSymbolType[0]->isChecked());
        QCOMPARE(d->SymbolType(), 0);
        QVERIFY(PrefCtl(d).sldSymbSize->isEnabled());
        QCOMPARE(PrefCtl(d).sldSymbSize->value(), 2);
        QCOMPARE(d->windowTitle(), QStringLiteral("Tarnwick Preferences"));
        checked = true;
        PrefCtl(d).cmdOk[1]->click();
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
    // Backgrounds have a colour but no size, so the slider is disabled; -1 tells the test to skip
    // the value check.
    QTest::newRow("data background") << 5 << false << -1;
    QTest::newRow("fry background") << 6 << false << -1;
}

void TestPreferences::sliderFollowsSelection()
{
    QFETCH(int, entry);
    QFETCH(bool, enabled);
    QFETCH(int, value);
    // Entries 1 and 4 get sizes of their own, 4 and 3, so a slider that stayed on the value of
    // entry 0, which is 2, would be noticed.
    TestSession().styles.size[1] = 4;
    TestSession().styles.size[4] = 3;
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        PrefCtl(d).optSymbolType[size_t(entry)]->click();
        QCOMPARE(PrefCtl(d).sldSymbSize->isEnabled(), enabled);
        if (value > 0)
            QCOMPARE(PrefCtl(d).sldSymbSize->value(), value);
        ran = true;
        PrefCtl(d).cmdOk[0]->click();
    });
    QVERIFY(ran);
}

void TestPreferences::swatchAndSliderChangePreview()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        PrefCtl(d).optSymbolType[2]->click();
        QTest::mouseClick(PrefCtl(d).picColour[6], Qt::LeftButton); // red
        QCOMPARE(PrefCtl(d).shpRefLine[0]->BorderColor(), 0x0000FF);
        PrefCtl(d).sldSymbSize->setValue(5);
        QCOMPARE(PrefCtl(d).shpRefLine[0]->BorderWidth(), 5);
        // Data points: swatch and slider redraw box 0's dot at once.
        PrefCtl(d).optSymbolType[0]->click();
        QTest::mouseDClick(PrefCtl(d).picColour[15], Qt::LeftButton); // green
        PrefCtl(d).sldSymbSize->setValue(4);
        // A data point of size 4 is a square of 4 by 4 pixels, hence 16 green ones.
        QCOMPARE(CountColour(PrefCtl(d).picPlotSymbols[0]->Image(), qRgb(0, 255, 0)), 16);
        ran = true;
        PrefCtl(d).cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(TestSession().styles.colour[2], 0x0000FF);
    QCOMPARE(TestSession().styles.size[2], 5);
    QCOMPARE(TestSession().styles.colour[0], 0x00FF00);
    QCOMPARE(TestSession().styles.size[0], 4);
    // OK also passes the new colour on to the reference line in the data window, not just to the
    // table.
    QCOMPARE(DataCtl().RefLine->BorderColor(), 0x0000FF);
}

void TestPreferences::ellipseShowsXorColour()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        // The ellipse is drawn by XOR on white. Its stored colour 0xC0C000 means red 00, green C0,
        // blue C0; each XORed with FF gives FF, 3F, 3F, the colour counted here.
        QVERIFY(CountColour(PrefCtl(d).picPlotSymbols[1]->Image(), qRgb(0xFF, 0x3F, 0x3F)) > 20);
        PrefCtl(d).optSymbolType[4]->click();
        QTest::mouseClick(PrefCtl(d).picColour[5], Qt::LeftButton); // black: XOR leaves white alone
        QCOMPARE(CountColour(PrefCtl(d).picPlotSymbols[1]->Image(), qRgb(0xFF, 0x3F, 0x3F)), 0);
        ran = true;
        PrefCtl(d).cmdOk[0]->click();
    });
    QVERIFY(ran);
    // Cancel has put the ellipse's colour back, although black was picked.
    QCOMPARE(TestSession().styles.colour[4], 0xC0C000);
}

void TestPreferences::backgroundFillsBox()
{
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        PrefCtl(d).optSymbolType[6]->click();
        QTest::mouseClick(PrefCtl(d).picColour[9], Qt::LeftButton); // yellow
        const QImage &box = PrefCtl(d).picPlotSymbols[1]->Image();
        // The count equals the whole area of the box, so nothing else may remain drawn over the
        // new background.
        QCOMPARE(CountColour(box, qRgb(255, 255, 0)), box.width() * box.height());
        ran = true;
        PrefCtl(d).cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(TestSession().styles.colour[6], 0x00FFFF);
    QCOMPARE(FryCtl().picFryPlot->Image().pixel(3, 3), qRgb(255, 255, 0));
}

void TestPreferences::cancelRestoresOpeningValues()
{
    TestSession().styles.colour[1] = 0x123456;
    TestSession().styles.size[3] = 7;
    // These are copies taken before the dialog opens, so the dialog's changes to the table cannot
    // reach them.
    const auto colours = TestSession().styles.colour;
    const auto sizes = TestSession().styles.size;
    TestDocument().AppendPoint(500, 500);
    // The mark is painted into the plot's image and goes away only when the plot is redrawn, which
    // is how the test detects a redraw after Cancel.
    MarkCorner(DataCtl().picDataPlots);
    QVERIFY(CornerMarked(DataCtl().picDataPlots));
    const int rebuilds = TestFryWindow()->RebuildCount();
    RunDialog([](frmPreferences *d) {
        PrefCtl(d).optSymbolType[1]->click();
        QTest::mouseClick(PrefCtl(d).picColour[20], Qt::LeftButton);
        PrefCtl(d).sldSymbSize->setValue(9);
        // Defaults comes after the edits on purpose: Cancel must go back to the values at opening,
        // neither to the defaults nor to the edited ones.
        PrefCtl(d).cmdOk[2]->click(); // Defaults
        PrefCtl(d).cmdOk[0]->click(); // Cancel
    });
    QCOMPARE(TestSession().styles.colour, colours);
    QCOMPARE(TestSession().styles.size, sizes);
    // Both plots are laid out and redrawn all the same: the mark is gone, the point drawn again.
    QVERIFY(!CornerMarked(DataCtl().picDataPlots));
    QVERIFY(CountColour(DataCtl().picDataPlots->Image(), qRgb(0, 0, 0)) > 0);
    QVERIFY(TestFryWindow()->RebuildCount() > rebuilds);
}

void TestPreferences::defaultsThenOk()
{
    // Start values that differ from the defaults, so an entry that Defaults missed would show up
    // in the comparison at the end.
    TestSession().styles.colour = {1, 2, 3, 4, 5, 6, 7};
    TestSession().styles.size = {9, 9, 9, 9, 9};
    bool ran = false;
    RunDialog([&](frmPreferences *d) {
        PrefCtl(d).optSymbolType[3]->click();
        PrefCtl(d).cmdOk[2]->click();
        QVERIFY(PrefCtl(d).optSymbolType[0]->isChecked());
        QCOMPARE(d->SymbolType(), 0);
        QCOMPARE(PrefCtl(d).sldSymbSize->value(), 2);
        // The background was 6, nearly black, before Defaults; a white pixel shows that the
        // preview was redrawn and not just the table reset.
        QCOMPARE(PrefCtl(d).picPlotSymbols[0]->Image().pixel(2, 2), qRgb(255, 255, 255));
        ran = true;
        PrefCtl(d).cmdOk[1]->click();
    });
    QVERIFY(ran);
    QCOMPARE(TestSession().styles.colour, kDefaultPlotColour);
    QCOMPARE(TestSession().styles.size, kDefaultPlotSize);
}

void TestPreferences::moreColoursPresetAndTaken()
{
    TestSession().styles.colour[3] = 0x445566;
    // The answers are used in the order they are queued: the first click on the button gets the
    // colour, the second gets nullopt, which stands for a cancelled colour dialog.
    m_fixture.dialogs().AnswerColour(0x0A0B0C);
    m_fixture.dialogs().AnswerColour(std::nullopt);
    RunDialog([](frmPreferences *d) {
        PrefCtl(d).optSymbolType[3]->click();
        PrefCtl(d).cmdMoreColours->click();
        PrefCtl(d).optSymbolType[1]->click();
        PrefCtl(d).cmdMoreColours->click(); // cancelled: no change
        PrefCtl(d).cmdOk[1]->click();
    });
    QCOMPARE(TestSession().styles.colour[3], 0x0A0B0C);
    QCOMPARE(TestSession().styles.colour[1], 0);
    // This is the preset of the second call, made with entry 1 selected, whose colour is 0.
    QCOMPARE(m_fixture.dialogs().LastColourPreset(), 0);
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestPreferences::cancelAfterMinimiseAndRestore()
{
    TestSession().styles.colour[1] = 0x123456;
    const auto colours = TestSession().styles.colour;
    const auto sizes = TestSession().styles.size;
    int selectedAfterRestore = -1;
    RunDialog([&selectedAfterRestore](frmPreferences *d) {
        PrefCtl(d).optSymbolType[1]->click();
        QTest::mouseClick(PrefCtl(d).picColour[20], Qt::LeftButton);
        PrefCtl(d).sldSymbSize->setValue(9);
        d->showMinimized();
        QCoreApplication::processEvents();
        d->showNormal();
        // The window system shows a restored window again, as it does after "show desktop".
        QShowEvent shown;
        // The dialog gets a further show event in the middle of its run. If it handled that as a
        // new opening, it would select entry 0 again and take the edited values as the ones Cancel
        // restores.
        QCoreApplication::sendEvent(d, &shown);
        QCoreApplication::processEvents();
        selectedAfterRestore = d->SymbolType();
        PrefCtl(d).cmdOk[0]->click(); // Cancel
    });
    QCOMPARE(selectedAfterRestore, 1);
    QCOMPARE(TestSession().styles.colour, colours);
    QCOMPARE(TestSession().styles.size, sizes);
}

void TestPreferences::escapeCancels()
{
    // A size other than the usual 2, so the second opening below can tell a restored value from a
    // default.
    TestSession().styles.size[0] = 4;
    const auto colours = TestSession().styles.colour;
    const auto sizes = TestSession().styles.size;
    TestDocument().AppendPoint(500, 500);
    MarkCorner(DataCtl().picDataPlots);
    QVERIFY(CornerMarked(DataCtl().picDataPlots));
    RunDialog([](frmPreferences *d) {
        PrefCtl(d).optSymbolType[5]->click();
        QTest::mouseClick(PrefCtl(d).picColour[3], Qt::LeftButton);
        PrefCtl(d).optSymbolType[0]->click();
        PrefCtl(d).sldSymbSize->setValue(11);
        // Esc where the focus is, as a person presses it.
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : static_cast<QWidget *>(d), Qt::Key_Escape);
    });
    // Escape has to hide the dialog and have the same effects as the Cancel button: table restored
    // and plot redrawn.
    QVERIFY(!TestPreferencesWindow()->isVisible());
    QCOMPARE(TestSession().styles.colour, colours);
    QCOMPARE(TestSession().styles.size, sizes);
    QVERIFY(!CornerMarked(DataCtl().picDataPlots));
    QVERIFY(CountColour(DataCtl().picDataPlots->Image(), qRgb(0, 0, 0)) > 0);
    // The next opening shows the table's values again.
    int shownSize = 0;
    RunDialog([&shownSize](frmPreferences *d) {
        shownSize = PrefCtl(d).sldSymbSize->value();
        PrefCtl(d).cmdOk[1]->click();
    });
    QCOMPARE(shownSize, 4);
}

void TestPreferences::closeBoxEndsLikeOk()
{
    RunDialog([](frmPreferences *d) {
        PrefCtl(d).optSymbolType[5]->click();
        QTest::mouseClick(PrefCtl(d).picColour[3], Qt::LeftButton); // grey
        // Closing the window keeps the changes, so grey must show in the table and in the data
        // plot.
        d->close();
    });
    QCOMPARE(TestSession().styles.colour[5], 0x808080);
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(3, 3), qRgb(128, 128, 128));
    // Closing the main window afterwards still ends the program.
    TestDataWindow()->close();
    QVERIFY(!TestDataWindow()->isVisible() && !TestFryWindow()->isVisible());
}

void TestPreferences::bothMenusOpenTheSameDialog()
{
    frmPreferences *first = nullptr;
    frmPreferences *second = nullptr;
    RunDialog(
        [&](frmPreferences *d) {
            first = d;
            PrefCtl(d).cmdOk[1]->click();
        },
        DataCtl().mnuOptionsPreferences);
    RunDialog(
        [&](frmPreferences *d) {
            second = d;
            PrefCtl(d).cmdOk[1]->click();
        },
        FryCtl().mnuOptionsPreferences);
    // Both menus must lead to one and the same dialog object, so the pointers are compared.
    QVERIFY(first && first == second);
}

void TestPreferences::newPointStyleAppliesToAllPoints()
{
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(300, 150);
    TestDataWindow()->ResizeDataArea();
    TestFryWindow()->ResizeFryPlotArea();
    RunDialog([](frmPreferences *d) {
        // No entry is clicked first, since the dialog opens with the data points selected.
        QTest::mouseClick(PrefCtl(d).picColour[6], Qt::LeftButton); // data points red
        PrefCtl(d).optSymbolType[1]->click();
        QTest::mouseClick(PrefCtl(d).picColour[22], Qt::LeftButton); // Fry points blue
        PrefCtl(d).sldSymbSize->setValue(3);
        PrefCtl(d).cmdOk[1]->click();
    });
    // Two points of size 2 cover 2 by 2 pixels each, 8 in all.
    QCOMPARE(CountColour(DataCtl().picDataPlots->Image(), qRgb(255, 0, 0)), 8);
    // Two data points give two Fry points, one for each direction between them; at size 3 they
    // cover 9 pixels each, so 18.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 255)), 18);
}

void TestPreferences::outOfRangeSizeIsClamped()
{
    TestSession().styles.size[0] = 40;
    RunDialog([](frmPreferences *d) {
        QCOMPARE(PrefCtl(d).sldSymbSize->value(), 20);
        PrefCtl(d).cmdOk[1]->click();
    });
    // The slider is never moved, yet OK stores its limit: 40 in the table has become 20.
    QCOMPARE(TestSession().styles.size[0], 20);
}

// The test needs widgets, so it gets a full QApplication. The class is declared in a .cpp file, so
// its moc output has to be included here.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
