/*
 * Backs up, restores and tidies a school that lives on a PostgreSQL server, by copying whole
 * databases between the live connection and an encrypted file. backup() fills a file under a
 * temporary name, checks it and only then gives it the target name; restore() goes the other way
 * and replaces what the server holds. Database errors from the copying and the upkeep reach the
 * caller as Maintenance::Refused, with their code and details kept.
 */
#include "migrate/serveradmin.h"

#include "data/durablefile.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "migrate/migrate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ServerAdmin {

namespace {

// The file mode's temporary name for a backup on its way, so that the same
// clean-up finds what an interrupted one left.
QString partName(const QString& folder)
{
    QTemporaryFile f(QDir(folder).filePath(QStringLiteral("kelv.qxb.XXXXXX.part")));
    // Only the name is wanted: opening the file proves that the folder can be written, and the
    // file is removed by hand below.
    f.setAutoRemove(false);
    if (!f.open())
        throw Maintenance::Refused(
            QStringLiteral("无法在文件夹 %1 中写入文件：%2").arg(QDir::toNativeSeparators(folder), f.errorString()));
    const QString name = f.fileName();
    f.close();
    // The engine makes the file itself.
    QFile::remove(name);
    return name;
}

void removePart(const QString& part)
{
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
}

} // namespace

void backup(Database& live, const QString& target, const QString& key)
{
    const QString folder = QFileInfo(target).path();
    if (!QFileInfo(folder).isDir())
        throw Maintenance::Refused(
            QStringLiteral("备份路径 %1 不存在，请选择一个已有的文件夹。").arg(QDir::toNativeSeparators(folder)));
    if (!live.isOpen())
        throw Maintenance::Refused(QStringLiteral("数据库连接没有打开，不能备份。"));
    if (live.inTransaction())
        throw Maintenance::Refused(QStringLiteral("正在保存数据，不能备份，请稍后再试。"));
    // Runs before partName() chooses a name, so it can't take away the file of this backup.
    Maintenance::removeBackupLeftovers(folder);

    const QString part = partName(folder);
    try {
        {
            // The block ends the life of this Database before the file is checked and renamed.
            Database file;
            file.create(part, key);
            Migrate::copy(live, file);
        }
        Maintenance::checkDatabase(part, key);
        DurableFile::replace(part, target);
    } catch (const Maintenance::Refused& e) {
        removePart(part);
        throw Maintenance::Refused(QStringLiteral("备份没有完成：%1").arg(e.text()), e.code(), {}, e.details());
    } catch (const DbError& e) {
        removePart(part);
        throw Maintenance::Refused(QStringLiteral("备份没有完成：%1").arg(e.text()), e.code(), {}, e.details());
    } catch (...) {
        removePart(part);
        throw;
    }
}

int otherDesks(Database& db)
{
    // With three desks on the database and a tool connected under another application name, this
    // returns 2: the tool and this connection are not counted.
    return int(Values::asInt(db.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                      "and pid <> pg_backend_pid() and backend_type = 'client backend' "
                                                      "and application_name = current_setting('application_name')"))));
}

void restore(TkelvraDMForm& dm, const QString& checked, const QString& key)
{
    Database& db = dm.mainADOC;
    if (!db.isOpen())
        throw Maintenance::Refused(QStringLiteral("数据库连接没有打开，不能恢复数据。"));
    const int others = otherDesks(db);
    if (others > 0)
        throw Maintenance::Refused(QStringLiteral("还有 %1 台其它电脑连接着这个数据库，恢复数据会覆盖它们正在使用的数据。"
                                                  "请先退出其它电脑上的本系统，再恢复数据。")
                                       .arg(others));
    // Opened before the datasets are closed, so a file that won't open leaves them alone.
    Database file;
    file.open(checked, key);
    // Nothing here opens them again, neither after success nor after a failure.
    dm.closeDatasets();
    try {
        Migrate::replace(file, db);
    } catch (const DbError& e) {
        throw Maintenance::Refused(e.text(), e.code(), {}, e.details());
    }
}

void maintain(Database& db)
{
    if (!db.isOpen())
        throw Maintenance::Refused(QStringLiteral("数据库连接没有打开，不能压缩。"));
    try {
        // PostgreSQL refuses VACUUM inside a transaction block, so the caller must have none open.
        db.exec(QStringLiteral("VACUUM (ANALYZE)"));
    } catch (const DbError& e) {
        throw Maintenance::Refused(QStringLiteral("数据库服务器没有完成整理：%1").arg(e.text()), e.code(), {},
                                   e.details());
    }
}

} // namespace ServerAdmin
