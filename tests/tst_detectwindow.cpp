// Detect Grains in the data window: the preview found on a generated photograph, accepted as
// points with their grains in one undoable step, saved and read back in place; Reject, the
// candidates toggled by clicks on the plot, Accept in View, and the grain outlines option.

#include "fixture.h"
#include "core/detect/labelstrokes.h"
#include "core/detect/syntheticphoto.h"
#include "core/detect/taughtdetector.h"
#include "core/formats/picturefile.h"
#include "workflow/analysisrunner.h"
#include "workflow/detect_routines.h"
#include "core/geometry/zoom.h"
#include "core/strain/neighbours.h"
#include "core/strain/objectivefit.h"
#include "ui/detectgrainsdialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QImageWriter>
#include <QMouseEvent>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

using namespace fry;
using namespace fry::test;

class TestDetectWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void acceptUndoSaveAndReload();
    void rejectLeavesTestDocument();
    void clickTogglesACandidate();
    void acceptInViewTakesFewer();
    void acceptedGrainsOpenFryPlotReadable_data();
    void acceptedGrainsOpenFryPlotReadable();
    void outlinesOptionRemembered();
    void cancelWhileWaitingLeavesTheOtherAnalysis();
    void detectionRunsOnWhenThePointsChange();
    void previewRestartsAheadOfOtherAnalyses();
    void reviewZoomedWithoutPoints();
    void splitAndMergeUndoneAndRedone();
    void outlinesUndoneAndRedone();
    void exclusionUndoneRedoneSavedAndUsed();
    void undoOfAcceptPutsTheCandidatesBack();
    void escapeAbandonsThenStopsThenCloses();
    void keptStrokesTeachTheDetection();
    void paintedStrokesTeachThePreview();
    void eraserAndClearUndoable();
    void previewLooksAtTheView();

private:
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
    SyntheticPhoto m_photo;
    QString m_photoPath;
};

namespace {

// Another analysis that runs until it is released (or cancelled), to stand in the runner's queue
// behind or beside the detection.
struct HeldJob {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);

    [[nodiscard]] AnalysisJob Job() const
    {
        AnalysisJob job;
        job.work = [release = release, started = started](const AnalysisControl &control) -> AnalysisJob::HandOver {
            started->store(true);
            while (!release->load() && !control.cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return {};
        };
        return job;
    }
};

// The candidates' colour on the plot (the dialog's preview).
constexpr QRgb kCandidateRgb = 0xFF00FF;

QAction *DetectItem()
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuDataDetectGrains"));
}

// Opens Detect Grains and waits for its detection; the dialog.
QDialog *DetectOnPhotograph()
{
    DetectItem()->trigger();
    auto *dialog = Find<QDialog>(TestDataWindow(), QStringLiteral("frmDetectGrains"));
    if (!QTest::qWaitForWindowExposed(dialog))
        qWarning("the dialog was not exposed");
    QLabel *count = Find<QLabel>(dialog, QStringLiteral("lblGrainCount"));
    if (!QTest::qWaitFor(
            [count] { return !TestRunner().IsRunning() && count->text().contains(QStringLiteral("found")); },
            10000))
        qWarning("the detection did not end");
    return dialog;
}

GrainReview &GrainReviewOf(QDialog *dialog)
{
    return static_cast<DetectGrainsDialog *>(dialog)->Review();
}

QString CountText(QDialog *dialog)
{
    return Find<QLabel>(dialog, QStringLiteral("lblGrainCount"))->text();
}

// The number at the start of "412 grains found, ...".
int CountShown(QDialog *dialog)
{
    return CountText(dialog).section(QLatin1Char(' '), 0, 0).toInt();
}

void Click(QDialog *dialog, const char *button)
{
    Find<QPushButton>(dialog, QLatin1String(button))->click();
}

// The picture's placement on the plot as the review maps it.
PicturePlacement Placement()
{
    return TestPicture().Placement();
}

void SaveAs(ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.AnswerSave(path);
    DataCtl().mnuFileSave->trigger();
}

void Open(ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.AnswerOpen(path);
    DataCtl().mnuFileOpen->trigger();
}

// The screen pixel of a picture pixel.
QPoint ScreenOf(double px, double py)
{
    const QPointF d = Placement().ToData(px, py);
    return DataCtl().picDataPlots->UserToPixel(d.x(), d.y());
}

// A drag on the plot along the points given, the button held.
void Drag(const std::vector<QPoint> &path, Qt::MouseButton button = Qt::LeftButton)
{
    PlotSurface *plot = DataCtl().picDataPlots;
    QTest::mousePress(plot, button, {}, path.front());
    for (size_t k = 1; k < path.size(); ++k) {
        QMouseEvent move(QEvent::MouseMove, QPointF(path[k]), plot->mapToGlobal(QPointF(path[k])), Qt::NoButton,
                         button, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, button, {}, path.back());
}

void ClickOn(const QPoint &pixel)
{
    QTest::mouseClick(DataCtl().picDataPlots, Qt::LeftButton, {}, pixel);
}

// A key pressed on the data window, where the plot is.
void Key(Qt::Key key)
{
    TestDataWindow()->activateWindow();
    if (!QTest::qWaitForWindowActive(TestDataWindow()))
        qWarning("the data window is not active");
    QTest::keyClick(TestDataWindow(), key);
}

QAction *EditUndo()
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditUndo"));
}

QAction *EditRedo()
{
    return Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditRedo"));
}

// Grains wholly inside the picture, at least `clear` pixels from its border.
std::vector<SyntheticGrain> InnerGrains(const SyntheticPhoto &photo, double clear)
{
    std::vector<SyntheticGrain> inner;
    for (const SyntheticGrain &g : photo.grains)
        if (!g.edge && g.x > clear && g.y > clear && g.x < photo.image.width() - clear &&
            g.y < photo.image.height() - clear)
            inner.push_back(g);
    return inner;
}

// The candidates' centres, in picture pixels.
std::vector<QPointF> CandidateCentres(QDialog *dialog)
{
    std::vector<QPointF> centres;
    for (const GrainReview::Candidate &c : GrainReviewOf(dialog).Candidates())
        centres.emplace_back(c.found.x, c.found.y);
    return centres;
}

// The part of the data plane the plot shows.
QRectF PlotView()
{
    const PlotSurface *plot = DataCtl().picDataPlots;
    return QRectF(QPointF(plot->ScaleLeft(), plot->ScaleTop()),
                  QPointF(plot->ScaleLeft() + plot->ScaleWidth(), plot->ScaleTop() + plot->ScaleHeight()))
        .normalized();
}

} // namespace

void TestDetectWindow::initTestCase()
{
    // A small photograph of well separated dark grains, some cut by the border.
    SyntheticPhotoOptions options;
    options.width = 360;
    options.height = 280;
    options.grains = 45;
    options.radius = 9;
    options.gap = 5;
    options.seed = 7;
    m_photo = MakeSyntheticPhoto(options);
    m_photoPath = m_dir.filePath(QStringLiteral("grains.png"));
    QImageWriter writer(m_photoPath, "png");
    if (!writer.write(m_photo.image))
        qFatal("cannot write %s", qPrintable(m_photoPath));
}

void TestDetectWindow::init()
{
    m_fixture.Start();
    QVERIFY(!DetectItem()->isEnabled());
    m_fixture.dialogs().AnswerOpen(m_photoPath);
    DataCtl().cmdImage[0]->click();
    QVERIFY(TestPicture().loaded);
    QVERIFY(DetectItem()->isEnabled());
}

