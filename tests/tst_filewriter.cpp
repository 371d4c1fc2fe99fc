#include "core/formats/filewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fry;

namespace {

// How a child process ended.
struct ChildEnd {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Exit codes a child uses for setup failures, distinct from the outcomes it reports.
constexpr int kCannotDropPrivileges = 90;
constexpr int kCannotLimit = 91;

// Runs `work` in a child process and returns how the child ended. With `unprivileged`, a
// child running as root first becomes the user "nobody": root ignores folder permissions,
// and the tests need a folder in which no file can be created.
ChildEnd RunInChild(const std::function<int()> &work, bool unprivileged)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(kCannotDropPrivileges);
        }
        _exit(work());
    }
    ChildEnd end;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

bool LimitFileSize(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const QByteArray kOld = QByteArray("Tarnwick data: \r\nName: old\r\n") + QByteArray(1000, '1') + "\r\n";

} // namespace

class TestFileWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void savesWholeFile_data();
    void savesWholeFile();
    void failureLeavesNothing();
    void lockedFolder_data();
    void lockedFolder();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void inPlaceKilled_data();
    void inPlaceKilled();
    void finishedSaveSettlesItself();
    void strayTemporariesRemoved();
    void linkFollowed();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLocked; // a folder in which no file can be created, holding a writable file
    QString mCopies; // the program's own folder for copies of files written in place
};

namespace {

InPlaceSave Agreeing(const QString &copies, bool agree = true)
{
    return InPlaceSave{[agree](const QString &) { return agree; }, copies};
}

} // namespace

