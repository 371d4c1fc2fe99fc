#include "fixture.h"

#include "core/objectivefit.h"
#include "core/synthetic.h"
#include "platform/helpviewer.h"
#include "platform/printing.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>

#include <cmath>

using namespace fry;
using namespace fry::test;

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

private:
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestCommands::init()
{
    m_fixture.Start();
}

void TestCommands::cleanup()
{
    platform::SetPrintToFileForTesting(QString());
    platform::CloseHelpViewer();
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestCommands::copyDataPlot()
{
    frmData->cmdAddData->setChecked(true);
    frmData->picDataPlots_MouseDown(1, 0, 200, 300);
    frmData->picDataPlots_MouseDown(2, 0, 0, 0);
    frmData->picDataPlots_MouseDown(2, 0, 3000, 2000);
    QVERIFY(frmData->RefLine->Visible());
    frmData->mnuFileCopyPlot->trigger();
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied, frmData->picDataPlots->Image());
    QVERIFY(copied != frmData->picDataPlots->ComposedImage());
    QCOMPARE(CountColour(copied, qRgb(0, 0, 0)), 4);
}

void TestCommands::copyFryPlotWithEllipse()
{
    AppendPoint(0, 0);
    AppendPoint(500, 200);
    frmPlot->ResizeFryPlotArea();
    frmData->cmdAddData->setChecked(true);
    frmData->picDataPlots_MouseDown(2, 0, 0, 0);
    frmData->picDataPlots_MouseDown(2, 0, 100, 30);
    frmPlot->mnuOptionsReference->trigger();
    QVERIFY(frmPlot->RefLine->Visible());
    frmPlot->cmdEllipse->setChecked(true);
    frmPlot->picFryPlot_MouseDown(1, 0, 900, 300);
    frmPlot->picFryPlot_MouseDown(2, 0, -100, 300);
    QVERIFY(gEllipseDrawn);
    // The ellipse is copied; the reference line above the drawing is not.
    frmPlot->mnuFileCopyFryPlot->trigger();
    QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied, frmPlot->picFryPlot->Image());
    QVERIFY(copied != frmPlot->picFryPlot->ComposedImage());
    QVERIFY(CountColour(copied, qRgb(0xFF, 0x3F, 0x3F)) > 20);
    QCOMPARE(CountColour(copied, qRgb(0, 0, 0)), 8);
    // While fitting, the axis lines are not copied either.
    frmPlot->mnuOptionsReference->trigger();
    frmPlot->picFryPlot_MouseDown(1, 0, 800, 0);
    QVERIFY(frmPlot->AxisLine[0]->Visible());
    frmPlot->mnuFileCopyFryPlot->trigger();
    copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied, frmPlot->picFryPlot->Image());
    QVERIFY(copied != frmPlot->picFryPlot->ComposedImage());
}

void TestCommands::printToPdf_data()
{
    QTest::addColumn<bool>("fryWindow");
    QTest::newRow("data window") << false;
    QTest::newRow("Fry plot window") << true;
}

void TestCommands::printToPdf()
{
    QFETCH(bool, fryWindow);
    const QString pdf = m_dir.filePath(fryWindow ? QStringLiteral("fry.pdf") : QStringLiteral("data.pdf"));
    platform::SetPrintToFileForTesting(pdf);
    (fryWindow ? frmPlot->mnuFilePrint : frmData->mnuFilePrint)->trigger();
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    const qsizetype pages =
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    QCOMPARE(pages, 1);
    QVERIFY(bytes.contains("/Subtype /Image"));
    QCOMPARE((fryWindow ? frmPlot->panInfoLine : frmData->panInfoLine)->text(), QString());
}

void TestCommands::noPrinterIsReported()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer: the test would really print");
    frmPlot->mnuFilePrint->trigger();
    QVERIFY(frmPlot->panInfoLine->text().contains(QStringLiteral("No printer")));
    frmData->mnuFilePrint->trigger();
    QVERIFY(frmData->panInfoLine->text().contains(QStringLiteral("nothing was printed")));
}

