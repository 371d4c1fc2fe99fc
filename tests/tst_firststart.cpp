#include "fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using namespace fry;
using namespace fry::test;

// Runs once on the offscreen platform's own screen and once more on each screen size that
// tests/CMakeLists.txt sets through the platform's configuration file.
class TestFirstStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void nothingStoredSizesForTheScreen();
    void storedPlacementRestoredUnchanged();

private:
    ProgramFixture m_fixture;
};

namespace {

struct Expected {
    QSize screen; // pixels
    QRectF data;  // outer placements in twips
    QRectF fry;
};

// Worked by hand: the design placements scaled by the screen's height over 768 (the tighter
// direction on these screens), never below 1.
const Expected kExpected[] = {
    {{800, 800}, {660, 2376, 5712, 5172}, {7320, 2472, 4656, 5124}},
    {{1600, 1000}, {859.375, 3093.75, 7437.5, 6734.375}, {9531.25, 3218.75, 6062.5, 6671.875}},
    {{2560, 1440}, {1237.5, 4455, 10710, 9697.5}, {13725, 4635, 8730, 9607.5}},
};

QRectF OuterTwips(const QWidget *w)
{
    return {OuterLeftTwips(w), OuterTopTwips(w), OuterWidthTwips(w), OuterHeightTwips(w)};
}

// Within one pixel on every side: placements in twips land on whole pixels.
bool WithinAPixel(const QRectF &a, const QRectF &b)
{
    const double px = TwipsPerPixel();
    return std::abs(a.left() - b.left()) <= px && std::abs(a.top() - b.top()) <= px &&
           std::abs(a.width() - b.width()) <= px && std::abs(a.height() - b.height()) <= px;
}

QString Describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

} // namespace

void TestFirstStart::init()
{
    m_fixture.ClearSettings();
}

void TestFirstStart::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestFirstStart::nothingStoredSizesForTheScreen()
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const Expected *expected = nullptr;
    for (const Expected &e : kExpected)
        if (e.screen == screen)
            expected = &e;
    QVERIFY2(
        expected,
        qPrintable(
            QStringLiteral("no expected sizes for a %1x%2 screen").arg(screen.width()).arg(screen.height())));
    m_fixture.Start();
    const QRectF data = OuterTwips(frmData);
    const QRectF fry = OuterTwips(frmPlot);
    QVERIFY2(WithinAPixel(data, expected->data), qPrintable(Describe(data)));
    QVERIFY2(WithinAPixel(fry, expected->fry), qPrintable(Describe(fry)));
    // Side by side, both on the screen.
    QVERIFY(fry.left() >= data.right());
    const QRectF area(QPointF(0, 0), QSizeF(PixelsToTwips(screen.width()), PixelsToTwips(screen.height())));
    QVERIFY(area.contains(data) && area.contains(fry));
    // The plots follow their windows by the resize rules: the Fry plot is as high as the window
    // less 1890 twips, the data plot as wide as the window less 492.
    QVERIFY(std::abs(FryCtl().picFryPlot->HeightTwips() - (fry.height() - 1890)) <= TwipsPerPixel());
    QVERIFY(std::abs(DataCtl().picDataPlots->WidthTwips() - (data.width() - 492)) <= TwipsPerPixel());
}

void TestFirstStart::storedPlacementRestoredUnchanged()
{
    m_fixture.Start();
    SetOuterPlacement(frmData, 1500, 900, 6000, 5100);
    SetOuterPlacement(frmPlot, 8100, 1200, 5400, 5700);
    frmData->close(); // writes the placements
    m_fixture.Stop();
    m_fixture.Start();
    QCOMPARE(OuterTwips(frmData), QRectF(1500, 900, 6000, 5100));
    QCOMPARE(OuterTwips(frmPlot), QRectF(8100, 1200, 5400, 5700));
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
