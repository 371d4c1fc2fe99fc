/*
 * Drives the Sample window through its menus, buttons and table cells, with the answers to dialogs
 * queued beforehand, and checks what the window holds and paints. The input is made up from a
 * known strain ellipsoid: initTestCase cuts it by three planes and writes a dataset for each, so
 * that a computed result can be compared with the ellipsoid it came from. Each test starts the
 * program afresh, while the dataset files are shared by all of them. Compute runs on the shared
 * analysis runner, so its results are waited for, and the runner is stopped before the program is.
 */
#include "fixture.h"

#include "core/formats/datafile.h"
#include "core/formats/samplefile.h"
#include "core/strain/ellipsoid.h"
#include "platform/dialogs.h"
#include "ui/samplewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <thread>
#include <memory>
#include <chrono>
#include <atomic>

using namespace fry;
using namespace fry::test;

// The Sample window on the real program: sections added from dataset files, their orientations
// typed, Compute on the analysis runner, undo and redo, save and reopen, the recent list, the
// question before discarding, refusals, and the plots' pixels.
class TestSampleWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void addComputeUndoSaveReopen();
    void questionBeforeDiscarding();
    void newSampleStopsCompute();
    void refusalsAreSaid();

private:
    SampleWindow *OpenWindow(const char *item);
    void AddSection(SampleWindow *window, const QString &path, double dipDirection, double dip, double refRake,
                    ViewingSide side);

    // Started in init and stopped in cleanup, so windows and queued answers belong to one test.
    ProgramFixture m_fixture;
    // Lives as long as the test object: a file written by one test is still there for the next.
    QTemporaryDir m_dir;
    // The data window of the running program; set anew by init, so not to be used after cleanup.
    frmFryData *m_data = nullptr;
    // Paths of the written datasets, in the order of kFaces: index k of one goes with index k of
    // the other.
    std::vector<QString> m_faces;
};

namespace {

// Degrees to radians: the faces are given in degrees, StrainedCentres takes its angle in radians.
constexpr double kDeg = 3.14159265358979323846 / 180;

// One cut through the block: its plane, the rake of the photograph's reference line on it, and the
// side it is seen from.
struct Face {
    SectionPlane plane;
    double refRake;
    ViewingSide side;
};
// Three planes, because two are refused as too few (see refusalsAreSaid), with both viewing sides
// among them. The last one has rake 0 and the upper side, which the undo check in
// addComputeUndoSaveReopen relies on.
const Face kFaces[] = {{{10, 80}, 20, ViewingSide::Upper},
                       {{120, 60}, 150, ViewingSide::Lower},
                       {{250, 30}, 0, ViewingSide::Upper}};

// The ellipsoid behind all the datasets, with X/Y = 2.0 and Y/Z = 1.5. The fit in
// addComputeUndoSaveReopen is held against these two numbers, so they change together.
const StrainEllipsoid &Truth()
{
    static const StrainEllipsoid truth = EllipsoidFromAxes(2.0, 1.5, {60, 20}, {200, 65});
    return truth;
}

// Finds a widget or action by object name at any depth. A missing name ends the whole test program
// through qFatal, so callers may use the pointer unchecked.
template <typename T>
T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no %s", name);
    return child;
}

void Trigger(QWidget *window, const char *name)
{
    Child<QAction>(window, name)->trigger();
}

// Answers the next figure dialog: `format`, a paper size of `mm` at `dpi`, OK.
void AnswerFigureDialog(ScriptedDialogs &dialogs, FigureFormat format, QSizeF mm, int dpi)
{
    // The handler runs later, when the dialog opens, so the lambda copies its values: the
    // arguments of this function are gone by then.
    dialogs.HandleModalDialog([=](QDialog &dialog) {
        // The format's enum value serves as the index in the list, so the entries must stand in
        // the order of FigureFormat.
        Child<QComboBox>(&dialog, "cboFigureFormat")->setCurrentIndex(int(format));
        Child<QRadioButton>(&dialog, "optFigurePaperSize")->setChecked(true);
        Child<QDoubleSpinBox>(&dialog, "spnFigureWidth")->setValue(mm.width());
        Child<QDoubleSpinBox>(&dialog, "spnFigureHeight")->setValue(mm.height());
        Child<QSpinBox>(&dialog, "spnFigureDpi")->setValue(dpi);
        Child<QCheckBox>(&dialog, "chkFigureLegend")->setChecked(true);
        dialog.accept();
    });
}