void TestDetectWindow::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestDetectWindow::acceptUndoSaveAndReload()
{
    int inside = 0, cut = 0;
    for (const SyntheticGrain &g : m_photo.grains)
        ++(g.edge ? cut : inside);
    QDialog *dialog = DetectOnPhotograph();
    const int shown = CountShown(dialog);
    const int cutShown = CountText(dialog).contains(QStringLiteral("cut by the border"))
                             ? CountText(dialog).section(QLatin1Char(' '), 3, 3).toInt()
                             : 0;
    QVERIFY2(shown - cutShown == inside,
             qPrintable(CountText(dialog) + QStringLiteral(" against %1 inside").arg(inside)));
    QVERIFY(cutShown > 0 && cutShown <= cut);

    const int steps = TestHistory().count();
    Click(dialog, "cmdAcceptAll");
    QCOMPARE(int(TestDocument().State().gPoints.size()), inside);
    QCOMPARE(TestHistory().count(), steps + 1);
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Accept Grains"));
    const std::vector<Grain> grains = TestDocument().Grains();
    QCOMPARE(int(grains.size()), inside);
    // Every grain where the truth has one: its centre within 0.05 pixels, carried into data
    // units; its point the centre rounded to whole units.
    const PicturePlacement placement = Placement();
    const double perPixel = placement.width / placement.pixelsWide;
    double worst = 0;
    std::vector<double> errors;
    for (size_t k = 0; k < grains.size(); ++k) {
        const Grain &g = grains[k];
        double nearest = 1e9;
        for (const SyntheticGrain &t : m_photo.grains) {
            const QPointF truth = placement.ToData(t.x, t.y);
            nearest = std::min(nearest, std::hypot(truth.x() - g.x, truth.y() - g.y));
        }
        worst = std::max(worst, nearest / perPixel);
        errors.push_back(nearest / perPixel);
        QCOMPARE(TestDocument().State().gPoints[k].x, int32_t(std::lround(g.x)));
        QCOMPARE(TestDocument().State().gPoints[k].y, int32_t(std::lround(g.y)));
        QVERIFY(g.area > 0 && g.a >= g.b);
    }
    std::sort(errors.begin(), errors.end());
    qInfo("centre errors: median %.4f, 90th %.4f, worst %.4f px", errors[errors.size() / 2],
          errors[errors.size() * 9 / 10], errors.back());
    // Against the truth, what the detector gives on this picture (blurred rims, rings, noise).
    QVERIFY2(errors[errors.size() / 2] < 0.3 && worst < 1,
             qPrintable(QStringLiteral("worst centre %1 px from the truth").arg(worst)));
    // Against the detector's own centroids, the carrying into data units is exact.
    const GrainDetection direct = DetectGrains(ReadPictureForDetection(m_photoPath).image);
    size_t k = 0;
    for (const DetectedGrain &d : direct.grains) {
        if (d.edge)
            continue;
        QVERIFY(k < grains.size());
        const QPointF back = placement.ToPicture(grains[k].x, grains[k].y);
        QVERIFY2(std::hypot(back.x() - d.x, back.y() - d.y) < 0.05 * 1e-6,
                 qPrintable(QStringLiteral("grain %1 moved by its mapping").arg(k)));
        const Grain expected = GrainInData(d, placement);
        QVERIFY(std::fabs(grains[k].a - expected.a) < 1e-12 * expected.a);
        QVERIFY(std::fabs(grains[k].b - expected.b) < 1e-12 * expected.b);
        QVERIFY(std::fabs(grains[k].angle - expected.angle) < 1e-12);
        QCOMPARE(grains[k].area, expected.area);
        ++k;
    }
    QCOMPARE(k, grains.size());
    // The accepted leave the preview: only the ones cut by the border stay.
    QCOMPARE(CountShown(dialog), cutShown);
    dialog->close();
    QVERIFY(!TestRunner().IsRunning());

    // One undo takes every grain back, one redo brings them.
    TestHistory().undo();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QVERIFY(!TestDocument().HasGrains());
    TestHistory().redo();
    QCOMPARE(int(TestDocument().State().gPoints.size()), inside);

    // A grain deleted with the delete tool, and the deletion undone.
    const std::vector<std::optional<Grain>> before = TestDocument().PointGrains();
    const std::vector<DataPoint> points = TestDocument().Points();
    DataCtl().cmdAddData->click();
    PlotSurface *plot = DataCtl().picDataPlots;
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ShiftModifier, plot->UserToPixel(points[3].x, points[3].y));
    QCOMPARE(int(TestDocument().State().gPoints.size()), inside - 1);
    QCOMPARE(int(TestDocument().Grains().size()), inside - 1);
    TestHistory().undo();
    QCOMPARE(TestDocument().PointGrains(), before);

    const PictureState placed = TestPicture();
    const QString data = m_dir.filePath(QStringLiteral("grains.txt"));
    SaveAs(m_fixture.dialogs(), data);
    m_fixture.Stop();
    m_fixture.Start();
    Open(m_fixture.dialogs(), data);
    const std::vector<DataPoint> reread = TestDocument().Points();
    QCOMPARE(reread.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k)
        QVERIFY(reread[k].x == points[k].x && reread[k].y == points[k].y);
    QCOMPARE(TestDocument().PointGrains(), before);
    QVERIFY(TestPicture().loaded);
    QCOMPARE(TestPicture().place.left, placed.place.left);
    QCOMPARE(TestPicture().place.top, placed.place.top);
    QCOMPARE(TestPicture().place.width, placed.place.width);
    QCOMPARE(TestPicture().place.height, placed.place.height);
}

void TestDetectWindow::rejectLeavesTestDocument()
{
    const DocumentState before = TestDocument().State();
    const bool modified = DocumentModified(TestDataset());
    const int steps = TestHistory().count();
    QDialog *dialog = DetectOnPhotograph();
    QVERIFY(CountShown(dialog) > 0);
    const QImage withCandidates = DataCtl().picDataPlots->Image();
    QVERIFY(CountColour(withCandidates, kCandidateRgb) > 0);
    Click(dialog, "cmdReject");
    QCOMPARE(CountShown(dialog), 0);
    QCOMPARE(CountColour(DataCtl().picDataPlots->Image(), kCandidateRgb), 0);
    QCOMPARE(TestHistory().count(), steps);
    QCOMPARE(TestDocument().State().revision, before.revision);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(DocumentModified(TestDataset()), modified);
}

