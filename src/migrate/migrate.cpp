#include "migrate/migrate.h"

#include "data/dataset.h"

#include <QCryptographicHash>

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
    for (const Schema::Table& t : Schema::tables()) {
        if (Schema::isWorkTable(QString::fromUtf8(t.name)))
            continue;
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

void check(const QList<TableFigures>& source, Database& to, const QList<Schema::Table>& tables)
{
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
    return carried + Schema::sideTables();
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

namespace {

// Empties every table of `to` and writes the carried tables of `from` into
// it, in one transaction of `to`, then checks them against the source.
QList<TableFigures> copyInto(Database& from, Database& to, bool createSchema)
{
    QList<TableFigures> source;
    QList<Schema::Table> tables;
    to.transaction([&] {
        if (createSchema)
            Schema::create(to, QString());
        for (const QString& t : Schema::missingSideTables(to))
            Schema::createSideTable(to, t);
        // The initial rows of a new database make way for the school's own.
        for (const Schema::Table& t : Schema::tables() + Schema::sideTables())
            to.exec(QStringLiteral("delete from %1").arg(quoted(t.name)));
        // One read transaction over the source, inside the target's: every
        // table as of one moment, and a source that fails undoes the target.
        // On a server that moment holds for every statement only when asked,
        // and the source's own desks go on writing meanwhile.
        const bool snapshot = from.isServer() && !from.inTransaction();
        from.transaction([&] {
            // Run again from the start when the server retries it.
            tables.clear();
            source.clear();
            if (snapshot)
                from.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
            // A school from an earlier version lacks some side tables: the
            // copy lacks them too, and gains them (made from its rows) at its
            // first start, as the earlier file would have.
            const QStringList lacking = Schema::missingSideTables(from);
            for (const QString& t : lacking)
                to.exec(QStringLiteral("drop table %1").arg(quoted(t.toUtf8().constData())));
            for (const Schema::Table& t : carriedTables())
                if (!lacking.contains(QString::fromUtf8(t.name)))
                    tables.append(t);
            for (const Schema::Table& t : std::as_const(tables))
                source.append(copyTable(from, to, t));
        });
        if (beforeCheckHook())
            beforeCheckHook()(to);
        check(source, to, tables);
    });
    return source;
}

} // namespace

QList<TableFigures> copy(Database& from, Database& to)
{
    const bool bare = to.tableNames().isEmpty();
    if (!bare && !isNewSchool(to))
        throw DbError(QStringLiteral("目标数据库不是空的：只能迁移到一个还没有数据表的数据库，"
                                     "或者一个刚建立、还没有任何学员和记录的服务器数据库。"));
    return copyInto(from, to, bare);
}

QList<TableFigures> replace(Database& from, Database& to)
{
    Schema::verify(to);
    return copyInto(from, to, false);
}

void setBeforeCheckHook(std::function<void(Database& to)> hook) { beforeCheckHook() = std::move(hook); }

} // namespace Migrate
