/*
 * Checks the list of recently used files from its stored form to the menu captions, and the file
 * name proposed for saving. The stored form is an array of five strings: the count as text, then
 * up to four paths, newest first. RecentFiles reads the array into a plain list, WithRecentFile
 * puts a path on top of such a list, and SetRecentFiles writes a list back. Each table-driven slot
 * takes its rows from its _data partner, while writtenAsStored runs one array through several
 * writes in turn.
 */
#include "core/document/recentfiles.h"

#include <QTest>

using namespace fry;

// The recent data files as the file menu array holds them, and the name Save proposes.
class TestRecentFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readFromArray_data();
    void readFromArray();
    void newestFirst_data();
    void newestFirst();
    void writtenAsStored();
    void caption_data();
    void caption();
    void proposal_data();
    void proposal();
};

using Array = std::array<QString, 5>;
// The alias is needed here: the comma in std::array<QString, 5> would split the macro's argument
// in two.
Q_DECLARE_METATYPE(Array)

void TestRecentFiles::readFromArray_data()
{
    QTest::addColumn<Array>("array");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("empty section") << Array{"0", "", "", "", ""} << QStringList();
    // The count is stored with a leading blank, which the reader has to accept.
    QTest::newRow("three") << Array{" 3", "a", "b", "c", ""} << QStringList{"a", "b", "c"};
    // The count decides, not the contents: "c" and "d" lie beyond 2 and are ignored.
    QTest::newRow("count below entries") << Array{" 2", "a", "b", "c", "d"} << QStringList{"a", "b"};
    // A count of 6 is held to the four places there are; following it would read past the end of
    // the array.
    QTest::newRow("count above four") << Array{" 6", "a", "b", "c", "d"} << QStringList{"a", "b", "c", "d"};
    // The count covers places, not files: three places are read, the empty second one is dropped,
    // and two files remain.
    QTest::newRow("empty entry skipped") << Array{" 3", "a", "", "c", ""} << QStringList{"a", "c"};
    // The first of two equal entries keeps its place, so a, b, a becomes a, b.
    QTest::newRow("same file once") << Array{" 3", "a", "b", "a", ""} << QStringList{"a", "b"};
    // An unreadable count is taken as none, even with paths in the places after it.
    QTest::newRow("count not a number") << Array{"x", "a", "b", "", ""} << QStringList();
}

void TestRecentFiles::readFromArray()
{
    QFETCH(Array, array);
    QFETCH(QStringList, files);
    QCOMPARE(RecentFiles(array), files);
}

void TestRecentFiles::newestFirst_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << QStringList() << "/d/a.txt" << QStringList{"/d/a.txt"};
    QTest::newRow("new on top") << QStringList{"/a", "/b"} << "/c" << QStringList{"/c", "/a", "/b"};
    // A path already in the list is moved, not added again, so the length stays at three.
    QTest::newRow("again moves up") << QStringList{"/a", "/b", "/c"} << "/c" << QStringList{"/c", "/a", "/b"};
    // Four is the limit: /e goes on top and /d, the last, is lost.
    QTest::newRow("oldest drops off")
        << QStringList{"/a", "/b", "/c", "/d"} << "/e" << QStringList{"/e", "/a", "/b", "/c"};
}

void TestRecentFiles::newestFirst()
{
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QCOMPARE(WithRecentFile(files, path), expected);
}

void TestRecentFiles::writtenAsStored()
{
    // The count has the stored form: one leading blank, or "0" for none.
    Array array{" 4", "a", "b", "c", "d"};
    // The array starts full, so this also shows that places past the new count are blanked: "c"
    // and "d" must not survive.
    SetRecentFiles(array, {"x", "y"});
    QCOMPARE(array, (Array{" 2", "x", "y", "", ""}));
    SetRecentFiles(array, {});
    QCOMPARE(array, (Array{"0", "", "", "", ""}));
    // Five files are cut to the first four, and the count states the four written, not the five
    // given.
    SetRecentFiles(array, {"1", "2", "3", "4", "5"});
    QCOMPARE(array, (Array{" 4", "1", "2", "3", "4"}));
    QCOMPARE(RecentFiles(array), (QStringList{"1", "2", "3", "4"}));
}

void TestRecentFiles::caption_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::newRow("file name only") << 1 << "/home/g/field/quartzite-A.txt"
                                    << "&1 quartzite-A.txt";
    // In a Qt menu text a single & marks the shortcut key, so one in a file name is doubled to be
    // shown. The & before the position makes the digit the shortcut.
    QTest::newRow("ampersand shown") << 4 << "/x/R&D.txt"
                                     << "&4 R&&D.txt";
    QTest::newRow("no folder") << 2 << "notes"
                               << "&2 notes";
    // The name is cut to 61 characters: the first 30, an ellipsis and the last 30, which here are
    // 22 times "a" plus the 8 of "-end.txt". The end of the name thus stays readable.
    QTest::newRow("long name cut in the middle")
        << 3 << QStringLiteral("/d/") + QString(100000, QLatin1Char('a')) + QStringLiteral("-end.txt")
        << QStringLiteral("&3 ") + QString(30, QLatin1Char('a')) + QChar(0x2026) + QString(22, QLatin1Char('a')) +
               QStringLiteral("-end.txt");
    // 61 is the longest name left uncut, the same length a cut name has.
    QTest::newRow("61 characters kept whole") << 1 << QStringLiteral("/d/") + QString(61, QLatin1Char('b'))
                                              << QStringLiteral("&1 ") + QString(61, QLatin1Char('b'));
}

void TestRecentFiles::caption()
{
    QFETCH(int, position);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(RecentFileCaption(position, path), caption);
}

void TestRecentFiles::proposal_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("lastDialog");
    QTest::addColumn<QString>("proposed");
    // A document that already has a file keeps its own path, whatever the other two say.
    QTest::newRow("own file") << "/d/q.txt"
                              << "/p/IMG_1.jpg"
                              << "/p/IMG_1.jpg"
                              << "/d/q.txt";
    // The photograph gives both folder and base name; only its extension changes to .txt.
    QTest::newRow("photograph's base name") << ""
                                            << "/p/IMG_1.jpg"
                                            << "/p/IMG_1.jpg"
                                            << "/p/IMG_1.txt";
    QTest::newRow("only the last extension goes") << ""
                                                  << "/p/thin.sec.tif"
                                                  << ""
                                                  << "/p/thin.sec.txt";
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ""
                                   << "untitled.txt";
    // Only the folder is taken from the last dialog; the name old.txt is not proposed again.
    QTest::newRow("folder last used") << ""
                                      << ""
                                      << "/w/old.txt"
                                      << "/w/untitled.txt";
}

void TestRecentFiles::proposal()
{
    QFETCH(QString, document);
    QFETCH(QString, picture);
    QFETCH(QString, lastDialog);
    QFETCH(QString, proposed);
    QCOMPARE(ProposedSaveName(document, picture, lastDialog), proposed);
}

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
