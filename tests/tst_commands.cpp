/*
 * Drives the program's two windows as a user would, through menu actions, toggles and simulated
 * presses, and checks what comes out: clipboard images, PDF files, help pages, message texts and
 * document state. The fixture is started before and stopped after each test, so points, ellipses
 * and fits do not carry over. Dialog answers are set in advance, because a triggered command runs
 * to its end before the test goes on. The objective fit is the exception: it runs on a worker, so
 * those tests let the event loop turn until the fit's menu item is enabled again.
 */
#include "fixture.h"

#include "core/strain/objectivefit.h"
#include "platform/helpviewer.h"

#include <QScreen>
#include "platform/printing.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>

#include <cmath>

using namespace fry;
using namespace fry::test;

// Qt Test runs the private slots as tests, in the order declared here. It treats init, cleanup and
// names ending in _data specially, so renaming one of those changes its role without a compile
// error.
class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void copyDataPlot();
    void copyFryPlotWithEllipse();
    void printToPdf_data();
    void printToPdf();
    void noPrinterIsReported();
    void fryplotActiveOffThenOn();
    void referenceLineItemTwice();
    void showDataPlotBringsWindowBack();
    void helpFoundFromAnotherDirectory();
    void helpOnHelp();
    void missingHelpFileReported();
    void aboutText();
    void objectiveFitNeedsEnoughPoints();
    void objectiveFitDrawnBesideHandFit();
    void objectiveFitCancelKeepsPreviousResults();
    void closingDuringObjectiveFit();

private:
    ProgramFixture m_fixture;
    // Shared by the tests and removed with the test object. Files written by one test are still
    // there for the next, so their names must differ.
    QTemporaryDir m_dir;
};

// Runs before each test, and before each data row of printToPdf.
void TestCommands::init()
{
    m_fixture.Start();
}

