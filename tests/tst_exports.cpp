// Exports through the windows' menus: results, points both ways, figures through the figure
// dialog, the clipboard, and printing (windows and figures) without a printer.

#include "csvrows.h"
#include "figurekinds.h"
#include "fixture.h"
#include "workedexample.h"

#include "core/output/resultsreport.h"
#include "core/strain/objectivefit.h"
#include "workflow/figurefile_routines.h"
#include "platform/printing.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDate>
#include <QDoubleSpinBox>
#include <QMimeData>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSpinBox>

using namespace fry;
using namespace fry::test;

// The dialogs are modal, so a menu item's trigger() comes back only when they are done. An answer
// is therefore queued before the item is triggered, and the file, the message line or the document
// is looked at afterwards. The program is started afresh for every test, but the folder of files
// is shared by all of them.
class TestExports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void resultsOfWorkedExample_data();
    void resultsOfWorkedExample();
    void pointsRoundTrip();
    void grainEllipsesRoundTrip();
    void dataFigureDrawsGrainOutlines();
    void badImportKeepsDataset();
    void importIsOneUndoableEdit();
    void figures_data();
    void figures();
    void everyKindThroughTheExportPath_data();
    void everyKindThroughTheExportPath();
    void figureDialogSetsSizeAndResolution();
    void figureDialogRemembersAndCancels();
    void figurePixelsBounded_data();
    void figurePixelsBounded();
    void figureShowsScaleAndNoStrain();
    void copyCarriesObjectiveEllipseAndSvg();
    void printWithoutPrinterOffersPdf();
    void printFigureWithoutPrinter();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    void LoadWorkedExample();
    static QByteArray Read(const QString &path);
    ProgramFixture m_fixture;
    // Lives as long as the test object, so files of earlier tests and data rows are still there.
    // Tests that reuse a name and check that nothing was written remove the file first.
    QTemporaryDir m_dir;
};

void TestExports::init()
{
    // A handler left over from the test before, as when that one failed early, would otherwise
    // answer the first dialog of this one.
    m_fixture.dialogs().ClearModalDialogHandlers();
    m_fixture.Start();
}

void TestExports::cleanup()
{
    QCOMPARE(m_fixture.dialogs().ModalDialogsUnhandled(), 0);
    m_fixture.Stop();
    // Comes after Stop, so settings stored while the program closes do not reach the next test
    // either.
    m_fixture.ClearSettings();
}

namespace {

// What a person sets in the figure dialog; unset fields are left as the dialog shows them.
struct FigureChoice {
    // Callers fill the fields by position, as {Png, QSizeF(80, 60), 300, {}}, so their order must
    // stay as it is.
    std::optional<FigureFormat> format{};
    // QSizeF() has sides of -1, and so isEmpty() is true: it is a choice of the plot's size, while
    // an unset optional leaves the dialog's size alone.
    std::optional<QSizeF> paperMm{}; // width and height; an empty size for the plot's size
    std::optional<int> dpi{};
    std::optional<bool> legend{};
    std::optional<bool> grainOutlines{};
};

// The old number is selected first, so the keys replace it; typed without that, 300 would be mixed
// into the digits already there.
void Type(QAbstractSpinBox *box, const QString &text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Space turns the box over, so it is pressed only when the state is the wrong one. The check
// afterwards catches a box that did not take the key.
void SetChecked(QAbstractButton *box, bool on)
{
    if (box->isChecked() != on)
        QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->isChecked(), on);
}

// Queues a person for the next figure dialog: sets `choice` with the keyboard and presses the
// OK button.
void AnswerFigureDialog(ScriptedDialogs &dialogs, FigureChoice choice)
{
    // choice is captured by value because the handler runs when the dialog opens, after this
    // function has returned and its parameters are gone.
    dialogs.HandleModalDialog([choice](QDialog &dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (choice.format) {
            // The position in the list is taken to be the number of the FigureFormat, so the two
            // orders must agree. From index 0 to format 2 takes two presses of Down.
            auto *format = Find<QComboBox>(&dialog, QStringLiteral("cboFigureFormat"));
            while (format->currentIndex() != int(*choice.format))
                QTest::keyClick(format,
                                format->currentIndex() < int(*choice.format) ? Qt::Key_Down : Qt::Key_Up);
        }
        if (choice.paperMm) {
            const bool paper = !choice.paperMm->isEmpty();
            QTest::keyClick(Find<QRadioButton>(&dialog, paper ? QStringLiteral("optFigurePaperSize")
                                                              : QStringLiteral("optFigurePlotSize")),
                            Qt::Key_Space);
            auto *width = Find<QDoubleSpinBox>(&dialog, QStringLiteral("spnFigureWidth"));
            QCOMPARE(width->isEnabled(), paper);
            if (paper) {
                // The sizes used in these tests are whole millimetres, so no decimal sign is typed
                // that a locale could write otherwise.
                Type(width, QString::number(choice.paperMm->width()));
                Type(Find<QDoubleSpinBox>(&dialog, QStringLiteral("spnFigureHeight")),
                     QString::number(choice.paperMm->height()));
            }
        }
        if (choice.dpi)
            Type(Find<QSpinBox>(&dialog, QStringLiteral("spnFigureDpi")), QString::number(*choice.dpi));
        if (choice.legend)
            SetChecked(Find<QCheckBox>(&dialog, QStringLiteral("chkFigureLegend")), *choice.legend);
        if (choice.grainOutlines)
            SetChecked(Find<QCheckBox>(&dialog, QStringLiteral("chkFigureGrainOutlines")), *choice.grainOutlines);
        // Ends the figure dialog; the menu item that opened it then goes on to the Save dialog,
        // for which a name must be queued too.
        QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("cmdFigureOK")), Qt::LeftButton);
    });
}

