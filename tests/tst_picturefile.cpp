#include "core/formats/picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

#include <thread>

using namespace fry;

namespace {

// Low byte first, as GIF stores its sizes: 12000 is 0x2EE0 and goes out as E0 2E.
void AppendLe16(QByteArray &out, int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// A GIF of 256 grey levels whose pixels are all literal codes: 9-bit codes with a clear code
// before the code table would grow, so no compressor is needed.
QByteArray MakeGif(int width, int height)
{
    QByteArray gif("GIF89a");
    AppendLe16(gif, width);
    AppendLe16(gif, height);
    gif += char(0xF7); // global colour table of 256 entries
    gif += '\0';
    gif += '\0';
    // Entry k is the grey with k in all three channels, 768 bytes in all.
    for (int k = 0; k < 256; ++k)
        gif += QByteArray(3, char(k));
    gif += ',';
    AppendLe16(gif, 0);
    AppendLe16(gif, 0);
    AppendLe16(gif, width);
    AppendLe16(gif, height);
    gif += '\0';
    // Eight bits of data make the codes start at 9 bits, with 256 as the clear code and 257 as the
    // end code.
    gif += char(8); // code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    const auto put = [&](int code) {
        // GIF packs codes from the low bit up, so a new code goes above the bits still waiting. At
        // most 7 wait, so 16 bits are the most held here. The first 256 writes a zero byte and
        // leaves a single 1 bit.
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A decoder adds a table entry for each code after the first that follows a clear: 250
            // literals bring the table from 258 to 507 entries, below the 512 at which codes would
            // grow to 10 bits.
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            // The mask keeps each value below 256, so a pixel can't be taken for the clear or end
            // code.
            put((x * 3 + y * 5) & 0xFF);
            ++sinceClear;
        }
    put(257);
    // The rest of the last code goes out in a byte filled up with zero bits.
    if (bitCount > 0)
        codes += char(bits & 0xFF);
    // Image data is stored in blocks of at most 255 bytes, each with its length in front, since
    // the length has to fit in one byte.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    // A block of length zero ends the image data and the semicolon ends the file. The rows that
    // chop bytes off a GIF count on these being the last two.
    gif += '\0';
    gif += ';';
    return gif;
}

// Noise, so that every format needs many bytes and a cut always loses pixels.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes the same noise at each call, so rows that encode the picture again get
    // the same pixels.
    QRandomGenerator generator(9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, generator.generate() & 0xFFFFFF);
    return image;
}

// Returns the encoded file as bytes, or an empty array if the writer fails, which the size check
// in wholeAndTruncated_data() catches.
QByteArray Encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The QByteArray makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    if (format == QByteArray("jpg"))
        writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wholeAndTruncated_data();
    void wholeAndTruncated();
    void size_data();
    void size();
    void declaredCanvas_data();
    void declaredCanvas();
    void notAFile();
    void workerThreads();

private:
    // One folder for all tests. Rows that share a name, such as picture.jpg, write over each
    // other's file, which works because each row writes its own just before reading it.
    QTemporaryDir mDir;
    QString write(const QString &name, const QByteArray &bytes);
};

void TestPictureFile::initTestCase()
{
    QVERIFY(mDir.isValid());
}

