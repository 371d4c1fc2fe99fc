// The strain methods' table in the Fry plot window and the centres' stated error, driven as a
// user would: Compute on the runner, the rows as the document holds them, stale after an edit
// and current again after its undo, the refusal of the grain methods without grains, the centre
// error as one undoable edit that is saved and read back.

#include "csvrows.h"
#include "fixture.h"
#include "core/formats/datafile.h"
#include "core/output/methodsfigure.h"
#include "core/output/resultsreport.h"
#include "core/strain/synthetic.h"
#include "ui/methodsdock.h"
#include "workflow/datafile_routines.h"
#include "workflow/figurefile_routines.h"
#include "workflow/methods_routines.h"
#include "workflow/objectivefit_routines.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

using namespace fry;
using namespace fry::test;

namespace {

constexpr double kTrueRatio = 2.0;
constexpr double kTrueAngle = 0.5; // radians from +x; the datasets have no reference line
constexpr int kColRatio = 1, kColAngle = 3, kColUsed = 5, kColAgrees = 6, kColNote = 7;

// Grains of equal size and random initial shapes up to 1.5, strained by pure shear.
std::vector<Grain> StrainedGrains()
{
    GrainSetOptions options;
    options.grains = 400;
    options.meanRadius = 40;
    options.initialRatio = 1.5;
    options.seed = 7;
    return DeformGrains(NonOverlappingGrains(options), kTrueRatio, kTrueAngle);
}

QByteArray GrainDataFile(const std::vector<Grain> &grains)
{
    DataFileExtras extras;
    extras.grains.assign(grains.begin(), grains.end());
    return WriteDataFile(QStringLiteral("grains"), 0, 0, 0, std::nullopt, GrainCentres(grains), extras);
}

} // namespace

class TestMethodsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void methodsAgreeOnGrains();
    void paintedFigureBounded_data();
    void paintedFigureBounded();
    void disagreementIsSaid();
    void staleAfterEditCurrentAfterUndo();
    void grainMethodsRefuseWithoutGrains();
    void escapeCancelsTheMethods();
    void computeWaitsForAnotherAnalysis();
    void pictureDrawsTheTable();
    void noStrainRowsAndResamples_data();
    void noStrainRowsAndResamples();
    void centreErrorNoteOnDetectedCentroids_data();
    void centreErrorNoteOnDetectedCentroids();
    void centreErrorIsOneUndoableSavedEdit_data();
    void centreErrorIsOneUndoableSavedEdit();

private:
    MethodsDock *OpenDock();
    // Presses Compute and waits for the job; true when its results were handed over.
    bool Compute(MethodsDock *dock);
    void LoadGrains();
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestMethodsWindow::init()
{
    m_fixture.Start();
}