void TestDetectWindow::clickTogglesACandidate()
{
    QDialog *dialog = DetectOnPhotograph();
    const int count = CountShown(dialog);
    // A grain away from the border, at the middle of its cross.
    const SyntheticGrain *target = nullptr;
    for (const SyntheticGrain &g : m_photo.grains)
        if (!g.edge && g.x > 60 && g.y > 60) {
            target = &g;
            break;
        }
    QVERIFY(target);
    PlotSurface *plot = DataCtl().picDataPlots;
    const QPointF centre = Placement().ToData(target->x, target->y);
    const QPoint pixel = plot->UserToPixel(centre.x(), centre.y());
    auto colourAt = [plot, pixel] { return plot->Image().pixel(pixel) & 0xFFFFFF; };
    QCOMPARE(colourAt(), kCandidateRgb);
    QTest::mouseClick(plot, Qt::LeftButton, {}, pixel);
    QCOMPARE(CountShown(dialog), count - 1);
    QVERIFY(colourAt() != kCandidateRgb);
    QTest::mouseClick(plot, Qt::LeftButton, {}, pixel);
    QCOMPARE(CountShown(dialog), count);
    QCOMPARE(colourAt(), kCandidateRgb);

    // A drag of a box around the grain removes it and any other candidate whose centre is inside.
    const QPoint from = pixel - QPoint(25, 25), to = pixel + QPoint(25, 25);
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    const int boxed = CountShown(dialog);
    QVERIFY2(boxed < count, qPrintable(CountText(dialog) + QLatin1Char(' ') + DataCtl().panInfoLine->text()));
    QVERIFY(colourAt() != kCandidateRgb);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));

    // With the candidates rejected, a click on a grain finds it by itself.
    Click(dialog, "cmdReject");
    QCOMPARE(CountShown(dialog), 0);
    QTest::mouseClick(plot, Qt::LeftButton, {}, pixel);
    QCOMPARE(CountShown(dialog), 1);
    QCOMPARE(colourAt(), kCandidateRgb);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
}

void TestDetectWindow::acceptInViewTakesFewer()
{
    // A point at the picture's middle fixes the picture's place; zoomed in, the view holds
    // part of it.
    PlotSurface *plot = DataCtl().picDataPlots;
    const QPointF middle = Placement().ToData(m_photo.image.width() / 2.0, m_photo.image.height() / 2.0);
    DataCtl().cmdAddData->click();
    QTest::mouseClick(plot, Qt::LeftButton, {}, plot->UserToPixel(middle.x(), middle.y()));
    DataCtl().cmdAddData->click();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(1));
    DataCtl().spnZoom->setValue(DataCtl().spnZoom->value() + 40);
    QDialog *dialog = DetectOnPhotograph();
    const int count = CountShown(dialog);
    Click(dialog, "cmdAcceptInView");
    const int inView = int(TestDocument().State().gPoints.size()) - 1;
    QVERIFY2(inView > 0 && inView < count, qPrintable(QStringLiteral("%1 of %2").arg(inView).arg(count)));
    const PlotScale view = TestDataset().DataWindow()->DataPlotScale();
    for (size_t k = 1; k < TestDocument().State().gPoints.size(); ++k) {
        QVERIFY(TestDocument().State().gPoints[k].x >= std::min(view.left, view.left + view.width) - 1);
        QVERIFY(TestDocument().State().gPoints[k].x <= std::max(view.left, view.left + view.width) + 1);
    }
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Accept Grains"));
}

void TestDetectWindow::acceptedGrainsOpenFryPlotReadable_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("zooms not linked") << false;
    QTest::newRow("zooms linked") << true;
}

void TestDetectWindow::acceptedGrainsOpenFryPlotReadable()
{
    QFETCH(bool, linked);
    if (linked)
        FryCtl().mnuOptionsZoom->trigger();
    const int before = FryCtl().spnZoom->value();
    QDialog *dialog = DetectOnPhotograph();
    Click(dialog, "cmdAcceptAll");
    dialog->close();
    QTRY_VERIFY(!TestFryWindow()->RebuildPending());
    QVERIFY(TestDocument().State().gPoints.size() > 30);
    if (linked) {
        // The data plot's zoom rules both.
        QCOMPARE(FryCtl().spnZoom->value(), before);
        QCOMPARE(FryCtl().txtZoom->text(), DataCtl().txtZoom->text());
        return;
    }
    PlotSurface *fry = FryCtl().picFryPlot;
    const int side = std::min(fry->width(), fry->height());
    std::vector<PlanePoint> centres;
    for (const DataPoint &p : TestDocument().State().gPoints)
        centres.push_back({double(p.x), double(p.y)});
    const auto expected = VacancyZoomSpinner(MeanNearestNeighbourDistance(centres), PixelsToTwips(side));
    QVERIFY(expected && *expected > before);
    QCOMPARE(FryCtl().spnZoom->value(), *expected);
    // On the plot, with the vacancy about a third of the side across: within a tenth of the
    // side about the origin the dots are sparse, from a sixth to a third of it they are dense.
    const QImage image = fry->Image();
    const QPoint origin = PixelOf(fry, 0, 0);
    const QRgb dot = qRgb(0, 0, 0);
    int inner = 0, innerArea = 0, outer = 0, outerArea = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double r = std::hypot(x - origin.x(), y - origin.y());
            const bool black = image.pixel(x, y) == dot;
            if (r < side / 10.0) {
                ++innerArea;
                inner += black;
            } else if (r >= side / 6.0 && r < side / 3.0) {
                ++outerArea;
                outer += black;
            }
        }
    const double innerDensity = double(inner) / innerArea, outerDensity = double(outer) / outerArea;
    QVERIFY2(outerDensity > 0.02 && innerDensity < 0.25 * outerDensity,
             qPrintable(QStringLiteral("dots inside %1, around %2").arg(innerDensity).arg(outerDensity)));
    // Typed away, Zoom to Vacancy brings it back.
    FryCtl().txtZoom->setText(QStringLiteral("1"));
    QCOMPARE(FryCtl().spnZoom->value(), 50);
    FryCtl().mnuOptionsZoomVacancy->trigger();
    QCOMPARE(FryCtl().spnZoom->value(), *expected);
}

void TestDetectWindow::outlinesOptionRemembered()
{
    QDialog *dialog = DetectOnPhotograph();
    Click(dialog, "cmdAcceptAll");
    dialog->close();
    constexpr QRgb kOutline = 0xFFC000; // the accepted grains' ellipses
    auto *item = Find<QAction>(TestDataWindow(), QStringLiteral("mnuOptionsGrainOutlines"));
    QVERIFY(!item->isChecked());
    QCOMPARE(CountColour(DataCtl().picDataPlots->Image(), kOutline), 0);
    item->trigger();
    QVERIFY(CountColour(DataCtl().picDataPlots->Image(), kOutline) > 100);
    // Kept by the settings for the next start.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    TestDataWindow()->close();
    m_fixture.Stop();
    m_fixture.Start();
    QVERIFY(Find<QAction>(TestDataWindow(), QStringLiteral("mnuOptionsGrainOutlines"))->isChecked());
}