// Empty when the file can't be opened; a failed export then shows as a null image or as text
// without its XML start.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels of the estimate's colour in the window's plot.
int EstimatePixels(SampleWindow *window)
{
    // grab() paints the widget into a pixmap, so no screenshot is needed. The colour must be the
    // one the plots give the estimate: the tests expect none of it without a current result.
    return CountColour(Child<QWidget>(window, "picSamplePlot")->grab().toImage(), qRgb(200, 30, 30));
}

} // namespace

void TestSampleWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A subfolder, so that a sample saved in the folder above has a relative path to write.
    QDir(m_dir.path()).mkdir(QStringLiteral("faces"));
    int k = 0;
    for (const Face &face : kFaces) {
        // Each face a dataset of strained points whose reference line is the picture's x axis.
        const SectionEllipse s = SectionOf(Truth(), face.plane);
        // The way back from a reading: from the rake of the ellipse's long axis on the plane to
        // its angle on the photograph. The side decides the sense of turning: with the reference
        // line at rake 50, an angle of 30 degrees belongs to rake 20 seen from above but to rake
        // 80 from below.
        const double photo = PhotoAngleFromRake(face.refRake, s.rake, face.side);
        // ++k gives each face its own seed, 1 to 3, and the next statement uses the same number in
        // the file name.
        const auto points = StrainedCentres(400, 10000, uint64_t(++k), s.ratio, photo * kDeg);
        m_faces.push_back(WriteTestFile(m_dir, QStringLiteral("faces/face%1.txt").arg(k),
                                        WriteDataFile(QStringLiteral("face %1").arg(k), 0, 0, 0, 0, points)));
    }
}

void TestSampleWindow::init()
{
    m_data = m_fixture.Start();
}

void TestSampleWindow::cleanup()
{
    // A failed check leaves its test at once, perhaps with a job still on the runner; jobs are
    // stopped before the program they work for goes away.
    TestRunner().StopAll();
    m_fixture.Stop();
}

// Triggers a menu item of the data window and returns the Sample window it shows. For an item that
// asks for a file, the answer must be queued before the call.
SampleWindow *TestSampleWindow::OpenWindow(const char *item)
{
    Trigger(m_data, item);
    auto *window = m_data->findChild<SampleWindow *>();
    // A closed Sample window may still be found as a hidden child, so finding it is not enough.
    if (!window || !window->isVisible())
        qFatal("no Sample window");
    return window;
}

void TestSampleWindow::AddSection(SampleWindow *window, const QString &path, double dipDirection, double dip,
                                  double refRake, ViewingSide side)
{
    // Queued before the click, because the file dialog opens within it.
    m_fixture.dialogs().AnswerOpen(path);
    Child<QPushButton>(window, "cmdSampleAdd")->click();
    auto *table = Child<QTableWidget>(window, "tblSampleSections");
    // The new section is taken to be the last row; its view list is named after that row, so it
    // exists only after the click.
    const int row = table->rowCount() - 1;
    // Setting an item's text reaches the window as a cell edit, so each changed value is an edit
    // of its own that Undo can take back.
    table->item(row, 1)->setText(QString::number(dipDirection));
    table->item(row, 2)->setText(QString::number(dip));
    table->item(row, 3)->setText(QString::number(refRake));
    Child<QComboBox>(window, qPrintable(QStringLiteral("cboSampleView%1").arg(row)))
        ->setCurrentIndex(side == ViewingSide::Upper ? 0 : 1);
}

