/*
 * Tests which paths are accepted as input and with what message the others are refused.
 * initTestCase fills one temporary folder with a small text file, two files on either side of the
 * size limit, a folder, a FIFO and symbolic links, and the table rows of the tests name these
 * entries without changing them. check() looks at the message alone, while readBytes() also
 * compares the bytes handed back. An empty expected text in a row means that the file is accepted.
 * mkfifo and /dev/zero tie the test to Unix-like systems.
 */
#include "core/formats/inputfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace fry;

class TestInputFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_data();
    void check();
    void readBytes_data();
    void readBytes();

private:
    QTemporaryDir mDir;
    // QTemporaryDir::filePath takes relative names only, so the tests pass absolute row names such
    // as /dev/zero on as they are.
    QString path(const QString &name) const { return mDir.filePath(name); }
};

void TestInputFile::initTestCase()
{
    // When a check fails in initTestCase, Qt Test runs none of the test functions, so they can
    // rely on the entries made here.
    QVERIFY(mDir.isValid());
    QFile small(path(QStringLiteral("small.txt")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    // readBytes() compares these bytes exactly. The file is opened without QIODevice::Text, so the
    // CR LF pairs are written as they stand.
    small.write("Tarnwick data: \r\n1 2\r\n");
    small.close();
    // Sparse files: the size counts, not the disk space.
    for (const auto &[name, size] : {std::pair{QStringLiteral("at-limit.txt"), kMaxDataFileBytes},
                                     std::pair{QStringLiteral("over-limit.txt"), kMaxDataFileBytes + 1}}) {
        // The two sizes pin the boundary: exactly kMaxDataFileBytes is accepted, one byte more is
        // refused.
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    QVERIFY(QDir().mkdir(path(QStringLiteral("folder"))));
    // Mode 0600 lets the owner read and write, so a refusal comes from the kind of file and not
    // from its permissions.
    QCOMPARE(mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero-link"))));
    QVERIFY(QFile::link(path(QStringLiteral("small.txt")), path(QStringLiteral("small-link"))));
    // The link's target is its own path, so following it never reaches a file. It has a message of
    // its own, apart from that for a missing file.
    QVERIFY(QFile::link(path(QStringLiteral("loop")), path(QStringLiteral("loop"))));
}

void TestInputFile::check_data()
{
    QTest::addColumn<QString>("name"); // in the test folder, or an absolute path
    // An InputKind carried as int, which needs no metatype of its own; check() casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected"); // a part of the message; "" when it may be read
    const int data = int(InputKind::DataFile);
    const int picture = int(InputKind::Picture);
    QTest::newRow("data file") << "small.txt" << data << "";
    QTest::newRow("link to a data file") << "small-link" << data << "";
    QTest::newRow("data at the limit") << "at-limit.txt" << data << "";
    // One byte over 64 MB is given as 65 MB: the size is rounded up, as "64 MB; the limit is 64
    // MB" would explain nothing.
    QTest::newRow("data over the limit")
        << "over-limit.txt" << data << "is too large for a data file (65 MB; the limit is 64 MB)";
    // The file refused as data passes as a picture: this limit depends on the kind asked for,
    // while the FIFO and the device below are refused for both.
    QTest::newRow("large picture file") << "over-limit.txt" << picture << "";
    // A table to import is named as what it is.
    QTest::newRow("points table over the limit")
        << "over-limit.txt" << int(InputKind::PointsTable) << "is too large for a points table (65 MB; the limit is 64 MB)";
    QTest::newRow("missing") << "missing.txt" << data << "does not exist";
    QTest::newRow("folder") << "folder" << data << "is a folder, not a file";
    QTest::newRow("FIFO as data") << "pipe" << data << "is not a regular file";
    QTest::newRow("FIFO as picture") << "pipe" << picture << "is not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero" << data << "is not a regular file";
    QTest::newRow("/dev/zero as picture") << "/dev/zero" << picture << "is not a regular file";
    QTest::newRow("link to /dev/zero") << "zero-link" << data << "is not a regular file";
    QTest::newRow("link to itself") << "loop" << data
                                    << "is a link that leads to no file (a broken link or a loop)";
}

void TestInputFile::check()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QString full = QDir::isAbsolutePath(name) ? name : path(name);
    const QString message = CheckInputFile(full, InputKind(kind));
    if (expected.isEmpty()) {
        QCOMPARE(message, QString());
    } else {
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(full)), qPrintable(message));
    }
}

void TestInputFile::readBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // "" when it is read
    // Reasons are compared whole here, not in part as in check(), and begin with "it ", which
    // readBytes() cuts off to build the error.
    const QString notRegular =
        QStringLiteral("it is not a regular file (a device, pipe or socket) and is not read");
    QTest::newRow("data file") << "small.txt"
                               << "";
    QTest::newRow("over the limit") << "over-limit.txt"
                                    << "it is too large for a data file (65 MB; the limit is 64 MB)";
    QTest::newRow("points table over the limit")
        << "over-limit.txt" << "it is too large for a points table (65 MB; the limit is 64 MB)";
    // Would block forever, or read until memory runs out, if it were opened as asked.
    QTest::newRow("FIFO") << "pipe" << notRegular;
    QTest::newRow("/dev/zero") << "/dev/zero" << notRegular;
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a file";
    QTest::newRow("missing") << "missing.txt"
                             << "it does not exist";
}

void TestInputFile::readBytes()
{
    // The error names the file; the reason says the same for a caller that shows the name itself.
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString full = QDir::isAbsolutePath(name) ? name : path(name);
    // The row's tag picks the reader, so a row meant for ReadPointsTableBytes must have a tag that
    // begins with "points table".
    const bool table = QByteArray(QTest::currentDataTag()).startsWith("points table");
    const InputBytes input = table ? ReadPointsTableBytes(full) : ReadDataFileBytes(full);
    QCOMPARE(input.reason, reason);
    // The error is the reason with "it " (three characters) replaced by the quoted path: "it does
    // not exist" becomes the path in quotes followed by "does not exist".
    QCOMPARE(input.error,
             reason.isEmpty() ? QString() : QLatin1Char('"') + full + QLatin1String("\" ") + reason.mid(3));
    QCOMPARE(input.bytes, reason.isEmpty() ? QByteArray("Tarnwick data: \r\n1 2\r\n") : QByteArray());
}

QTEST_GUILESS_MAIN(TestInputFile)
#include "tst_inputfile.moc"