// Another analysis runs when Detect Grains opens: the detection waits for it. Cancel then stops
// the waiting detection only; the other analysis runs on to its end.
void TestDetectWindow::cancelWhileWaitingLeavesTheOtherAnalysis()
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    AnalysisJob other;
    other.work = [release, cancelled](const AnalysisControl &control) -> AnalysisJob::HandOver {
        while (!release->load()) {
            if (control.cancel->load()) {
                cancelled->store(true);
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return [] {};
    };
    other.progressText = [](int) { return QStringLiteral("Another analysis"); };
    QObject otherOwner;
    QVERIFY(!TestRunner().Start(&otherOwner, std::move(other)).IsNull());

    DetectItem()->trigger();
    auto *dialog = Find<QDialog>(TestDataWindow(), QStringLiteral("frmDetectGrains"));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(CountText(dialog), QStringLiteral("Detecting grains..."));
    auto *cancel = Find<QPushButton>(dialog, QStringLiteral("cmdCancelDetect"));
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QVERIFY(!cancel->isEnabled());
    QVERIFY(!CountText(dialog).startsWith(QStringLiteral("Detecting")));
    QTest::qWait(50);
    QVERIFY(TestRunner().IsRunning());
    QVERIFY(!cancelled->load());

    // The other analysis ends as it would have; no detection starts after it.
    release->store(true);
    QVERIFY(QTest::qWaitFor([] { return !TestRunner().IsRunning(); }, 5000));
    QVERIFY(!cancelled->load());
    QTest::qWait(50);
    QVERIFY(!TestRunner().IsRunning());
    QCOMPARE(CountShown(dialog), 0);
}

// A point added while a detection runs: the detection reads the photograph, not the points, so
// it runs on and delivers its grains; the objective fit waiting behind it was made from the
// points of before and is dropped at once; the other analysis waiting behind both runs last.
void TestDetectWindow::detectionRunsOnWhenThePointsChange()
{
    QDialog *dialog = DetectOnPhotograph();
    const int found = CountShown(dialog);
    Click(dialog, "cmdAcceptAll");
    QVERIFY(int(TestDocument().State().gPoints.size()) >= kMinPointsForObjectiveFit);

    Click(dialog, "cmdDetect");
    QVERIFY(GrainReviewOf(dialog).Detecting());
    QAction *fit = FryCtl().mnuOptionsObjectiveFit;
    fit->trigger();
    QVERIFY(!fit->isEnabled());
    QVERIFY2(FryCtl().panInfoLine->text().contains(QStringLiteral("waiting")), qPrintable(FryCtl().panInfoLine->text()));
    HeldJob other;
    QObject otherOwner;
    const AnalysisHandle held = TestRunner().Start(&otherOwner, other.Job());
    QCOMPARE(TestRunner().StateOf(held), AnalysisRunner::State::Waiting);

    const int before = int(TestDocument().State().gPoints.size());
    RunEdit(TestDataset(), EditKind::AddPoint, [](Document &d) { d.AppendPoint(-7, -7); });
    QCOMPARE(int(TestDocument().State().gPoints.size()), before + 1);
    // The fit is gone at once, with no result; the detection goes on.
    QVERIFY(fit->isEnabled());
    QVERIFY(!TestDocument().HasObjectiveFit());
    QVERIFY(!FryCtl().panInfoLine->text().contains(QStringLiteral("waiting")));
    QVERIFY(GrainReviewOf(dialog).Detecting());
    // It delivers while the other analysis is still held behind it.
    QVERIFY(QTest::qWaitFor(
        [&] { return !GrainReviewOf(dialog).Detecting() && CountText(dialog).contains(QStringLiteral("found")); },
        10000));
    QCOMPARE(CountShown(dialog), found);
    QVERIFY(QTest::qWaitFor([&] { return other.started->load(); }, 5000));
    QCOMPARE(TestRunner().StateOf(held), AnalysisRunner::State::Running);
    other.release->store(true);
    QVERIFY(QTest::qWaitFor([&] { return !TestRunner().IsActive(held); }, 5000));
}

// A new preview asked for while one runs (the strokes changed again) stops it and runs next,
// ahead of another analysis already waiting, as painting asks.
void TestDetectWindow::previewRestartsAheadOfOtherAnalyses()
{
    QDialog *dialog = DetectOnPhotograph();
    const int found = CountShown(dialog);
    GrainReview &review = GrainReviewOf(dialog);
    review.Preview(GrainReviewOptions{}, QRect());
    QVERIFY(review.Detecting());
    HeldJob other;
    QObject otherOwner;
    const AnalysisHandle held = TestRunner().Start(&otherOwner, other.Job());
    QCOMPARE(TestRunner().StateOf(held), AnalysisRunner::State::Waiting);

    review.Preview(GrainReviewOptions{}, QRect());
    QVERIFY(QTest::qWaitFor(
        [&] { return !review.Detecting() && CountText(dialog).contains(QStringLiteral("found")); }, 10000));
    QCOMPARE(CountShown(dialog), found);
    QVERIFY(QTest::qWaitFor([&] { return other.started->load(); }, 5000));
    other.release->store(true);
    QVERIFY(QTest::qWaitFor([&] { return !TestRunner().IsActive(held); }, 5000));
}

// With no point yet, Detect Grains fixes the photograph where it lies; the plot then zooms about
// the middle of its view to beyond one screen pixel per picture pixel and scrolls, and the
// review works there.
void TestDetectWindow::reviewZoomedWithoutPoints()
{
    QVERIFY(!TestDocument().State().photographFixed);
    QDialog *dialog = DetectOnPhotograph();
    QVERIFY(TestDocument().State().photographFixed);
    const int count = CountShown(dialog);
    const PictureState placed = TestPicture();
    PlotSurface *plot = DataCtl().picDataPlots;
    auto screenPerPicturePixel = [plot] {
        const PicturePlacement p = Placement();
        return p.width / p.pixelsWide * plot->width() / std::fabs(plot->ScaleWidth());
    };
    QVERIFY(screenPerPicturePixel() < 1.5);
    const SyntheticGrain target = InnerGrains(m_photo, 60).front();
    // The view's middle on the grain, by the scroll bars, then zoomed in.
    const QPointF centre = Placement().ToData(target.x, target.y);
    const double middleX = plot->ScaleLeft() + plot->ScaleWidth() / 2;
    DataCtl().scrlHorz->setValue(DataCtl().scrlHorz->value() +
                                 int(std::lround((centre.x() - middleX) / TestSession().gScrollStepX)));
    const double middleY = plot->ScaleTop() + plot->ScaleHeight() / 2;
    DataCtl().scrlVert->setValue(DataCtl().scrlVert->value() -
                                 int(std::lround((centre.y() - middleY) / TestSession().gScrollStepY)));
    const QPointF before(plot->ScaleLeft() + plot->ScaleWidth() / 2, plot->ScaleTop() + plot->ScaleHeight() / 2);
    QVERIFY(std::abs(before.x() - centre.x()) <= TestSession().gScrollStepX &&
            std::abs(before.y() - centre.y()) <= TestSession().gScrollStepY);
    while (screenPerPicturePixel() < 3 && DataCtl().spnZoom->value() < DataCtl().spnZoom->maximum())
        DataCtl().spnZoom->setValue(DataCtl().spnZoom->value() + 10);
    QVERIFY2(screenPerPicturePixel() >= 3, qPrintable(QString::number(screenPerPicturePixel())));
    QVERIFY(std::abs(plot->ScaleLeft() + plot->ScaleWidth() / 2 - before.x()) < 1e-6 * std::fabs(before.x()) + 1);
    QVERIFY(std::abs(plot->ScaleTop() + plot->ScaleHeight() / 2 - before.y()) < 1e-6 * std::fabs(before.y()) + 1);
    // The photograph stays where it was; no point was made.
    QCOMPARE(TestPicture().place.left, placed.place.left);
    QCOMPARE(TestPicture().place.top, placed.place.top);
    QCOMPARE(TestPicture().place.width, placed.place.width);
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    // The grain's cross at the middle of the view, drawn large: the candidate's colour there.
    const QPoint pixel = ScreenOf(target.x, target.y);
    QVERIFY(QRect(QPoint(0, 0), plot->size()).contains(pixel));
    QCOMPARE(plot->Image().pixel(pixel) & 0xFFFFFF, kCandidateRgb);
    ClickOn(pixel);
    QCOMPARE(CountShown(dialog), count - 1);
    // Scrolled by one step the grain moves on the screen by that step.
    DataCtl().scrlHorz->setValue(DataCtl().scrlHorz->value() + 1);
    const QPoint moved = ScreenOf(target.x, target.y);
    QCOMPARE(moved.y(), pixel.y());
    QVERIFY(moved.x() < pixel.x());
}

// Split: a line across a grain makes two; Merge: a stroke over them one again; each step undone
// and redone from the Edit menu, the dialog's count following.
void TestDetectWindow::splitAndMergeUndoneAndRedone()
{
    QDialog *dialog = DetectOnPhotograph();
    const int count = CountShown(dialog);
    const SyntheticGrain target = InnerGrains(m_photo, 40).front();
    const QPoint centre = ScreenOf(target.x, target.y);
    const double reach = 2.5 * target.a;
    // Across the grain, at right angles to its long axis.
    const QPointF across(-std::sin(target.angle) * reach, -std::cos(target.angle) * reach);
    const QPointF along(std::cos(target.angle), -std::sin(target.angle));

    Key(Qt::Key_S);
    QVERIFY(Find<QToolButton>(dialog, QStringLiteral("cmdToolSplit"))->isChecked());
    Drag({ScreenOf(target.x + across.x(), target.y + across.y()), centre,
          ScreenOf(target.x - across.x(), target.y - across.y())});
    QCOMPARE(CountShown(dialog), count + 1);
    QVERIFY(EditUndo()->isEnabled());
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Split Grain"));
    EditUndo()->trigger();
    QCOMPARE(CountShown(dialog), count);
    EditRedo()->trigger();
    QCOMPARE(CountShown(dialog), count + 1);
    // The pieces lie either side of the cut: a candidate's cross no longer at the grain's middle.
    const std::vector<GrainReview::Candidate> &pieces = GrainReviewOf(dialog).Candidates();
    int near = 0;
    for (const GrainReview::Candidate &c : pieces)
        if (std::hypot(c.found.x - target.x, c.found.y - target.y) < target.a)
            ++near;
    QCOMPARE(near, 2);

    Key(Qt::Key_M);
    const double half = target.a / 2;
    Drag({ScreenOf(target.x - along.x() * half, target.y - along.y() * half), centre,
          ScreenOf(target.x + along.x() * half, target.y + along.y() * half)});
    QCOMPARE(CountShown(dialog), count);
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Merge Grains"));
    // Joined again, the grain as detected less nothing: its centre where the detector put it.
    const GrainReview::Candidate &joined = GrainReviewOf(dialog).Candidates().back();
    QVERIFY2(std::hypot(joined.found.x - target.x, joined.found.y - target.y) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(joined.found.x).arg(joined.found.y)));
    EditUndo()->trigger();
    QCOMPARE(CountShown(dialog), count + 1);
    EditRedo()->trigger();
    QCOMPARE(CountShown(dialog), count);
    // All the way back, then the document's own history again once the dialog closes.
    EditUndo()->trigger();
    EditUndo()->trigger();
    QCOMPARE(CountShown(dialog), count);
    QVERIFY(!EditUndo()->isEnabled() || EditUndo()->text() != QStringLiteral("&Undo Split Grain"));
    dialog->close();
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Load Photograph"));
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
}