void TestSampleWindow::addComputeUndoSaveReopen()
{
    SampleWindow *window = OpenWindow("mnuFileNewSample");
    for (size_t k = 0; k < m_faces.size(); ++k)
        AddSection(window, m_faces[k], kFaces[k].plane.dipDirection, kFaces[k].plane.dip, kFaces[k].refRake,
                   kFaces[k].side);
    QCOMPARE(window->Sections().size(), size_t(3));
    QCOMPARE(window->Sections()[1].side, ViewingSide::Lower);
    QCOMPARE(window->Sections()[2].dip, 30.0);
    QVERIFY(window->Modified());
    QVERIFY(window->windowTitle().contains(QStringLiteral("untitled")));
    // The zero count shows that nothing else in the plot has the estimate's colour, which gives
    // the later counts their meaning.
    QCOMPARE(EstimatePixels(window), 0);

    Child<QPushButton>(window, "cmdSampleCompute")->click();
    // Checked before the event loop runs again, so the result can't have arrived yet.
    QVERIFY(!Child<QPushButton>(window, "cmdSampleCompute")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window->Result().has_value(), 60000);
    QTRY_VERIFY(Child<QPushButton>(window, "cmdSampleCompute")->isEnabled());
    const SampleFit &fit = *window->Result();
    QVERIFY2(fit.ok(), qPrintable(fit.error));
    // The difference of logarithms treats too high and too low alike: 0.1 is a factor of about
    // 1.105, so X/Y may lie between 1.81 and 2.21 and Y/Z between 1.36 and 1.66.
    QVERIFY2(std::fabs(std::log(fit.ellipsoid.shape.xy / 2.0)) < 0.1 &&
                 std::fabs(std::log(fit.ellipsoid.shape.yz / 1.5)) < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(fit.ellipsoid.shape.xy).arg(fit.ellipsoid.shape.yz)));
    QVERIFY(fit.ellipsoid.xy->low <= 2.0 && 2.0 <= fit.ellipsoid.xy->high);
    const QString result = Child<QLabel>(window, "lblSampleResult")->text();
    QVERIFY2(result.contains(QStringLiteral("X/Y = ")) && result.contains(QStringLiteral("Misfit")), qPrintable(result));
    auto *table = Child<QTableWidget>(window, "tblSampleSections");
    for (int row = 0; row < 3; ++row)
        QVERIFY(!table->item(row, 8)->text().isEmpty());
    // The plots mark the estimate: Flinn, Hsu and the stereonet.
    auto *plot = Child<QComboBox>(window, "cboSamplePlot");
    for (int i = 0; i < 3; ++i) {
        plot->setCurrentIndex(i);
        QVERIFY2(EstimatePixels(window) > 10, qPrintable(plot->currentText()));
    }

    // The stereonet exported: a PNG of 80 x 80 mm at 150 dpi is 472 pixels square and marks X in
    // the estimate's colour; the SVG carries the result's lines.
    AnswerFigureDialog(m_fixture.dialogs(), FigureFormat::Png, QSizeF(80, 80), 150);
    // The loop above left the plot list at its last entry, the stereonet. Both the figure dialog
    // and the save dialog need their answers before the export is triggered.
    m_fixture.dialogs().AnswerSave(m_dir.filePath(QStringLiteral("net.png")));
    Trigger(window, "mnuSampleExportFigure");
    const QImage png = QImage::fromData(ReadAll(m_dir.filePath(QStringLiteral("net.png"))), "PNG");
    // 80 mm / 25.4 * 150 dpi = 472.4, so 472 whole pixels.
    QCOMPARE(png.size(), QSize(472, 472));
    // A PNG may load in another pixel format; RGB32 gives values that compare with qRgb.
    QVERIFY(CountColour(png.convertToFormat(QImage::Format_RGB32), qRgb(200, 30, 30)) > 10);
    plot->setCurrentIndex(0);
    AnswerFigureDialog(m_fixture.dialogs(), FigureFormat::Svg, QSizeF(100, 80), 300);
    m_fixture.dialogs().AnswerSave(m_dir.filePath(QStringLiteral("flinn.svg")));
    Trigger(window, "mnuSampleExportFigure");
    const QString svg = QString::fromUtf8(ReadAll(m_dir.filePath(QStringLiteral("flinn.svg"))));
    QVERIFY2(svg.startsWith(QStringLiteral("<?xml")) && svg.contains(QStringLiteral("Flinn plot")),
             qPrintable(svg.left(200)));
    QVERIFY(svg.contains(QStringLiteral("X/Y = ")));
    QVERIFY(Child<QLabel>(window, "lblSampleStatus")->text().contains(QStringLiteral("flinn.svg")));

    // Undo takes the last edit back (the third face's dip; its rake and side were the defaults
    // already) and the result is stale; Redo puts the edit back and with it the result.
    Trigger(window, "mnuSampleUndo");
    // 90 is the dip a new section starts with.
    QCOMPARE(window->Sections()[2].dip, 90.0);
    QVERIFY(!window->ResultCurrent());
    QVERIFY(Child<QLabel>(window, "lblSampleResult")->text().contains(QStringLiteral("have changed")));
    QCOMPARE(EstimatePixels(window), 0);
    QVERIFY(table->item(0, 8)->text().isEmpty());
    Trigger(window, "mnuSampleRedo");
    QCOMPARE(window->Sections()[2].dip, 30.0);
    // Checked without waiting: the earlier result counts again once the sections are the same,
    // with no new Compute.
    QVERIFY(window->ResultCurrent());

    // Saved beside the faces: their paths relative to the sample.
    const QString samplePath = m_dir.filePath(QStringLiteral("block.csv"));
    m_fixture.dialogs().AnswerSave(samplePath);
    Trigger(window, "mnuSampleSaveAs");
    QVERIFY(!window->Modified());
    QFile file(samplePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SampleContent saved = ReadSampleFile(file.readAll());
    QCOMPARE(saved.sections.size(), size_t(3));
    QCOMPARE(saved.sections[0].dataset, QStringLiteral("faces/face1.txt"));
    // The window's own sections carry the relative paths as well, and the next check shows that
    // saving does not make the result stale.
    QVERIFY(saved.sections == window->Sections());
    QVERIFY(window->ResultCurrent());
    // A copy, to compare with what the reopened window reads from the file.
    const std::vector<SampleSection> sections = window->Sections();

    // Closed and opened again from the data window's menu: the same sections, in the recent list.
    window->close();
    QVERIFY(!window->isVisible());
    m_fixture.dialogs().AnswerOpen(samplePath);
    window = OpenWindow("mnuFileOpenSample");
    QVERIFY(window->Sections() == sections);
    QCOMPARE(window->SamplePath(), QFileInfo(samplePath).absoluteFilePath());
    QVERIFY(!window->Modified());
    // The sample file holds sections only, so a reopened sample has no result until Compute.
    QVERIFY(!window->Result());
    QAction *recent = Child<QAction>(window, "mnuSampleRecent0");
    QVERIFY(recent->isVisible());
    QVERIFY(recent->text().contains(QStringLiteral("block.csv")));
    QVERIFY(!m_fixture.Stored(QStringLiteral("SampleFileMenu"), QStringLiteral("Item1")).isEmpty());
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestSampleWindow::questionBeforeDiscarding()
{
    SampleWindow *window = OpenWindow("mnuFileNewSample");
    AddSection(window, m_faces[0], 10, 80, 20, ViewingSide::Upper);
    // The counter runs on through the test, so each check compares it with the count taken just
    // before.
    const int before = m_fixture.dialogs().Questions();
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Cancel);
    Trigger(window, "mnuSampleNew");
    QCOMPARE(m_fixture.dialogs().Questions(), before + 1);
    QVERIFY(m_fixture.dialogs().LastQuestion().contains(QStringLiteral("has changes that are not saved")));
    QCOMPARE(window->Sections().size(), size_t(1));
    // Closing asks too; cancelled, the window stays.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Cancel);
    window->close();
    QVERIFY(window->isVisible());
    // File > Quit in the data window asks too; cancelled, the program goes on.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Cancel);
    const int asked = m_fixture.dialogs().Questions();
    Trigger(m_data, "mnuFileQuit");
    QCOMPARE(m_fixture.dialogs().Questions(), asked + 1);
    QVERIFY(!TestWorkspace().ended);
    QVERIFY(window->isVisible() && m_data->isVisible());
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    Trigger(window, "mnuSampleNew");
    QVERIFY(window->Sections().empty());
    QVERIFY(!window->Modified());
}