void TestMethodsWindow::cleanup()
{
    TestRunner().StopAll();
    m_fixture.dialogs().ClearModalDialogHandlers();
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

MethodsDock *TestMethodsWindow::OpenDock()
{
    auto *item = TestFryWindow()->findChild<QAction *>(QStringLiteral("mnuOptionsCompareMethods"));
    if (!item)
        return nullptr;
    item->trigger();
    auto *dock = TestFryWindow()->findChild<MethodsDock *>(QStringLiteral("dockStrainMethods"));
    if (dock)
        MethodsCtl(dock).spnResamples->setValue(100);
    return dock;
}

bool TestMethodsWindow::Compute(MethodsDock *dock)
{
    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    QTest::mouseClick(MethodsCtl(dock).cmdCompute, Qt::LeftButton);
    // The table's job stays its own until the runner tells the table it has ended.
    if (!dock->Running())
        return false;
    if (!QTest::qWaitFor([&] { return !dock->Running(); }, 60000))
        return false;
    // Delivered: its results reached the document, and they are those of the points as they are.
    return !results.isEmpty() && MethodFitsCurrent(TestDocument().State());
}

void TestMethodsWindow::LoadGrains()
{
    const QString path = WriteTestFile(m_dir, QStringLiteral("grains.txt"), GrainDataFile(StrainedGrains()));
    QVERIFY(LoadDataFromPath(TestDataset(), path));
    QVERIFY(TestDocument().HasGrains());
}

void TestMethodsWindow::methodsAgreeOnGrains()
{
    LoadGrains();
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(dock->isVisible());
    QVERIFY(dock->isFloating());
    QVERIFY(Compute(dock));
    QTableWidget *table = MethodsCtl(dock).tblMethods;
    QCOMPARE(table->rowCount(), int(kStrainMethods.size()));
    // Without a reference line the long axis is given to the x axis, and the header says so.
    QCOMPARE(table->horizontalHeaderItem(kColAngle)->text(), QStringLiteral("Long axis to x axis (deg)"));
    qInfo().noquote() << MethodsTableText(MethodsTableRows(TestDocument().State().methodFits, 0));
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString title = table->item(r, 0)->text();
        QCOMPARE(title, MethodTitle(kStrainMethods[size_t(r)]));
        bool ok = false;
        const double ratio = table->item(r, kColRatio)->text().toDouble(&ok);
        QVERIFY2(ok && std::abs(ratio - kTrueRatio) < 0.25,
                 qPrintable(title + ": " + table->item(r, kColRatio)->text()));
        const double angle = table->item(r, kColAngle)->text().toDouble(&ok);
        QVERIFY2(ok && std::abs(angle - kTrueAngle * 180 / std::numbers::pi) < 6,
                 qPrintable(title + ": " + table->item(r, kColAngle)->text()));
        // Every method rests on most of the 400 grains (Delaunay leaves out the hull's).
        const int used = table->item(r, kColUsed)->text().toInt();
        QVERIFY2(used > 240 && used <= 400, qPrintable(title + ": " + QString::number(used)));
        QCOMPARE(table->item(r, kColAgrees)->text(), QStringLiteral("yes"));
    }
    // The Fry row and the objective fit's ellipse are one result.
    const DocumentState &s = TestDocument().State();
    QVERIFY(TestDocument().HasObjectiveFit());
    QCOMPARE(table->item(0, kColRatio)->text(), QString::number(s.objectiveFit.ratio, 'f', 2));
    QVERIFY(FryCtl().picFryPlot->HasOverlayPath());
    QVERIFY(FryCtl().mnuOptionsUseObjectiveFit->isEnabled());
    QVERIFY(MethodsCtl(dock).lblStatus->text().startsWith(QStringLiteral("Results for the points as they are")));

    // The figure's legend names every method's current result.
    const QString svg = m_dir.filePath(QStringLiteral("fry.svg"));
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) { dialog.accept(); });
    m_fixture.dialogs().AnswerSave(svg);
    FryCtl().mnuFileExportFigure->trigger();
    QFile figure(svg);
    QVERIFY(figure.open(QIODevice::ReadOnly));
    // The text as read: runs split where the font changes joined again.
    const QString drawn =
        QString::fromUtf8(figure.readAll()).remove(QRegularExpression(QStringLiteral("</text>\\s*<text[^>]*>")));
    for (size_t i = 0; i < kStrainMethods.size(); ++i) {
        const QString title = i == 0 ? QStringLiteral("Objective fit") : MethodTitle(kStrainMethods[i]);
        QVERIFY2(drawn.contains(title + QStringLiteral(": R = ")), qPrintable(title));
    }

    // The results report takes the other methods and their agreement while they are current.
    const QString report = m_dir.filePath(QStringLiteral("r.csv"));
    m_fixture.dialogs().AnswerSave(report);
    FryCtl().mnuFileExportResults->trigger();
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto rows = test::CsvRows(bytes);
    QCOMPARE(rows.size(), size_t(2));
    const QStringList &header = rows[0];
    const QStringList &row = rows[1];
    QCOMPARE(row.size(), header.size());
    const auto field = [&](const QString &name) {
        const qsizetype column = header.indexOf(name);
        return column < 0 ? QStringLiteral("(no column %1)").arg(name) : row[column];
    };
    QCOMPARE(field(QStringLiteral("methods_agree")), QStringLiteral("yes"));
    // The columns scripts read stay first, in their order; the new ones follow them.
    QCOMPARE(header.indexOf(QStringLiteral("methods_agree")), 52);
    QCOMPARE(header.indexOf(QStringLiteral("delaunay_axis_low_deg")), 53);
    // Every method's R and long axis with their 95 % intervals; without a reference line the
    // angles to it stay empty.
    QVERIFY(!TestDocument().State().gRefSlope);
    for (const char *word : {"objective", "delaunay", "rfphi", "nfry"}) {
        const QString w = QLatin1String(word);
        bool ok = true;
        const double r = field(w + QStringLiteral("_R")).toDouble(&ok);
        QVERIFY2(ok, word);
        const double low = field(w + QStringLiteral("_R_low")).toDouble(&ok);
        QVERIFY2(ok, word);
        const double high = field(w + QStringLiteral("_R_high")).toDouble(&ok);
        QVERIFY2(ok && low <= r && r <= high, word);
        const double axis = field(w + QStringLiteral("_axis_deg")).toDouble(&ok);
        QVERIFY2(ok, word);
        const double axisLow = field(w + QStringLiteral("_axis_low_deg")).toDouble(&ok);
        QVERIFY2(ok, word);
        const double axisHigh = field(w + QStringLiteral("_axis_high_deg")).toDouble(&ok);
        QVERIFY2(ok && axisLow <= axis && axis <= axisHigh, word);
        QVERIFY2(field(w + QStringLiteral("_to_ref_low_deg")).isEmpty(), word);
    }
}