// The pixel sizes of the pictures a PDF holds ("/Width 688 ... /Height 688").
QList<QSize> PdfImageSizes(const QByteArray &pdf)
{
    // The dots have to match line ends too, as the entries of one picture may be on separate
    // lines. The lazy .*? stops at the nearest /Width and /Height, so the sizes of two pictures
    // are not mixed.
    static const QRegularExpression image(QStringLiteral("/Subtype /Image.*?/Width (\\d+).*?/Height (\\d+)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QList<QSize> sizes;
    // Latin-1 makes one character of every byte, so the binary parts of the PDF pass through
    // without decoding errors.
    for (auto it = image.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

} // namespace

// A file that cannot be opened reads as empty, so a check of its first bytes fails without a
// separate test that it exists.
QByteArray TestExports::Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestExports::LoadWorkedExample()
{
    // The file is called quartzite-A.txt and the dataset in it quartzite A, with a blank, so tests
    // can tell which of the two names was used.
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("quartzite-A.txt"), kWorkedExample));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
}

void TestExports::resultsOfWorkedExample_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fryWindow");
    QTest::newRow("csv from the data window") << "r.csv" << false;
    QTest::newRow("text from the FryPlot window") << "r.txt" << true;
}

void TestExports::resultsOfWorkedExample()
{
    QFETCH(QString, file);
    QFETCH(bool, fryWindow);
    LoadWorkedExample();
    m_fixture.dialogs().AnswerSave(Path(file));
    (fryWindow ? FryCtl().mnuFileExportResults : DataCtl().mnuFileExportResults)->trigger();
    const QString text = QString::fromUtf8(Read(Path(file)));
    QVERIFY2(text.contains(QStringLiteral("quartzite A")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("quartzite-A.txt")));
    QVERIFY(text.contains(QStringLiteral("412.5")));
    if (file.endsWith(QLatin1String(".csv"))) {
        // One for the header and one for the row; a line break inside a field would raise the
        // count.
        QCOMPARE(text.count(QStringLiteral("\r\n")), 2);
        const auto rows = CsvRows(text.toUtf8());
        QCOMPARE(rows.size(), size_t(2));
        // Equal lengths also make sure that a column found in the header can be looked up in the
        // row below.
        QCOMPARE(rows[1].size(), rows[0].size());
        // A missing column gives a text that matches no expected value; an empty string would pass
        // for photograph and objective_R.
        const auto field = [&](const char *name) {
            const qsizetype column = rows[0].indexOf(QLatin1String(name));
            return column < 0 ? QStringLiteral("(no column)") : rows[1][column];
        };
        QCOMPARE(field("dataset"), QStringLiteral("quartzite A"));
        QCOMPARE(field("data_file"), Path(QStringLiteral("quartzite-A.txt")));
        QCOMPARE(field("photograph"), QString());
        QCOMPARE(field("points"), QStringLiteral("3"));
        QCOMPARE(field("ref_deg"), QStringLiteral("12.5"));
        QCOMPARE(field("hand_major"), QStringLiteral("412.5"));
        QCOMPARE(field("hand_minor"), QStringLiteral("236.75"));
        QCOMPARE(field("objective_R"), QString()); // no objective fit was run
        QCOMPARE(field("version"), ProgramVersion());
        QCOMPARE(field("date"), QDate::currentDate().toString(Qt::ISODate));
    }
    // The message is looked for in the data window even when the FryPlot window's menu was used.
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("Wrote results")));
}

