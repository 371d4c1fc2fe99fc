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
    void oneStoredOtherBeside_data();
    void oneStoredOtherBeside();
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

// Worked by hand: side by side and centred, together 90 % of the available width (1 % of it
// between them) and 85 % of its height, the data window 55 % of the pair's width.
const Expected kExpected[] = {
    {{800, 800}, {600, 900, 5874, 10200}, {6594, 900, 4806, 10200}},
    {{1600, 1000}, {1200, 1125, 11748, 12750}, {13188, 1125, 9612, 12750}},
    {{2560, 1440}, {1920, 1620, 18796.8, 18360}, {21100.8, 1620, 15379.2, 18360}},
};

const Expected *ExpectedFor(const QSize &screen)
{
    for (const Expected &e : kExpected)
        if (e.screen == screen)
            return &e;
    return nullptr;
}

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
    const Expected *expected = ExpectedFor(screen);
    QVERIFY2(
        expected,
        qPrintable(
            QStringLiteral("no expected sizes for a %1x%2 screen").arg(screen.width()).arg(screen.height())));
    m_fixture.Start(true);
    const QRectF data = OuterTwips(TestDataWindow());
    const QRectF fry = OuterTwips(TestFryWindow());
    QVERIFY2(WithinAPixel(data, expected->data), qPrintable(Describe(data)));
    QVERIFY2(WithinAPixel(fry, expected->fry), qPrintable(Describe(fry)));
    // Side by side, both on the screen.
    QVERIFY(fry.left() >= data.right());
    const QRectF area(QPointF(0, 0), QSizeF(PixelsToTwips(screen.width()), PixelsToTwips(screen.height())));
    QVERIFY(area.contains(data) && area.contains(fry));
    // The plots follow their windows by the resize rules: the Fry plot is as high as the window
    // less 1890 twips and as wide as its client area less 100, the data plot as wide as the
    // window less 492.
    QVERIFY(std::abs(FryCtl().picFryPlot->HeightTwips() - (fry.height() - 1890)) <= TwipsPerPixel());
    QVERIFY(std::abs(FryCtl().picFryPlot->WidthTwips() -
                     (PixelsToTwips(TestFryWindow()->centralWidget()->width()) - 100)) <= TwipsPerPixel());
    QVERIFY(std::abs(DataCtl().picDataPlots->WidthTwips() - (data.width() - 492)) <= TwipsPerPixel());
}

void TestFirstStart::oneStoredOtherBeside_data()
{
    QTest::addColumn<bool>("dataStored");
    QTest::newRow("data window stored: Fry plot window right of it") << true;
    QTest::newRow("Fry plot window stored: data window left of it") << false;
}

void TestFirstStart::oneStoredOtherBeside()
{
    QFETCH(bool, dataStored);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const Expected *expected = ExpectedFor(screen);
    QVERIFY(expected);
    const double gap = 0.01 * PixelsToTwips(screen.width());
    // The stored window a little narrower than at a first start, so the other fits beside it.
    const QRectF first = dataStored ? expected->data : expected->fry;
    const QRectF stored(dataStored ? 0 : PixelsToTwips(screen.width()) - first.width() + 150, 600,
                        first.width() - 150, first.height() - 300);
    const QString prefix = dataStored ? QStringLiteral("Data") : QStringLiteral("Fry");
    m_fixture.Store(QStringLiteral("StartUp"), prefix + QStringLiteral("WinState"), QStringLiteral("0"));
    m_fixture.Store(QStringLiteral("StartUp"), prefix + QStringLiteral("Winleft"), QString::number(stored.left()));
    m_fixture.Store(QStringLiteral("StartUp"), prefix + QStringLiteral("WinTop"), QString::number(stored.top()));
    m_fixture.Store(QStringLiteral("StartUp"), prefix + QStringLiteral("WinWidth"), QString::number(stored.width()));
    m_fixture.Store(QStringLiteral("StartUp"), prefix + QStringLiteral("WinHeight"),
                    QString::number(stored.height()));
    m_fixture.Start(true);
    QWidget *storedWindow = dataStored ? static_cast<QWidget *>(TestDataWindow()) : TestFryWindow();
    QWidget *other = dataStored ? static_cast<QWidget *>(TestFryWindow()) : TestDataWindow();
    QVERIFY2(WithinAPixel(OuterTwips(storedWindow), stored), qPrintable(Describe(OuterTwips(storedWindow))));
    // The other at its first-start size, at the stored window's top, one gap beside it.
    const QRectF size = dataStored ? expected->fry : expected->data;
    const QRectF want(dataStored ? stored.right() + gap : stored.left() - gap - size.width(), stored.top(),
                      size.width(), size.height());
    QVERIFY2(WithinAPixel(OuterTwips(other), want), qPrintable(Describe(OuterTwips(other))));
}

void TestFirstStart::storedPlacementRestoredUnchanged()
{
    m_fixture.Start();
    SetOuterPlacement(TestDataWindow(), 1500, 900, 6000, 5100);
    SetOuterPlacement(TestFryWindow(), 8100, 1200, 5400, 5700);
    TestDataWindow()->close(); // writes the placements
    m_fixture.Stop();
    m_fixture.Start();
    QCOMPARE(OuterTwips(TestDataWindow()), QRectF(1500, 900, 6000, 5100));
    QCOMPARE(OuterTwips(TestFryWindow()), QRectF(8100, 1200, 5400, 5700));
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