// Qt Test calls this also when a check has failed and left the test early, so clean-up needed by
// later tests belongs here and not at the end of a test body.
void TestCommands::cleanup()
{
    platform::CloseHelpViewer();
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestCommands::copyDataPlot()
{
    DataCtl().cmdAddData->setChecked(true);
    DataPress(1, 0, 200, 300);
    DataPress(2, 0, 0, 0);
    DataPress(2, 0, 3000, 2000);
    QVERIFY(DataCtl().RefLine->Visible());
    DataCtl().mnuFileCopyPlot->trigger();
    // QImage's comparison treats images of different formats as unequal, and the clipboard may
    // hand back another format than the plot's, so the copy is converted first.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied, DataCtl().picDataPlots->Image());
    // The composed image also holds the visible reference line. Differing from it, while equal to
    // the plain image, shows that the line was left out of the copy.
    QVERIFY(copied != DataCtl().picDataPlots->ComposedImage());
    // One point was added, and it is drawn as four black pixels.
    QCOMPARE(CountColour(copied, qRgb(0, 0, 0)), 4);
}

void TestCommands::copyFryPlotWithEllipse()
{
    TestDocument().AppendPoint(0, 0);
    TestDocument().AppendPoint(500, 200);
    TestFryWindow()->ResizeFryPlotArea();
    DataCtl().cmdAddData->setChecked(true);
    DataPress(2, 0, 0, 0);
    DataPress(2, 0, 100, 30);
    FryCtl().mnuOptionsReference->trigger();
    QVERIFY(FryCtl().RefLine->Visible());
    FryCtl().cmdEllipse->setChecked(true);
    FryPress(1, 0, 900, 300);
    FryPress(2, 0, -100, 300);
    QVERIFY(TestDataset().ellipseShown);
    // The ellipse is copied; the reference line above the drawing is not.
    FryCtl().mnuFileCopyFryPlot->trigger();
    QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The copy lies between the two images: it has the ellipse, which the plain image lacks, and
    // lacks the reference line, which the composed image has.
    QVERIFY(copied != FryCtl().picFryPlot->Image());
    QVERIFY(copied != FryCtl().picFryPlot->ComposedImage());
    QVERIFY(CountColour(copied, qRgb(0xFF, 0x3F, 0x3F)) > 20);
    // Where the reference line does not run, the copy is what the plot shows.
    QImage shown = FryCtl().picFryPlot->ComposedImage().convertToFormat(QImage::Format_RGB32);
    FryCtl().mnuOptionsReference->trigger();
    QVERIFY(!FryCtl().RefLine->Visible());
    QCOMPARE(copied, FryCtl().picFryPlot->ComposedImage().convertToFormat(QImage::Format_RGB32));
    // The earlier image was taken with the reference line still on. Without this check, the match
    // above would prove nothing if the line had never been drawn.
    QVERIFY(shown != copied);
    // Two points give two separations, (500, 200) and (-500, -200). At four pixels each that makes
    // eight.
    QCOMPARE(CountColour(copied, qRgb(0, 0, 0)), 8);
    // While fitting, the axis lines are not copied either.
    FryCtl().mnuOptionsReference->trigger();
    FryPress(1, 0, 800, 0);
    QVERIFY(FryCtl().AxisLine[0]->Visible());
    FryCtl().mnuFileCopyFryPlot->trigger();
    copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // With an axis line showing, the copy is the plain drawing alone, so the ellipse is left out
    // as well.
    QCOMPARE(copied, FryCtl().picFryPlot->Image());
    QVERIFY(copied != FryCtl().picFryPlot->ComposedImage());
}

void TestCommands::printToPdf_data()
{
    // The column name and type must match the QFETCH in printToPdf, which looks the value up by
    // name at run time.
    QTest::addColumn<bool>("fryWindow");
    QTest::newRow("data window") << false;
    QTest::newRow("Fry plot window") << true;
}

void TestCommands::printToPdf()
{
    QFETCH(bool, fryWindow);
    const QString pdf = m_dir.filePath(fryWindow ? QStringLiteral("fry.pdf") : QStringLiteral("data.pdf"));
    // The answer must be in place before the trigger, since the print command asks for it at once.
    // The file is read straight after the trigger returns.
    m_fixture.dialogs().PrintToFile(pdf);
    (fryWindow ? FryCtl().mnuFilePrint : DataCtl().mnuFilePrint)->trigger();
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Counts page objects in the raw file. The class [^s] keeps out the page tree node: "/Type
    // /Page" followed by a line break counts, "/Type /Pages" does not. Latin-1 maps each byte to
    // one character, so the binary parts of the file cannot upset the conversion.
    const qsizetype pages =
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    QCOMPARE(pages, 1);
    QVERIFY(bytes.contains("/Subtype /Image"));
    // A print that fails leaves its message in this line, as noPrinterIsReported checks, so an
    // empty line means nothing was reported.
    QCOMPARE((fryWindow ? FryCtl().panInfoLine : DataCtl().panInfoLine)->text(), QString());
}

void TestCommands::noPrinterIsReported()
{
    // No file is set as the print target here, so the test is run only where there is no default
    // printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer: the test would really print");
    FryCtl().mnuFilePrint->trigger();
    QVERIFY(FryCtl().panInfoLine->text().contains(QStringLiteral("No printer")));
    DataCtl().mnuFilePrint->trigger();
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("nothing was printed")));
}

void TestCommands::fryplotActiveOffThenOn()
{
    // The item starts out checked, so the first trigger switches the plot off.
    DataCtl().mnuOptionsFryplot->trigger();
    QVERIFY(!TestSession().gFryActive);
    QVERIFY(!DataCtl().mnuOptionsFryplot->isChecked());
    DataCtl().cmdAddData->setChecked(true);
    DataPress(1, 0, 100, 100);
    DataPress(1, 0, 400, 200);
    DataPress(1, 0, 250, 600);
    DataCtl().mnuOptionsFryplot->trigger();
    QVERIFY(TestSession().gFryActive);
    // Switching the plot on again does not draw the points added meanwhile. They appear with the
    // next redraw, which the change of height below brings about.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    TestFryWindow()->resize(TestFryWindow()->width(), TestFryWindow()->height() + 15);
    QVERIFY(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)) > 0);
}