// A missed grain outlined by hand, by a lasso and by a polygon's corners, measured as a detected
// one; each undone and redone.
void TestDetectWindow::outlinesUndoneAndRedone()
{
    QDialog *dialog = DetectOnPhotograph();
    const std::vector<SyntheticGrain> inner = InnerGrains(m_photo, 40);
    QVERIFY(inner.size() >= 2);
    Click(dialog, "cmdReject");
    QCOMPARE(CountShown(dialog), 0);
    const GrainDetection direct = DetectGrains(ReadPictureForDetection(m_photoPath).image);
    auto detected = [&direct](const SyntheticGrain &t) {
        const DetectedGrain *best = &direct.grains.front();
        for (const DetectedGrain &d : direct.grains)
            if (std::hypot(d.x - t.x, d.y - t.y) < std::hypot(best->x - t.x, best->y - t.y))
                best = &d;
        return *best;
    };

    // A lasso round the first grain, just outside its rim.
    Key(Qt::Key_O);
    const DetectedGrain first = detected(inner[0]);
    std::vector<QPoint> lasso;
    for (int k = 0; k <= 48; ++k) {
        const double t = 2 * std::numbers::pi * k / 48;
        lasso.push_back(ScreenOf(first.x + (first.a + 1.5) * std::cos(t), first.y + (first.a + 1.5) * std::sin(t)));
    }
    Drag(lasso);
    QVERIFY2(CountShown(dialog) == 1, qPrintable(CountText(dialog) + QLatin1Char(' ') + DataCtl().panInfoLine->text()));
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Outline Grain"));
    const DetectedGrain lassoed = GrainReviewOf(dialog).Candidates().back().found;
    // Its own pixels: the matrix round the grain comes with it, centred on the grain.
    QVERIFY2(std::hypot(lassoed.x - first.x, lassoed.y - first.y) < 1.0,
             qPrintable(QStringLiteral("%1 %2 against %3 %4").arg(lassoed.x).arg(lassoed.y).arg(first.x).arg(first.y)));
    QVERIFY(lassoed.area > first.area);
    // The outline drawn is the grain's region: its ellipse is the lasso's round one.
    QVERIFY(lassoed.a / lassoed.b < 1.1);

    // A polygon by its corners round the second, closed with Enter.
    const DetectedGrain second = detected(inner[1]);
    const QRectF box = second.outline.boundingRect().adjusted(-1, -1, 1, 1);
    for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()})
        ClickOn(ScreenOf(corner.x(), corner.y()));
    QCOMPARE(CountShown(dialog), 1);
    Key(Qt::Key_Return);
    QCOMPARE(CountShown(dialog), 2);
    const DetectedGrain boxed = GrainReviewOf(dialog).Candidates().back().found;
    QVERIFY(std::abs(boxed.area - box.width() * box.height()) <= box.width() + box.height() + 4);
    QVERIFY(std::hypot(boxed.x - box.center().x(), boxed.y - box.center().y()) < 1.5);

    EditUndo()->trigger();
    QCOMPARE(CountShown(dialog), 1);
    EditUndo()->trigger();
    QCOMPARE(CountShown(dialog), 0);
    EditRedo()->trigger();
    EditRedo()->trigger();
    QCOMPARE(CountShown(dialog), 2);
    // Accepted, each becomes a point with its grain.
    Click(dialog, "cmdAcceptAll");
    QCOMPARE(int(TestDocument().State().gPoints.size()), 2);
    QCOMPARE(int(TestDocument().Grains().size()), 2);
}

