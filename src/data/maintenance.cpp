#include "maintenance.h"

#include "data/datafolder.h"
#include "data/durablefile.h"
#include "data/filecheck.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "migrate/serveradmin.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace Maintenance {

namespace {

StepHook& hook()
{
    static StepHook h;
    return h;
}

void step(const char* name)
{
    if (hook())
        hook()(QString::fromLatin1(name));
}

std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(QFile::encodeName(p).toStdString()); }

// Moves `from` over `to` in one step (an existing `to` is replaced), both
// on the disk when it returns.
void replaceFile(const QString& from, const QString& to)
{
    try {
        DurableFile::replace(from, to);
    } catch (const DbError& e) {
        throw Refused(e.text(), e.code());
    }
}

void removeIfThere(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Refused(QStringLiteral("无法删除文件 %1。").arg(path));
}

// The temporary names below, as QTemporaryFile fills their XXXXXX.
const char* const kBackupPart = "kelv.qxb.XXXXXX.part";
const char* const kRestoreStage = "kelv.qxd.XXXXXX.restore";

QStringList leftoverPatterns(const char* pattern)
{
    const QString glob = QString::fromLatin1(pattern).replace(QStringLiteral("XXXXXX"), QStringLiteral("*"));
    return {glob, glob + QStringLiteral("-journal")};
}

// Best effort: a leftover that stays is removed by the next attempt.
void removeMatching(const QString& folder, const QStringList& patterns)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

// A unique empty file in `folder`, kept after the object goes (the caller
// renames or removes it).
QString reserveName(const QString& folder, const QString& pattern)
{
    QTemporaryFile f(QDir(folder).filePath(pattern));
    f.setAutoRemove(false);
    if (!f.open())
        throw Refused(
            QStringLiteral("无法在文件夹 %1 中写入文件：%2").arg(QDir::toNativeSeparators(folder), f.errorString()));
    const QString name = f.fileName();
    f.close();
    return name;
}

// One select naming the first table whose row count in the copy differs
// from the live file's; no row when they all agree.
QString countsDiffer()
{
    QStringList parts;
    for (const Schema::Table& t : Schema::tables() + Schema::sideTables()) {
        const QString name = QString::fromUtf8(t.name);
        parts << QStringLiteral(
                     "select '%1' as t, (select count(*) from main.[%1]) as a, (select count(*) from kelv1.[%1]) as b")
                     .arg(name);
    }
    return QStringLiteral("select t from (%1) where a<>b limit 1").arg(parts.join(QStringLiteral(" union all ")));
}

// The connection again on the live file, after it was closed for a
// replacement that did not happen.
void reopen(TkelvraDMForm& dm, const QString& live, const QString& key)
{
    if (!dm.mainADOC.isOpen())
        dm.mainADOC.open(live, key);
}

// The data folder's lock for the work: the program's own, still held, or
// one taken for the work when the caller holds none (a tool, a test).
void holdFolder(const TkelvraDMForm& dm, const QString& live, FolderLock& own)
{
    try {
        if (dm.dataLock.held())
            dm.dataLock.checkStillHeld();
        else
            own.take(live);
    } catch (const DbError& e) {
        throw Refused(e.text(), e.code(), {}, e.details());
    }
}

// No other connection reads or writes the live file until it is replaced.
void holdFile(Database& db)
{
    try {
        db.holdExclusive();
    } catch (const DbError& e) {
        throw Refused(e.text(), e.code(), {}, e.details());
    }
}

} // namespace

void setStepHook(StepHook h) { hook() = std::move(h); }

void removeBackupLeftovers(const QString& folder) { removeMatching(folder, leftoverPatterns(kBackupPart)); }