void TestCommands::referenceLineItemTwice()
{
    DataCtl().cmdAddData->setChecked(true);
    DataPress(2, 0, 0, 0);
    DataPress(2, 0, 100, 40);
    // The starting state is recorded and not assumed: the first trigger must flip both the check
    // mark and the line, the second must bring both back.
    const bool checked = FryCtl().mnuOptionsReference->isChecked();
    const bool visible = FryCtl().RefLine->Visible();
    FryCtl().mnuOptionsReference->trigger();
    QVERIFY(FryCtl().mnuOptionsReference->isChecked() != checked);
    QVERIFY(FryCtl().RefLine->Visible() != visible);
    FryCtl().mnuOptionsReference->trigger();
    QCOMPARE(FryCtl().mnuOptionsReference->isChecked(), checked);
    QCOMPARE(FryCtl().RefLine->Visible(), visible);
}

void TestCommands::showDataPlotBringsWindowBack()
{
    TestDataWindow()->showMinimized();
    // The window system may apply the change of state later, so it is polled for.
    QTRY_VERIFY(TestDataWindow()->isMinimized());
    FryCtl().mnuOptionsData->trigger();
    QTRY_VERIFY(!TestDataWindow()->isMinimized());
    // A minimized window still counts as visible in Qt, so this check alone would not show that
    // the window came back.
    QVERIFY(TestDataWindow()->isVisible());
}

void TestCommands::helpFoundFromAnotherDirectory()
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    FryCtl().mnuHelpContents[0]->trigger();
    // Restored before the first check, because a failing check returns at once and would leave
    // later tests running in the temporary directory.
    QDir::setCurrent(previous);
    platform::HelpViewer *viewer = platform::SharedHelpViewer();
    QVERIFY(viewer && viewer->isVisible());
    // The help file beside the program, whose pictures are found in its folder.
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Tarnwick Help"));
    QCOMPARE(viewer->browser()->searchPaths(), QStringList{QCoreApplication::applicationDirPath()});
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Fitting the strain ellipse")));
    // It covers detection, the methods and which to choose, with their pictures.
    const QString text = viewer->browser()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Detecting grains")) && text.contains(QStringLiteral("Which method to choose")));
    QVERIFY(viewer->browser()->toHtml().contains(QStringLiteral("help/help-methods-picture.png")));
    // Whole on the screen, also when it was left reaching off it.
    const QRect area = viewer->screen()->availableGeometry();
    QVERIFY2(area.contains(viewer->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(viewer->frameGeometry().x())
                                                                     .arg(viewer->frameGeometry().y())
                                                                     .arg(viewer->frameGeometry().width())
                                                                     .arg(viewer->frameGeometry().height())));
    QVERIFY(viewer->height() > area.height() / 2);
    // Leaves only a corner of the viewer on the screen and makes it 200 pixels wider than the
    // available area. Moving it back is then not enough: opening help again must also shrink it.
    // On an area 1920 wide, the viewer is asked to be 2120.
    viewer->move(area.right() - 50, area.bottom() - 50);
    viewer->resize(area.width() + 200, 300);
    FryCtl().mnuHelpContents[0]->trigger();
    QVERIFY(area.contains(viewer->frameGeometry()));
}

void TestCommands::helpOnHelp()
{
    DataCtl().mnuHelpContents[1]->trigger();
    // Both windows open the same viewer, here from the data window and in the test above from the
    // Fry plot window.
    platform::HelpViewer *viewer = platform::SharedHelpViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("How to use help"));
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Using the help viewer")));
}