// Grains whose shapes were strained but whose centres were not (spread apart so that the
// strained shapes do not overlap): the shapes' Rf/phi and the centres' methods disagree, and
// the status line says which and why that may be.
void TestMethodsWindow::disagreementIsSaid()
{
    GrainSetOptions options;
    options.grains = 400;
    options.meanRadius = 40;
    options.initialRatio = 1.5;
    options.seed = 7;
    const std::vector<Grain> initial = NonOverlappingGrains(options);
    std::vector<Grain> grains = DeformGrains(initial, kTrueRatio, kTrueAngle);
    for (size_t i = 0; i < grains.size(); ++i) {
        grains[i].x = 2 * initial[i].x;
        grains[i].y = 2 * initial[i].y;
    }
    const QString path = WriteTestFile(m_dir, QStringLiteral("apart.txt"), GrainDataFile(grains));
    QVERIFY(LoadDataFromPath(TestDataset(), path));
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(Compute(dock));
    QTableWidget *table = MethodsCtl(dock).tblMethods;
    int shapes = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == MethodTitle(StrainMethod::RfPhi))
            shapes = r;
    QVERIFY(shapes >= 0);
    QCOMPARE(table->item(shapes, kColAgrees)->text(), QStringLiteral("no"));
    const QString status = MethodsCtl(dock).lblStatus->text();
    QVERIFY2(status.contains(QStringLiteral("Disagree: ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Fry and Rf/\u03C6 (R ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("shapes and centres record strain differently")), qPrintable(status));
}

void TestMethodsWindow::staleAfterEditCurrentAfterUndo()
{
    LoadGrains();
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(Compute(dock));
    const QString fryRatio = MethodsCtl(dock).tblMethods->item(0, kColRatio)->text();
    const QColor current = MethodsCtl(dock).tblMethods->item(0, kColRatio)->foreground().color();
    const QString stale = QStringLiteral("The points have changed since these results: press Compute.");

    // Compute gave the Fry result to the objective fit as well.
    QVERIFY(TestDocument().HasObjectiveFit());
    RunEdit(TestDataset(), EditKind::DeletePoint, [](Document &d) { d.DeletePoint(0); });
    QCOMPARE(MethodsCtl(dock).lblStatus->text(), stale);
    // The results stay, greyed, and the objective fit by the same rule.
    QCOMPARE(MethodsCtl(dock).tblMethods->item(0, kColRatio)->text(), fryRatio);
    QVERIFY(MethodsCtl(dock).tblMethods->item(0, kColRatio)->foreground().color() != current);
    QVERIFY(!MethodFitsCurrent(TestDocument().State()));
    QVERIFY(TestDocument().HasStaleObjectiveFit());
    QVERIFY(ObjectiveFitLine(TestDocument(), 0)
                .endsWith(QStringLiteral("Stale: the points have changed since this fit.")));

    TestHistory().undo();
    QVERIFY(MethodFitsCurrent(TestDocument().State()));
    QVERIFY(TestDocument().HasObjectiveFit());
    QVERIFY(MethodsCtl(dock).lblStatus->text().startsWith(QStringLiteral("Results for the points as they are")));
    QCOMPARE(MethodsCtl(dock).tblMethods->item(0, kColRatio)->text(), fryRatio);
    QVERIFY(MethodsCtl(dock).tblMethods->item(0, kColRatio)->foreground().color() !=
            dock->palette().color(QPalette::Disabled, QPalette::Text));

    // With a reference line the header names it.
    TestDocument().ClickRefLine(0, 0);
    TestDocument().ClickRefLine(1000, 500);
    QCOMPARE(MethodsCtl(dock).tblMethods->horizontalHeaderItem(kColAngle)->text(),
             QStringLiteral("Long axis to ref. line (deg)"));
    TestDocument().HideRefLine();

    // A new centre error changes what the results were made from too, and the table says so;
    // a change of the points on top of it is the points'.
    RunEdit(TestDataset(), EditKind::SetCentreError, [](Document &d) { d.SetCentreError(3); });
    QCOMPARE(MethodsCtl(dock).lblStatus->text(),
             QStringLiteral("The centre error has changed since these results: press Compute."));
    QVERIFY(MethodsCtl(dock).tblMethods->item(0, kColRatio)->foreground().color() != current);
    QVERIFY(TestDocument().HasStaleObjectiveFit());
    QVERIFY(ObjectiveFitLine(TestDocument(), 0)
                .endsWith(QStringLiteral("Stale: the centre error has changed since this fit.")));
    RunEdit(TestDataset(), EditKind::DeletePoint, [](Document &d) { d.DeletePoint(0); });
    QCOMPARE(MethodsCtl(dock).lblStatus->text(), stale);
    QVERIFY(ObjectiveFitLine(TestDocument(), 0)
                .endsWith(QStringLiteral("Stale: the points have changed since this fit.")));
    TestHistory().undo();
    TestHistory().undo();
    QVERIFY(MethodFitsCurrent(TestDocument().State()));

    // Stale results are not reported.
    RunEdit(TestDataset(), EditKind::DeletePoint, [](Document &d) { d.DeletePoint(0); });
    ResultsReport report;
    FillOtherMethods(report, TestDocument().State());
    QVERIFY(!report.methodsAgree.has_value());
    QVERIFY(!report.otherMethods[0].has_value());
}

void TestMethodsWindow::grainMethodsRefuseWithoutGrains()
{
    const std::vector<DataPoint> centres = StrainedCentres(400, 8000, 5, kTrueRatio, kTrueAngle);
    RunEdit(TestDataset(), EditKind::ImportPoints, [&centres](Document &d) { d.AppendPoints(centres); });
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(Compute(dock));
    QTableWidget *table = MethodsCtl(dock).tblMethods;
    for (int r = 0; r < table->rowCount(); ++r) {
        const StrainMethod method = kStrainMethods[size_t(r)];
        if (MethodNeedsGrains(method)) {
            QCOMPARE(table->item(r, kColNote)->text(), NoGrainShapesText());
            QCOMPARE(table->item(r, kColRatio)->text(), QString());
            QCOMPARE(table->item(r, kColAgrees)->text(), QString());
        } else {
            bool ok = false;
            const double ratio = table->item(r, kColRatio)->text().toDouble(&ok);
            QVERIFY2(ok && std::abs(ratio - kTrueRatio) < 0.3, qPrintable(table->item(r, kColRatio)->text()));
            QCOMPARE(table->item(r, kColAgrees)->text(), QStringLiteral("yes"));
        }
    }
}

// Esc, with the focus in the floating table, stops its methods: the table says so and keeps what
// it showed before.
void TestMethodsWindow::escapeCancelsTheMethods()
{
    LoadGrains();
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    MethodsCtl(dock).spnResamples->setValue(MethodsCtl(dock).spnResamples->maximum());
    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    QTest::mouseClick(MethodsCtl(dock).cmdCompute, Qt::LeftButton);
    QVERIFY(dock->Running());
    // Esc is a shortcut of the window the table belongs to: the table's own window is active.
    dock->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dock));
    MethodsCtl(dock).tblMethods->setFocus();
    QTest::keyClick(MethodsCtl(dock).tblMethods, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !dock->Running(); }, 30000));
    QCOMPARE(results.count(), 0);
    QVERIFY(MethodsCtl(dock).cmdCompute->isEnabled());
    QVERIFY2(MethodsCtl(dock).lblStatus->text().startsWith(QStringLiteral("Cancelled")), qPrintable(MethodsCtl(dock).lblStatus->text()));
    QVERIFY(!HasMethodFits(TestDocument().State()));
}