void TestCommands::fryplotActiveOffThenOn()
{
    frmData->mnuOptionsFryplot->trigger();
    QCOMPARE(gFryActive, kFalse);
    QVERIFY(!frmData->mnuOptionsFryplot->isChecked());
    frmData->cmdAddData->setChecked(true);
    frmData->picDataPlots_MouseDown(1, 0, 100, 100);
    frmData->picDataPlots_MouseDown(1, 0, 400, 200);
    frmData->picDataPlots_MouseDown(1, 0, 250, 600);
    frmData->mnuOptionsFryplot->trigger();
    QCOMPARE(gFryActive, kTrue);
    QCOMPARE(CountColour(frmPlot->picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    frmPlot->resize(frmPlot->width(), frmPlot->height() + 15);
    QVERIFY(CountColour(frmPlot->picFryPlot->Image(), qRgb(0, 0, 0)) > 0);
}

void TestCommands::referenceLineItemTwice()
{
    frmData->cmdAddData->setChecked(true);
    frmData->picDataPlots_MouseDown(2, 0, 0, 0);
    frmData->picDataPlots_MouseDown(2, 0, 100, 40);
    const bool checked = frmPlot->mnuOptionsReference->isChecked();
    const bool visible = frmPlot->RefLine->Visible();
    frmPlot->mnuOptionsReference->trigger();
    QVERIFY(frmPlot->mnuOptionsReference->isChecked() != checked);
    QVERIFY(frmPlot->RefLine->Visible() != visible);
    frmPlot->mnuOptionsReference->trigger();
    QCOMPARE(frmPlot->mnuOptionsReference->isChecked(), checked);
    QCOMPARE(frmPlot->RefLine->Visible(), visible);
}

void TestCommands::showDataPlotBringsWindowBack()
{
    frmData->showMinimized();
    QTRY_VERIFY(frmData->isMinimized());
    frmPlot->mnuOptionsData->trigger();
    QTRY_VERIFY(!frmData->isMinimized());
    QVERIFY(frmData->isVisible());
}

void TestCommands::helpFoundFromAnotherDirectory()
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    frmPlot->mnuHelpContents[0]->trigger();
    QDir::setCurrent(previous);
    platform::HelpViewer *viewer = platform::SharedHelpViewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->shownFile(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarnwick.hlp")));
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Fitting the strain ellipse")));
}

void TestCommands::helpOnHelp()
{
    frmData->mnuHelpContents[1]->trigger();
    platform::HelpViewer *viewer = platform::SharedHelpViewer();
    QVERIFY(viewer);
    QVERIFY(viewer->shownFile().isEmpty());
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Using the help viewer")));
}

void TestCommands::missingHelpFileReported()
{
    platform::HelpViewer *viewer =
        platform::RunHelp(m_dir.filePath(QStringLiteral("nowhere.hlp")), platform::kHelpContents);
    QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("could not be opened")));
    QVERIFY(frmData->isVisible());
}

void TestCommands::aboutText()
{
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(0), QStringLiteral("Tarnwick 3.1"));
    QCOMPARE(lines.at(1), QStringLiteral("Strain measurement using the Fry"));
    QCOMPARE(lines.at(2), QStringLiteral("point to point method"));
    for (int empty : {3, 8, 11})
        QVERIFY(lines.at(empty).isEmpty());
    for (int filled : {4, 5, 6, 7, 9, 10})
        QVERIFY(!lines.at(filled).isEmpty());
    QCOMPARE(lines.at(12), QStringLiteral("Date of this version: March 19th, 2004"));
    frmData->mnuHelpAbout->trigger();
    QCOMPARE(platform::script::LastMessageTitle(), QStringLiteral("Tarnwick"));
    QCOMPARE(platform::script::LastMessage(), AboutText());
}

void TestCommands::objectiveFitNeedsEnoughPoints()
{
    for (int k = 0; k < kMinPointsForObjectiveFit - 1; ++k)
        AppendPoint(k * 300, (k * 170) % 900);
    frmPlot->mnuOptionsObjectiveFit->trigger();
    QVERIFY(frmPlot->panInfoLine->text().contains(
        QStringLiteral("at least %1 points").arg(kMinPointsForObjectiveFit)));
    QVERIFY(!frmPlot->picFryPlot->HasOverlayPath());
    QVERIFY(!frmPlot->mnuOptionsUseObjectiveFit->isEnabled());
}

void TestCommands::objectiveFitDrawnBesideHandFit()
{
    SyntheticOptions options;
    options.points = 200;
    options.width = options.height = 3000;
    options.seed = 3;
    for (const DataPoint &p : PureShear(HardCorePoints(options), 2.0, 0.5))
        AppendPoint(p.x, p.y);
    frmPlot->spnZoom->setValue(90); // zoom 5: the vacancy fills a good part of the plot
    const QImage drawing = frmPlot->picFryPlot->Image().copy();
    frmPlot->mnuOptionsObjectiveFit->trigger();
    const ObjectiveFit &fit = frmPlot->objectiveFit();
    QVERIFY(fit.estimate.ok);
    QVERIFY(std::fabs(std::log(fit.estimate.ratio / 2.0)) < 0.15);
    QVERIFY(frmPlot->panInfoLine->text().startsWith(QStringLiteral("Objective fit: R = ")));
    // Dashed, above the drawing: the retained drawing and the hand fit are untouched.
    QVERIFY(frmPlot->picFryPlot->HasOverlayPath());
    QCOMPARE(frmPlot->picFryPlot->Image(), drawing);
    QVERIFY(CountColour(frmPlot->picFryPlot->ComposedImage(), qRgb(0, 0x80, 0)) > 20);
    QCOMPARE(gEllipse[0], 0.0);
    // Using it makes it the fitted ellipse: drawn, shown in the boxes and saved.
    frmPlot->mnuOptionsUseObjectiveFit->trigger();
    QCOMPARE(gEllipse[0], fit.estimate.major);
    QCOMPARE(gEllipse[1], fit.estimate.minor);
    QCOMPARE(gEllipseAngle, fit.estimate.angle);
    QVERIFY(gEllipseDrawn);
    QCOMPARE(frmPlot->txtAxialRatio[0]->text(), QString::number(fit.estimate.ratio, 'f', 2));
    QVERIFY(CountColour(frmPlot->picFryPlot->Image(), qRgb(0xFF, 0x3F, 0x3F)) > 20);
    const QString path = m_dir.filePath(QStringLiteral("fit.txt"));
    platform::script::AnswerSave(path);
    frmPlot->mnuSaveData->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("EllipseMajor: "));
    // A new dataset forgets it.
    frmData->mnuFileNew->trigger();
    QVERIFY(!frmPlot->picFryPlot->HasOverlayPath());
    QVERIFY(!frmPlot->mnuOptionsUseObjectiveFit->isEnabled());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
