/*
 * Wraps one SQLCipher connection and its prepared statements behind the Engine and Statement
 * interfaces. The constructor opens, keys and test-reads the file, and only then keeps the handle.
 * prepare() compiles analysed SQL while an authorizer callback notes the tables it touches, then
 * hands back a SqliteStatement to be bound, stepped, read and reset. Statement errors are taken
 * from the connection's last error and thrown as DbError through fail(), so no other call may run
 * on the connection in between. Statements borrow the engine and must be destroyed before it.
 */
#include "sqliteengine.h"

#include "data/database.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>

namespace {

QString sqlError(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown error"); }

QString errstr(int code) { return QString::fromUtf8(sqlite3_errstr(code)); }

// Matches the upper-cased declaration whole, except for integers, where a prefix is enough:
// "integer" and "INT(11)" give Integer, while "BIGINT" or "VARCHAR(20)" falls through to Text.
FieldKind kindFromDecl(const char* decl)
{
    if (!decl)
        return FieldKind::Text;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d == "MONEY")
        return FieldKind::Money;
    if (d == "DATETIME")
        return FieldKind::DateTime;
    if (d == "BOOLEAN")
        return FieldKind::Bool;
    if (d.startsWith("INT"))
        return FieldKind::Integer;
    if (d == "MEMO")
        return FieldKind::LongText;
    return FieldKind::Text;
}

// Collects, while a statement is prepared, the tables it reads and writes.
struct Collect {
    StatementAccess* access;
    bool control = false; // BEGIN, COMMIT, a savepoint: no table written by itself
};

// SQLite calls this for each access it compiles, with the table name in a1 for reads and writes.
// It returns SQLITE_OK throughout, so it observes and forbids nothing. Names are lower-cased and
// kept once, so "Fees" and "fees" make one entry.
int collectAccess(void* ctx, int action, const char* a1, const char*, const char*, const char*)
{
    auto* collect = static_cast<Collect*>(ctx);
    StatementAccess* access = collect->access;
    const auto add = [a1](QStringList& to) {
        const QString t = QString::fromUtf8(a1 ? a1 : "").toLower();
        if (!t.isEmpty() && !to.contains(t))
            to.append(t);
    };
    switch (action) {
    case SQLITE_READ: add(access->reads); break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: add(access->writes); break;
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_PRAGMA: break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        collect->control = true;
        // A rollback, whole or to a savepoint, can change back rows of tables this statement does
        // not name.
        if (a1 && qstricmp(a1, "ROLLBACK") == 0)
            access->anywhere = true;
        break;
    default: access->anywhere = true; // schema, attach, analyze, reindex
    }
    return SQLITE_OK;
}

class SqliteStatement final : public Statement {
public:
    // Takes ownership of stmt, which the destructor finalizes; the engine is only referenced.
    SqliteStatement(const SqliteEngine& engine, sqlite3_stmt* stmt)
        : m_engine(engine),
          m_stmt(stmt)
    {
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    // Parameters count from 1, columns from 0. The prefix character is cut off, so ":c0" is
    // reported as "c0"; a bare "?" has no name and gives an empty string.
    QString parameterName(int i) const override
    {
        const char* raw = sqlite3_bind_parameter_name(m_stmt, i);
        return raw ? QString::fromUtf8(raw + 1) : QString();
    }
    void clearBindings() override { sqlite3_clear_bindings(m_stmt); }
    void bindNull(int i) override { check(sqlite3_bind_null(m_stmt, i)); }
    void bindInt(int i, qint64 v) override { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bindDouble(int i, double v) override { check(sqlite3_bind_double(m_stmt, i, v)); }
    void bindText(int i, const QString& v) override
    {
        const QByteArray t = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because t is gone when this
        // method returns. The length is in UTF-8 bytes, not characters.
        check(sqlite3_bind_text(m_stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT));
    }

    // True means a row is ready to read, false that the statement has finished; any other result
    // throws.
    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_engine.fail(sql());
        return false;
    }
    // Needed before the statement is bound or run again. Bindings survive it; clearBindings() is
    // what sets them back to NULL.
    void reset() override { sqlite3_reset(m_stmt); }
    // SQLite keeps this count per connection, so read it before another statement writes.
    int changes() const override { return sqlite3_changes(m_engine.handle()); }
    QString sql() const override { return QString::fromUtf8(sqlite3_sql(m_stmt)); }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    QString columnTable(int i) const override
    {
        const char* t = sqlite3_column_table_name(m_stmt, i);
        return t ? QString::fromUtf8(t) : QString();
    }
    QString columnOrigin(int i) const override
    {
        const char* o = sqlite3_column_origin_name(m_stmt, i);
        return o ? QString::fromUtf8(o) : QString();
    }
    // Only a result column taken straight from a table column has a declared type. An expression
    // such as count(*) gives nullopt.
    std::optional<FieldKind> declaredKind(int i) const override
    {
        if (const char* decl = sqlite3_column_decltype(m_stmt, i))
            return kindFromDecl(decl);
        return std::nullopt;
    }
    // Judges by the value in the current row, so it needs a step() that returned true, and its
    // answer can differ from row to row.
    FieldKind valueKind(int i) const override
    {
        return sqlite3_column_type(m_stmt, i) == SQLITE_INTEGER ? FieldKind::Integer : FieldKind::Text;
    }

    bool isNull(int i) const override { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    qint64 integer(int i) const override { return sqlite3_column_int64(m_stmt, i); }
    QByteArray bytes(int i) const override
    {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    }

    // Leaves date text as its stored bytes, skipping the parse that value() does; everything else
    // goes through value().
    QVariant cell(int i, FieldKind kind) const override
    {
        if (kind == FieldKind::DateTime && sqlite3_column_type(m_stmt, i) == SQLITE_TEXT)
            return QVariant(bytes(i));
        return value(i, kind);
    }

    QVariant value(int i, FieldKind kind) const override
    {
        // The type is read before any column text is fetched, because SQLite may convert the value
        // in place and the type is undefined afterwards.
        const int type = sqlite3_column_type(m_stmt, i);
        if (type == SQLITE_NULL)
            return {};
        auto text = [&] {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                     sqlite3_column_bytes(m_stmt, i));
        };
        switch (kind) {
        case FieldKind::Money:
            // Cents; arithmetic in SQL (a share of a fee) can give a fraction of one.
            if (type == SQLITE_FLOAT)
                return QVariant::fromValue(Money::fromCents(std::llround(sqlite3_column_double(m_stmt, i))));
            // Text that does not parse as an amount becomes a default Money, not a null value.
            if (type == SQLITE_TEXT)
                return QVariant::fromValue(Money::parse(text()).value_or(Money()));
            // Integers are already cents: 1250 stays 1250 cents. In the float branch above, 1250.5
            // rounds away from zero to 1251.
            return QVariant::fromValue(Money::fromCents(sqlite3_column_int64(m_stmt, i)));
        case FieldKind::DateTime: {
            const QDateTime dt = Values::parseDateTime(text());
            // A date that cannot be parsed reads the same as NULL.
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case FieldKind::Bool: return QVariant(sqlite3_column_int64(m_stmt, i) != 0);
        case FieldKind::Integer:
            if (type == SQLITE_INTEGER)
                return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
            // The cast drops the fraction, so 2.9 gives 2; text that is not a whole number gives 0
            // below.
            if (type == SQLITE_FLOAT)
                return QVariant(qint64(sqlite3_column_double(m_stmt, i)));
            return QVariant(text().toLongLong());
        default:
            if (type == SQLITE_INTEGER)
                return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
            if (type == SQLITE_FLOAT)
                return QVariant(sqlite3_column_double(m_stmt, i));
            return QVariant(text());
        }
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            m_engine.fail(sql());
    }

    const SqliteEngine& m_engine;
    sqlite3_stmt* m_stmt;
};

} // namespace

void applyDurableSync(sqlite3* db)
{
    // In journal mode DELETE a commit ends with the journal's deletion; FULL
    // does not sync the folder after it, so a power cut can bring the journal
    // back and roll the reported commit away. EXTRA syncs the folder too.
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
}

SqliteEngine::SqliteEngine(const QString& path, const QString& key, int flags)
{
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. Without one, only the code can be put into words.
        const QString e = db ? sqlError(db) : errstr(rc);
        sqlite3_close(db);
        throw DbError(Database::operatorWords(rc, e, path), rc, {}, e);
    }
    const QByteArray k = key.toUtf8();
    // The key has to be set before anything reads the file, since the first page read is already
    // decrypted with it.
    sqlite3_key(db, k.constData(), int(k.size()));
    // Another reader's short lock is waited for, not reported.
    sqlite3_busy_timeout(db, Database::kBusyTimeoutMs);
    // A wrong key only shows at the first read.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString e = sqlError(db);
        // The destructor does not run when a constructor throws, so the handle is closed here,
        // after its message has been copied.
        sqlite3_close(db);
        // A wrong key decrypts to bytes that do not look like a database, the same result as a
        // foreign or damaged file, so the message names all three causes.
        if (rc == SQLITE_NOTADB)
            throw DbError(QStringLiteral(
                              "数据库文件 %1 无法打开：密码不对，或者它不是本系统的数据库文件，或者文件已损坏（%2）。")
                              .arg(path, e),
                          rc);
        throw DbError(Database::operatorWords(rc, e, path), rc, {}, e);
    }
    // Keeps error codes to the primary ones: SQLITE_BUSY_SNAPSHOT (517) arrives as SQLITE_BUSY
    // (5), so a comparison with a primary code holds.
    sqlite3_extended_result_codes(db, 0);
    applyDurableSync(db);
    // A bigger page cache than the default 2 MB: lookups on a large school
    // keep their indexes in memory.
    sqlite3_exec(db, "PRAGMA cache_size=-32000", nullptr, nullptr, nullptr);
    m_db = db;
    m_path = path;
}