// New while Compute waits for another analysis: the new sample gets no result of the old
// sections, and its Compute is free again.
void TestSampleWindow::newSampleStopsCompute()
{
    SampleWindow *window = OpenWindow("mnuFileNewSample");
    for (size_t k = 0; k < m_faces.size(); ++k)
        AddSection(window, m_faces[k], kFaces[k].plane.dipDirection, kFaces[k].plane.dip, kFaces[k].refRake,
                   kFaces[k].side);
    // Shared with the job, so the flag outlives this function if a check fails while the job still
    // waits on it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    AnalysisJob other;
    other.work = [release](const AnalysisControl &control) -> AnalysisJob::HandOver {
        while (!release->load() && !control.cancel->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return {};
    };
    QObject otherOwner;
    // Started first and under another owner: it keeps the runner busy, so the window's Compute has
    // to wait, and it isn't the window's to stop.
    const AnalysisHandle held = TestRunner().Start(&otherOwner, std::move(other));
    Child<QPushButton>(window, "cmdSampleCompute")->click();
    QVERIFY(Child<QPushButton>(window, "cmdSampleCancel")->isEnabled());

    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    Trigger(window, "mnuSampleNew");
    QVERIFY(window->Sections().empty());
    QVERIFY(!Child<QPushButton>(window, "cmdSampleCancel")->isEnabled());
    release->store(true);
    QTRY_VERIFY(!TestRunner().IsActive(held));
    // Waiting for an idle runner gives a job wrongly left in the queue its chance to run; only
    // then does the missing result prove that New dropped it.
    QTRY_VERIFY(!TestRunner().IsRunning());
    QVERIFY(!window->Result().has_value());
}

void TestSampleWindow::refusalsAreSaid()
{
    SampleWindow *window = OpenWindow("mnuFileNewSample");
    AddSection(window, m_faces[0], 10, 80, 20, ViewingSide::Upper);
    AddSection(window, m_faces[1], 120, 60, 150, ViewingSide::Lower);
    // A dip beyond 90 is refused, and the cell shows the section's dip again.
    auto *table = Child<QTableWidget>(window, "tblSampleSections");
    table->item(1, 2)->setText(QStringLiteral("95"));
    QCOMPARE(window->Sections()[1].dip, 60.0);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("60"));
    QVERIFY(Child<QLabel>(window, "lblSampleStatus")->text().contains(QStringLiteral("A dip is 0 to 90 degrees")));
    Child<QPushButton>(window, "cmdSampleCompute")->click();
    // A refusal arrives as a result too, one whose ok() is false and whose error says why.
    QTRY_VERIFY_WITH_TIMEOUT(window->Result().has_value(), 60000);
    QVERIFY(!window->Result()->ok());
    const QString result = Child<QLabel>(window, "lblSampleResult")->text();
    QVERIFY2(result.contains(QStringLiteral("No ellipsoid: too few sections: 2")), qPrintable(result));
    // A section whose file is gone is named.
    AddSection(window, m_dir.filePath(QStringLiteral("gone.txt")), 250, 30, 0, ViewingSide::Upper);
    Child<QPushButton>(window, "cmdSampleCompute")->click();
    // Waits for a current result, not just any: the refusal from the first Compute may still be
    // held and would end the wait at once.
    QTRY_VERIFY_WITH_TIMEOUT(window->ResultCurrent(), 60000);
    QVERIFY(Child<QLabel>(window, "lblSampleResult")->text().contains(QStringLiteral("section 3 (gone.txt): cannot read")));
}

// Needs the full widget application, because the tests open windows and grab their pixels.
QTEST_MAIN(TestSampleWindow)
#include "tst_samplewindow.moc"
