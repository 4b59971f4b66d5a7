/*
 * Checks two guards around a database file: the lock file that refuses a second holder, and the
 * permissions of the folder and the file. The lock tests take a lock, forge or remove the lock
 * file on disk, and compare the refusal with what that file says. The permission tests set modes
 * on a temporary folder and judge them from a forked child, since root may write whatever the mode
 * bits say. Digests taken before and after show that a refusal leaves the database bytes alone.
 */
#include "data/datafolder.h"
#include "data/database.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// ASSERT_TRUE needs a void function and leaves only this helper, so a caller carries on after a
// failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The words a refused second program reads for a lock taken by this process.
QString heldMessage(const QString& database)
{
    // The "since" time is the lock file's modification time, so call this while that file still
    // exists.
    return u"数据库文件 %1 正被另一个程序使用（主机 %2，进程 %3，自 %4 起）。请先退出那个程序再试。"_s.arg(
        database, QSysInfo::machineHostName(), QString::number(QCoreApplication::applicationPid()),
        QFileInfo(FolderLock::lockPath(database)).lastModified().toString(u"yyyy-MM-dd hh:mm:ss"_s));
}

// A process id that ran on this host and has ended.
qint64 endedProcess()
{
    // The child is reaped before its id is returned; unreaped it would linger as a zombie and the
    // id would still be taken.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Runs check in a child process without the superuser's right to write
// anywhere (tests run as root in CI); its refusal's text, or "" when it let
// the folder pass.
QString refusalWithoutPrivilege(const QString& database)
{
    int pipeFds[2];
    // This text equals no expected refusal, so a failed pipe fails the test.
    if (::pipe(pipeFds) != 0)
        return u"no pipe"_s;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The group is given up first: once setuid has dropped root, the process may no longer
        // change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        QByteArray out;
        try {
            DataFolder::checkWritable(database);
        } catch (const DbError& e) {
            out = e.text().toUtf8();
        }
        if (::write(pipeFds[1], out.constData(), size_t(out.size())) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray got;
    char buf[512];
    ssize_t n;
    // The read ends only when no write end is open, which is why the parent closes its own copy
    // first. Reading before waitpid also keeps a child with a long text from blocking on a full
    // pipe.
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed or left with 2 or 3 sends no text, which would look like a folder that
    // passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return QString::fromUtf8(got);
}

} // namespace

TEST(FolderLock, ASecondProgramIsRefusedNamingTheFileWhoHoldsItAndSince)
{
    harness::TempDatabase t;
    t.db.close();
    const QByteArray before = harness::fileDigest(t.path);

    FolderLock first;
    first.take(t.path);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(harness::fileMode(FolderLock::lockPath(t.path)), 0600);

    // The second lock meets a file carrying its own process id, and must be refused all the same.
    FolderLock second;
    try {
        second.take(t.path);
        FAIL() << "a second lock was given";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
        EXPECT_EQ(e.text(), heldMessage(t.path));
    }
    EXPECT_FALSE(second.held());
    // The refused attempt must not have removed or rewritten the first one's lock file.
    EXPECT_NO_THROW(first.checkStillHeld());
    EXPECT_EQ(harness::fileDigest(t.path), before);

    // Once the first lets go, the file is free again, and nothing is left.
    first.release();
    EXPECT_FALSE(QFileInfo::exists(FolderLock::lockPath(t.path)));
    second.take(t.path);
    EXPECT_TRUE(second.held());
}

TEST(FolderLock, ALockLeftByAnEndedProgramIsTakenOverOneOfAnotherHostIsNot)
{
    QTemporaryDir dir;
    const QString database = QDir(dir.path()).filePath(u"kelv.qxd"_s);
    const QString lockPath = FolderLock::lockPath(database);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    struct Case {
        const char* what;
        QByteArray lockFile;
        bool takenOver;
    };
    // The lock file starts with the process id and has the host on its third line. The second case
    // uses the id of this running process with a foreign host, so the id alone must not decide.
    const Case cases[] = {
        {"a crashed program on this host", QByteArray::number(endedProcess()) + "\nkelv\n" + host + "\n", true},
        {"a program on another desk", QByteArray::number(QCoreApplication::applicationPid()) + "\nkelv\ndesk-2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(lockPath, c.lockFile);
        FolderLock lock;
        if (c.takenOver) {
            ASSERT_NO_THROW(lock.take(database));
            EXPECT_NO_THROW(lock.checkStillHeld());
            QFile f(lockPath);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        } else {
            try {
                lock.take(database);
                ADD_FAILURE() << "taken over";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(u"主机 desk-2，进程 %1"_s.arg(QCoreApplication::applicationPid())))
                    << e.text();
            }
            // The refusal must leave the other desk's lock file in place, at its old length.
            EXPECT_EQ(QFile(lockPath).size(), c.lockFile.size());
        }
        lock.release();
        QFile::remove(lockPath);
    }
}

// Someone removes the lock file and another program takes it: this program
// finds out before it replaces the file.
TEST(FolderLock, ALockTakenAwayIsNoLongerHeld)
{
    QTemporaryDir dir;
    const QString database = QDir(dir.path()).filePath(u"kelv.qxd"_s);
    FolderLock lock;
    lock.take(database);
    QFile::remove(FolderLock::lockPath(database));
    writeFile(FolderLock::lockPath(database), "4242\nkelv\ndesk-2\n");
    try {
        lock.checkStillHeld();
        FAIL() << "still held";
    } catch (const DbError& e) {
        // The text names the process and host in the new file, not this process, so it is read
        // from disk at the check.
        EXPECT_TRUE(e.text().contains(u"主机 desk-2，进程 4242"_s)) << e.text();
    }
}

TEST(DataFolder, AReadOnlyFolderOrFileIsFoundBeforeAnyoneWorks)
{
    QTemporaryDir dir;
    // The child without privileges must reach the folder.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = QDir(dir.path()).filePath(u"data"_s);
    ASSERT_TRUE(DataFolder::makePrivate(folder));
    const QString database = QDir(folder).filePath(u"kelv.qxd"_s);
    writeFile(database, "bytes of a school");
    const auto chmodTo = [](const QString& path, int mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
    const auto ownTo = [](const QString& path) {
        // Owned by the unprivileged child, so that only the modes decide.
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
    };
    ownTo(folder);
    ownTo(database);

    struct Case {
        const char* what;
        int folderMode, fileMode;
        QString refusal;
    };
    // Mode 0500 lets the child enter and list the folder but create nothing in it; 0400 lets it
    // read the file only. Each case spoils one of the two, so the refusal must name the right one.
    const Case cases[] = {
        {"both writable", 0700, 0600, QString()},
        {"a read-only folder", 0500, 0600,
         u"数据文件夹 %1 是只读的，本系统不能在里面保存数据。请让管理员给本系统的帐户写入这个文件夹的权限后再启动。"_s.arg(
             folder)},
        {"a read-only file", 0700, 0400,
         u"数据库文件 %1 是只读的，本系统不能保存数据。请让管理员给本系统的帐户写入这个文件的权限后再启动。"_s.arg(
             database)},
    };
    const QByteArray bytes = harness::fileDigest(database);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chmodTo(folder, c.folderMode);
        chmodTo(database, c.fileMode);
        EXPECT_EQ(refusalWithoutPrivilege(database), c.refusal);
        // Write permission comes back here, as the temporary folder could not be cleared by an
        // ordinary user otherwise.
        chmodTo(folder, 0700);
        // Hidden files are listed too, so that a file left behind by the check would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"kelv.qxd"_s});
        EXPECT_EQ(harness::fileDigest(database), bytes);
    }
}

TEST(DataFolder, FoldersAndFilesTheProgramMakesAreTheOwnersOnly)
{
    // With this mask ordinary creation gives folders 0755 and files 0644, so the 0700 and 0600
    // expected below must be set on purpose.
    const mode_t previous = ::umask(022);
    QTemporaryDir dir;
    // Neither "school" nor "data" exists yet, so makePrivate has to create the parent as well.
    const QString folder = QDir(dir.path()).filePath(u"school/data"_s);
    ASSERT_TRUE(DataFolder::makePrivate(folder));
    EXPECT_EQ(harness::fileMode(folder), 0700);
    // An existing folder keeps what the school gave it.
    ::chmod(QFile::encodeName(folder).constData(), 0750);
    ASSERT_TRUE(DataFolder::makePrivate(folder));
    EXPECT_EQ(harness::fileMode(folder), 0750);

    const QString database = QDir(folder).filePath(u"kelv.qxd"_s);
    {
        Database db;
        db.create(database, u"k"_s);
        db.exec(u"create table t (x)"_s);
        db.exec(u"insert into t values (1)"_s);
    }
    EXPECT_EQ(harness::fileMode(database), 0600);
    ::umask(previous);
}
