/*
 * Wraps fsync and rename, turning each refusal by the system into a DbError with the path and the
 * errno text. File and folder syncs share one helper, and a finished step is passed to a
 * process-wide observer, so a step that threw is not told.
 */
#include "durablefile.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {

namespace {

Observer& observer()
{
    // Built at first use and empty until setObserver() fills it, in which case tell() does
    // nothing.
    static Observer o;
    return o;
}

void tell(Op op, const QString& path, const QString& to = {})
{
    if (observer())
        observer()(op, path, to);
}

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

void syncPath(const QString& path, int flags, const QString& what)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw DbError(QStringLiteral("无法打开%1 %2：%3").arg(what, QDir::toNativeSeparators(path), lastError()));
    const int rc = ::fsync(fd);
    // Taken before close(), which may overwrite errno.
    const QString why = rc == 0 ? QString() : lastError();
    ::close(fd);
    if (rc != 0)
        throw DbError(QStringLiteral("无法把%1 %2 写到磁盘上：%3").arg(what, QDir::toNativeSeparators(path), why));
}

} // namespace

void setObserver(Observer o) { observer() = std::move(o); }

void syncFile(const QString& path)
{
    syncPath(path, O_RDONLY, QStringLiteral("文件"));
    tell(Op::SyncFile, path);
}

void syncFolder(const QString& folder)
{
    syncPath(folder, O_RDONLY | O_DIRECTORY, QStringLiteral("文件夹"));
    tell(Op::SyncFolder, folder);
}

void replace(const QString& from, const QString& to)
{
    // A failure here throws before the rename, leaving `to` as it was.
    syncFile(from);
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::rename(f.constData(), t.constData()) != 0)
        throw DbError(QStringLiteral("无法用 %1 替换 %2：%3").arg(from, to, lastError()));
    tell(Op::Rename, from, to);
    // If this throws, `to` already has the new content.
    syncFolder(QFileInfo(to).absolutePath());
}

} // namespace DurableFile