void removeLeftovers(const QString& livePath)
{
    const QString copy = QFileInfo(compactFile(livePath)).fileName();
    const QByteArray check = QFileInfo(FileCheck::scratchTemplate(livePath)).fileName().toUtf8();
    removeMatching(QFileInfo(livePath).path(), leftoverPatterns(kBackupPart) + leftoverPatterns(kRestoreStage)
                                                   + leftoverPatterns(check.constData())
                                                   + QStringList{copy, copy + QStringLiteral("-journal")});
}

QString previousFile(const QString& livePath) { return livePath + QStringLiteral(".bak"); }

QString compactFile(const QString& livePath) { return QFileInfo(livePath).dir().filePath(QStringLiteral("kelv1.qxd")); }

namespace {

// The live file's bytes into `to`, while a read transaction on the program's
// own connection keeps every commit out: the bytes on the disk are then one
// consistent state of the file, already encrypted with its key.
void copyHeldStill(Database& live, const QString& to)
{
    live.exec(QStringLiteral("BEGIN"));
    struct End {
        Database& db;
        ~End() { sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr); }
    } end{live};
    // The read lock is taken by the first read, not by BEGIN.
    live.scalar(QStringLiteral("select count(*) from sqlite_master"));

    // Copied by the kernel (std::filesystem::copy_file), not through a
    // buffer of ours: the bytes never come up into the program.
    std::error_code ec;
    std::filesystem::copy_file(fsPath(live.path()), fsPath(to), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        throw Refused(QStringLiteral("备份没有完成：无法把数据库文件 %1 复制为 %2：%3")
                          .arg(live.path(), to, QString::fromLocal8Bit(ec.message().c_str())));
    // The copy is the owner's only, whatever the live file's mode.
    DataFolder::restrict(to);
}

} // namespace

QString previousBackup(const QString& target) { return target + QStringLiteral(".prev"); }

namespace {

// A second name for the backup about to be replaced, so it can take its name
// back when the new copy fails the check of every page.
void keepPrevious(const QString& target)
{
    const QString previous = previousBackup(target);
    removeIfThere(previous);
    if (!QFileInfo::exists(target))
        return;
    std::error_code ec;
    std::filesystem::create_hard_link(fsPath(target), fsPath(previous), ec);
    if (ec && !QFile::copy(target, previous))
        throw Refused(QStringLiteral("备份没有完成：无法保留原备份文件为 %1。").arg(previous));
}

// After the check of every page: a sound copy lets the previous backup go;
// a damaged one gives the name back to it (or, with none, goes itself).
void settleBackup(const QString& target, bool sound)
{
    const QString previous = previousBackup(target);
    if (sound) {
        QFile::remove(previous);
        return;
    }
    try {
        if (QFileInfo::exists(previous))
            DurableFile::replace(previous, target);
        else
            QFile::remove(target);
    } catch (const DbError&) {
        // The damage is reported all the same.
    }
}

} // namespace

void backup(Database& live, const QString& target, const QString& key, FileCheck* background,
            FileCheck::DamageReport onDamage)
{
    if (live.isServer())
        return ServerAdmin::backup(live, target, key);
    const QString folder = QFileInfo(target).path();
    if (!QFileInfo(folder).isDir())
        throw Refused(
            QStringLiteral("备份路径 %1 不存在，请选择一个已有的文件夹。").arg(QDir::toNativeSeparators(folder)));
    if (!live.isOpen())
        throw Refused(QStringLiteral("数据库连接没有打开，不能备份。"));
    // Inside a write the file on the disk may hold part of it.
    if (live.inTransaction())
        throw Refused(QStringLiteral("正在保存数据，不能备份，请稍后再试。"));
    // It may be reading the backup about to be replaced.
    if (background)
        background->stop();
    removeBackupLeftovers(folder);

    const QString part = reserveName(folder, QString::fromLatin1(kBackupPart));
    try {
        copyHeldStill(live, part);
        step("copied");
        // The copy must open with the key (the engine authenticates its
        // first page) and hold every table before it takes the backup's
        // name. The check of every page reads the whole file again: with a
        // background check it runs there, on the copy in place, and the
        // backup it replaces is kept until it has passed.
        {
            Database check;
            check.open(part, key);
            Schema::verify(check);
            if (!background) {
                const QString verdict = Values::asString(check.scalar(QStringLiteral("pragma quick_check")));
                if (verdict != QStringLiteral("ok"))
                    throw Refused(QStringLiteral("备份没有完成：副本没有通过检查：%1").arg(verdict), SQLITE_CORRUPT);
            }
        }
        if (background)
            keepPrevious(target);
        replaceFile(part, target);
    } catch (const Refused&) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        throw;
    } catch (const DbError& e) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        throw Refused(QStringLiteral("备份没有完成：%1").arg(e.text()), e.code(), {}, e.details());
    } catch (...) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        throw;
    }
    if (background)
        background->startOnCopy(
            target, key,
            [target, onDamage](const QString& verdict) {
                settleBackup(target, false);
                if (onDamage)
                    onDamage(verdict);
            },
            [target] { settleBackup(target, true); });
}