QString TestPictureFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too, or a whole picture might be cut by a full disk and
    // blamed on the reader. The empty path tells the caller.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestPictureFile::wholeAndTruncated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    const QImage image = Pattern(200, 150);
    const QList<std::pair<QString, QByteArray>> pictures = {
        {QStringLiteral("bmp"), Encoded(image, "bmp")},
        {QStringLiteral("bmp 8-bit"), Encoded(image.convertToFormat(QImage::Format_Indexed8), "bmp")},
        {QStringLiteral("gif"), MakeGif(200, 150)},
        {QStringLiteral("png"), Encoded(image, "png")},
        {QStringLiteral("jpg"), Encoded(image, "jpg")},
        {QStringLiteral("jpg progressive"), Encoded(image, "jpg", true)},
    };
    for (const auto &[format, bytes] : pictures) {
        QVERIFY2(bytes.size() > 1000, qPrintable(format));
        const QString file = QStringLiteral("picture.") + format.left(3);
        QTest::addRow("%s whole", qPrintable(format)) << file << bytes << true;
        QTest::addRow("%s 90%%", qPrintable(format)) << file << bytes.left(bytes.size() * 9 / 10) << false;
        QTest::addRow("%s half", qPrintable(format)) << file << bytes.left(bytes.size() / 2) << false;
        // PNG and JPEG end in a marker after the last pixel: without its last byte the
        // picture is still whole. A BMP's last byte is a pixel.
        if (format != QLatin1String("gif"))
            QTest::addRow("%s one byte short", qPrintable(format))
                << file << bytes.chopped(1) << !format.startsWith(QLatin1String("bmp"));
    }
    // The GIF's last byte is the trailer: without it the image data is still whole.
    QTest::newRow("gif without trailer") << "picture.gif" << MakeGif(200, 150).chopped(1) << true;
    QTest::newRow("gif without its last data block")
        << "picture.gif" << MakeGif(200, 150).chopped(3) << false;
    QTest::newRow("png named .jpg") << "png.jpg" << Encoded(image, "png") << true;
    // Qt's reader shows the scans it has without a word; the picture is not whole.
    const QByteArray progressive = Encoded(image, "jpg", true);
    QTest::newRow("jpg progressive cut before its last scan")
        << "picture.jpg" << progressive.left(progressive.lastIndexOf("\xFF\xDA")) << false;
    QTest::newRow("jpg with bytes after its end")
        << "picture.jpg" << Encoded(image, "jpg") + "trailing" << true;
    // A header claiming 10000 x 10000 pixels over the scan of this picture: its data cannot
    // cover that frame, which would be decoded grey (4 x 10^8 bytes) from a file of a few KB.
    for (const bool progressive : {false, true}) {
        QByteArray claimed = Encoded(image, "jpg", progressive);
        const qsizetype frame = claimed.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
        QVERIFY(frame > 0);
        claimed[frame + 5] = char(10000 >> 8);
        claimed[frame + 6] = char(10000 & 255);
        claimed[frame + 7] = char(10000 >> 8);
        claimed[frame + 8] = char(10000 & 255);
        QTest::addRow("jpg%s claiming 10000 x 10000", progressive ? " progressive" : "")
            << "claimed.jpg" << claimed << false;
    }
    QTest::newRow("text") << "notes.png" << QByteArray("Tarnwick data: \r\n1 2\r\n") << false;
    QTest::newRow("empty") << "empty.bmp" << QByteArray() << false;
}

void TestPictureFile::wholeAndTruncated()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const QString path = write(name, bytes);
    QVERIFY(!path.isEmpty());
    const PictureRead read = ReadPictureFile(path);
    if (valid) {
        QCOMPARE(read.error, QString());
        QCOMPARE(read.image.size(), QSize(200, 150));
        // Whatever the file holds, 8-bit pixels or a GIF palette included, the picture comes back
        // in this one format.
        QCOMPARE(read.image.format(), QImage::Format_RGB32);
    } else {
        QCOMPARE(read.error, QStringLiteral("invalid picture file"));
        QVERIFY(read.image.isNull());
    }
}

void TestPictureFile::size_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("error");
    // Both are refused by Qt's default limit of 128 MB of decoded picture.
    QImage png(7000, 7000, QImage::Format_RGB32);
    // Decoded at 4 bytes a pixel, this is 196 MB, yet its 49 megapixels lie well within the limit
    // of 120.
    png.fill(qRgb(90, 140, 200));
    QTest::newRow("7000 x 7000 PNG") << "big.png" << png << "";
    QImage jpeg(8256, 5504, QImage::Format_RGB32);
    // About 45 megapixels, or 182 MB decoded.
    jpeg.fill(qRgb(200, 140, 90));
    QTest::newRow("8256 x 5504 JPEG") << "camera.jpg" << jpeg << "";
    // Over the limit: refused from the header's size, before anything is decoded.
    QImage huge(12000, 11000, QImage::Format_Mono);
    // One bit per pixel keeps the source at 16.5 MB, where 32 bits would take 528 MB; the 132
    // megapixels are what has to be refused.
    huge.fill(0);
    QTest::newRow("12000 x 11000 PNG")
        << "huge.png" << huge << "picture too large (12000 x 11000 pixels; the limit is 120 megapixels)";
}