// An exclusion region drawn over grains: the candidates reaching into it go; it is an edit of
// the document, undone and redone with the review's step; saved with the dataset, read back,
// and no later detection takes a grain there.
void TestDetectWindow::exclusionUndoneRedoneSavedAndUsed()
{
    QDialog *dialog = DetectOnPhotograph();
    const int count = CountShown(dialog);
    // The left third of the picture.
    const QRectF region(0, 0, m_photo.image.width() / 3.0, m_photo.image.height());
    int reaching = 0;
    for (const GrainReview::Candidate &c : GrainReviewOf(dialog).Candidates())
        if (c.found.outline.boundingRect().left() < region.right())
            ++reaching;
    QVERIFY(reaching > 3 && reaching < count);
    Key(Qt::Key_X);
    Drag({ScreenOf(region.left() - 5, region.top() - 5), ScreenOf(region.center().x(), region.center().y()),
          ScreenOf(region.right(), region.bottom() + 5)});
    QCOMPARE(TestDocument().State().photograph.exclusions.size(), size_t(1));
    QCOMPARE(CountShown(dialog), count - reaching);
    QVERIFY(DocumentModified(TestDataset()));
    // The region drawn in its colour.
    QVERIFY(CountColour(DataCtl().picDataPlots->Image(), 0xFF0000) > 100);
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Exclude Region"));
    EditUndo()->trigger();
    QVERIFY(TestDocument().State().photograph.exclusions.empty());
    QCOMPARE(CountShown(dialog), count);
    EditRedo()->trigger();
    QCOMPARE(TestDocument().State().photograph.exclusions.size(), size_t(1));
    QCOMPARE(CountShown(dialog), count - reaching);
    const PictureRegion drawn = TestDocument().State().photograph.exclusions.front();
    QVERIFY(std::abs(drawn[2].x() - region.right()) < 2);
    // Removed by the dialog's button, and that undone too.
    auto *remove = Find<QPushButton>(dialog, QStringLiteral("cmdRemoveExclusions"));
    QVERIFY(remove->isEnabled());
    remove->click();
    QVERIFY(TestDocument().State().photograph.exclusions.empty());
    QVERIFY(!remove->isEnabled());
    EditUndo()->trigger();
    QCOMPARE(TestDocument().State().photograph.exclusions.size(), size_t(1));
    QVERIFY(remove->isEnabled());

    // A detection with other choices takes no grain there either.
    auto *minArea = Find<QSpinBox>(dialog, QStringLiteral("spnMinArea"));
    minArea->setValue(minArea->value() + 1);
    QVERIFY(QTest::qWaitFor([&] { return !GrainReviewOf(dialog).Detecting() && CountShown(dialog) > 0; }, 10000));
    for (const GrainReview::Candidate &c : GrainReviewOf(dialog).Candidates())
        QVERIFY(c.found.x > region.right());
    // Nor does a click there.
    Key(Qt::Key_P);
    Click(dialog, "cmdReject");
    const SyntheticGrain left = *std::find_if(m_photo.grains.begin(), m_photo.grains.end(), [&](const SyntheticGrain &g) {
        return !g.edge && g.x < region.right() - 2 * g.a;
    });
    ClickOn(ScreenOf(left.x, left.y));
    QCOMPARE(CountShown(dialog), 0);
    dialog->close();

    const QString data = m_dir.filePath(QStringLiteral("excluded.txt"));
    SaveAs(m_fixture.dialogs(), data);
    m_fixture.Stop();
    m_fixture.Start();
    Open(m_fixture.dialogs(), data);
    QCOMPARE(TestDocument().State().photograph.exclusions.size(), size_t(1));
    QCOMPARE(TestDocument().State().photograph.exclusions.front(), drawn);
    dialog = DetectOnPhotograph();
    QVERIFY(CountShown(dialog) > 0);
    for (const GrainReview::Candidate &c : GrainReviewOf(dialog).Candidates())
        QVERIFY(c.found.x > region.right());
}

// Undo of Accept takes the points back and puts the candidates back, and the count says so;
// Redo accepts them again.
void TestDetectWindow::undoOfAcceptPutsTheCandidatesBack()
{
    QDialog *dialog = DetectOnPhotograph();
    const QString found = CountText(dialog);
    const int count = CountShown(dialog);
    Click(dialog, "cmdAcceptAll");
    const int accepted = int(TestDocument().State().gPoints.size());
    QVERIFY(accepted > 0);
    QVERIFY2(CountText(dialog).endsWith(QStringLiteral("(%1 accepted)").arg(accepted)), qPrintable(CountText(dialog)));
    EditUndo()->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(CountText(dialog), found);
    QCOMPARE(CountShown(dialog), count);
    EditRedo()->trigger();
    QCOMPARE(int(TestDocument().State().gPoints.size()), accepted);
    QVERIFY(CountText(dialog).endsWith(QStringLiteral("(%1 accepted)").arg(accepted)));
    // A step after it: the count no longer speaks of the accepted.
    Click(dialog, "cmdReject");
    QVERIFY(!CountText(dialog).contains(QStringLiteral("accepted")));
    // The same from the FryPlot window's Edit menu.
    EditUndo()->trigger();
    Find<QAction>(TestFryWindow(), QStringLiteral("mnuEditUndo"))->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    QCOMPARE(CountText(dialog), found);
}