void checkDatabase(const QString& path, const QString& key)
{
    Database db;
    try {
        db.open(path, key);
        // quick_check reads every page, and the engine authenticates each page
        // it decrypts, so a damaged or cut-off file fails here; the full
        // integrity_check adds a cross-check of every index that takes about
        // eight times as long on a large school.
        const QString verdict = Values::asString(db.scalar(QStringLiteral("pragma quick_check")));
        if (verdict != QStringLiteral("ok"))
            throw Refused(QStringLiteral("数据库文件 %1 已损坏：%2").arg(path, verdict), SQLITE_CORRUPT);
        Schema::verify(db);
    } catch (const DbError& e) {
        db.close();
        throw Refused(e.text(), e.code());
    }
}

RestoreCandidate::RestoreCandidate(const Database& live, const QString& source, const QString& key)
    : m_live(live.path())
{
    const QFileInfo src(source);
    const QString shown = QDir::toNativeSeparators(source);
    if (!src.exists())
        throw Refused(QStringLiteral("还原文件 %1 不存在，请选择备份文件。").arg(shown));
    if (!src.isFile())
        throw Refused(QStringLiteral("%1 不是文件，请选择要恢复的备份文件。").arg(shown));
    if (src.canonicalFilePath() == QFileInfo(m_live).canonicalFilePath())
        throw Refused(QStringLiteral("%1 是正在使用的数据库文件，不能用它恢复数据。").arg(shown));

    // The copy in the data folder is what gets checked and then renamed over
    // the live file: the bytes checked are the bytes put in place.
    // A server has no data folder: the copy waits in the temporary folder.
    m_staged = reserveName(m_live.isEmpty() ? QDir::tempPath() : QFileInfo(m_live).path(),
                           QString::fromLatin1(kRestoreStage));
    try {
        stage(source, shown);
    } catch (...) {
        discard();
        throw;
    }
    try {
        checkDatabase(m_staged, key);
    } catch (const DbError& e) {
        discard();
        throw Refused(QStringLiteral(
                          "文件 %1 不是本系统可用的备份：密码不对、文件已损坏或者不是本系统的数据库，数据没有恢复。")
                          .arg(shown),
                      e.code());
    }
}