void TestPictureFile::size()
{
    QFETCH(QString, name);
    QFETCH(QImage, image);
    QFETCH(QString, error);
    const QString path = mDir.filePath(name);
    // With no format given, Qt takes it from the extension, so the names in the rows decide
    // between PNG and JPEG.
    QVERIFY(image.save(path, nullptr, 50));
    const QSize expected = image.size();
    image = QImage(); // only one large picture in memory at a time
    const PictureRead read = ReadPictureFile(path);
    QCOMPARE(read.error, error);
    if (error.isEmpty())
        QCOMPARE(read.image.size(), expected);
    else
        QVERIFY(read.image.isNull());
    // Removed at once, so the large files do not gather in the folder until the end of the run.
    QFile::remove(path);
}

void TestPictureFile::declaredCanvas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QSize>("size"); // of the picture read, when there is no error
    // Builds the expected text with the program's own function, so these rows check the size that
    // is reported; the wording itself is spelled out in size_data().
    const auto tooLarge = [](int w, int h) { return PictureTooLargeMessage(QSize(w, h)); };

    // Qt's readers of these formats refuse such canvases without telling their size: the
    // header's size is read here, so that the message says what is wrong.
    QByteArray gif = MakeGif(4, 4);
    // Bytes 6 to 9 hold the width and height of the GIF's screen, and all ones make 65535 for
    // both.
    gif[6] = gif[7] = gif[8] = gif[9] = char(0xFF);
    QTest::newRow("GIF declaring 65535 x 65535") << "big.gif" << gif << tooLarge(65535, 65535) << QSize();
    QByteArray screen = MakeGif(4, 4);
    // Only the screen's size is changed; the image inside still says 4 x 4, so a check of the
    // image alone would let the file through.
    screen[6] = char(12000 & 0xFF);
    screen[7] = char(12000 >> 8);
    screen[8] = char(11000 & 0xFF);
    screen[9] = char(11000 >> 8);
    QTest::newRow("GIF of a small image on a 12000 x 11000 screen")
        << "screen.gif" << screen << tooLarge(12000, 11000) << QSize();
    QTest::newRow("PPM declaring 60000 x 60000")
        << "big.ppm" << QByteArray("P6\n60000 60000\n255\n") + QByteArray(4096, '\x40')
        << tooLarge(60000, 60000) << QSize();
    // The comment line has to be skipped as a whole, or its 2400 would be taken for the width.
    // 20000 x 7000 is 140 megapixels.
    QTest::newRow("PGM with a comment in its header")
        << "big.pgm" << QByteArray("P5\n# scanned at 2400 dpi\n20000 7000\n255\n") + QByteArray(100, '\0')
        << tooLarge(20000, 7000) << QSize();
    QTest::newRow("plain PBM") << "big.pbm" << QByteArray("P1 15000 9000\n0 1 0 1\n") << tooLarge(15000, 9000)
                               << QSize();
    // The width does not fit an int, so it is expected to stop at 2147483647; if it wrapped round
    // it could look small enough to accept.
    QTest::newRow("PPM past 32-bit sizes")
        << "huge.ppm" << QByteArray("P6 99999999999 2\n255\n") << tooLarge(2147483647, 2) << QSize();
    QByteArray bmp = Encoded(Pattern(4, 4), "bmp");
    // A BMP header keeps the width at byte 18 and the height at byte 22, both as signed 32-bit
    // numbers with the low byte first.
    qToLittleEndian<qint32>(20000, bmp.data() + 18);
    qToLittleEndian<qint32>(20000, bmp.data() + 22);
    QTest::newRow("BMP declaring 20000 x 20000") << "big.bmp" << bmp << tooLarge(20000, 20000) << QSize();
    // Its pixels would be missing too; the size is the first thing wrong.
    qToLittleEndian<qint32>(12000, bmp.data() + 18);
    // A negative height means that the rows are stored from the top down; the message has to give
    // it as 11000.
    qToLittleEndian<qint32>(-11000, bmp.data() + 22);
    QTest::newRow("top-down BMP declaring 12000 x 11000")
        << "top.bmp" << bmp << tooLarge(12000, 11000) << QSize();
    QTest::newRow("XBM declaring 60000 x 60000")
        << "big.xbm"
        << QByteArray("#define a_width 60000\n#define a_height 60000\nstatic char a_bits[] = {0x00};\n")
        << tooLarge(60000, 60000) << QSize();
    // The first string of an XPM gives width, height, number of colours and characters per pixel.
    QTest::newRow("XPM declaring 60000 x 60000")
        << "big.xpm"
        << QByteArray("/* XPM */\nstatic char *a[] = {\n\"60000 60000 1 1\",\n\"a c #000000\",\n\"aaaa\"};\n")
        << tooLarge(60000, 60000) << QSize();

    // Within the limit the header decides nothing: whole pictures read, cut ones do not.
    QByteArray ppm("P6\n# a comment\n3 2\n255\n");
    ppm += QByteArray(3 * 2 * 3, '\x7F');
    QTest::newRow("PPM 3 x 2 with a comment") << "small.ppm" << ppm << "" << QSize(3, 2);
    // Leaves 14 of the 18 pixel bytes, so the header is in order and only the pixels can show the
    // cut.
    QTest::newRow("PPM 3 x 2 cut short") << "cut.ppm" << ppm.chopped(4) << "invalid picture file" << QSize();
    // One bit per pixel: two rows of 16 pixels are exactly the four bytes given.
    QTest::newRow("XBM 16 x 2")
        << "small.xbm"
        << QByteArray(
               "#define a_width 16\n#define a_height 2\nstatic char a_bits[] = {0x01,0x80,0xFF,0x00};\n")
        << "" << QSize(16, 2);
}

