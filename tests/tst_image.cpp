/*
 * Drives the data window through its buttons, menus, scroll bars and zoom box, then reads pixels
 * back from the plot to see how a background picture is painted, moved, hidden, replaced or
 * refused. A test writes a picture into a temporary directory, queues its path as the answer to
 * the open dialog and triggers the load. The answer has to be queued before the click or menu
 * trigger that asks for it. Positions given in data units are turned into plot pixels at the
 * current scroll and zoom, so they must be worked out again after either changes.
 */
#include "fixture.h"

#include <QAction>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace fry;
using namespace fry::test;

// Qt Test runs init and cleanup round each test function and each data row, so a row starts from a
// freshly started program. The directory lasts as long as the object, and a file name used again
// is simply overwritten.
class TestImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void loadsEachFormat_data();
    void loadsEachFormat();
    void movesWithZoomAndScroll();
    void pointsStayOnTheNewPicture();
    void hideAndShow();
    void secondPictureOverFirst();
    void failures_data();
    void failures();
    void cancelChangesNothing();
    void newDataKeepsPictureForMenu();

private:
    QString Picture(const QString &name, QSize size, QColor colour, const char *format = "png");
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

namespace {
// Its grey by qGray is (51 * 11 + 102 * 16 + 204 * 5) / 32 = 100, against 20 for the dark corner,
// so a threshold of 60 tells the two apart.
constexpr QRgb kPictureColour = 0xFF3366CCu;

void LoadPicture(ScriptedDialogs &dialogs, const QString &path)
{
    // click() runs the connected slots before it returns, so an answer queued after it would come
    // too late.
    dialogs.AnswerOpen(path);
    DataCtl().cmdImage[0]->click();
}
} // namespace

// The dark corner is a quarter of each side, rounded down: 100 x 75 pixels of a 400 x 300 picture.
// Its grey is 20 and not 0, which keeps it distinct from the pure black of data points.
QString TestImage::Picture(const QString &name, QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A dark top-left quarter shows which way up the picture is painted.
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width() / 4; ++x)
            image.setPixel(x, y, qRgb(20, 20, 20));
    const QString path = m_dir.filePath(name);
    // The format is given outright, so the encoding does not hang on the file name's suffix.
    QImageWriter writer(path, format);
    writer.write(image);
    return path;
}

void TestImage::init()
{
    m_fixture.Start();
}

void TestImage::cleanup()
{
    // Qt Test calls this after a failed test too. Stopping comes first, so settings saved during
    // the stop would be cleared as well.
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestImage::loadsEachFormat_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const char *f : {"png", "jpg", "bmp", "tiff"})
        QTest::newRow(f) << QByteArray(f);
}

void TestImage::loadsEachFormat()
{
    QFETCH(QByteArray, format);
    // Without this check a missing plugin would show up as a puzzling failure to load.
    QVERIFY2(QImageWriter::supportedImageFormats().contains(format), "image format plugin missing");
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("rock.") + format, QSize(400, 300), QColor(kPictureColour),
                        format.constData()));
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("New"));
    QVERIFY(DataCtl().cmdImage[1]->isVisible());
    QVERIFY(DataCtl().mnuOptionsHideImage->isVisible());
    QCOMPARE(DataCtl().panInfoLine->text(), QString());
    // Upright: the dark quarter is at the top-left of the plot.
    const QImage &drawing = DataCtl().picDataPlots->Image();
    // A picture painted upside down or mirrored would show grey 100 here instead of 20.
    QVERIFY(qGray(drawing.pixel(2, 2)) < 60);
    const QRgb middle = drawing.pixel(drawing.width() / 3, drawing.height() / 2);
    // JPEG is lossy and the picture is scaled to the plot, so the colour is compared within 12
    // levels a channel and not exactly.
    QVERIFY(qAbs(qRed(middle) - qRed(kPictureColour)) < 12 &&
            qAbs(qBlue(middle) - qBlue(kPictureColour)) < 12);
}