// Compute while another analysis runs: the methods wait for it, then run and deliver; Cancel
// while they wait takes them off at once.
void TestMethodsWindow::computeWaitsForAnotherAnalysis()
{
    LoadGrains();
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    auto release = std::make_shared<std::atomic<bool>>(false);
    const auto other = [release] {
        AnalysisJob job;
        job.work = [release](const AnalysisControl &control) -> AnalysisJob::HandOver {
            while (!release->load() && !control.cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return {};
        };
        return job;
    };
    QObject otherOwner;
    (void)TestRunner().Start(&otherOwner, other());
    QTest::mouseClick(MethodsCtl(dock).cmdCompute, Qt::LeftButton);
    QVERIFY(dock->Running());
    QCOMPARE(MethodsCtl(dock).lblStatus->text(), QStringLiteral("Waiting for another analysis to end..."));
    QTest::mouseClick(MethodsCtl(dock).cmdCancel, Qt::LeftButton);
    QVERIFY(!dock->Running());
    QVERIFY(MethodsCtl(dock).lblStatus->text().startsWith(QStringLiteral("Cancelled")));
    QVERIFY(TestRunner().IsRunning()); // the other analysis goes on

    QSignalSpy results(&TestDocument(), &Document::ResultsChanged);
    QTest::mouseClick(MethodsCtl(dock).cmdCompute, Qt::LeftButton);
    QCOMPARE(MethodsCtl(dock).lblStatus->text(), QStringLiteral("Waiting for another analysis to end..."));
    QTest::qWait(50);
    QVERIFY(results.isEmpty());
    release->store(true);
    QVERIFY(QTest::qWaitFor([&] { return !dock->Running(); }, 60000));
    QVERIFY(!results.isEmpty());
    QVERIFY(MethodFitsCurrent(TestDocument().State()));
    QVERIFY(MethodsCtl(dock).cmdCompute->isEnabled());
}

void TestMethodsWindow::pictureDrawsTheTable()
{
    // A known table: Fry with intervals, Delaunay without any, no Rf/phi result, normalized Fry
    // with an axis interval across +-90 degrees; the hand fit at R 2 and 45 degrees.
    const auto fit = [](double r, double lo, double hi, double axis, double alo, double ahi, bool region) {
        StrainMethodFit f;
        f.ok = true;
        f.ratio = r;
        f.angle = axis * std::numbers::pi / 180;
        f.region.ok = region;
        f.region.ratioLow = lo;
        f.region.ratioHigh = hi;
        f.region.angleLow = alo * std::numbers::pi / 180;
        f.region.angleHigh = ahi * std::numbers::pi / 180;
        f.used = 300;
        return f;
    };
    MethodFits fits;
    fits[0] = fit(2.0, 1.8, 2.25, 30, 25, 35, true);
    fits[1] = fit(2.6, 2.6, 2.6, -40, -40, -40, false);
    fits[3] = fit(1.5, 1.3, 1.7, 86, 80, -85, true);
    TestDocument().SetEllipse(400, 200, std::numbers::pi / 4);
    QVERIFY(TestDocument().TakeMethodFits(fits, TestDocument().State().revision));
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QWidget *picture = MethodsCtl(dock).picMethods;
    QVERIFY(QTest::qWaitForWindowExposed(dock));
    QVERIFY(picture->isVisible() && picture->width() >= 300);
    // Beside the table, not under it.
    QVERIFY(picture->geometry().left() >= MethodsCtl(dock).tblMethods->geometry().right());

    const QImage image = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const MethodsFigure figure = MethodsFigureOf(TestDocument().State());
    QCOMPARE(int(figure.rows.size()), int(kStrainMethods.size()));
    const MethodsFigureLayout layout =
        LayOutMethodsFigure(QRectF(picture->rect()), figure, QFontMetricsF(picture->font()));
    const QRgb bar = figure.interval.rgb(), hand = figure.hand.rgb();
    const auto at = [&image](double x, double y) { return image.pixel(int(std::floor(x)), int(std::floor(y))); };
    // The Fry row: R from 1.8 to 2.25 and the axis from 25 to 35 degrees, nothing beyond.
    const double y0 = layout.RowY(0);
    for (const double r : {1.82, 1.9, 2.1, 2.22})
        QVERIFY2(at(layout.RatioX(r), y0) == bar || at(layout.RatioX(r), y0) == hand, qPrintable(QString::number(r)));
    QVERIFY(at(layout.RatioX(1.8) - 3, y0) != bar && at(layout.RatioX(2.25) + 3, y0) != bar);
    QCOMPARE(at(layout.AxisX(26), y0), bar);
    QCOMPARE(at(layout.AxisX(34), y0), bar);
    QVERIFY(at(layout.AxisX(25) - 3, y0) != bar && at(layout.AxisX(35) + 3, y0) != bar);
    // Delaunay without intervals: its dots only.
    const double y1 = layout.RowY(1);
    QCOMPARE(at(layout.RatioX(2.6), y1), bar);
    QVERIFY(at(layout.RatioX(2.6) - 8, y1) != bar && at(layout.AxisX(-40) + 8, y1) != bar);
    // No Rf/phi result: nothing drawn in its row's panels.
    const double y2 = layout.RowY(2);
    for (double x = layout.ratioPanel.left() + 40; x < layout.axisPanel.right() - 2; x += 3)
        QVERIFY(at(x, y2) != bar);
    // Normalized Fry's axis interval runs up to 90 and on from -90.
    const double y3 = layout.RowY(3);
    QCOMPARE(at(layout.AxisX(82), y3), bar);
    QCOMPARE(at(layout.AxisX(-87), y3), bar);
    QVERIFY(at(layout.AxisX(0), y3) != bar && at(layout.AxisX(-80), y3) != bar);
    // The hand fit: a dashed line at R 2 and at 45 degrees.
    int handPixels = 0;
    for (int y = int(layout.ratioPanel.top()) + 1; y < int(layout.ratioPanel.bottom()); ++y)
        handPixels += at(layout.RatioX(2.0), y) == hand;
    QVERIFY2(handPixels > 10, qPrintable(QString::number(handPixels)));
    handPixels = 0;
    for (int y = int(layout.axisPanel.top()) + 1; y < int(layout.axisPanel.bottom()); ++y)
        handPixels += at(layout.AxisX(45), y) == hand;
    QVERIFY2(handPixels > 10, qPrintable(QString::number(handPixels)));

    // Export Figure and Copy go through the figure dialog.
    const QString svg = m_dir.filePath(QStringLiteral("methods.svg"));
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) { dialog.accept(); });
    m_fixture.dialogs().AnswerSave(svg);
    QTest::mouseClick(MethodsCtl(dock).cmdExportPicture, Qt::LeftButton);
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("<svg") && bytes.contains("Delaunay"));
    QVERIFY(MethodsCtl(dock).lblStatus->text().startsWith(QStringLiteral("Wrote the methods figure")));
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) { dialog.accept(); });
    QTest::mouseClick(MethodsCtl(dock).cmdCopyPicture, Qt::LeftButton);
    const QImage copied = QGuiApplication::clipboard()->image();
    QVERIFY(!copied.isNull() && copied.width() >= picture->width() - 1);
    QCOMPARE(m_fixture.dialogs().ModalDialogsUnhandled(), 0);
}

