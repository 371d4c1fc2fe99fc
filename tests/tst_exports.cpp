// Exports through the windows' menus: results, points both ways, figures, the clipboard and
// printing without a printer.

#include "csvrows.h"
#include "fixture.h"
#include "workedexample.h"

#include "core/output/resultsreport.h"
#include "core/strain/objectivefit.h"
#include "platform/printing.h"

#include <QClipboard>
#include <QDate>
#include <QMimeData>
#include <QPrinterInfo>

using namespace fry;
using namespace fry::test;

class TestExports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void resultsOfWorkedExample_data();
    void resultsOfWorkedExample();
    void pointsRoundTrip();
    void badImportKeepsDataset();
    void importIsOneUndoableEdit();
    void figures_data();
    void figures();
    void copyCarriesObjectiveEllipseAndSvg();
    void printWithoutPrinterOffersPdf();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    void LoadWorkedExample();
    static QByteArray Read(const QString &path);
    ProgramFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestExports::init()
{
    m_fixture.Start();
}

void TestExports::cleanup()
{
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

QByteArray TestExports::Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestExports::LoadWorkedExample()
{
    platform::script::AnswerOpen(WriteTestFile(m_dir, QStringLiteral("quartzite-A.txt"), kWorkedExample));
    DataCtl().mnuFileOpen->trigger();
    QCOMPARE(gNumPoints, int16_t(3));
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
    platform::script::AnswerSave(Path(file));
    (fryWindow ? FryCtl().mnuFileExportResults : DataCtl().mnuFileExportResults)->trigger();
    const QString text = QString::fromUtf8(Read(Path(file)));
    QVERIFY2(text.contains(QStringLiteral("quartzite A")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("quartzite-A.txt")));
    QVERIFY(text.contains(QStringLiteral("412.5")));
    if (file.endsWith(QLatin1String(".csv"))) {
        QCOMPARE(text.count(QStringLiteral("\r\n")), 2);
        const auto rows = CsvRows(text.toUtf8());
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[1].size(), rows[0].size());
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
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("Wrote results")));
}

void TestExports::pointsRoundTrip()
{
    LoadWorkedExample();
    const std::vector<DataPoint> before(gPoints.begin() + 1, gPoints.begin() + 1 + gNumPoints);
    platform::script::AnswerSave(Path(QStringLiteral("p.csv")));
    DataCtl().mnuFileExportPoints->trigger();
    QCOMPARE(Read(Path(QStringLiteral("p.csv"))).left(5), QByteArray("x,y\r\n"));
    DataCtl().mnuFileNew->trigger();
    QCOMPARE(gNumPoints, int16_t(0));
    platform::script::AnswerOpen(Path(QStringLiteral("p.csv")));
    DataCtl().mnuFileImportPoints->trigger();
    QCOMPARE(int(gNumPoints), int(before.size()));
    for (size_t k = 0; k < before.size(); ++k) {
        QCOMPARE(gPoints[k + 1].x, before[k].x);
        QCOMPARE(gPoints[k + 1].y, before[k].y);
    }
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("p"));
    // Imported points are in no data file yet: the dataset counts as unsaved.
    QVERIFY(frmData->isWindowModified());
    // The Fry plot shows the imported points: 6 vectors, each a dot of 2 x 2 pixels.
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 6 * 4);
}

void TestExports::badImportKeepsDataset()
{
    LoadWorkedExample();
    platform::script::AnswerOpen(
        WriteTestFile(m_dir, QStringLiteral("bad.csv"), "x,y\r\n1,2\r\n3,four\r\n5,6\r\n"));
    DataCtl().mnuFileImportPoints->trigger();
    QCOMPARE(gNumPoints, int16_t(3));
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("quartzite A"));
    QVERIFY2(platform::script::LastMessage().contains(QStringLiteral("Line 3")),
             qPrintable(platform::script::LastMessage()));
}

void TestExports::importIsOneUndoableEdit()
{
    QByteArray table("x,y\r\n");
    for (int k = 0; k < kMaxPoints + 3; ++k)
        table += QByteArray::number(k % 3000) + ',' + QByteArray::number(k / 3000) + "\r\n";
    platform::script::AnswerOpen(WriteTestFile(m_dir, QStringLiteral("many.csv"), table));
    DataCtl().mnuFileImportPoints->trigger();
    QCOMPARE(int(gNumPoints), kMaxPoints);
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("3 points were not read")));
    QAction *undo = Find<QAction>(frmData, QStringLiteral("mnuEditUndo"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Import Points"));
    QVERIFY(frmData->isWindowModified());
    // Undone, the new dataset is empty, as it was before the points came: nothing to save.
    undo->trigger();
    QCOMPARE(gNumPoints, int16_t(0));
    QCOMPARE(DataCtl().txtName->text(), QStringLiteral("many"));
    QVERIFY(!frmData->isWindowModified());
    QCOMPARE(CountColour(FryCtl().picFryPlot->Image(), qRgb(0, 0, 0)), 0);
    Find<QAction>(frmData, QStringLiteral("mnuEditRedo"))->trigger();
    QCOMPARE(int(gNumPoints), kMaxPoints);
    QCOMPARE(DataCtl().panNumData->text(), QStringLiteral(" 32767"));
    QVERIFY(frmData->isWindowModified());
}

void TestExports::figures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fryWindow");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("Fry plot as SVG") << "f.svg" << true << QByteArray("<?xml");
    QTest::newRow("Fry plot as PDF") << "f.pdf" << true << QByteArray("%PDF");
    QTest::newRow("data plot as PNG") << "d.png" << false << QByteArray("\x89PNG");
}

void TestExports::figures()
{
    QFETCH(QString, file);
    QFETCH(bool, fryWindow);
    QFETCH(QByteArray, start);
    LoadWorkedExample();
    platform::script::AnswerSave(Path(file));
    (fryWindow ? FryCtl().mnuFileExportFigure : DataCtl().mnuFileExportFigure)->trigger();
    const QByteArray bytes = Read(Path(file));
    QVERIFY2(bytes.startsWith(start), bytes.left(16).constData());
    if (file.endsWith(QLatin1String(".svg"))) {
        QVERIFY(bytes.contains("<svg"));
        QVERIFY(bytes.contains("Hand fit"));
    }
}

void TestExports::copyCarriesObjectiveEllipseAndSvg()
{
    TheDocument().AppendPoints(StrainedCentres(200, 3000, 3));
    FryCtl().spnZoom->setValue(90);
    FryCtl().mnuOptionsObjectiveFit->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FryCtl().mnuOptionsObjectiveFit->isEnabled(), 30000);
    QVERIFY(TheDocument().State().objectiveFit.estimate.ok);
    FryCtl().mnuFileCopyFryPlot->trigger();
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
    platform::script::AnswerSave(Path(QStringLiteral("fry.pdf")));
    FryCtl().mnuFilePrint->trigger();
    QVERIFY(Read(Path(QStringLiteral("fry.pdf"))).startsWith("%PDF"));
    QVERIFY(FryCtl().panInfoLine->text().contains(QStringLiteral("saved as")));
    // Declining the offer prints nothing and says so.
    platform::script::AnswerSave(std::nullopt);
    DataCtl().mnuFilePrint->trigger();
    QVERIFY(DataCtl().panInfoLine->text().contains(QStringLiteral("nothing was printed")));
}

QTEST_MAIN(TestExports)
#include "tst_exports.moc"