void TestExports::pointsRoundTrip()
{
    LoadWorkedExample();
    const std::vector<DataPoint> before = TestDocument().State().gPoints;
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("p.csv")));
    DataCtl().mnuFileExportPoints->trigger();
    QCOMPARE(Read(Path(QStringLiteral("p.csv"))).left(5), QByteArray("x,y\r\n"));
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    m_fixture.dialogs().AnswerOpen(Path(QStringLiteral("p.csv")));
    DataCtl().mnuFileImportPoints->trigger();
    // Comes before the loop, which would read past the end of a shorter list.
    QCOMPARE(int(TestDocument().State().gPoints.size()), int(before.size()));
    for (size_t k = 0; k < before.size(); ++k) {
        QCOMPARE(TestDocument().State().gPoints[k].x, before[k].x);
        QCOMPARE(TestDocument().State().gPoints[k].y, before[k].y);
    }
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("p"));
    // Imported points are in no data file yet: the dataset counts as unsaved.
    QVERIFY(TestDataWindow()->isWindowModified());
    // The Fry plot shows the imported points: 6 vectors, each a dot of 2 x 2 pixels.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 6 * 4);
}

void TestExports::grainEllipsesRoundTrip()
{
    // Three grains of awkward numbers (thin, negative angle, at 90 degrees) and a clicked point.
    const QByteArray data = "Tarnwick data: \r\nName: grains\r\n"
                            " 1520  2340 \r\nGrain: 1520.3125 2339.75 61.5 40.25 33.75 7776.5\r\n"
                            " 1875  2012 \r\nGrain: 1874.6000000000001 2012.2 12.345678901234567 0.001 -71.3 0.0387\r\n"
                            " 2210  2466 \r\nGrain: 2210.1 2465.9 30 20 90 1884.9555921538758\r\n"
                            " 3000  1000 \r\n";
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("grains.txt"), data));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(4));
    const std::vector<DataPoint> points = TestDocument().Points();
    // One entry for each point, empty for the clicked one. The areas are numbers of their own: pi
    // x 61.5 x 40.25 is about 7776.6, not the 7776.5 given, so a reader that worked the area out
    // anew would be found out below.
    const std::vector<std::optional<Grain>> grains = TestDocument().PointGrains();
    QCOMPARE(std::count_if(grains.begin(), grains.end(), [](const auto &g) { return g.has_value(); }), 3);

    // The ellipse table is the last file type offered.
    const QString table = Path(QStringLiteral("grains.csv"));
    // Filters are counted from 0, so 1 is the second. Both types end in .csv: the type picked in
    // the dialog, and not the name, decides whether the grain columns are written.
    m_fixture.dialogs().AnswerSaveWithFilter(table, 1);
    DataCtl().mnuFileExportPoints->trigger();
    QCOMPARE(m_fixture.dialogs().LastSaveFilters().size(), 2);
    QCOMPARE(m_fixture.dialogs().LastSaveFilters().at(1), QStringLiteral("Points with grain ellipses, data units (*.csv)"));
    QVERIFY(Read(table).startsWith("x,y,Major,Minor,Angle,Area\r\n"));
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));

    m_fixture.dialogs().AnswerOpen(table);
    DataCtl().mnuFileImportPoints->trigger();
    const std::vector<DataPoint> back = TestDocument().Points();
    QCOMPARE(back.size(), points.size());
    // Compared with == because QCOMPARE lets floating-point numbers differ slightly.
    for (size_t k = 0; k < points.size(); ++k)
        QVERIFY(back[k].x == points[k].x && back[k].y == points[k].y);
    // The very grains: every number of every grain as it was.
    QCOMPARE(TestDocument().PointGrains(), grains);
    QVERIFY2(DataCtl().panInfoLine->text().contains(QStringLiteral("with 3 grains")),
             qPrintable(DataCtl().panInfoLine->text()));
}