// Rows that detect no strain show no long axis; the status line gives the resamples that the
// methods with a result used, not the Fry fit's alone.
void TestMethodsWindow::noStrainRowsAndResamples_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("grains");
    QTest::addColumn<QStringList>("resamples"); // in the status line
    QTest::addColumn<QString>("absent");         // not in it
    QTest::newRow("unstrained grains") << 1.0 << 400 << QStringList{"Fry 100", "Delaunay 100", "Rf/φ 100"}
                                       << "0 resamples";
    // Too few for the Fry fit and Delaunay: Rf/φ still resamples, and the line says whose count it is.
    QTest::newRow("20 grains") << 2.0 << 20 << QStringList{"resamples: Rf/φ 100"} << "Fry";
}

void TestMethodsWindow::noStrainRowsAndResamples()
{
    QFETCH(double, ratio);
    QFETCH(int, grains);
    QFETCH(QStringList, resamples);
    QFETCH(QString, absent);
    GrainSetOptions options;
    options.grains = grains;
    options.meanRadius = 40;
    options.initialRatio = 1.5;
    options.seed = 7;
    const std::vector<Grain> set = DeformGrains(NonOverlappingGrains(options), ratio, kTrueAngle);
    QVERIFY(
        LoadDataFromPath(TestDataset(), WriteTestFile(m_dir, QStringLiteral("g.txt"), GrainDataFile(set))));
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(Compute(dock));
    QTableWidget *table = MethodsCtl(dock).tblMethods;
    int unstrained = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString note = table->item(r, kColNote)->text();
        if (!note.contains(QLatin1String("no strain detected")))
            continue;
        ++unstrained;
        QVERIFY2(table->item(r, kColAngle)->text().isEmpty(), qPrintable(table->item(r, kColAngle)->text()));
        QCOMPARE(table->item(r, kColAngle + 1)->text(), QStringLiteral("any"));
    }
    if (ratio == 1)
        QVERIFY(unstrained >= 3);
    const QString status = MethodsCtl(dock).lblStatus->text();
    for (const QString &part : resamples)
        QVERIFY2(status.contains(part), qPrintable(status));
    QVERIFY2(!status.contains(absent), qPrintable(status));
}

