/*
 * Guards the place where the data file lives: it makes and tests the folder, narrows file modes to
 * the owner, and holds a lock file beside the database so that one program works on it at a time.
 * FolderLock::take() builds the lock, narrows its modes through DataFolder::restrict and remembers
 * the database path; checkStillHeld() later reads the lock file again. A refused lock and an
 * unwritable folder both end as a DbError carrying an SQLite code.
 */
#include "datafolder.h"

#include "data/database.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Only these count as read-only for checkWritable(); another errno, such as ENOSPC for a full
// disk, passes it without an error.
bool readOnly(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Who holds the lock of databasePath, as the operator reads it.
QString heldBy(const QString& databasePath)
{
    const QString lockPath = FolderLock::lockPath(databasePath);
    // Not locked here, only used to read the file; when that fails the message goes out without
    // host, process and time.
    QLockFile file(lockPath);
    qint64 pid = 0;
    QString host, app;
    if (!file.getLockInfo(&pid, &host, &app))
        return QStringLiteral("数据库文件 %1 正被另一个程序使用。请先退出那个程序再试。").arg(shown(databasePath));
    const QString since = QFileInfo(lockPath).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QStringLiteral("数据库文件 %1 正被另一个程序使用（主机 %2，进程 %3，自 %4 起）。请先退出那个程序再试。")
        .arg(shown(databasePath), host, QString::number(pid), since);
}

} // namespace

namespace DataFolder {

bool makePrivate(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // Only the last folder gets 0700 here; missing parents come from mkpath with its usual modes.
    const QString parent = QFileInfo(folder).absolutePath();
    const QByteArray p = QFile::encodeName(folder);
    // mkdir takes the umask off the mode; chmod sets it as meant.
    return QDir().mkpath(parent) && ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), 0700) == 0;
}

void restrict(const QString& path) { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); }

bool createPrivate(const QString& path)
{
    // O_EXCL makes an existing file a failure, so no earlier content is taken over.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

void checkWritable(const QString& databasePath)
{
    const QFileInfo db(databasePath);
    const QString folder = db.absolutePath();
    if (QFileInfo(folder).isDir()) {
        // Only a real try tells: a read-only disk refuses even the superuser.
        const QString probe = QDir(folder).filePath(
            QStringLiteral(".kelv-write-test-%1").arg(QCoreApplication::applicationPid()));
        const QByteArray p = QFile::encodeName(probe);
        const int fd = ::open(p.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(p.constData());
        } else if (readOnly(error)) {
            throw DbError(
                QStringLiteral(
                    "数据文件夹 %1 是只读的，本系统不能在里面保存数据。请让管理员给本系统的帐户写入这个文件夹的权限后再启动。")
                    .arg(shown(folder)),
                SQLITE_READONLY);
        }
    }
    if (db.exists()) {
        // Opened for writing and closed again: the file's bytes and times stay.
        const int fd = ::open(QFile::encodeName(databasePath).constData(), O_WRONLY | O_CLOEXEC);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        else if (readOnly(error))
            throw DbError(
                QStringLiteral(
                    "数据库文件 %1 是只读的，本系统不能保存数据。请让管理员给本系统的帐户写入这个文件的权限后再启动。")
                    .arg(shown(databasePath)),
                SQLITE_READONLY);
    }
}

} // namespace DataFolder

// Defined here because unique_ptr needs the complete QLockFile to destroy it, and the header only
// declares it.
FolderLock::FolderLock() = default;
FolderLock::~FolderLock() = default;

QString FolderLock::lockPath(const QString& databasePath) { return databasePath + QStringLiteral(".lock"); }

void FolderLock::take(const QString& databasePath)
{
    // Done first, so taking the same path twice does not meet its own lock; if take() then throws,
    // nothing is held.
    release();
    const QString path = lockPath(databasePath);
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: only when its program is gone.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw DbError(heldBy(databasePath), SQLITE_BUSY);
        throw DbError(QStringLiteral("无法在数据文件夹 %1 中建立锁文件 %2，请检查这个文件夹能否写入。")
                          .arg(shown(QFileInfo(path).absolutePath()), QFileInfo(path).fileName()),
                      SQLITE_CANTOPEN);
    }
    DataFolder::restrict(path);
    m_lock = std::move(lock);
    m_database = databasePath;
}

void FolderLock::release()
{
    // Destroying the QLockFile unlocks it and removes its file.
    m_lock.reset();
    m_database.clear();
}

bool FolderLock::held() const { return m_lock && m_lock->isLocked(); }

void FolderLock::checkStillHeld() const
{
    if (!held())
        return;
    qint64 pid = 0;
    QString host, app;
    // The host counts too: on a shared folder another machine may run a process with the same
    // number.
    if (!m_lock->getLockInfo(&pid, &host, &app) || pid != QCoreApplication::applicationPid()
        || host != QSysInfo::machineHostName())
        throw DbError(heldBy(m_database), SQLITE_BUSY);
}
