#include "migrate/migrate.h"

#include "data/datafolder.h"
#include "data/dataset.h"
#include "data/durablefile.h"
#include "rules/admin/settings.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace Migrate {

namespace {

// Rows are read a page at a time: the check-ins of a large school do not fit
// in memory whole. A page is read back by its keys, one parameter each, and
// the file's engine takes at most 999 in one statement.
constexpr int kPageRows = 500;

std::function<void(Database&)>& beforeCheckHook()
{
    static std::function<void(Database&)> hook;
    return hook;
}

bool isIdentity(const Schema::Column& c) { return QByteArray(c.type).contains("AUTOINCREMENT"); }

bool hasIdentity(const Schema::Table& t)
{
    return std::any_of(t.columns.begin(), t.columns.end(), [](const Schema::Column& c) { return isIdentity(c); });
}

QString quoted(const char* name) { return QLatin1Char('[') + QString::fromUtf8(name) + QLatin1Char(']'); }
// A table's name as the server's own functions take it (a quoted identifier).
QString serverName(const QString& table) { return QLatin1Char('"') + table + QLatin1Char('"'); }

QString columnList(const Schema::Table& t)
{
    QStringList names;
    for (const Schema::Column& c : t.columns)
        names.append(quoted(c.name));
    return names.join(QLatin1Char(','));
}

// Key order: the identity where the table has one, else the order in which
// the rows were written (which the copy keeps by writing them in it).
QString selectInKeyOrder(const Schema::Table& t)
{
    return QStringLiteral("select %1 from %2 order by %3")
        .arg(columnList(t), quoted(t.name), hasIdentity(t) ? QStringLiteral("[编号]") : QStringLiteral("rowid"));
}

// A value as its column's kind holds it, whatever type the engine handed over
// (an integer in a text column, a date as text or as a moment): the digest's
// input is the same for the same row on every engine.
QByteArray canonical(const QVariant& v, const Schema::Column& c)
{
    if (!v.isValid() || v.isNull())
        return QByteArrayLiteral("N");
    const QByteArray type(c.type);
    if (type == "MONEY")
        return 'M' + QByteArray::number(Values::asMoney(v).cents());
    if (type == "DATETIME") {
        const QDateTime dt = Values::asDateTime(v);
        return dt.isValid() ? 'D' + Values::toStoredDateTime(dt).toUtf8() : 'X' + Values::asString(v).toUtf8();
    }
    if (type == "BOOLEAN")
        return Values::asBool(v) ? QByteArrayLiteral("B1") : QByteArrayLiteral("B0");
    if (type == "INTEGER" || isIdentity(c))
        return 'I' + QByteArray::number(Values::asInt(v));
    return 'T' + Values::asString(v).toUtf8();
}

// Walks the table's rows in key order, a page at a time.
void eachRow(Database& db, const Schema::Table& t, const std::function<void(const Dataset&)>& row)
{
    Dataset rows(db, QStringLiteral("migrate"), selectInKeyOrder(t));
    rows.setPageSize(kPageRows);
    rows.open();
    for (rows.first(); !rows.eof(); rows.next())
        row(rows);
    rows.close();
}

// A server database this program has just connected to for the first time
// holds a new school: the rows a new database is made with and nothing more.
// It is as empty as a target can be, since the connection made it.
bool isNewSchool(Database& db)
{
    Schema::verify(db);
    for (const Schema::Table& t : carriedTables()) {
        const QByteArray name(t.name);
        qint64 made = 0;
        if (name == "操作权限集合表")
            made = Schema::functions().size();
        else if (name == "操作人员" || name == "其它设置" || name == "用户信息")
            made = 1;
        if (Values::asInt(db.scalar(QStringLiteral("select count(*) from %1").arg(quoted(t.name)))) != made)
            return false;
    }
    return true;
}

// The digest of rows as they are read, one row at a time.
class RowDigest {
public:
    explicit RowDigest(const Schema::Table& t)
        : m_table(t)
    {
    }
    void add(const Dataset& row)
    {
        for (int i = 0; i < m_table.columns.size(); ++i) {
            const QByteArray value = canonical(row.value(i), m_table.columns[i]);
            // Length first, so no two rows run together into the same bytes.
            m_hash.addData(QByteArray::number(value.size()) + ':' + value);
        }
        m_hash.addData("\n");
        ++m_rows;
    }
    TableFigures result(Database& db)
    {
        TableFigures f;
        f.table = QString::fromUtf8(m_table.name);
        f.rows = m_rows;
        f.digest = m_hash.result();
        if (hasIdentity(m_table))
            f.counter = identityCounter(db, f.table);
        return f;
    }

private:
    const Schema::Table& m_table;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_rows = 0;
};

// Writes the table's rows into `to` in key order, keys included, and its
// identity counter; the source's figures, from the same read.
TableFigures copyTable(Database& from, Database& to, const Schema::Table& t)
{
    QStringList names;
    for (int i = 0; i < t.columns.size(); ++i)
        names.append(QStringLiteral(":c%1").arg(i));
    // A server's identity column takes the key given only when told so.
    const QString insert = QStringLiteral("insert into %1 (%2) %3values (%4)")
                               .arg(quoted(t.name), columnList(t),
                                    to.isServer() && hasIdentity(t) ? QStringLiteral("overriding system value ")
                                                                    : QString(),
                                    names.join(QLatin1Char(',')));
    RowDigest digest(t);
    Params params;
    eachRow(from, t, [&](const Dataset& row) {
        digest.add(row);
        for (int i = 0; i < t.columns.size(); ++i)
            params.insert(QStringLiteral("c%1").arg(i), row.value(i));
        to.exec(insert, params);
    });
    const TableFigures f = digest.result(from);
    if (hasIdentity(t))
        setIdentityCounter(to, f.table, f.counter);
    return f;
}

void check(const QList<TableFigures>& source, Database& to)
{
    const QList<Schema::Table> tables = carriedTables();
    for (int i = 0; i < tables.size(); ++i) {
        const TableFigures copied = figures(to, tables[i]);
        const TableFigures& was = source[i];
        if (copied.rows != was.rows)
            throw DbError(
                QStringLiteral("数据表 %1 复制后有 %2 行，源数据有 %3 行。").arg(was.table).arg(copied.rows).arg(was.rows));
        if (copied.digest != was.digest)
            throw DbError(QStringLiteral("数据表 %1 复制后的内容与源数据不同。").arg(was.table));
        if (copied.counter != was.counter)
            throw DbError(QStringLiteral("数据表 %1 复制后的编号计数是 %2，源数据是 %3。")
                              .arg(was.table)
                              .arg(copied.counter)
                              .arg(was.counter));
    }
}

} // namespace