void TestExports::dataFigureDrawsGrainOutlines()
{
    // Two large grains on the data plot; the figure at the plot's size as PNG, with and without
    // their outlines.
    const QByteArray data = "Tarnwick data: \r\nName: two grains\r\n"
                            " 1000  1000 \r\nGrain: 1000 1000 300 150 30 141371.66941154070\r\n"
                            " 2500  1800 \r\nGrain: 2500 1800 250 200 -60 157079.63267948966\r\n";
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("two.txt"), data));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(2));
    int counts[2] = {0, 0};
    for (const bool on : {true, false}) {
        FigureChoice choice;
        choice.format = FigureFormat::Png;
        choice.paperMm = QSizeF();
        // At 96 dots per inch a pixel of the plot becomes one pixel of the figure.
        choice.dpi = 96;
        choice.grainOutlines = on;
        AnswerFigureDialog(m_fixture.dialogs(), choice);
        const QString png = Path(on ? QStringLiteral("with.png") : QStringLiteral("without.png"));
        m_fixture.dialogs().AnswerSave(png);
        DataCtl().mnuFileExportFigure->trigger();
        QImage image;
        QVERIFY(image.load(png));
        int &n = counts[on ? 0 : 1];
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // White has a blue of 255 and is not counted. An edge pixel half orange and half
                // white is about (255, 223, 127) and is counted; with less than about two fifths
                // of orange its blue passes 150 and it is not.
                const QColor c = image.pixelColor(x, y);
                // The outline's orange (0xFFC000), allowing for its antialiased edge.
                n += c.red() > 180 && c.green() > 120 && c.blue() < 150;
            }
    }
    QVERIFY2(counts[0] > 100, qPrintable(QString::number(counts[0])));
    QCOMPARE(counts[1], 0);
}

void TestExports::badImportKeepsDataset()
{
    LoadWorkedExample();
    m_fixture.dialogs().AnswerOpen(
        WriteTestFile(m_dir, QStringLiteral("bad.csv"), "x,y\r\n1,2\r\n3,four\r\n5,6\r\n"));
    DataCtl().mnuFileImportPoints->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(3));
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("quartzite A"));
    QVERIFY2(m_fixture.dialogs().LastMessage().contains(QStringLiteral("Line 3")),
             qPrintable(m_fixture.dialogs().LastMessage()));
}

void TestExports::importIsOneUndoableEdit()
{
    QByteArray table("x,y\r\n");
    // Three rows more than a dataset can hold, at separate places: k = 3001 gives the point 1,1.
    for (int k = 0; k < kMaxPoints + 3; ++k)
        table += QByteArray::number(k % 3000) + ',' + QByteArray::number(k / 3000) + "\r\n";
    m_fixture.dialogs().AnswerOpen(WriteTestFile(m_dir, QStringLiteral("many.csv"), table));
    DataCtl().mnuFileImportPoints->trigger();
    QCOMPARE(int(TestDocument().State().gPoints.size()), kMaxPoints);
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("3 points were not read")));
    QAction *undo = Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditUndo"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Import Points"));
    QVERIFY(TestDataWindow()->isWindowModified());
    // Undone, the new dataset is empty, as it was before the points came: nothing to save.
    undo->trigger();
    QCOMPARE(TestDocument().State().gPoints.size(), size_t(0));
    // Undo leaves the name that the import gave; it takes back the points.
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("many"));
    QVERIFY(!TestDataWindow()->isWindowModified());
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    Find<QAction>(TestDataWindow(), QStringLiteral("mnuEditRedo"))->trigger();
    QCOMPARE(int(TestDocument().State().gPoints.size()), kMaxPoints);
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral(" 32767"));
    QVERIFY(TestDataWindow()->isWindowModified());
}

void TestExports::figures_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fryWindow");
    // First bytes the written file must have, which tell its real format whatever its name.
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("Fry plot as SVG") << int(FigureFormat::Svg) << "f.svg" << true << QByteArray("<?xml");
    QTest::newRow("Fry plot as PDF") << int(FigureFormat::Pdf) << "f.pdf" << true << QByteArray("%PDF");
    QTest::newRow("data plot as PNG") << int(FigureFormat::Png) << "d.png" << false << QByteArray("\x89PNG");
    // The name's ending wins over the dialog's format.
    QTest::newRow("SVG chosen, named .pdf")
        << int(FigureFormat::Svg) << "g.pdf" << true << QByteArray("%PDF");
}

void TestExports::figures()
{
    QFETCH(int, format);
    QFETCH(QString, file);
    QFETCH(bool, fryWindow);
    QFETCH(QByteArray, start);
    LoadWorkedExample();
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat(format), QSizeF(), 300, true});
    m_fixture.dialogs().AnswerSave(Path(file));
    (fryWindow ? FryCtl().mnuFileExportFigure : DataCtl().mnuFileExportFigure)->trigger();
    const QByteArray bytes = Read(Path(file));
    QVERIFY2(bytes.startsWith(start), bytes.left(16).constData());
    if (file.endsWith(QLatin1String(".svg"))) {
        // The legend names the hand fit with its angle to one decimal; the axes are in data units.
        const QString text = SvgText(bytes);
        // R is the hand fit's 412.5 / 236.75 = 1.742, shown with two decimals.
        QVERIFY2(text.contains(QStringLiteral("Hand fit: R = 1.74, angle to reference line -44.0°")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Reference line at 12.5° to the x axis")));
        QVERIFY(text.contains(QStringLiteral("x (data units)")));
        QVERIFY(
            text.contains(QStringLiteral("Fry plot of quartzite A: 3 points, 6 centre-to-centre vectors.")));
    }
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("Wrote figure")));
}

