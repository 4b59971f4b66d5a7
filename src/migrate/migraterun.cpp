/*
 * Copies one school's data between two databases, each a file or a server, and reports by exit
 * code: 0 for done or help, 1 for a failed migration, 2 for arguments it can't use. run() turns
 * the arguments into Side values, opens the source before the target and hands both databases to
 * copy(). A file target keeps its working name until the copy has returned, and the catch block
 * removes it on failure. The locks belong to run(), so they last through the copy and the rename.
 */
#include "migrate/migrate.h"

#include "data/datafolder.h"
#include "data/durablefile.h"
#include "rules/admin/settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace Migrate {

namespace {

// One side of the migration: a database file or a server.
struct Side {
    QString text;
    bool server = false;
    // Messages show a server by describe() and not by its connection string, which can hold a
    // password.
    QString shown(const Database& db) const { return server ? db.describe() : text; }
};

// A file target is written under this name and takes its own only when checked,
// so a failure leaves no file behind.
QString workingName(const QString& path) { return path + QStringLiteral(".migrating"); }

// A server database connected to for the first time gets the tables and the
// rows of a new school, with this superuser password.
QString initialPassword()
{
    const QString given = qEnvironmentVariable("KELV_INITIAL_PASSWORD");
    return given.isEmpty() ? InstallSettings::defaultInitialPassword() : given;
}

void openSource(Database& db, const Side& side, const QString& key, FolderLock& lock)
{
    // Desks may go on working on a server: the copy reads one snapshot.
    if (side.server)
        return db.openServer(side.text, initialPassword());
    // No desk writes the file while it is copied.
    lock.take(side.text);
    db.open(side.text, key);
    // Checked before openTarget() runs, so a source that fails leaves the target side untouched.
    Schema::verify(db);
}

void openTarget(Database& db, const Side& side, const QString& key, FolderLock& lock)
{
    if (side.server)
        return db.openServer(side.text, initialPassword());
    // Comes before the lock: run() takes an unheld target lock as the sign that no working file is
    // its own to remove.
    if (QFileInfo::exists(side.text))
        throw DbError(QStringLiteral("目标文件 %1 已经存在：迁移只写入一个新的数据库文件。").arg(side.text));
    const QString folder = QFileInfo(side.text).absolutePath();
    if (!DataFolder::makePrivate(folder))
        throw DbError(QStringLiteral("无法建立文件夹 %1。").arg(folder));
    // No desk opens the new file before it is complete.
    lock.take(side.text);
    QFile::remove(workingName(side.text));
    // A journal left by an interrupted run must not lie beside a new database of the same name.
    QFile::remove(workingName(side.text) + QStringLiteral("-journal"));
    db.create(workingName(side.text), key);
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("把一所学校的数据从数据库文件迁移到数据库服务器，或者反过来。"));
    const QCommandLineOption fromOpt(QStringLiteral("from"),
                                     QStringLiteral("源：数据库文件（kelv.qxd），或服务器连接 \"host=… dbname=… user=…\""),
                                     QStringLiteral("FILE|SERVER"));
    const QCommandLineOption toOpt(QStringLiteral("to"),
                                   QStringLiteral("目标：一个新的数据库文件，或一个空的服务器数据库"),
                                   QStringLiteral("FILE|SERVER"));
    const QCommandLineOption keyOpt(QStringLiteral("db-key"), QStringLiteral("数据库文件的密钥（默认：KELV_DB_KEY）"),
                                    QStringLiteral("KEY"));
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示这段说明"));
    parser.addOptions({fromOpt, toOpt, keyOpt, helpOpt});
    // parse() reports a bad option by its return value, where process() would end the program
    // itself. It skips the first entry of args, which must be the program name.
    if (!parser.parse(args)) {
        err << parser.errorText() << "\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(helpOpt)) {
        out << parser.helpText();
        return 0;
    }
    if (!parser.isSet(fromOpt) || !parser.isSet(toOpt) || parser.value(fromOpt).trimmed().isEmpty()
        || parser.value(toOpt).trimmed().isEmpty()) {
        err << "需要 --from 和 --to。\n" << parser.helpText();
        return 2;
    }
    const Side from{parser.value(fromOpt).trimmed(), ServerSetting::looksLikeServer(parser.value(fromOpt))};
    const Side to{parser.value(toOpt).trimmed(), ServerSetting::looksLikeServer(parser.value(toOpt))};
    // Relative paths are made absolute first: run in /srv, kelv.qxd and /srv/kelv.qxd are the same
    // file.
    if (!from.server && !to.server && QFileInfo(from.text).absoluteFilePath() == QFileInfo(to.text).absoluteFilePath()) {
        err << "源和目标是同一个文件。\n";
        return 2;
    }
    // The option wins over the environment, which wins over the built-in default. One key serves
    // both sides when both are files.
    const QString key = parser.isSet(keyOpt) ? parser.value(keyOpt) : [] {
        const QString env = qEnvironmentVariable("KELV_DB_KEY");
        return env.isEmpty() ? InstallSettings::defaultKey() : env;
    }();

    // Declared before the databases, so the locks are destroyed after them.
    FolderLock sourceLock, targetLock;
    Database source, target;
    try {
        openSource(source, from, key, sourceLock);
        openTarget(target, to, key, targetLock);
        const QList<TableFigures> tables = copy(source, target);
        const QString shownFrom = from.shown(source), shownTo = to.shown(target);
        target.close();
        if (!to.server) {
            DurableFile::replace(workingName(to.text), to.text);
            DataFolder::restrict(to.text);
        }
        for (const TableFigures& t : tables)
            out << t.table << "\t" << t.rows << " 行\n";
        out << "迁移完成：" << shownFrom << " → " << shownTo << "，每个数据表的行数和内容都已核对。\n";
        return 0;
    } catch (const std::exception& e) {
        // Closed first, so the working file is no longer open when it is removed.
        target.close();
        if (!to.server && targetLock.held()) {
            QFile::remove(workingName(to.text));
            QFile::remove(workingName(to.text) + QStringLiteral("-journal"));
        }
        // A DbError carries its text and details as strings of its own; other exceptions give
        // what(), read as UTF-8.
        const auto* db = dynamic_cast<const DbError*>(&e);
        err << "迁移失败，目标没有写入任何数据：" << (db ? db->text() : QString::fromUtf8(e.what())) << "\n";
        if (db && !db->details().isEmpty())
            err << "（" << db->details() << "）\n";
        return 1;
    }
}

} // namespace Migrate