void TestCommands::missingHelpFileReported()
{
    // A viewer is returned even for a file that does not exist, and the failure is told in its
    // text. No test creates this file.
    platform::HelpViewer *viewer =
        platform::RunHelp(m_dir.filePath(QStringLiteral("nowhere.hlp")), platform::kHelpContents);
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("could not be opened")));
    QVERIFY(TestDataWindow()->isVisible());
}

void TestCommands::aboutText()
{
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    // The thirteen lines are all accounted for below: four compared word for word, three that must
    // be empty and six that need only have some text.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(0), QStringLiteral("Tarnwick 3.1"));
    QCOMPARE(lines.at(1), QStringLiteral("Strain measurement using the Fry"));
    QCOMPARE(lines.at(2), QStringLiteral("point to point method"));
    for (int empty : {3, 8, 11})
        QVERIFY(lines.at(empty).isEmpty());
    for (int filled : {4, 5, 6, 7, 9, 10})
        QVERIFY(!lines.at(filled).isEmpty());
    QCOMPARE(lines.at(12), QStringLiteral("Date of this version: March 19th, 2004"));
    DataCtl().mnuHelpAbout->trigger();
    QCOMPARE(m_fixture.dialogs().LastMessageTitle(), QStringLiteral("Tarnwick"));
    QCOMPARE(m_fixture.dialogs().LastMessage(), AboutText());
}

void TestCommands::objectiveFitNeedsEnoughPoints()
{
    // One point fewer than the minimum, to test the limit itself. The remainder keeps y below 900,
    // so the points do not all fall on one line once it wraps: k = 6 would give (1800, 120).
    for (int k = 0; k < kMinPointsForObjectiveFit - 1; ++k)
        TestDocument().AppendPoint(k * 300, (k * 170) % 900);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    QVERIFY(FryCtl().panInfoLine->text().contains(
        QStringLiteral("at least %1 points").arg(kMinPointsForObjectiveFit)));
    // The refusal comes before any work starts, so these can be checked without waiting.
    QVERIFY(!FryCtl().picFryPlot->HasOverlayPath());
    QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
}

void TestCommands::objectiveFitDrawnBesideHandFit()
{
    TestDocument().AppendPoints(StrainedCentres(200, 3000, 3));
    FryCtl().spnZoom->setValue(90); // zoom 5: the vacancy fills a good part of the plot
    const QImage drawing = FryCtl().picFryPlot->Image().copy();
    FryCtl().mnuOptionsObjectiveFit->trigger();
    // The fit runs on a worker; its command comes back when it is done.
    QVERIFY(!FryCtl().mnuOptionsObjectiveFit->isEnabled());
    // Waiting here also turns the event loop, without which the worker's result could not be
    // delivered to the window.
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 30000);
    const ObjectiveFit &fit = TestDocument().State().objectiveFit;
    QVERIFY(fit.ok);
    // The test data is expected to give a ratio near 2. The logarithm makes the tolerance the same
    // factor both ways: 0.15 accepts ratios from about 1.72 to 2.32.
    QVERIFY(std::fabs(std::log(fit.ratio / 2.0)) < 0.15);
    QVERIFY(FryCtl().panInfoLine->text().startsWith(QStringLiteral("Objective fit: R = ")));
    // Dashed, above the drawing: the retained drawing and the hand fit are untouched.
    QVERIFY(FryCtl().picFryPlot->HasOverlayPath());
    QCOMPARE(FryCtl().picFryPlot->Image(), drawing);
    // Green is the objective fit, while the ellipse in use is drawn in the red counted further
    // down. A minimum count is used because the exact number of pixels depends on how the curve is
    // drawn.
    QVERIFY(CountColour(FryCtl().picFryPlot->ComposedImage(), qRgb(0, 0x80, 0)) > 20);
    QVERIFY(!TestDocument().State().gEllipse);
    // Using it makes it the fitted ellipse: drawn, shown in the boxes and saved.
    FryCtl().mnuOptionsUseObjectiveFit->trigger();
    // The ellipse is optional. If it were missing, value_or supplies a default one and the
    // comparison fails, where reading an empty optional would be undefined.
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).major, fit.major);
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).minor, fit.minor);
    QCOMPARE(TestDocument().State().gEllipse.value_or(HandFit{}).angle, fit.angle);
    QVERIFY(TestDataset().ellipseShown);
    QCOMPARE(FryCtl().txtAxialRatio[0]->text(), QString::number(fit.ratio, 'f', 2));
    QVERIFY(CountColour(FryCtl().picFryPlot->ComposedImage(), qRgb(0xFF, 0x3F, 0x3F)) > 20);
    const QString path = m_dir.filePath(QStringLiteral("fit.txt"));
    m_fixture.dialogs().AnswerSave(path);
    FryCtl().mnuSaveData->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("EllipseMajor: "));
    // A new dataset forgets it.
    DataCtl().mnuFileNew->trigger();
    QVERIFY(!FryCtl().picFryPlot->HasOverlayPath());
    QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
}