// Esc abandons a polygon being drawn, then stops a detection in progress (the dialog stays),
// then closes the dialog.
void TestDetectWindow::escapeAbandonsThenStopsThenCloses()
{
    QDialog *dialog = DetectOnPhotograph();
    Key(Qt::Key_O);
    ClickOn(ScreenOf(50, 50));
    ClickOn(ScreenOf(80, 50));
    Key(Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    Key(Qt::Key_Return); // nothing left to close
    QCOMPARE(EditUndo()->text(), QStringLiteral("&Undo Load Photograph"));

    // A detection held back behind another analysis: Esc stops it and the dialog stays.
    auto release = std::make_shared<std::atomic<bool>>(false);
    AnalysisJob other;
    other.work = [release](const AnalysisControl &control) -> AnalysisJob::HandOver {
        while (!release->load() && !control.cancel->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return [] {};
    };
    other.progressText = [](int) { return QStringLiteral("Another analysis"); };
    QObject otherOwner;
    QVERIFY(!TestRunner().Start(&otherOwner, std::move(other)).IsNull());
    auto *minArea = Find<QSpinBox>(dialog, QStringLiteral("spnMinArea"));
    minArea->setValue(minArea->value() + 1);
    QVERIFY(QTest::qWaitFor([&] { return GrainReviewOf(dialog).Detecting(); }, 2000));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!GrainReviewOf(dialog).Detecting());
    QVERIFY(dialog->isVisible());
    release->store(true);
    QVERIFY(QTest::qWaitFor([] { return !TestRunner().IsRunning(); }, 5000));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

// A dataset that keeps strokes painted on its photograph: Detect finds the grains the taught
// detector finds, and finds them again after the dataset is saved and reopened.
void TestDetectWindow::keptStrokesTeachTheDetection()
{
    const TeachingStrokes strokes = StrokesFromLabels(LabelsOfGrains(m_photo.image.size(), m_photo.grains)).strokes;
    const double w = m_photo.image.width(), h = m_photo.image.height();
    DataFileExtras extras;
    extras.photograph = {m_photoPath, {0, 16 * h, 16 * w, 16 * h}, false, {}};
    extras.strokes = strokes;
    const QString taught = WriteTestFile(m_dir, QStringLiteral("taught.txt"),
                                         WriteDataFile(QStringLiteral("taught"), 0, 0, 0, std::nullopt, {}, extras));
    m_fixture.Stop();
    m_fixture.Start();
    Open(m_fixture.dialogs(), taught);
    QVERIFY(TestDocument().State().strokes);
    QDialog *dialog = DetectOnPhotograph();
    const TaughtDetector detector = TeachDetector(ReadPictureAsStored(m_photoPath).image, strokes, {});
    const GrainDetection expected = DetectTaughtGrains(ReadPictureAsStored(m_photoPath).image, detector);
    const std::vector<GrainReview::Candidate> &first = GrainReviewOf(dialog).Candidates();
    QVERIFY(expected.grains.size() > 10);
    QVERIFY2(CountText(dialog).endsWith(QStringLiteral(", taught by the dataset's strokes")), qPrintable(CountText(dialog)));
    QCOMPARE(first.size(), expected.grains.size());
    for (size_t i = 0; i < first.size(); ++i)
        QVERIFY(first[i].found.x == expected.grains[i].x && first[i].found.y == expected.grains[i].y);
    const std::vector<QPointF> centres = CandidateCentres(dialog);
    dialog->close();

    const QString again = m_dir.filePath(QStringLiteral("taught again.txt"));
    m_fixture.dialogs().AnswerSave(again);
    DataCtl().mnuFileSaveAs->trigger();
    QVERIFY(QFile::exists(again));
    m_fixture.Stop();
    m_fixture.Start();
    Open(m_fixture.dialogs(), again);
    QVERIFY(TestDocument().State().strokes && *TestDocument().State().strokes == strokes);
    dialog = DetectOnPhotograph();
    QCOMPARE(CandidateCentres(dialog), centres);
}

namespace {

// What the review's preview should show for the strokes the dataset keeps now: the taught
// detector on the part of the photograph in view, or the automatic one without two classes.
std::vector<QPointF> ExpectedPreview(QDialog *dialog, const QString &photoPath)
{
    const QImage photo = ReadPictureAsStored(photoPath).image;
    const std::shared_ptr<const TeachingStrokes> strokes = TestDocument().State().strokes;
    std::vector<QPointF> centres;
    const TaughtDetector detector =
        strokes ? TeachDetector(photo, *strokes, TestDocument().State().teaching) : TaughtDetector{};
    if (!detector.ready())
        return centres;
    const QRect crop = GrainReviewOf(dialog).PictureArea(PlotView());
    const GrainDetection found = DetectTaughtGrains(crop == photo.rect() ? photo : photo.copy(crop), detector);
    for (const DetectedGrain &g : found.grains)
        centres.emplace_back(g.x + crop.x(), g.y + crop.y());
    return centres;
}

// The preview has come for the strokes as they are, and shows what the taught detector finds.
bool PreviewFollows(QDialog *dialog, const QString &photoPath)
{
    if (!QTest::qWaitFor(
            [dialog] {
                return !GrainReviewOf(dialog).Detecting() && !TestRunner().IsRunning() &&
                       CountText(dialog).contains(QStringLiteral("taught"));
            },
            15000))
        return false;
    QTest::qWait(400); // no later preview waits to start
    return !GrainReviewOf(dialog).Detecting() && CandidateCentres(dialog) == ExpectedPreview(dialog, photoPath);
}

// A point of the photograph's matrix just outside grain g: clear of every grain by 2 pixels.
std::optional<QPointF> MatrixBeside(const SyntheticPhoto &photo, const SyntheticGrain &g)
{
    for (int k = 0; k < 16; ++k) {
        const double t = k * std::numbers::pi / 8;
        const QPointF p(g.x + (g.a + 3) * std::cos(t), g.y + (g.a + 3) * std::sin(t));
        if (p.x() < 2 || p.y() < 2 || p.x() > photo.image.width() - 2 || p.y() > photo.image.height() - 2)
            continue;
        if (std::all_of(photo.grains.begin(), photo.grains.end(),
                        [&](const SyntheticGrain &o) { return std::hypot(p.x() - o.x, p.y() - o.y) > o.a + 2; }))
            return p;
    }
    return std::nullopt;
}

} // namespace

// Strokes painted with the brush on the plot, "grain" with the left button and "not grain" with
// the right: each one a step of the review and an edit of the dataset, drawn over the photograph,
// followed by a preview taught by them; undone; saved and reopened, Detect finds the same grains.
void TestDetectWindow::paintedStrokesTeachThePreview()
{
    auto *dialog = static_cast<DetectGrainsDialog *>(DetectOnPhotograph());
    QVERIFY(!CountText(dialog).contains(QStringLiteral("taught")));
    Key(Qt::Key_B);
    QCOMPARE(dialog->Tool(), ReviewTool::Brush);
    auto *width = Find<QSpinBox>(dialog, QStringLiteral("spnBrushWidth"));
    width->setValue(5);
    Key(Qt::Key_BracketRight);
    QCOMPARE(width->value(), 7);
    Key(Qt::Key_BracketLeft);
    QCOMPARE(width->value(), 5);
    QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("cmdClearStrokes"))->isEnabled());

    const std::vector<SyntheticGrain> inner = InnerGrains(m_photo, 20);
    QVERIFY(inner.size() >= 8);
    const QImage before = DataCtl().picDataPlots->Image().copy();
    const int steps = TestHistory().count();
    // Grain: a short drag across the middle of each of eight grains.
    for (size_t k = 0; k < 8; ++k) {
        const SyntheticGrain &g = inner[k * (inner.size() - 1) / 7];
        Drag({ScreenOf(g.x - 2, g.y), ScreenOf(g.x, g.y), ScreenOf(g.x + 2, g.y)});
    }
    QVERIFY(TestDocument().State().strokes);
    const TeachingStrokes grainOnly = *TestDocument().State().strokes;
    QVERIFY(grainOnly.count(kStrokeGrain) > 8 * 15);
    QCOMPARE(grainOnly.count(kStrokeNotGrain), 0);
    const SyntheticGrain &first = inner.front();
    QCOMPARE(grainOnly.at(int(first.x), int(first.y)), uint8_t(kStrokeGrain));
    QCOMPARE(TestHistory().count(), steps + 8);
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Paint Strokes"));
    QVERIFY(DocumentModified(TestDataset()));
    QVERIFY(Find<QPushButton>(dialog, QStringLiteral("cmdClearStrokes"))->isEnabled());
    // Drawn over the photograph in green where painted (beside the candidate's centre cross).
    const QPoint onStroke = ScreenOf(first.x + 1.5, first.y + 1.5);
    const QRgb painted = DataCtl().picDataPlots->Image().pixel(onStroke);
    QVERIFY(painted != before.pixel(onStroke));
    QVERIFY2(qGreen(painted) > qRed(painted) + 40 && qGreen(painted) > qBlue(painted) + 40,
             qPrintable(QString::number(painted, 16)));

    // Not grain: right-button dots in the matrix beside those grains, and one stroke last.
    std::vector<QPointF> matrix;
    for (const SyntheticGrain &g : inner)
        if (const std::optional<QPointF> p = MatrixBeside(m_photo, g))
            matrix.push_back(*p);
    QVERIFY(matrix.size() >= 6);
    for (size_t k = 0; k + 1 < matrix.size() && k < 8; ++k)
        QTest::mouseClick(DataCtl().picDataPlots, Qt::RightButton, {}, ScreenOf(matrix[k].x(), matrix[k].y()));
    const TeachingStrokes beforeLast = *TestDocument().State().strokes;
    QVERIFY(beforeLast.count(kStrokeNotGrain) > 0);
    QCOMPARE(beforeLast.at(int(matrix[0].x()), int(matrix[0].y())), uint8_t(kStrokeNotGrain));
    const QPointF last = matrix.back();
    Drag({ScreenOf(last.x() - 1, last.y()), ScreenOf(last.x() + 1, last.y())}, Qt::RightButton);
    QVERIFY(TestDocument().State().strokes->count(kStrokeNotGrain) > beforeLast.count(kStrokeNotGrain));
    QVERIFY2(PreviewFollows(dialog, m_photoPath), qPrintable(CountText(dialog)));
    QVERIFY(!GrainReviewOf(dialog).Candidates().empty());

    // Undo takes back the last stroke, in the dataset too, and the preview follows.
    EditUndo()->trigger();
    QVERIFY(TestDocument().State().strokes && *TestDocument().State().strokes == beforeLast);
    QVERIFY2(PreviewFollows(dialog, m_photoPath), qPrintable(CountText(dialog)));
    EditRedo()->trigger();
    QVERIFY(TestDocument().State().strokes->count(kStrokeNotGrain) > beforeLast.count(kStrokeNotGrain));
    const TeachingStrokes taught = *TestDocument().State().strokes;

    // Detect looks at the whole photograph with the taught detector; saved and reopened, the
    // dataset's strokes find the same grains.
    Click(dialog, "cmdDetect");
    QVERIFY(QTest::qWaitFor([&] { return !GrainReviewOf(dialog).Detecting() && !TestRunner().IsRunning(); },
                            15000));
    QVERIFY2(CountText(dialog).endsWith(QStringLiteral(", taught by the dataset's strokes")), qPrintable(CountText(dialog)));
    const std::vector<QPointF> whole = CandidateCentres(dialog);
    QVERIFY(whole.size() > 10);
    dialog->close();
    const QString path = m_dir.filePath(QStringLiteral("painted.txt"));
    SaveAs(m_fixture.dialogs(), path);
    QVERIFY(!DocumentModified(TestDataset()));
    m_fixture.Stop();
    m_fixture.Start();
    Open(m_fixture.dialogs(), path);
    QVERIFY(TestDocument().State().strokes && *TestDocument().State().strokes == taught);
    QDialog *again = DetectOnPhotograph();
    QCOMPARE(CandidateCentres(again), whole);
}