QList<Schema::Table> carriedTables()
{
    QList<Schema::Table> carried;
    for (const Schema::Table& t : Schema::tables())
        if (!Schema::isWorkTable(QString::fromUtf8(t.name)))
            carried.append(t);
    return carried;
}

TableFigures figures(Database& db, const Schema::Table& table)
{
    RowDigest digest(table);
    eachRow(db, table, [&](const Dataset& row) { digest.add(row); });
    return digest.result(db);
}

// The file keeps the counters in sqlite_sequence, a server in the identity's
// sequence; both change inside the transaction (a sequence's setval would
// not be undone by a rollback, a restart of the column is).
qint64 identityCounter(Database& db, const QString& table)
{
    if (db.isServer()) {
        const QString sequence = Values::asString(db.scalar(QStringLiteral("select pg_get_serial_sequence(:t,'编号')"),
                                                            {{QStringLiteral("t"), serverName(table)}}));
        return Values::asInt(db.scalar(
            QStringLiteral("select case when is_called then last_value else last_value - 1 end from %1").arg(sequence)));
    }
    return Values::asInt(db.scalar(QStringLiteral("select [seq] from [sqlite_sequence] where [name]=:t"),
                                   {{QStringLiteral("t"), table}}));
}

void setIdentityCounter(Database& db, const QString& table, qint64 value)
{
    if (db.isServer()) {
        db.exec(QStringLiteral("alter table [%1] alter column [编号] restart with %2").arg(table).arg(value + 1));
        return;
    }
    const Params p = {{QStringLiteral("t"), table}, {QStringLiteral("n"), value}};
    if (db.exec(QStringLiteral("update [sqlite_sequence] set [seq]=:n where [name]=:t"), p) == 0 && value > 0)
        db.exec(QStringLiteral("insert into [sqlite_sequence] ([name],[seq]) values (:t,:n)"), p);
}

QList<TableFigures> copy(Database& from, Database& to)
{
    const bool bare = to.tableNames().isEmpty();
    if (!bare && !isNewSchool(to))
        throw DbError(QStringLiteral("目标数据库不是空的：只能迁移到一个还没有数据表的数据库，"
                                     "或者一个刚建立、还没有任何学员和记录的服务器数据库。"));
    QList<TableFigures> source;
    to.transaction([&] {
        if (bare)
            Schema::create(to, QString());
        // The initial rows of a new database make way for the school's own.
        for (const Schema::Table& t : Schema::tables())
            to.exec(QStringLiteral("delete from %1").arg(quoted(t.name)));
        // One read transaction over the source, inside the target's: every
        // table as of one moment, and a source that fails undoes the target.
        from.transaction([&] {
            for (const Schema::Table& t : carriedTables())
                source.append(copyTable(from, to, t));
        });
        if (beforeCheckHook())
            beforeCheckHook()(to);
        check(source, to);
    });
    return source;
}

void setBeforeCheckHook(std::function<void(Database& to)> hook) { beforeCheckHook() = std::move(hook); }

namespace {

// One side of the migration: a database file or a server.
struct Side {
    QString text;
    bool server = false;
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
    Schema::verify(db);
}

void openTarget(Database& db, const Side& side, const QString& key, FolderLock& lock)
{
    if (side.server)
        return db.openServer(side.text, initialPassword());
    if (QFileInfo::exists(side.text))
        throw DbError(QStringLiteral("目标文件 %1 已经存在：迁移只写入一个新的数据库文件。").arg(side.text));
    const QString folder = QFileInfo(side.text).absolutePath();
    if (!DataFolder::makePrivate(folder))
        throw DbError(QStringLiteral("无法建立文件夹 %1。").arg(folder));
    // No desk opens the new file before it is complete.
    lock.take(side.text);
    QFile::remove(workingName(side.text));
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
    if (!from.server && !to.server && QFileInfo(from.text).absoluteFilePath() == QFileInfo(to.text).absoluteFilePath()) {
        err << "源和目标是同一个文件。\n";
        return 2;
    }
    const QString key = parser.isSet(keyOpt) ? parser.value(keyOpt) : [] {
        const QString env = qEnvironmentVariable("KELV_DB_KEY");
        return env.isEmpty() ? InstallSettings::defaultKey() : env;
    }();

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
        target.close();
        if (!to.server && targetLock.held()) {
            QFile::remove(workingName(to.text));
            QFile::remove(workingName(to.text) + QStringLiteral("-journal"));
        }
        const auto* db = dynamic_cast<const DbError*>(&e);
        err << "迁移失败，目标没有写入任何数据：" << (db ? db->text() : QString::fromUtf8(e.what())) << "\n";
        if (db && !db->details().isEmpty())
            err << "（" << db->details() << "）\n";
        return 1;
    }
}

} // namespace Migrate