// A stated centre error does nothing to grain centroids, which are taken as exact: the Fry row
// says so when every point is a grain's, and not when a clicked point takes the error.
void TestMethodsWindow::centreErrorNoteOnDetectedCentroids_data()
{
    QTest::addColumn<double>("centreError");
    QTest::addColumn<bool>("clickedPoint");
    QTest::addColumn<bool>("noted");
    QTest::newRow("grains only, error stated") << 3.0 << false << true;
    QTest::newRow("grains only, no error") << 0.0 << false << false;
    QTest::newRow("one clicked point, error stated") << 3.0 << true << false;
}

void TestMethodsWindow::centreErrorNoteOnDetectedCentroids()
{
    QFETCH(double, centreError);
    QFETCH(bool, clickedPoint);
    QFETCH(bool, noted);
    GrainSetOptions options;
    options.grains = 150;
    options.meanRadius = 40;
    options.initialRatio = 1.5;
    options.seed = 7;
    const std::vector<Grain> grains = DeformGrains(NonOverlappingGrains(options), kTrueRatio, kTrueAngle);
    DataFileExtras extras;
    extras.grains.assign(grains.begin(), grains.end());
    extras.centreError = centreError;
    if (clickedPoint)
        extras.grains[0].reset();
    const QByteArray bytes = WriteDataFile(QStringLiteral("grains"), 0, 0, 0, std::nullopt, GrainCentres(grains), extras);
    QVERIFY(LoadDataFromPath(TestDataset(), WriteTestFile(m_dir, QStringLiteral("e.txt"), bytes)));
    QCOMPARE(TestDocument().State().centreError, centreError);
    MethodsDock *dock = OpenDock();
    QVERIFY(dock);
    QVERIFY(Compute(dock));
    QTableWidget *table = MethodsCtl(dock).tblMethods;
    QCOMPARE(table->item(0, 0)->text(), MethodTitle(StrainMethod::Fry));
    const QString note = table->item(0, kColNote)->text();
    const QString said = QStringLiteral("grain centroids are taken as exact: the stated centre error applies to "
                                        "clicked points only, and this dataset has none");
    QVERIFY2(note.contains(said) == noted, qPrintable(note));
    // A result all the same: the note explains it, it does not replace it.
    bool ok = false;
    QVERIFY(table->item(0, kColRatio)->text().toDouble(&ok) > 1 && ok);
}