// Every kind of figure through the one export path: the Save dialog offers the name with the
// format's filter, the name's ending picks the format, the file is written and said so; a PNG
// past the pixel limit is refused before the figure is even drawn, and a cancelled dialog
// draws and writes nothing.
void TestExports::everyKindThroughTheExportPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format"); // as the figure dialog chose it
    QTest::addColumn<QString>("file");
    // 0 keeps the drawing's own size of 400 x 300.
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<QByteArray>("start"); // of the file written; empty: nothing written
    for (const QString &kind : kFigureKinds) {
        // Kept in a variable because constData() points into it: the bytes must last until the
        // rows below have their names.
        const QByteArray tag = kind.toUtf8();
        QTest::addRow("%s as SVG", tag.constData()) << kind << int(FigureFormat::Svg) << "f.svg" << 0.0
                                                    << QByteArray("<?xml");
        QTest::addRow("%s as PDF", tag.constData()) << kind << int(FigureFormat::Pdf) << "f.pdf" << 0.0
                                                    << QByteArray("%PDF");
        QTest::addRow("%s as PNG", tag.constData()) << kind << int(FigureFormat::Png) << "f.png" << 0.0
                                                    << QByteArray("\x89PNG");
        QTest::addRow("%s, PNG chosen, named .svg", tag.constData())
            << kind << int(FigureFormat::Png) << "g.svg" << 0.0 << QByteArray("<?xml");
        // A metre wide at 1000 dpi: about 39 000 pixels across.
        QTest::addRow("%s as a PNG past the limit", tag.constData())
            << kind << int(FigureFormat::Png) << "big.png" << 1000.0 << QByteArray();
        // The limit is one of pixels, so the same width that is refused as a PNG goes through as
        // an SVG.
        QTest::addRow("%s as an SVG a metre wide", tag.constData())
            << kind << int(FigureFormat::Svg) << "big.svg" << 1000.0 << QByteArray("<?xml");
    }
}

void TestExports::everyKindThroughTheExportPath()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    QFETCH(QString, file);
    QFETCH(double, widthMm);
    QFETCH(QByteArray, start);
    FigureOptions options;
    options.format = FigureFormat(format);
    // 1000 mm at 1000 dpi are about 39 370 pixels across, and 300 units at 96 to the inch are 3125
    // down: 123 megapixels, just over the limit of 120. A lower resolution or height would let the
    // row through.
    options.dpi = widthMm > 0 ? 1000 : 150;
    int drawn = 0;
    const auto draw = [&] {
        ++drawn;
        FigureDrawing drawing = FigureOfKind(kind, QSizeF(400, 300));
        // Millimetres to units of 1/96 inch: 1000 mm are about 3779.5.
        if (widthMm > 0)
            drawing.size = QSizeF(widthMm * 96 / 25.4, 300);
        return drawing;
    };
    const QString what = QStringLiteral("the test figure");
    auto &dialogs = m_fixture.dialogs();
    const QString path = Path(file);
    // The kinds share the file names, so a file from an earlier row could pass for this one's, or
    // make a refused export look written.
    QFile::remove(path);

    dialogs.AnswerSave(path);
    const FigureExport done = ExportFigureFile(
        TestDataset(), TestDataWindow(), QStringLiteral("offered.") + FigureSuffix(FigureFormat(format)),
        options, draw, what);
    // The proposal follows the chosen format even where the answer has another ending: for g.svg
    // it is offered.png.
    QCOMPARE(dialogs.LastSaveProposal(), QStringLiteral("offered.") + FigureSuffix(FigureFormat(format)));
    QCOMPARE(dialogs.LastSaveFilters().size(), qsizetype(1));
    QVERIFY(dialogs.LastSaveFilters().first().contains(QStringLiteral("*.") + FigureSuffix(FigureFormat(format))));
    QVERIFY(done.chosen);
    QCOMPARE(done.path, path);
    // Once even for the refused PNG: the size that is held against the limit comes with the
    // drawing.
    QCOMPARE(drawn, 1);
    const QString line = FigureExportLine(done, what);
    if (start.isEmpty()) {
        QVERIFY(!done.saved);
        QVERIFY(!QFile::exists(path));
        QVERIFY2(line.contains(QStringLiteral("beyond the limit of 120 megapixels")), qPrintable(line));
    } else {
        QVERIFY(done.refusal.isEmpty());
        // saved is looked into only after the test that it holds something, which is why the order
        // matters.
        QVERIFY(done.saved && done.saved->saved());
        const QByteArray bytes = Read(path);
        QVERIFY2(bytes.startsWith(start), bytes.left(16).constData());
        QCOMPARE(line, QStringLiteral("Wrote the test figure to %1").arg(QDir::toNativeSeparators(path)));
    }

    // Cancelled: nothing drawn, nothing written, nothing to say.
    QFile::remove(path);
    dialogs.AnswerSave(std::nullopt);
    const FigureExport cancelled =
        ExportFigureFile(TestDataset(), TestDataWindow(), QStringLiteral("offered.svg"), options, draw, what);
    QVERIFY(!cancelled.chosen);
    QCOMPARE(drawn, 1);
    QVERIFY(!QFile::exists(path));
    QVERIFY(FigureExportLine(cancelled, what).isEmpty());
}