void TestImage::movesWithZoomAndScroll()
{
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("rock.png"), QSize(400, 300), QColor(kPictureColour)));
    PlotSurface *plot = DataCtl().picDataPlots;
    // The dark quarter's bottom-right corner, in data units.
    const double cornerX = TestPicture().place.width / 4;
    // Data y grows upwards while picture rows run down, so a quarter of the height is taken off
    // the top. Adding to y therefore moves into the dark corner, and subtracting moves out of it.
    const double cornerY = TestPicture().place.top - TestPicture().place.height / 4.0;
    // The pixel is looked up afresh at each call, so the same data position can be tested before
    // and after a scroll or zoom.
    auto darkAt = [&](double x, double y) {
        const QPoint p = PixelOf(plot, x, y);
        return qGray(plot->Image().pixel(p)) < 60;
    };
    // One sample on each side of the corner, 30 units off diagonally, pins the picture's position:
    // a shift or a wrong scale would carry one of them over the edge.
    QVERIFY(darkAt(cornerX - 30, cornerY + 30));
    QVERIFY(!darkAt(cornerX + 30, cornerY - 30));
    DataCtl().scrlHorz->setValue(51);
    DataCtl().scrlVert->setValue(49);
    QVERIFY(darkAt(cornerX - 30, cornerY + 30));
    QVERIFY(!darkAt(cornerX + 30, cornerY - 30));
    // Points are drawn on top of it.
    TestDocument().AppendPoint(int(cornerX - 100), int(cornerY + 100));
    // The zoom change also redraws the plot, which brings up the point appended just before.
    DataCtl().spnZoom->setValue(60);
    QVERIFY(darkAt(cornerX - 15, cornerY + 15));
    QVERIFY(!darkAt(cornerX + 15, cornerY - 15));
    const QPoint dot = PixelOf(plot, cornerX - 100, cornerY + 100);
    // Exact black is needed here, since a dark test under 60 would also pass on the picture's own
    // corner. The sample is one pixel up and left of the computed position, inside the dot.
    QCOMPARE(plot->Image().pixel(dot.x() - 1, dot.y() - 1), qRgb(0, 0, 0));
}

void TestImage::pointsStayOnTheNewPicture()
{
    DataCtl().cmdAddData->setChecked(true);
    DataPress(1, 0, 300, 300);
    DataPress(1, 0, 900, 600);
    // Worked out before the load and used again after it, so the check also fails if loading moves
    // the point on the plot.
    const QPoint dot = PixelOf(DataCtl().picDataPlots, 300, 300);
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("rock.png"), QSize(400, 300), QColor(kPictureColour)));
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(dot.x() - 1, dot.y() - 1), qRgb(0, 0, 0));
    QVERIFY(CountColour(DataCtl().picDataPlots->Image(), kPictureColour) > 0);
    DataCtl().scrlHorz->setValue(51);
    const QPoint moved = PixelOf(DataCtl().picDataPlots, 300, 300);
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(moved.x() - 1, moved.y() - 1), qRgb(0, 0, 0));
}

void TestImage::hideAndShow()
{
    TestDocument().AppendPoint(500, 500);
    TestDataWindow()->ResizeDataArea();
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("rock.png"), QSize(400, 300), QColor(kPictureColour)));
    PlotSurface *plot = DataCtl().picDataPlots;
    DataCtl().cmdImage[1]->click();
    QCOMPARE(DataCtl().cmdImage[1]->text(), QStringLiteral("Show"));
    QCOMPARE(DataCtl().mnuOptionsHideImage->text(), QStringLiteral("Show Image"));
    // The single point covers 4 pixels; everything else must be white, so any remnant of the
    // picture breaks the count.
    QCOMPARE(CountColour(plot->Image(), qRgb(255, 255, 255)), plot->width() * plot->height() - 4);
    DataCtl().mnuOptionsHideImage->trigger();
    QCOMPARE(DataCtl().cmdImage[1]->text(), QStringLiteral("Hide"));
    QCOMPARE(DataCtl().mnuOptionsHideImage->text(), QStringLiteral("Hide Image"));
    // The picture's dark corner is (20, 20, 20) and does not count as black, so just the point's 4
    // pixels are found.
    QCOMPARE(CountColour(plot->Image(), qRgb(0, 0, 0)), 4);
    const QPoint centre = PixelOf(plot, TestPicture().place.width / 2,
                                  TestPicture().place.top - TestPicture().place.height / 2.0);
    // Reading a pixel outside a QImage gives no usable colour, so the position is checked first.
    QVERIFY(plot->Image().rect().contains(centre));
    QVERIFY(qBlue(plot->Image().pixel(centre)) > 150);
    // Hidden, a redraw leaves the picture out.
    DataCtl().cmdImage[1]->click();
    DataCtl().spnZoom->setValue(55);
    QCOMPARE(CountColour(plot->Image(), qRgb(255, 255, 255)), plot->width() * plot->height() - 4);
}