void TestMethodsWindow::centreErrorIsOneUndoableSavedEdit_data()
{
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<QString>("typed");
    QTest::newRow("data units") << false << QStringLiteral("5");
    QTest::newRow("millimetres at 100 units per mm") << true << QStringLiteral("0.05");
}

void TestMethodsWindow::centreErrorIsOneUndoableSavedEdit()
{
    QFETCH(bool, scaled);
    QFETCH(QString, typed);
    LoadGrains();
    if (scaled)
        RunEdit(TestDataset(), EditKind::SetScale,
                [](Document &d) { d.SetScale(ScaleFromLength(100, 1, LengthUnit::Millimetre)); });
    const int edits = TestHistory().count();
    QString spacing;
    m_fixture.dialogs().HandleModalDialog([&typed, &spacing](QDialog &dialog) {
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("txtCentreError"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("0"));
        field->setText(typed);
        spacing = dialog.findChild<QLabel *>(QStringLiteral("lblCentreSpacing"))->text();
        dialog.accept();
    });
    TestFryWindow()->findChild<QAction *>(QStringLiteral("mnuOptionsCentreError"))->trigger();
    QCOMPARE(m_fixture.dialogs().ModalDialogsUnhandled(), 0);
    QCOMPARE(TestDocument().State().centreError, 5.0);
    QCOMPARE(TestHistory().count(), edits + 1);
    QCOMPARE(TestHistory().undoText(), EditText(EditKind::SetCentreError));
    // The error is set beside the centres' spacing (about 80 units here).
    QVERIFY2(spacing.contains(QStringLiteral("nearest-neighbour")), qPrintable(spacing));

    TestHistory().undo();
    QCOMPARE(TestDocument().State().centreError, 0.0);
    TestHistory().redo();
    QCOMPARE(TestDocument().State().centreError, 5.0);

    // Saved in the data file and read back.
    const QString path = m_dir.filePath(QStringLiteral("saved.txt"));
    m_fixture.dialogs().AnswerSave(path);
    QVERIFY(SaveDataFileAs(TestDataset()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("CentreError"));
    file.close();
    QVERIFY(LoadDataFromPath(TestDataset(), path));
    QCOMPARE(TestDocument().State().centreError, 5.0);

    // Cancel leaves the document alone.
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("txtCentreError"))->setText(QStringLiteral("9"));
        dialog.reject();
    });
    TestFryWindow()->findChild<QAction *>(QStringLiteral("mnuOptionsCentreError"))->trigger();
    QCOMPARE(TestDocument().State().centreError, 5.0);
}