void TestExports::figureDialogSetsSizeAndResolution()
{
    // The data window's dialog offers the photograph; 80 x 60 mm at 300 dpi is 945 x 709 pixels.
    LoadWorkedExample();
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) {
        // isVisible() is true for a box only when its dialog is shown too, so the checks wait for
        // the window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Figure"));
        QVERIFY(Find<QCheckBox>(&dialog, QStringLiteral("chkFigurePhotograph"))->isVisible());
        QVERIFY(Find<QComboBox>(&dialog, QStringLiteral("cboFigureFormat"))->isVisible());
        // Rejected, so no Save dialog follows and no file name is queued for it.
        dialog.reject();
    });
    DataCtl().mnuFileExportFigure->trigger();
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Png, QSizeF(80, 60), 300, {}});
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("sized.png")));
    DataCtl().mnuFileExportFigure->trigger();
    const QImage image = QImage::fromData(Read(Path(QStringLiteral("sized.png"))), "PNG");
    // 80 / 25.4 x 300 = 944.9 and 60 / 25.4 x 300 = 708.7, each rounded to a whole pixel.
    QCOMPARE(image.size(), QSize(945, 709));
    // 300 dots per inch are 300 / 0.0254 = 11 811 per metre, so the file itself tells its printed
    // size.
    QCOMPARE(image.dotsPerMeterX(), 11811);

    // The same size as SVG states it in millimetres.
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Svg, {}, {}, {}});
    // The size was left unset in this choice, so 80 x 60 mm has to come from the last export, made
    // from the other window.
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("sized.svg")));
    FryCtl().mnuFileExportFigure->trigger();
    const QByteArray svg = Read(Path(QStringLiteral("sized.svg")));
    static const QRegularExpression size(QStringLiteral("<svg width=\"([\\d.]+)mm\" height=\"([\\d.]+)mm\""));
    const auto m = size.match(QString::fromUtf8(svg));
    QVERIFY2(m.hasMatch(), svg.left(300).constData());
    // Tight enough to catch a size rounded to whole pixels of 1/96 inch: 302 of them are 79.90 mm,
    // not 80.
    QVERIFY(std::fabs(m.captured(1).toDouble() - 80) < 0.03);
    QVERIFY(std::fabs(m.captured(2).toDouble() - 60) < 0.03);
}

// A PNG figure beyond the picture limit is refused at once with its size, and nothing is written;
// one within it is written.
void TestExports::figurePixelsBounded_data()
{
    QTest::addColumn<QSizeF>("paperMm");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("written");
    // 1000 mm at 1000 dpi are 39 370 pixels a side, 1550 megapixels; at 300 dpi 11 811 a side,
    // 139.5 megapixels, still over the limit of 120. The last row has 3543 x 2362, about 8.4.
    QTest::newRow("1000 x 1000 mm at 1000 dpi") << QSizeF(1000, 1000) << 1000 << false;
    QTest::newRow("1000 x 1000 mm at 300 dpi") << QSizeF(1000, 1000) << 300 << false;
    QTest::newRow("300 x 200 mm at 300 dpi") << QSizeF(300, 200) << 300 << true;
}