void TestFileWriter::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    // Reachable by the unprivileged child; the inner folder takes no new files.
    QVERIFY(QFile::setPermissions(mDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                    QFile::ExeGroup));
    mLocked = mDir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(mLocked));
    WriteFile(mLocked + QStringLiteral("/data.txt"), kOld);
    QVERIFY(QFile::setPermissions(mLocked + QStringLiteral("/data.txt"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(mLocked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    mCopies = mDir->filePath(QStringLiteral("copies"));
    QVERIFY(QDir().mkdir(mCopies));
    QVERIFY(QFile::setPermissions(mCopies, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
}

void TestFileWriter::cleanup()
{
    QFile::setPermissions(mLocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mDir.reset();
}

void TestFileWriter::savesWholeFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("new file") << false << QByteArray("1 2\r\n");
    QTest::newRow("over a longer file") << true << QByteArray("1 2\r\n");
    QTest::newRow("over a shorter file") << true << QByteArray(200000, '7');
    QTest::newRow("empty over a file") << true << QByteArray();
}

void TestFileWriter::savesWholeFile()
{
    QFETCH(bool, existing);
    QFETCH(QByteArray, bytes);
    const QString path = mDir->filePath(QStringLiteral("out.txt"));
    if (existing)
        WriteFile(path, kOld);
    const SaveResult result = SaveFileBytes(path, bytes);
    QVERIFY2(result.outcome == SaveResult::Outcome::Saved, qPrintable(result.message()));
    QCOMPARE(result.message(), QString());
    QCOMPARE(ReadAll(path), bytes);
    QCOMPARE(Entries(mDir->path()),
             (QStringList{QStringLiteral("copies"), QStringLiteral("locked"), QStringLiteral("out.txt")}));
}

void TestFileWriter::failureLeavesNothing()
{
    // A folder that does not exist, and a target that is a folder: nothing is written.
    SaveResult result = SaveFileBytes(mDir->filePath(QStringLiteral("missing/out.txt")), "x");
    QCOMPARE(result.outcome, SaveResult::Outcome::Failed);
    QVERIFY(result.message().startsWith(QStringLiteral("Could not save")));
    QVERIFY(!result.reason.isEmpty());
    result = SaveFileBytes(mLocked, "x");
    QCOMPARE(result.outcome, SaveResult::Outcome::Failed);
    QCOMPARE(Entries(mLocked), QStringList{QStringLiteral("data.txt")});
    // A named pipe stays a pipe: a save never replaces it with a regular file.
    const QString fifo = mDir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    result = SaveFileBytes(fifo, "x");
    QCOMPARE(result.outcome, SaveResult::Outcome::Failed);
    QVERIFY(result.message().contains(QStringLiteral("not a regular file")));
    QVERIFY(!QFileInfo(fifo).isFile() && QFileInfo(fifo).exists());
    QCOMPARE(result.message(QStringLiteral("the data file")).count(QStringLiteral("Could not save")), 1);
    QVERIFY(result.message(QStringLiteral("the data file")).startsWith(QStringLiteral("Could not save the data file \"")));
}

void TestFileWriter::lockedFolder_data()
{
    QTest::addColumn<bool>("writableTarget");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<int>("fileSizeLimit"); // 0: none
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("newBytes");
    QTest::newRow("written in place") << true << true << 0 << int(SaveResult::Outcome::SavedInPlace) << true;
    QTest::newRow("not agreed: nothing written") << true << false << 0 << int(SaveResult::Outcome::Failed) << false;
    QTest::newRow("failure puts the old bytes back")
        << true << true << 4096 << int(SaveResult::Outcome::FailedRestored) << false;
    QTest::newRow("target not writable") << false << true << 0 << int(SaveResult::Outcome::Failed) << false;
}

void TestFileWriter::lockedFolder()
{
    QFETCH(bool, writableTarget);
    QFETCH(bool, agreed);
    QFETCH(int, fileSizeLimit);
    QFETCH(int, outcome);
    QFETCH(bool, newBytes);
    const QString path = mLocked + QStringLiteral("/data.txt");
    if (!writableTarget)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Longer than the old file and than the size limit.
    const QByteArray bytes = QByteArray("Tarnwick data: \r\nName: new\r\n") + QByteArray(100000, '2');
    const ChildEnd end = RunInChild(
        [&] {
            if (fileSizeLimit > 0) {
                IgnoreFileSizeSignal();
                if (!LimitFileSize(rlim_t(fileSizeLimit)))
                    return kCannotLimit;
            }
            return int(SaveFileBytes(path, bytes, Agreeing(mCopies, agreed)).outcome);
        },
        true);
    if (end.exited && end.code == kCannotDropPrivileges)
        QSKIP("running as root without the right to become another user: root ignores folder permissions");
    QVERIFY(end.exited);
    QCOMPARE(end.code, outcome);
    QCOMPARE(ReadAll(path), newBytes ? bytes : kOld);
    QCOMPARE(Entries(mLocked), QStringList{QStringLiteral("data.txt")});
    // A settled save leaves no copy behind.
    QCOMPARE(Entries(mCopies), QStringList());
}

void TestFileWriter::fileSizeLimit_data()
{
    QTest::addColumn<bool>("ignoreSignal");
    QTest::newRow("signal ignored: reported") << true;
    // Without it the child dies, as the program did: this row shows the test can tell.
    QTest::newRow("signal not ignored: killed") << false;
}

void TestFileWriter::fileSizeLimit()
{
    QFETCH(bool, ignoreSignal);
    const QString path = mDir->filePath(QStringLiteral("out.txt"));
    WriteFile(path, kOld);
    const QByteArray bytes(100000, '3');
    const ChildEnd end = RunInChild(
        [&] {
            if (ignoreSignal)
                IgnoreFileSizeSignal();
            else
                std::signal(SIGXFSZ, SIG_DFL);
            if (!LimitFileSize(4096))
                return kCannotLimit;
            const SaveResult result = SaveFileBytes(path, bytes);
            // The message names the short write; the child reports it by its exit code.
            if (!result.message().contains(QStringLiteral("only 4096 of 100000 bytes")))
                return 80;
            return int(result.outcome);
        },
        false);
    if (ignoreSignal) {
        QVERIFY(end.exited);
        QCOMPARE(end.code, int(SaveResult::Outcome::Failed));
        QCOMPARE(Entries(mDir->path()),
                 (QStringList{QStringLiteral("copies"), QStringLiteral("locked"), QStringLiteral("out.txt")}));
    } else {
        QVERIFY(!end.exited);
        QCOMPARE(end.signal, SIGXFSZ);
    }
    QCOMPARE(ReadAll(path), kOld);
}

void TestFileWriter::inPlaceKilled_data()
{
    // The child dies (SIGXFSZ, not ignored) the moment a write crosses the limit: while keeping
    // the old file's copy, while writing over the target, or not at all.
    QTest::addColumn<int>("killedAt");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("newBytes");
    QTest::newRow("while the copy is kept") << 512 << false << false;
    QTest::newRow("while writing over the file") << 2048 << true << false;
    QTest::newRow("not killed") << 0 << false << true;
}

void TestFileWriter::inPlaceKilled()
{
    QFETCH(int, killedAt);
    QFETCH(bool, offered);
    QFETCH(bool, newBytes);
    const QString path = mLocked + QStringLiteral("/data.txt");
    const QByteArray bytes = QByteArray("Tarnwick data: \r\nName: new\r\n") + QByteArray(100000, '2');
    const ChildEnd end = RunInChild(
        [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            if (killedAt > 0 && !LimitFileSize(rlim_t(killedAt)))
                return kCannotLimit;
            return int(SaveFileBytes(path, bytes, Agreeing(mCopies)).outcome);
        },
        true);
    if (end.exited && end.code == kCannotDropPrivileges)
        QSKIP("running as root without the right to become another user: root ignores folder permissions");
    QCOMPARE(end.exited, killedAt == 0);
    const QByteArray onDisk = ReadAll(path);
    // Never a silent mixture: old, new, or the old copy offered back.
    const std::vector<UnfinishedSave> found = FindUnfinishedSaves(mCopies);
    QCOMPARE(found.size(), size_t(offered ? 1 : 0));
    if (!offered) {
        QCOMPARE(onDisk, newBytes ? bytes : kOld);
        return;
    }
    QVERIFY(onDisk != kOld && onDisk != bytes);
    QCOMPARE(found[0].target, QFileInfo(path).absoluteFilePath());
    QCOMPARE(RestoreUnfinishedSave(found[0]), QString());
    QCOMPARE(ReadAll(path), kOld);
    QVERIFY(FindUnfinishedSaves(mCopies).empty());
}

void TestFileWriter::finishedSaveSettlesItself()
{
    // Killed after the last byte but before its note was removed: the file is whole, nothing is
    // offered; a note whose copy is gone is dropped too.
    const QString target = mDir->filePath(QStringLiteral("done.txt"));
    WriteFile(target, "new bytes");
    const auto digest = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
    WriteFile(mCopies + QStringLiteral("/a-1.old"), "old bytes");
    WriteFile(mCopies + QStringLiteral("/a-1.note"),
              target.toUtf8() + '\n' + digest("old bytes") + '\n' + digest("new bytes") + '\n');
    WriteFile(mCopies + QStringLiteral("/b-2.note"), target.toUtf8() + "\nx\ny\n");
    QVERIFY(FindUnfinishedSaves(mCopies).empty());
    QCOMPARE(Entries(mCopies), QStringList());
    // The same note with the file cut short is offered; kept, the copy stays for the user.
    WriteFile(target, "new by");
    WriteFile(mCopies + QStringLiteral("/a-1.old"), "old bytes");
    WriteFile(mCopies + QStringLiteral("/a-1.note"),
              target.toUtf8() + '\n' + digest("old bytes") + '\n' + digest("new bytes") + '\n');
    const std::vector<UnfinishedSave> found = FindUnfinishedSaves(mCopies);
    QCOMPARE(found.size(), size_t(1));
    KeepUnfinishedSave(found[0]);
    QCOMPARE(Entries(mCopies), QStringList{QStringLiteral("a-1.old")});
    QCOMPARE(ReadAll(target), QByteArray("new by"));
}

void TestFileWriter::strayTemporariesRemoved()
{
    // Left by saves cut short before the rename; the user's own files of similar names stay.
    const QString path = mDir->filePath(QStringLiteral("data.txt"));
    WriteFile(path, kOld);
    const QStringList strays = {QStringLiteral(".data.txt.tarnwick-a1B2c3"), QStringLiteral(".data.txt.tarnwick-ZZZZZZ")};
    const QStringList kept = {QStringLiteral("data.txt.backup"), QStringLiteral(".data.txt.tarnwick-notes"),
                              QStringLiteral(".other.txt.tarnwick-a1B2c3")};
    for (const QString &name : strays + kept)
        WriteFile(mDir->filePath(name), "x");
    QCOMPARE(SaveFileBytes(path, "1 2\r\n").outcome, SaveResult::Outcome::Saved);
    QCOMPARE(ReadAll(path), QByteArray("1 2\r\n"));
    for (const QString &name : strays)
        QVERIFY2(!QFile::exists(mDir->filePath(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(mDir->filePath(name)), qPrintable(name));
}

void TestFileWriter::linkFollowed()
{
    // Saved through a link, the file it names is replaced and the link stays; permissions stay.
    const QString real = mDir->filePath(QStringLiteral("real.txt"));
    WriteFile(real, kOld);
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString link = mDir->filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(real, link));
    QCOMPARE(SaveFileBytes(link, "new").outcome, SaveResult::Outcome::Saved);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(real), QByteArray("new"));
    QCOMPARE(QFile::permissions(real) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A new file gets what the umask leaves of read and write for all, as any program's would.
    const mode_t mask = ::umask(022);
    const QString fresh = mDir->filePath(QStringLiteral("fresh.txt"));
    QCOMPARE(SaveFileBytes(fresh, "1").outcome, SaveResult::Outcome::Saved);
    ::umask(mask);
    QCOMPARE(QFile::permissions(fresh) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ReadOther | QFile::WriteOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