namespace {

// A large strained dataset whose fit takes long enough to be cancelled (a few tenths of a second).
void AddLargeDataset(int points)
{
    TestDocument().AppendPoints(StrainedCentres(points, 60000, 11, 2.0, 0.3));
}

} // namespace

void TestCommands::objectiveFitCancelKeepsPreviousResults()
{
    AddLargeDataset(kMaxPoints);
    QCOMPARE(int(TestDocument().State().gPoints.size()), kMaxPoints);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 120000);
    // A copy, so that the second fit cannot change the values it is compared with.
    const ObjectiveFit first = TestDocument().State().objectiveFit;
    QVERIFY(first.ok);
    const QString line = FryCtl().panInfoLine->text();
    const QImage shown = FryCtl().picFryPlot->ComposedImage();

    // A second fit of the same points, stopped with Esc at once. Esc is a shortcut of the
    // window, so the window must be the active one.
    TestFryWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(TestFryWindow()));
    // Created after the first fit has ended, so it counts only what the second one sends.
    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    QVERIFY(!FryCtl().mnuOptionsObjectiveFit->isEnabled());
    QVERIFY(!FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(TestFryWindow(), Qt::Key_Escape);
    // The wait is longer than the time allowed, so that a slow stop is reported below with its
    // measured milliseconds and not just as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 5000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // It stopped because of the Esc, not because it came to its end: no result reached the
    // document.
    QTest::qWait(50);
    QVERIFY(!TestRunner().IsRunning());
    QCOMPARE(results.count(), 0);
    QVERIFY(!Find<QPushButton>(TestFryWindow(), QStringLiteral("cmdCancelFit"))->isVisible());
    // The first fit's results are all still there.
    QCOMPARE(TestDocument().State().objectiveFit.ratio, first.ratio);
    QCOMPARE(TestDocument().State().objectiveFit.region.ratioHigh, first.region.ratioHigh);
    QVERIFY(FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    QCOMPARE(FryCtl().panInfoLine->text(), line);
    QCOMPARE(FryCtl().picFryPlot->ComposedImage(), shown);
}

void TestCommands::closingDuringObjectiveFit()
{
    AddLargeDataset(kMaxPoints);
    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    QVERIFY(!FryCtl().mnuOptionsObjectiveFit->isEnabled());
    // Lets the worker get under way, so that the close meets a running fit.
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    TestFryWindow()->close(); // closes both windows; the worker is stopped and waited for
    QVERIFY(!TestFryWindow()->isVisible());
    QVERIFY(!TestDataWindow()->isVisible());
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // The close stopped the fit; it did not wait for it to end.
    QVERIFY(!TestRunner().IsRunning());
    // The window hears that its fit ended, and no result reached the document.
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 1000);
    QCOMPARE(results.count(), 0);
}

// Supplies main() with the application object. The class is declared in a source file, so its moc
// output has to be included below it.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
