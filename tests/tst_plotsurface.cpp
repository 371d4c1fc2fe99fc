/*
 * Draws dots and polylines on a small PlotSurface widget and compares the result pixel by pixel.
 * Each test gets its own shown, white surface from init() and loses it in cleanup(), so draw
 * width, pen mode and scale never carry over. Tests that do not call Scale() work in twips, 15 to
 * a pixel. Image() is the drawn picture alone, while ComposedImage() adds the overlay lines.
 * Colours go in as 0xBBGGRR but pixels come back as RGB, so 0x0000FF is read as qRgb(255, 0, 0).
 */
#include "core/fry/fryraster.h"
#include "platform/controls.h"
#include "platform/plotsurface.h"
#include "util/ellipse.h"

#include <QSignalSpy>
#include <QTest>

using namespace fry;

class TestPlotSurface : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void twipsPerPixel();
    void dotPixels_data();
    void dotPixels();
    void xorTwiceRestores();
    void inverseModeErasesBlackOnWhite();
    void overlayLinesAreNotPartOfTheImage();
    void negativeScaleHeightPutsYUp();
    void mouseDeliversUserCoordinates();
    void maskMatchesSingleDots();
    void backColourErases();

private:
    // Made without a parent in init(), so cleanup() must delete it.
    PlotSurface *m_surface = nullptr;
};

void TestPlotSurface::init()
{
    m_surface = new PlotSurface();
    m_surface->resize(200, 100);
    m_surface->SetBackColor(0xFFFFFF);
    m_surface->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_surface));
}

void TestPlotSurface::cleanup()
{
    delete m_surface;
    m_surface = nullptr;
}

void TestPlotSurface::twipsPerPixel()
{
    QCOMPARE(TwipsPerPixel(), 15.0);
    // 200 pixels * 15 twips = 3000, and 100 * 15 = 1500.
    QCOMPARE(m_surface->ScaleWidth(), 3000.0);
    QCOMPARE(m_surface->ScaleHeight(), 1500.0);
}

void TestPlotSurface::dotPixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("expected");
    // User point (150, 75) in twips mode is pixel (10, 5).
    QTest::newRow("width 1") << 1 << QRect(10, 5, 1, 1);
    // An even width has no centre pixel: the square covers 9 to 10, with the point's pixel at its
    // lower right. Width 5 covers 8 to 12, two pixels to each side.
    QTest::newRow("width 2") << 2 << QRect(9, 4, 2, 2);
    QTest::newRow("width 5") << 5 << QRect(8, 3, 5, 5);
}

void TestPlotSurface::dotPixels()
{
    QFETCH(int, width);
    QFETCH(QRect, expected);
    m_surface->SetDrawWidth(width);
    m_surface->SetForeColor(0x0000FF);
    m_surface->PSet(150, 75);
    const QImage &image = m_surface->Image();
    // Every pixel is checked, so a stray one outside the square fails as well.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = expected.contains(x, y) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
            QCOMPARE(image.pixel(x, y), want);
        }
}

void TestPlotSurface::xorTwiceRestores()
{
    m_surface->SetDrawWidth(2);
    m_surface->SetForeColor(0x000000);
    // The dots stay on the surface: x reaches 39 * 70 = 2730 of 3000, y reaches 1443 of 1500.
    for (int k = 0; k < 40; ++k)
        m_surface->PSet(float(k * 70), float((k * 37) % 1500));
    // A deep copy, which later drawing on the surface cannot change.
    const QImage before = m_surface->Image().copy();
    m_surface->SetDrawMode(PenMode::XorPen);
    m_surface->SetForeColor(0xC0C000);
    m_surface->SetDrawWidth(3);
    const auto outline = EllipseOutline(1500, 750, 1200, 500, 0.4);
    m_surface->Polyline(outline);
    QVERIFY(m_surface->Image() != before);
    // On white the XOR pen 0xC0C000 shows as 0x3F3FFF.
    bool sawXorColour = false;
    for (int y = 0; y < 100 && !sawXorColour; ++y)
        for (int x = 0; x < 200; ++x)
            sawXorColour |= m_surface->Image().pixel(x, y) == qRgb(0xFF, 0x3F, 0x3F);
    QVERIFY(sawXorColour);
    // The same outline with unchanged mode, colour and width flips the same bits back: 0xFF ^ 0xC0
    // ^ 0xC0 = 0xFF.
    m_surface->Polyline(outline);
    QCOMPARE(m_surface->Image(), before);
}

