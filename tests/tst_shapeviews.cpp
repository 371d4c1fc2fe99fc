// The grain-shape views on the real windows: the Fry plot window's normalized Fry plot (dots at
// the normalized rim of the grains, the plain plot back exactly when it is turned off) and the
// Rf/φ view (its fit on the runner, its dots, its figures).

#include "fixture.h"
#include "core/geometry/usermapping.h"
#include "ui/frmfryplot.h"
#include "ui/rfphiwindow.h"
#include "workflow/shape_routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <cmath>
#include <numbers>

using namespace fry;
using namespace fry::test;

namespace {

constexpr double kTrueRatio = 2.0;

// 300 polydisperse grains of random initial shape (Ri up to 1.5), strained by R = 2 along x.
void LoadStrainedGrains()
{
    GrainSetOptions options;
    options.grains = 300;
    options.meanRadius = 250;
    options.radiusSpread = 0.3;
    options.initialRatio = 1.5;
    options.seed = 7;
    const std::vector<Grain> grains = DeformGrains(NonOverlappingGrains(options), kTrueRatio, 0);
    const std::vector<std::optional<Grain>> perPoint(grains.begin(), grains.end());
    RunEdit(TestDataset(), EditKind::ImportPoints,
            [&](Document &d) { d.AppendPoints(GrainCentres(grains), perPoint); });
    QCoreApplication::processEvents();
}

// Runs an edit that replaces the points and lets the windows take it in.
void ReplacePoints(const std::vector<DataPoint> &points)
{
    RunEdit(TestDataset(), EditKind::ImportPoints, [&points](Document &d) {
        d.Reset();
        d.AppendPoints(points);
    });
    QCoreApplication::processEvents();
}

QImage FryPlotImage()
{
    TestFryWindow()->FlushRebuild();
    return FryCtl().picFryPlot->Image();
}

// Dot pixels (the Fry dot colour, black) at normalized distances lo..hi within `halfWidth`
// radians of the direction `angle` (either way along it).
int DotsInSector(const QImage &image, const UserPixelMap &map, double unit, double lo, double hi,
                 double angle, double halfWidth)
{
    const double cx = map.MapX(0);
    const double cy = map.MapY(0);
    const double pixelsPerUnit = map.MapX(unit) - cx;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            const double dx = (x - cx) / pixelsPerUnit;
            const double dy = -(y - cy) / pixelsPerUnit;
            const double r = std::hypot(dx, dy);
            double off = std::fmod(std::fabs(std::atan2(dy, dx) - angle), std::numbers::pi);
            off = std::min(off, std::numbers::pi - off);
            if (r >= lo && r <= hi && off <= halfWidth)
                ++count;
        }
    return count;
}

int CountColour(const QImage &image, const QRectF &area, QRgb colour)
{
    int count = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

// Dark grey to black pixels: the Rf/φ plot's dots, drawn smooth (its axis lines are light grey,
// its curves red).
int DarkPixels(const QImage &image, const QRectF &area)
{
    int count = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            count += qGray(c) < 96 && std::abs(qRed(c) - qBlue(c)) < 24 && std::abs(qRed(c) - qGreen(c)) < 24;
        }
    return count;
}

// Answers the next figure dialog: `format`, a paper size of `mm` at `dpi`, OK.
void AnswerFigureDialog(ScriptedDialogs &dialogs, FigureFormat format, QSizeF mm, int dpi)
{
    dialogs.HandleModalDialog([=](QDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Figure"));
        Find<QComboBox>(&dialog, QStringLiteral("cboFigureFormat"))->setCurrentIndex(int(format));
        Find<QRadioButton>(&dialog, QStringLiteral("optFigurePaperSize"))->setChecked(true);
        Find<QDoubleSpinBox>(&dialog, QStringLiteral("spnFigureWidth"))->setValue(mm.width());
        Find<QDoubleSpinBox>(&dialog, QStringLiteral("spnFigureHeight"))->setValue(mm.height());
        Find<QSpinBox>(&dialog, QStringLiteral("spnFigureDpi"))->setValue(dpi);
        Find<QCheckBox>(&dialog, QStringLiteral("chkFigureLegend"))->setChecked(true);
        Find<QCheckBox>(&dialog, QStringLiteral("chkFigureAxes"))->setChecked(true);
        dialog.accept();
    });
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestShapeViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void itemsNeedGrains();
    void normalizedFryShowsTheRim();
    void normalizedFryFigure();
    void rfPhiViewFitsAndExports();

private:
    ProgramFixture m_fixture;
};

