// Where the program finds the files it reads at run time: beside itself in a build tree, in
// share/tarnwick/ beside its bin/ folder when installed.

#include "util/programfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fry;

// candidates() compares path strings alone and needs no folder on disk, while found() runs the
// search over real files in a temporary folder. Qt Test calls each of them once per row of the
// _data slot with the same name.
class TestProgramFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void candidates_data();
    void candidates();
    void found_data();
    void found();
};

void TestProgramFiles::candidates_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QStringList>("expected");
    // The lists are compared in order, and that order is the preference: beside the program first,
    // then share/tarnwick.
    QTest::newRow("installed under /usr") << QStringLiteral("/usr/bin")
                                          << QStringList{QStringLiteral("/usr/bin/Tarnwick.hlp"),
                                                         QStringLiteral("/usr/share/tarnwick/Tarnwick.hlp")};
    // The slash at the end must neither double the separator nor count as a level:
    // /opt/tarnwick/bin/ still leads to /opt/tarnwick/share/.
    QTest::newRow("another prefix, given with a trailing slash")
        << QStringLiteral("/opt/tarnwick/bin/")
        << QStringList{QStringLiteral("/opt/tarnwick/bin/Tarnwick.hlp"),
                       QStringLiteral("/opt/tarnwick/share/tarnwick/Tarnwick.hlp")};
}

void TestProgramFiles::candidates()
{
    QFETCH(QString, programDir);
    QFETCH(QStringList, expected);
    QCOMPARE(ProgramFileCandidates(programDir, QStringLiteral("Tarnwick.hlp")), expected);
}

// `layout` builds the folder: "a/b" a file, "a/b/" a folder, "a/b -> target" a symbolic link.
void TestProgramFiles::found_data()
{
    // Paths in the three columns are relative to the temporary folder; an empty `expected` means
    // that nothing is found.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build tree: beside the program")
        << QStringList{QStringLiteral("build/tarnwick"), QStringLiteral("build/Tarnwick.hlp")}
        << QStringLiteral("build") << QStringLiteral("build/Tarnwick.hlp");
    QTest::newRow("installed: share/tarnwick beside bin")
        << QStringList{QStringLiteral("usr/bin/tarnwick"), QStringLiteral("usr/share/tarnwick/Tarnwick.hlp")}
        << QStringLiteral("usr/bin") << QStringLiteral("usr/share/tarnwick/Tarnwick.hlp");
    QTest::newRow("both: the copy beside the program wins")
        << QStringList{QStringLiteral("usr/bin/Tarnwick.hlp"),
                       QStringLiteral("usr/share/tarnwick/Tarnwick.hlp")}
        << QStringLiteral("usr/bin") << QStringLiteral("usr/bin/Tarnwick.hlp");
    // The last entry sits in the right folder but differs in the case of one letter, so this row
    // relies on case-sensitive file names.
    QTest::newRow("near misses only: none")
        << QStringList{QStringLiteral("usr/bin/tarnwick"), QStringLiteral("usr/share/Tarnwick.hlp"),
                       QStringLiteral("usr/share/doc/tarnwick/Tarnwick.hlp"),
                       QStringLiteral("usr/share/tarnwick/tarnwick.hlp")}
        << QStringLiteral("usr/bin") << QString();
    // Testing only that the path exists would stop at the folder; the search has to go on to the
    // share copy.
    QTest::newRow("a folder of that name is passed over")
        << QStringList{QStringLiteral("usr/bin/Tarnwick.hlp/"),
                       QStringLiteral("usr/share/tarnwick/Tarnwick.hlp")}
        << QStringLiteral("usr/bin") << QStringLiteral("usr/share/tarnwick/Tarnwick.hlp");
    // Nothing creates gone.hlp, so the link exists but leads nowhere.
    QTest::newRow("a dangling link is passed over")
        << QStringList{QStringLiteral("usr/bin/Tarnwick.hlp -> gone.hlp"),
                       QStringLiteral("usr/share/tarnwick/Tarnwick.hlp")}
        << QStringLiteral("usr/bin") << QStringLiteral("usr/share/tarnwick/Tarnwick.hlp");
    // The link's target counts from usr/share, so ../../data is the data folder at the root. The
    // expected path runs through the link and is not resolved to data/Tarnwick.hlp.
    QTest::newRow("share/tarnwick a link to the data elsewhere")
        << QStringList{QStringLiteral("usr/bin/tarnwick"), QStringLiteral("data/Tarnwick.hlp"),
                       QStringLiteral("usr/share/"), QStringLiteral("usr/share/tarnwick -> ../../data")}
        << QStringLiteral("usr/bin") << QStringLiteral("usr/share/tarnwick/Tarnwick.hlp");
}

void TestProgramFiles::found()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, programDir);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const QString &entry : layout) {
        // An entry without an arrow gives one part, a link gives two: its own path, then its
        // target.
        const QStringList link = entry.split(QStringLiteral(" -> "));
        const QString path = dir.filePath(link.constFirst());
        // Neither making a link nor opening a file creates missing parent folders, so they come
        // first.
        QVERIFY(dir.mkpath(QFileInfo(path).path()));
        if (link.size() == 2) {
            // The target is passed on as written, not joined to the root, so that it stays
            // relative to the link.
            QVERIFY(QFile::link(link.constLast(), path));
        } else if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(dir.mkpath(entry));
        } else {
            // Opening for writing is enough to create the file; it stays empty, as only its place
            // matters here.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QVERIFY(dir.mkpath(programDir));
    const QString found = FindProgramFile(dir.filePath(programDir), QStringLiteral("Tarnwick.hlp"));
    // Joining an empty name to the root would give the root's own path, so "not found" is compared
    // with an empty string instead.
    QCOMPARE(found, expected.isEmpty() ? QString() : dir.filePath(expected));
}

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