void RestoreCandidate::stage(const QString& source, const QString& shown)
{
    QFile in(source);
    QFile out(m_staged);
    if (!in.open(QIODevice::ReadOnly))
        throw Refused(QStringLiteral("无法读取还原文件 %1：%2").arg(shown, in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Refused(QStringLiteral("无法写入文件 %1：%2").arg(m_staged, out.errorString()));
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            throw Refused(QStringLiteral("无法写入文件 %1：%2").arg(m_staged, out.errorString()));
    if (in.error() != QFileDevice::NoError)
        throw Refused(QStringLiteral("无法读取还原文件 %1：%2").arg(shown, in.errorString()));
    if (!out.flush())
        throw Refused(QStringLiteral("无法写入文件 %1：%2").arg(m_staged, out.errorString()));
}

void RestoreCandidate::discard()
{
    QFile::remove(m_staged);
    QFile::remove(m_staged + QStringLiteral("-journal"));
}

RestoreCandidate::~RestoreCandidate()
{
    if (!m_committed)
        discard();
}

void RestoreCandidate::commit(TkelvraDMForm& dm, const QString& key)
{
    // The checked copy goes into the server's tables; the copy itself is removed.
    if (dm.mainADOC.isServer())
        return ServerAdmin::restore(dm, m_staged, key);
    const QString previous = previousFile(m_live);
    dm.fileCheck.stop(); // it would go on reading the file being replaced
    FolderLock own;
    holdFolder(dm, m_live, own);
    holdFile(dm.mainADOC);
    dm.closeDatasets();
    try {
        step("closed");
        removeIfThere(previous);
        // A second name for the file being replaced keeps it when the checked
        // copy takes the live name; a copy where links are not possible.
        std::error_code ec;
        std::filesystem::create_hard_link(fsPath(m_live), fsPath(previous), ec);
        if (ec && !QFile::copy(m_live, previous))
            throw Refused(QStringLiteral("无法保留原数据库文件为 %1。").arg(previous));
        DataFolder::restrict(previous);
        replaceFile(m_staged, m_live);
    } catch (...) {
        dm.mainADOC.releaseExclusive();
        reopen(dm, m_live, key);
        throw;
    }
    m_committed = true;
    dm.mainADOC.close();
    try {
        dm.mainADOC.open(m_live, key);
    } catch (...) {
        // Checked before, so this is unexpected: put the replaced file back.
        replaceFile(previous, m_live);
        reopen(dm, m_live, key);
        throw;
    }
}

void compact(TkelvraDMForm& dm, const QString& key)
{
    if (dm.mainADOC.isServer())
        return ServerAdmin::maintain(dm.mainADOC);
    Database& db = dm.mainADOC;
    if (!db.isOpen())
        throw Refused(QStringLiteral("数据库连接没有打开，不能压缩。"));
    // The check would go on reading the file being replaced.
    dm.fileCheck.stop();
    const QString live = db.path();
    const QString copy = compactFile(live);
    FolderLock own;
    holdFolder(dm, live, own);
    removeIfThere(copy);
    removeIfThere(copy + QStringLiteral("-journal"));
    holdFile(db);

    bool attached = false;
    bool closed = false;
    try {
        // The connection was opened without leave to create files, and an
        // attached file takes the same: the copy starts as an empty file.
        if (!DataFolder::createPrivate(copy))
            throw Refused(QStringLiteral("无法写入文件 %1。").arg(copy));
        // The key travels as a bound value, never in the statement's text.
        db.exec(QStringLiteral("attach database :path as [kelv1] key :key"),
                {{QStringLiteral("path"), copy}, {QStringLiteral("key"), key}});
        attached = true;
        db.scalar(QStringLiteral("select sqlcipher_export('kelv1')"));
        const QString differs = Values::asString(db.scalar(countsDiffer()));
        if (!differs.isEmpty())
            throw Refused(QStringLiteral("压缩后的数据表 %1 与原来的行数不同。").arg(differs));
        db.exec(QStringLiteral("detach database [kelv1]"));
        attached = false;
        step("exported");
        checkDatabase(copy, key);
        step("checked");
        // The file stays held through the rename; the connection goes after.
        dm.closeDatasets();
        step("closed");
        replaceFile(copy, live);
    } catch (...) {
        if (attached) {
            try {
                db.exec(QStringLiteral("detach database [kelv1]"));
            } catch (...) {
                // A closed connection lets go of what was attached to it.
                dm.closeConnection();
                closed = true;
            }
        }
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
        if (closed)
            reopen(dm, live, key);
        else
            db.releaseExclusive();
        throw;
    }
    db.close();
    db.open(live, key);
}

} // namespace Maintenance