// The eraser rubs strokes out with either button and Clear removes them all; both are steps
// that Undo takes back, in the dataset too.
void TestDetectWindow::eraserAndClearUndoable()
{
    auto *dialog = static_cast<DetectGrainsDialog *>(DetectOnPhotograph());
    Key(Qt::Key_B);
    Find<QSpinBox>(dialog, QStringLiteral("spnBrushWidth"))->setValue(9);
    const SyntheticGrain g = InnerGrains(m_photo, 20).front();
    Drag({ScreenOf(g.x - 20, g.y), ScreenOf(g.x, g.y), ScreenOf(g.x + 20, g.y)});
    const TeachingStrokes painted = *TestDocument().State().strokes;
    QCOMPARE(painted.at(int(g.x), int(g.y)), uint8_t(kStrokeGrain));
    QCOMPARE(painted.at(int(g.x) + 15, int(g.y)), uint8_t(kStrokeGrain));

    Key(Qt::Key_E);
    QCOMPARE(dialog->Tool(), ReviewTool::Eraser);
    Drag({ScreenOf(g.x - 3, g.y), ScreenOf(g.x + 3, g.y)}, Qt::RightButton);
    const TeachingStrokes erased = *TestDocument().State().strokes;
    QCOMPARE(erased.at(int(g.x), int(g.y)), uint8_t(kStrokeNone));
    QCOMPARE(erased.at(int(g.x) + 15, int(g.y)), uint8_t(kStrokeGrain));
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Erase Strokes"));
    // Rubbing out where nothing is painted is no step.
    const int steps = TestHistory().count();
    ClickOn(ScreenOf(g.x, g.y));
    QCOMPARE(TestHistory().count(), steps);

    Click(dialog, "cmdClearStrokes");
    QVERIFY(!TestDocument().State().strokes);
    QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("cmdClearStrokes"))->isEnabled());
    EditUndo()->trigger();
    QVERIFY(TestDocument().State().strokes && *TestDocument().State().strokes == erased);
    EditUndo()->trigger();
    QVERIFY(TestDocument().State().strokes && *TestDocument().State().strokes == painted);
    // With the dialog closed the document's own history holds the strokes' edits.
    dialog->close();
    QCOMPARE(TestHistory().undoText(), QStringLiteral("Paint Strokes"));
    TestHistory().undo();
    QVERIFY(!TestDocument().State().strokes);
}

// Zoomed in, the preview after a stroke looks only at the part of the photograph in view, and
// says so; Detect Whole Photograph then finds the grains outside it too.
void TestDetectWindow::previewLooksAtTheView()
{
    PlotSurface *plot = DataCtl().picDataPlots;
    const QPointF middle = Placement().ToData(m_photo.image.width() / 2.0, m_photo.image.height() / 2.0);
    DataCtl().cmdAddData->click();
    QTest::mouseClick(plot, Qt::LeftButton, {}, plot->UserToPixel(middle.x(), middle.y()));
    DataCtl().cmdAddData->click();
    DataCtl().spnZoom->setValue(DataCtl().spnZoom->value() + 20);
    auto *dialog = static_cast<DetectGrainsDialog *>(DetectOnPhotograph());
    const QRect view = dialog->Review().PictureArea(PlotView());
    QVERIFY2(view.width() < m_photo.image.width() && view.height() < m_photo.image.height() && !view.isEmpty(),
             qPrintable(QStringLiteral("%1 x %2").arg(view.width()).arg(view.height())));
    Key(Qt::Key_B);
    int painted = 0;
    for (const SyntheticGrain &g : InnerGrains(m_photo, 5)) {
        const std::optional<QPointF> beside = MatrixBeside(m_photo, g);
        if (!beside || !view.adjusted(3, 3, -3, -3).contains(QPoint(int(g.x), int(g.y))) ||
            !view.contains(beside->toPoint()))
            continue;
        Drag({ScreenOf(g.x - 2, g.y), ScreenOf(g.x + 2, g.y)});
        QTest::mouseClick(plot, Qt::RightButton, {}, ScreenOf(beside->x(), beside->y()));
        ++painted;
    }
    QVERIFY2(painted >= 2, qPrintable(QStringLiteral("%1 in %2 x %3").arg(painted).arg(view.width()).arg(view.height())));
    QVERIFY2(PreviewFollows(dialog, m_photoPath), qPrintable(CountText(dialog)));
    QVERIFY2(CountText(dialog).contains(QStringLiteral("(in view; Detect looks at the whole photograph)")),
             qPrintable(CountText(dialog)));
    const std::vector<QPointF> inView = CandidateCentres(dialog);
    QVERIFY(!inView.empty());
    for (const QPointF &c : inView)
        QVERIFY(QRectF(view).adjusted(-0.5, -0.5, 0.5, 0.5).contains(c));
    Click(dialog, "cmdDetect");
    QVERIFY(
        QTest::qWaitFor([&] { return !dialog->Review().Detecting() && !TestRunner().IsRunning(); }, 15000));
    QVERIFY2(!CountText(dialog).contains(QStringLiteral("in view")), qPrintable(CountText(dialog)));
    QVERIFY(CandidateCentres(dialog).size() > inView.size());
}

QTEST_MAIN(TestDetectWindow)
#include "tst_detectwindow.moc"