void TestShapeViews::init()
{
    m_fixture.Start();
}

void TestShapeViews::cleanup()
{
    TestRunner().StopAll();
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestShapeViews::itemsNeedGrains()
{
    auto *normalized = Find<QAction>(TestFryWindow(), QStringLiteral("mnuOptionsNormalizedFry"));
    auto *rfPhi = Find<QAction>(TestFryWindow(), QStringLiteral("mnuOptionsRfPhi"));
    QVERIFY(!normalized->isEnabled());
    QVERIFY(!rfPhi->isEnabled());
    // Points alone give no grain shapes.
    ReplacePoints(StrainedCentres(200, 4000, 3));
    QVERIFY(!normalized->isEnabled());
    QVERIFY(!rfPhi->isEnabled());
    // Checked with grains, then the grains go: the plain plot and title return.
    ReplacePoints({});
    LoadStrainedGrains();
    QVERIFY(normalized->isEnabled());
    QVERIFY(rfPhi->isEnabled());
    normalized->trigger();
    QVERIFY(TestFryWindow()->windowTitle().contains(QStringLiteral("Normalized Fry")));
    ReplacePoints(StrainedCentres(200, 4000, 3));
    QVERIFY(!normalized->isEnabled());
    QVERIFY(!TestFryWindow()->windowTitle().contains(QStringLiteral("Normalized Fry")));
    const QImage shown = FryPlotImage();
    normalized->setChecked(false);
    TestFryWindow()->RequestRebuild();
    QCOMPARE(FryPlotImage(), shown);
}

void TestShapeViews::normalizedFryShowsTheRim()
{
    LoadStrainedGrains();
    const QImage plain = FryPlotImage();
    QVERIFY(CountColour(plain, plain.rect(), qRgb(0, 0, 0)) > 1000);

    auto *normalized = Find<QAction>(TestFryWindow(), QStringLiteral("mnuOptionsNormalizedFry"));
    normalized->trigger();
    QVERIFY(normalized->isChecked());
    QVERIFY(TestFryWindow()->windowTitle().contains(QStringLiteral("Normalized Fry")));
    const QImage shown = FryPlotImage();
    QVERIFY(shown != plain);

    // Touching grains sit at normalized distance 1 in the unstrained frame; strained by R = 2
    // along x, the rim lies at about 1.41 along x and 0.71 along y. Between 0.75 and 0.97 there
    // are dots across the short axis and none along the long axis.
    const UserPixelMap map = FryCtl().picFryPlot->Mapping();
    const double unit = NormalizedFryUnit(TestDocument().Grains());
    QVERIFY2(map.MapX(unit) - map.MapX(0) > 25, "the rim is too small on the plot to be measured");
    const double sector = 25 * std::numbers::pi / 180;
    const int alongShort = DotsInSector(shown, map, unit, 0.75, 0.97, std::numbers::pi / 2, sector);
    const int alongLong = DotsInSector(shown, map, unit, 0.75, 0.97, 0, sector);
    QVERIFY2(alongShort > 50 && alongLong * 10 < alongShort,
             qPrintable(QStringLiteral("short axis %1, long axis %2").arg(alongShort).arg(alongLong)));
    // Beyond the rim along the long axis, at 1.45 to 1.8, the nearest neighbours show.
    QVERIFY(DotsInSector(shown, map, unit, 1.45, 1.8, 0, sector) > 20);

    // Points added or deleted while it shows keep the normalized plot (a point without a grain
    // adds no normalized vector).
    RunEdit(TestDataset(), EditKind::AddPoint, [](Document &d) { d.AppendPoint(10, 10); });
    QCOMPARE(FryPlotImage(), shown);

    normalized->trigger();
    QVERIFY(!TestFryWindow()->windowTitle().contains(QStringLiteral("Normalized Fry")));
    RunEdit(TestDataset(), EditKind::DeletePoint,
            [](Document &d) { d.DeletePoint(d.State().PointCount() - 1); });
    QCoreApplication::processEvents();
    QCOMPARE(FryPlotImage(), plain);
}

void TestShapeViews::normalizedFryFigure()
{
    // The figure of the Fry plot window shows what the window shows: the normalized vectors
    // while they are shown, named and counted in the caption.
    LoadStrainedGrains();
    QTemporaryDir dir;
    auto *exportFigure = Find<QAction>(TestFryWindow(), QStringLiteral("mnuFileExportFigure"));
    const auto exported = [&](FigureFormat format, const QString &name) {
        AnswerFigureDialog(m_fixture.dialogs(), format, QSizeF(120, 120), 150);
        m_fixture.dialogs().AnswerSave(dir.filePath(name));
        exportFigure->trigger();
        return ReadFile(dir.filePath(name));
    };
    const QImage plain = QImage::fromData(exported(FigureFormat::Png, QStringLiteral("plain.png")), "PNG");
    Find<QAction>(TestFryWindow(), QStringLiteral("mnuOptionsNormalizedFry"))->trigger();
    const QImage normalized =
        QImage::fromData(exported(FigureFormat::Png, QStringLiteral("normalized.png")), "PNG");
    QCOMPARE(normalized.size(), plain.size());
    // Near the plot's top right corner, well beyond the normalized rim (touching grains, at about
    // 1000 data units here), the plain plot has dots and the normalized one none.
    const QRectF corner(plain.width() * 0.80, plain.height() * 0.05, plain.width() * 0.12,
                        plain.height() * 0.12);
    QVERIFY(DarkPixels(plain, corner) > 100);
    QCOMPARE(DarkPixels(normalized, corner), 0);

    const QString words = SvgText(exported(FigureFormat::Svg, QStringLiteral("normalized.svg")));
    const auto dots = NormalizedFryPlotPoints(TestDocument().Grains()).size();
    QVERIFY2(words.contains(QStringLiteral("Normalized Fry plot")) &&
                 words.contains(QStringLiteral("300 points, %1 normalized vectors.").arg(dots)),
             qPrintable(words));
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestShapeViews::rfPhiViewFitsAndExports()
{
    LoadStrainedGrains();
    Find<QAction>(TestFryWindow(), QStringLiteral("mnuOptionsRfPhi"))->trigger();
    auto *view = TestFryWindow()->findChild<RfPhiWindow *>(QStringLiteral("frmRfPhi"));
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    auto *line = Find<QLabel>(view, QStringLiteral("lblRfPhiFit"));
    // The fit line says "fitting" while the fit is on the runner or waiting for it.
    QTRY_VERIFY_WITH_TIMEOUT(!line->text().startsWith(QStringLiteral("Rf/φ: fitting")) && view->Result().fit.ok,
                             10000);
    static const QRegularExpression ratio(
        QStringLiteral("^Rf/φ: R = ([\\d.]+) \\(([\\d.]+) to ([\\d.]+)\\)"));
    const auto m = ratio.match(line->text());
    QVERIFY2(m.hasMatch(), qPrintable(line->text()));
    QVERIFY2(std::fabs(m.captured(1).toDouble() - kTrueRatio) < 0.15, qPrintable(line->text()));
    QVERIFY(m.captured(2).toDouble() < m.captured(1).toDouble());
    QVERIFY(line->text().contains(QStringLiteral("long axis at ")));
    QVERIFY(line->text().contains(QStringLiteral("300 grains; initial orientations ")));
    // The theta-curve estimate beside it, with the range of strains its test accepts.
    auto *theta = Find<QLabel>(view, QStringLiteral("lblThetaFit"));
    static const QRegularExpression thetaRatio(
        QStringLiteral("^θ-curves: R = ([\\d.]+) \\(([\\d.]+) to ([\\d.]+)\\), long axis at "));
    const auto t = thetaRatio.match(theta->text());
    QVERIFY2(t.hasMatch(), qPrintable(theta->text()));
    QVERIFY2(std::fabs(t.captured(1).toDouble() - kTrueRatio) < 0.15, qPrintable(theta->text()));
    QVERIFY(t.captured(2).toDouble() <= kTrueRatio && kTrueRatio <= t.captured(3).toDouble());

    // The grains are dark dots inside the plot's frame.
    auto *canvas = Find<QWidget>(view, QStringLiteral("picRfPhi"));
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RfPhiFigure figure = view->Figure();
    const RfPhiPlotFrame frame =
        RfPhiPlotLayout(QRectF(canvas->rect()), figure.grains, figure.fit, figure.style);
    QVERIFY(frame.valid());
    QVERIFY(DarkPixels(picture, frame.plot().adjusted(3, 3, -3, -3)) > 300);

    // Figures: a PNG of 80 x 60 mm at 150 dpi is 472 x 354 pixels; the SVG carries the axis
    // titles and the fit's line.
    QTemporaryDir dir;
    AnswerFigureDialog(m_fixture.dialogs(), FigureFormat::Png, QSizeF(80, 60), 150);
    m_fixture.dialogs().AnswerSave(dir.filePath(QStringLiteral("rfphi.png")));
    Find<QAction>(view, QStringLiteral("mnuFileExportFigure"))->trigger();
    const QImage png = QImage::fromData(ReadFile(dir.filePath(QStringLiteral("rfphi.png"))), "PNG");
    QCOMPARE(png.size(), QSize(472, 354));
    // Its middle lies inside the plot's frame, clear of the labels, where the grains' dots are.
    QVERIFY(DarkPixels(png, QRectF(png.width() * 0.25, png.height() * 0.15, png.width() * 0.7,
                                   png.height() * 0.5)) > 300);
    QVERIFY(
        Find<QLabel>(view, QStringLiteral("lblRfPhiStatus"))->text().contains(QStringLiteral("rfphi.png")));

    AnswerFigureDialog(m_fixture.dialogs(), FigureFormat::Svg, QSizeF(120, 90), 300);
    m_fixture.dialogs().AnswerSave(dir.filePath(QStringLiteral("rfphi.svg")));
    Find<QAction>(view, QStringLiteral("mnuFileExportFigure"))->trigger();
    const QString svg = QString::fromUtf8(ReadFile(dir.filePath(QStringLiteral("rfphi.svg"))));
    QVERIFY2(svg.startsWith(QStringLiteral("<?xml")), qPrintable(svg.left(80)));
    static const QRegularExpression size(QStringLiteral("<svg width=\"([\\d.]+)mm\" height=\"([\\d.]+)mm\""));
    const auto sized = size.match(svg);
    QVERIFY2(sized.hasMatch(), qPrintable(svg.left(300)));
    QVERIFY(std::fabs(sized.captured(1).toDouble() - 120) < 0.05);
    QVERIFY(std::fabs(sized.captured(2).toDouble() - 90) < 0.05);
    QVERIFY(svg.contains(QStringLiteral("φ (°)")));
    QVERIFY(svg.contains(QStringLiteral("Rf/φ: R = ") + m.captured(1)));
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);

    // The grains gone, the view says so.
    ReplacePoints({});
    QTRY_VERIFY(line->text().contains(QStringLiteral("no grain shapes")));
    QVERIFY(!Find<QAction>(view, QStringLiteral("mnuFileExportFigure"))->isEnabled());
}

QTEST_MAIN(TestShapeViews)
#include "tst_shapeviews.moc"