SqliteEngine::~SqliteEngine()
{
    // sqlite3_close refuses to close while a statement is unfinalized, so the cached one goes
    // first.
    sqlite3_finalize(m_dataVersion);
    sqlite3_close(m_db);
}

QString SqliteEngine::describe() const { return QStringLiteral("数据文件 %1").arg(m_path); }

// Reads the code and text of the connection's latest failed call. The constructor cannot use it,
// because m_db is not set until the open has succeeded.
void SqliteEngine::fail(const QString& statement) const
{
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
    const QString text = m_db ? sqlError(m_db) : errstr(code);
    throw DbError(Database::operatorWords(code, text, m_path), code, statement, text);
}

void SqliteEngine::setBusyTimeout(int ms) { sqlite3_busy_timeout(m_db, ms); }

// Must be called outside a transaction, as BEGIN fails inside one. The empty transaction serves
// only to take the lock.
void SqliteEngine::holdExclusive()
{
    // In exclusive locking mode the lock a transaction takes stays after it.
    sqlite3_exec(m_db, "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Code and text are saved first, because the statements in releaseExclusive() overwrite
        // the connection's last error.
        const int code = sqlite3_errcode(m_db);
        const QString text = sqlError(m_db);
        releaseExclusive();
        throw DbError(Database::operatorWords(code, text, m_path), code, {}, text);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void SqliteEngine::releaseExclusive()
{
    sqlite3_exec(m_db, "PRAGMA main.locking_mode=NORMAL", nullptr, nullptr, nullptr);
    // The lock goes at the next read after the mode changes back.
    sqlite3_exec(m_db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

QList<SqlAnalysis::TableColumn> SqliteEngine::tableColumns(const QString& table)
{
    QList<SqlAnalysis::TableColumn> cols;
    QString name = table;
    name.replace(QLatin1Char(']'), QLatin1String("]]"));
    const QByteArray q = QStringLiteral("pragma table_info([%1])").arg(name).toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, q.constData(), int(q.size()), &s, nullptr) == SQLITE_OK && s) {
        // In a table_info row, column 1 is the name, 2 the declared type and 5 the position in the
        // primary key, where 0 means not part of it.
        while (sqlite3_step(s) == SQLITE_ROW)
            cols.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                         kindFromDecl(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))),
                         sqlite3_column_int(s, 5) != 0});
    }
    sqlite3_finalize(s);
    return cols;
}