void TestPlotSurface::inverseModeErasesBlackOnWhite()
{
    m_surface->SetDrawWidth(2);
    m_surface->SetForeColor(0);
    m_surface->PSet(600, 600);
    QVERIFY(m_surface->Image().pixel(40, 40) == qRgb(0, 0, 0));
    // This pen writes the inverse of the fore colour, so black 0 comes out white over the black
    // dot.
    m_surface->SetDrawMode(PenMode::NotCopyPen);
    m_surface->PSet(600, 600);
    const QImage &image = m_surface->Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestPlotSurface::overlayLinesAreNotPartOfTheImage()
{
    OverlayLine *line = m_surface->AddOverlayLine();
    line->SetEnds(0, 0, 3000, 1500);
    line->SetBorderColor(0x0080FF);
    line->SetBorderStyle(5);
    line->SetVisible(true);
    const QImage blank = m_surface->Image().copy();
    QVERIFY(m_surface->ComposedImage() != blank);
    m_surface->Refresh();
    QCOMPARE(m_surface->Image(), blank);
    // Cls() clears the picture only; the overlay line stays visible and still shows in the
    // composed image.
    m_surface->Cls();
    QVERIFY(line->Visible());
    QVERIFY(m_surface->ComposedImage() != m_surface->Image());
}

void TestPlotSurface::negativeScaleHeightPutsYUp()
{
    // The arguments are left, top, right and bottom, so the height is 0 - 100 = -100. User y 10
    // then lies 90 pixels down.
    m_surface->Scale(0, 100, 200, 0);
    QCOMPARE(m_surface->ScaleHeight(), -100.0);
    const QPoint low = m_surface->UserToPixel(50, 10);
    const QPoint high = m_surface->UserToPixel(50, 90);
    QVERIFY(high.y() < low.y());
    QCOMPARE(low, QPoint(50, 90));
    QCOMPARE(high, QPoint(50, 10));
    // Halves to even: 12.5 user units map to pixel 12, 13.5 to 14.
    QCOMPARE(m_surface->UserToPixel(12.5, 0).x(), 12);
    QCOMPARE(m_surface->UserToPixel(13.5, 0).x(), 14);
}

void TestPlotSurface::mouseDeliversUserCoordinates()
{
    // One unit per pixel: x = -100 + 150 = 50 and y = 50 - 25 = 25.
    m_surface->Scale(-100, 50, 100, -50);
    QSignalSpy spy(m_surface, &PlotSurface::MouseDown);
    QTest::mousePress(m_surface, Qt::RightButton, Qt::ShiftModifier, QPoint(150, 25));
    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    // The right button is reported as 2 and Shift as 1.
    QCOMPARE(args.at(0).toInt(), 2);
    QCOMPARE(args.at(1).toInt(), 1);
    QCOMPARE(args.at(2).toFloat(), 50.0f);
    QCOMPARE(args.at(3).toFloat(), 25.0f);
}

void TestPlotSurface::maskMatchesSingleDots()
{
    // A pixel is 3 units wide and 4 high. The dots below include points at the edges and one, x =
    // 450, at pixel column 250, beyond the 200 columns.
    m_surface->Scale(-300, 200, 300, -200);
    m_surface->SetDrawWidth(3);
    m_surface->SetForeColor(0x00C000);
    const std::vector<std::pair<float, float>> dots = {
        {0, 0}, {-299, 199}, {300, -200}, {17.5, -3.25}, {450, 0}};
    for (auto [x, y] : dots)
        m_surface->PSet(x, y);
    const QImage single = m_surface->Image().copy();
    m_surface->Cls();
    // The mask must get the same mapping and dot width as the single dots. It takes no colour: the
    // fore colour set above still holds when it is drawn.
    DotMask mask = MakeDotMask(m_surface->Mapping(), 3);
    for (auto [x, y] : dots)
        MarkDot(mask, m_surface->Mapping(), x, y);
    m_surface->DrawDotMask(mask);
    QCOMPARE(m_surface->Image(), single);
}

void TestPlotSurface::backColourErases()
{
    m_surface->SetForeColor(0);
    m_surface->PSet(300, 300);
    // A new back colour repaints the whole picture, so the black dot at pixel 300 / 15 = 20
    // disappears too.
    m_surface->SetBackColor(0x00FFFF);
    const QImage &image = m_surface->Image();
    QCOMPARE(image.pixel(20, 20), qRgb(255, 255, 0));
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 0));
}

QTEST_MAIN(TestPlotSurface)
#include "tst_plotsurface.moc"