// The methods picture, the Rf/phi figure and the sample's plots share the Fry figure's pixel
// limit, refused with its message before anything is drawn.
void TestMethodsWindow::paintedFigureBounded_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSizeF>("size"); // figure units, 96 to the inch
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("refused");
    QTest::newRow("PNG at 300 dpi") << int(FigureFormat::Png) << QSizeF(800, 600) << 300.0 << false;
    // 11000 x 11000 pixels, 121 megapixels.
    QTest::newRow("PNG just past the limit") << int(FigureFormat::Png) << QSizeF(1056, 1056) << 1000.0 << true;
    QTest::newRow("PNG of a metre at 1000 dpi") << int(FigureFormat::Png) << QSizeF(3780, 3780) << 1000.0 << true;
    QTest::newRow("SVG of a metre: no pixels") << int(FigureFormat::Svg) << QSizeF(3780, 3780) << 1000.0 << false;
}

void TestMethodsWindow::paintedFigureBounded()
{
    QFETCH(int, format);
    QFETCH(QSizeF, size);
    QFETCH(double, dpi);
    QFETCH(bool, refused);
    const QString line = FigureTooLarge(MethodsFigureDrawing(MethodsFigure{}, size), FigureFormat(format), dpi);
    QCOMPARE(!line.isEmpty(), refused);
    if (refused)
        QVERIFY2(line.contains(QStringLiteral("beyond the limit of 120 megapixels")), qPrintable(line));
}

QTEST_MAIN(TestMethodsWindow)
#include "tst_methodswindow.moc"