void TestExports::figurePixelsBounded()
{
    QFETCH(QSizeF, paperMm);
    QFETCH(int, dpi);
    QFETCH(bool, written);
    LoadWorkedExample();
    const QString path = Path(QStringLiteral("bounded.png"));
    // The rows share this name, and a file left by one would spoil the check of the next.
    QFile::remove(path);
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Png, paperMm, dpi, {}});
    m_fixture.dialogs().AnswerSave(path);
    QElapsedTimer timer;
    timer.start();
    DataCtl().mnuFileExportFigure->trigger();
    const QString line = DataCtl().panInfoLine->text();
    QCOMPARE(QFileInfo::exists(path), written);
    if (written) {
        QVERIFY(line.contains(QStringLiteral("Wrote figure")));
        return;
    }
    // The pixel counts in the middle differ from row to row, so just the start and the end are
    // compared.
    QVERIFY2(line.startsWith(QStringLiteral("The figure would be ")) &&
                 line.endsWith(QStringLiteral(" pixels, beyond the limit of 120 megapixels: choose a smaller size or "
                                              "fewer dots per inch. Nothing was exported.")),
             qPrintable(line));
    // Refused before anything is drawn: the window is not held.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void TestExports::figureDialogRemembersAndCancels()
{
    LoadWorkedExample();
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Pdf, QSizeF(), 150, false});
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("first.pdf")));
    FryCtl().mnuFileExportFigure->trigger();
    QVERIFY(Read(Path(QStringLiteral("first.pdf"))).startsWith("%PDF"));
    // Opened again, from the other window, the dialog shows the last choices; cancelled, it
    // asks for no file name and writes nothing.
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) {
        QCOMPARE(Find<QComboBox>(&dialog, QStringLiteral("cboFigureFormat"))->currentIndex(),
                 int(FigureFormat::Pdf));
        QCOMPARE(Find<QSpinBox>(&dialog, QStringLiteral("spnFigureDpi"))->value(), 150);
        QVERIFY(!Find<QCheckBox>(&dialog, QStringLiteral("chkFigureLegend"))->isChecked());
        QVERIFY(Find<QRadioButton>(&dialog, QStringLiteral("optFigurePlotSize"))->isChecked());
        QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("cmdFigureCancel")), Qt::LeftButton);
    });
    // Queued as a trap: had the export gone on after Cancel, it would have written second.pdf.
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("second.pdf")));
    DataCtl().mnuFileExportFigure->trigger();
    QVERIFY(!QFile::exists(Path(QStringLiteral("second.pdf"))));
    // The queued name is still waiting: the Save dialog was never asked.
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Svg, {}, 300, true});
    DataCtl().mnuFileExportFigure->trigger();
    QVERIFY(QFile::exists(Path(QStringLiteral("second.pdf"))));
}

void TestExports::figureShowsScaleAndNoStrain()
{
    // A dataset with a scale, and an objective fit that found no strain: the axes in the scale's
    // unit, the legend saying so with no interval of angles.
    LoadWorkedExample();
    // The fit is set by hand, not run, so the text of the legend is known to the digit: 1.034 is
    // shown as 1.03, and 1.12 and 500 as they stand.
    EditState([](DocumentState &s) {
        s.scale = LengthScale{100, LengthUnit::Millimetre};
        s.objectiveFit.ok = true;
        s.objectiveFit.ratio = 1.034;
        s.objectiveFit.angle = 0.5;
        s.objectiveFit.major = 300;
        s.objectiveFit.minor = 290;
        s.objectiveFit.passes = 3;
        s.objectiveRevision = s.revision;
        s.objectiveFit.region.noStrain = true;
        s.objectiveFit.region.ratioHigh = 1.12;
        s.objectiveFit.resamplesUsed = 500;
        s.objectiveFit.region.ok = true;
        s.objectiveFit.used = 3;
    });
    AnswerFigureDialog(m_fixture.dialogs(), {FigureFormat::Svg, QSizeF(), 300, true});
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("scaled.svg")));
    FryCtl().mnuFileExportFigure->trigger();
    const QString text = SvgText(Read(Path(QStringLiteral("scaled.svg"))));
    QVERIFY2(text.contains(QStringLiteral("x (mm)")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("data units")));
    const QString noStrain =
        QStringLiteral("Objective fit: no strain detected (R = 1.03, 95 %: up to 1.12, from 500 resamples)");
    QVERIFY2(text.contains(noStrain), qPrintable(text));
    // Cuts the text right after the entry. The next legend entry has to follow at once; an
    // interval of angles would stand in between.
    const QString after = text.mid(text.indexOf(noStrain) + noStrain.size());
    QVERIFY2(after.startsWith(QStringLiteral(" Reference line")), qPrintable(after));
}