void TestPictureFile::declaredCanvas()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QSize, size);
    const QString path = write(name, bytes);
    QVERIFY(!path.isEmpty());
    const PictureRead read = ReadPictureFile(path);
    QCOMPARE(read.error, error);
    if (error.isEmpty())
        QCOMPARE(read.image.size(), size);
    else
        QVERIFY(read.image.isNull());
}

// The error has to come from the kind of path and not from its contents, for reading a pipe or an
// endless device might not finish.
void TestPictureFile::notAFile()
{
    const QString pipe = mDir.filePath(QStringLiteral("pipe.png"));
    // Named like a picture, so the extension gives no hint; a result of 0 means that the pipe was
    // really made.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Would block forever if it were opened.
    QVERIFY(ReadPictureFile(pipe).error.contains(QStringLiteral("is not a regular file")));
    QVERIFY(
        ReadPictureFile(QStringLiteral("/dev/zero")).error.contains(QStringLiteral("is not a regular file")));
    QVERIFY(ReadPictureFile(mDir.path()).error.contains(QStringLiteral("is a folder")));
}

void TestPictureFile::workerThreads()
{
    // Whole and cut-off pictures read side by side on worker threads each get their own answer.
    const QByteArray jpeg = Encoded(Pattern(200, 150), "jpg");
    const QString whole = write(QStringLiteral("whole.jpg"), jpeg);
    const QString cut = write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2));
    QVERIFY(!whole.isEmpty() && !cut.isEmpty());
    // Given its full size before the first thread starts, so each thread writes only its own
    // element and nothing moves in memory; no lock is needed.
    std::vector<PictureRead> reads(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // Odd threads read the cut picture and even ones the whole.
    for (size_t k = 0; k < reads.size(); ++k)
        threads.emplace_back(
            [&reads, k, &whole, &cut]() { reads[k] = ReadPictureFile(k % 2 ? cut : whole); });
    // Joined before any comparison: a failed QCOMPARE returns from the test, and destroying a
    // thread that was not joined would end the program.
    for (std::thread &t : threads)
        t.join();
    for (size_t k = 0; k < reads.size(); ++k) {
        QCOMPARE(reads[k].error, k % 2 ? QStringLiteral("invalid picture file") : QString());
        // A null image has the size 0 x 0.
        QCOMPARE(reads[k].image.size(), k % 2 ? QSize(0, 0) : QSize(200, 150));
    }
}

// QImage and its readers need no window system, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