void TestImage::secondPictureOverFirst()
{
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("wide.png"), QSize(800, 300), Qt::green));
    const QImage &drawing = DataCtl().picDataPlots->Image();
    // Near the top right corner, which the 800 x 300 picture reaches and a square one does not. It
    // is also clear of the dark corner, so the full green is seen there.
    const QPoint farRight(drawing.width() - 3, 3);
    const QRgb first = drawing.pixel(farRight);
    QVERIFY(qGreen(first) > 200);
    // A square second picture is narrower: the first stays visible beside it until a redraw.
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("square.png"), QSize(300, 300), Qt::blue));
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(farRight), first);
    QVERIFY(qBlue(DataCtl().picDataPlots->Image().pixel(drawing.width() / 3, drawing.height() / 2)) > 200);
    // A scroll erases and paints only the current picture.
    DataCtl().scrlHorz->setValue(51);
    QCOMPARE(DataCtl().picDataPlots->Image().pixel(farRight), qRgb(255, 255, 255));
}

void TestImage::failures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text renamed .png") << QByteArray("Tarnwick data: \r\n 1 2 \r\n");
    QTest::newRow("empty file") << QByteArray();
    for (const char *format : {"png", "jpg"}) {
        // Varied pixels compress poorly, so cutting the file in half leaves the header whole but
        // loses much of the pixel data.
        QImage picture(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                picture.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        QTest::addRow("truncated %s", format) << buffer.data().left(buffer.data().size() / 2);
    }
    // A PNG header that claims 60000 x 60000 pixels: beyond the allocation limit.
    QTest::newRow("too large") << QByteArray::fromHex(
        "89504e470d0a1a0a0000000d494844520000ea600000ea6008020000004a0f3b36");
}

void TestImage::failures()
{
    QFETCH(QByteArray, bytes);
    // A good picture goes in first, so that a refused one has something to damage.
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("good.png"), QSize(200, 100), Qt::red));
    // A deep copy, independent of the plot's own image, which later painting changes.
    const QImage before = DataCtl().picDataPlots->Image().copy();
    const double width = TestPicture().place.width;
    LoadPicture(m_fixture.dialogs(), WriteTestFile(m_dir, QStringLiteral("bad.png"), bytes));
    QCOMPARE(DataCtl().panInfoLine->text(), QStringLiteral("invalid picture file"));
    // The whole plot must match pixel for pixel: a load that erased the plot before finding the
    // file bad would fail here.
    QCOMPARE(DataCtl().picDataPlots->Image(), before);
    QCOMPARE(TestPicture().place.width, width);
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("New"));
}

void TestImage::cancelChangesNothing()
{
    const QImage before = DataCtl().picDataPlots->Image().copy();
    // An empty optional stands for a dialog closed without a choice. The menu entry is used this
    // time, not the button the other tests click.
    m_fixture.dialogs().AnswerOpen(std::nullopt);
    DataCtl().mnuFileImage->trigger();
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("Load"));
    QVERIFY(!DataCtl().cmdImage[1]->isVisible());
    QVERIFY(TestPicture().gImage.isNull());
    QCOMPARE(DataCtl().picDataPlots->Image(), before);
    // Runs the resize with no picture loaded, where gImage is null.
    TestDataWindow()->ResizeDataArea();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
}

void TestImage::newDataKeepsPictureForMenu()
{
    LoadPicture(m_fixture.dialogs(), Picture(QStringLiteral("rock.png"), QSize(400, 300), QColor(kPictureColour)));
    // Loading the photograph is a change of the dataset: New asks about it first.
    m_fixture.dialogs().AnswerQuestion(platform::SaveChoice::Discard);
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(m_fixture.dialogs().Unanswered(), 0);
    QCOMPARE(DataCtl().cmdImage[0]->text(), QStringLiteral("Load"));
    QVERIFY(!DataCtl().cmdImage[1]->isVisible());
    // The two ways of hiding part company here: the button goes, but the menu entry stays because
    // the picture is still held in memory.
    QVERIFY(DataCtl().mnuOptionsHideImage->isVisible());
    QVERIFY(!TestPicture().gImage.isNull());
    // The data plot is erased: neither the old points nor the picture remain.
    PlotSurface *plot = DataCtl().picDataPlots;
    // The full pixel count, with no allowance of 4 for a point as in hideAndShow.
    QCOMPARE(CountColour(plot->Image(), qRgb(255, 255, 255)), plot->width() * plot->height());
}

// Real widgets are created and painted, so this needs the main that builds a QApplication, not the
// guiless one.
QTEST_MAIN(TestImage)
#include "tst_image.moc"