void TestExports::copyCarriesObjectiveEllipseAndSvg()
{
    TestDocument().AppendPoints(StrainedCentres(200, 3000, 3));
    FryCtl().spnZoom->setValue(90);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    // The fit runs on after trigger() returns, and its menu item is disabled meanwhile; waiting
    // for the item with the event loop running lets the result arrive, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 30000);
    QVERIFY(TestDocument().State().objectiveFit.ok);
    FryCtl().mnuFileCopyFryPlot->trigger();
    // The clipboard owns this object, so it must not be deleted or kept past the next change of
    // the clipboard.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QVERIFY(mime->hasFormat(QStringLiteral("image/svg+xml")));
    QVERIFY(mime->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    const QImage copied = qvariant_cast<QImage>(mime->imageData());
    QCOMPARE(copied.size(), FryCtl().picFryPlot->Image().size());
    // The dashed objective ellipse is in the copy, though not in the retained drawing.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0x80, 0)), 0);
    QVERIFY(CountColour(copied, qRgb(0, 0x80, 0)) > 20);
}

void TestExports::printWithoutPrinterOffersPdf()
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a printer: the test would really print");
    LoadWorkedExample();
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("fry.pdf")));
    FryCtl().mnuFilePrint->trigger();
    QVERIFY(Read(Path(QStringLiteral("fry.pdf"))).startsWith("%PDF"));
    QVERIFY(FryCtl().panInfoLine->text().contains(QStringLiteral("saved as")));
    // Declining the offer prints nothing and says so.
    m_fixture.dialogs().AnswerSave(std::nullopt);
    // Printed from the data window this time: the message appears in the window whose menu was
    // used, as above.
    DataCtl().mnuFilePrint->trigger();
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("nothing was printed")));
}

void TestExports::printFigureWithoutPrinter()
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a printer: the test would really print");
    // Beyond 20 000 dots the print carries them as a picture at the dialog's resolution: the
    // plot's pixels times 300 / 96, not the screen's.
    TestDocument().AppendPoints(StrainedCentres(150, 3000, 3));
    // n points give n x (n - 1) dots. With the limit of 20 000, 142 points are the fewest that
    // pass it: 142 x 141 = 20 022. Without this check a smaller dataset would be drawn as separate
    // dots, and the picture looked for below would be missing.
    QVERIFY(int64_t(TestDocument().State().gPoints.size()) *
                (int64_t(TestDocument().State().gPoints.size()) - 1) >
            kMaxVectorDots);
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Print Figure"));
        QVERIFY(!Find<QComboBox>(&dialog, QStringLiteral("cboFigureFormat"))->isVisible());
        QVERIFY(!Find<QCheckBox>(&dialog, QStringLiteral("chkFigurePhotograph"))->isVisible());
        QTest::keyClick(Find<QRadioButton>(&dialog, QStringLiteral("optFigurePlotSize")), Qt::Key_Space);
        Type(Find<QSpinBox>(&dialog, QStringLiteral("spnFigureDpi")), QStringLiteral("300"));
        QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("cmdFigureOK")), Qt::LeftButton);
    });
    m_fixture.dialogs().AnswerSave(Path(QStringLiteral("figure.pdf")));
    Find<QAction>(TestFryWindow(), QStringLiteral("mnuFilePrintFigure"))->trigger();
    const QByteArray pdf = Read(Path(QStringLiteral("figure.pdf")));
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(FryCtl().panInfoLine->text().contains(QStringLiteral("saved as")));
    const QSize plot = FryCtl().picFryPlot->size();
    // 300 / 96 is 3.125, so a plot 400 pixels wide gives 1250. Dividing by 96.0 keeps the
    // fraction, which lround then rounds to the nearest pixel.
    const QSize expected(int(std::lround(plot.width() * 300 / 96.0)),
                         int(std::lround(plot.height() * 300 / 96.0)));
    QVERIFY2(PdfImageSizes(pdf).contains(expected), qPrintable(QStringLiteral("%1 x %2 not among %3 pictures")
                                                                   .arg(expected.width())
                                                                   .arg(expected.height())
                                                                   .arg(PdfImageSizes(pdf).size())));
    // The data window's item prints the data plot; cancelled, nothing is printed.
    m_fixture.dialogs().HandleModalDialog([](QDialog &dialog) { dialog.reject(); });
    Find<QAction>(TestDataWindow(), QStringLiteral("mnuFilePrintFigure"))->trigger();
    // Looks at the data window's own message line: the one of the FryPlot window still has the
    // text from the print before.
    QVERIFY(!DataCtl().panInfoLine->text().contains(QStringLiteral("saved as")));
}

// A full application object with a GUI: the windows and the clipboard need one.
QTEST_MAIN(TestExports)
#include "tst_exports.moc"