QStringList SqliteEngine::names(const char* sql)
{
    QStringList out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sql));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    // Finalized before the check, since fail() throws and would leak the statement. The step's
    // error is still the connection's last one afterwards.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sql));
    return out;
}

QStringList SqliteEngine::tableNames() { return names("select name from sqlite_master where type='table'"); }

QStringList SqliteEngine::indexNames() { return names("select name from sqlite_master where type='index'"); }

std::unique_ptr<Statement> SqliteEngine::prepare(const QString& sql, const SqlAnalysis::Result& analysed,
                                                 StatementAccess& access)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = analysed.sql.toUtf8();
    Collect collect{&access};
    // The callback holds a pointer to a local, so it is removed straight after compiling, before
    // any throw can leave this function.
    sqlite3_set_authorizer(m_db, collectAccess, &collect);
    const int prepared = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (prepared != SQLITE_OK)
        fail(sql);
    // Text holding only blanks or comments compiles without error but yields no statement.
    if (!stmt)
        throw DbError(QStringLiteral("空的SQL语句。"), SQLITE_MISUSE, sql);
    access.known = true;
    // BEGIN IMMEDIATE and COMMIT are not read-only to the engine, yet write
    // nothing: what the transaction writes is noted by its own statements.
    if (!sqlite3_stmt_readonly(stmt) && access.writes.isEmpty() && !collect.control)
        access.anywhere = true;
    return std::make_unique<SqliteStatement>(*this, stmt);
}

// Errors are dropped, so a caller who needs the outcome has to ask for it separately, for instance
// through inTransaction().
void SqliteEngine::runQuietly(const QString& sql)
{
    sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// Asks SQLite itself, because some errors, such as a full disk, can end a transaction without a
// ROLLBACK being sent.
bool SqliteEngine::inTransaction() const { return !sqlite3_get_autocommit(m_db); }

qint64 SqliteEngine::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

// The number changes when another connection commits to the file, not on this connection's own
// commits, so it means something only beside an earlier value from the same connection. The
// statement is prepared once and reused.
std::optional<qint64> SqliteEngine::dataVersion()
{
    if (!m_dataVersion && sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_dataVersion, nullptr) != SQLITE_OK)
        fail(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(m_dataVersion);
    const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : -1;
    // Without the reset the statement would stay active between calls and could not start afresh.
    sqlite3_reset(m_dataVersion);
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return v;
}
