/*
 * Runs SQL with named parameters on one engine, either an encrypted SQLite file or a PostgreSQL
 * server. A statement goes through prepare(), which analyses it and caches it by its text, then
 * bind(), which converts values to the form their columns store, and is then stepped inside a
 * StatementScope that resets it. transaction() wraps such calls in a transaction or a savepoint
 * and tells enlisted participants about rollbacks. These paths share the statement cache, the
 * transaction depth and the write counters, so closing or reconnecting must discard the cached
 * statements before the engine goes. Read stamps are built from the write counters and show
 * whether rows read earlier may be out of date.
 */
#include "database.h"

#include "data/datafolder.h"
#include "data/engine.h"
#include "data/sqlanalysis.h"
#include "data/pgengine.h"
#include "data/schema.h"
#include "data/sqliteengine.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QFileInfo>
#include <cmath>

namespace {

// What a parameter meets, as worked out once per statement.
constexpr quint8 kNone = 0;
constexpr quint8 kDate = 1;
constexpr quint8 kMoney = 2;

bool isText(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

bool isInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// An amount for a money column: cents, or nullopt when v is no amount.
std::optional<qint64> cents(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().cents();
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = v.toDouble();
        // Infinity and NaN have no value in cents; with nullopt, bind() passes them on as floating
        // values.
        if (!std::isfinite(d))
            return std::nullopt;
        return Money::fromDouble(d).cents();
    }
    if (isInteger(v)) // a whole number is the stored cents, as Values::asMoney reads it
        return v.toLongLong();
    if (isText(v))
        if (const auto m = Money::parse(v.toString()))
            return m->cents();
    return std::nullopt;
}

} // namespace

Database::Database() = default;

Database::~Database() { close(); }

void Database::openHandle(const QString& path, const QString& key, int flags)
{
    // The old connection goes first, so when the new engine's constructor throws, the object is
    // left closed and not on its former database.
    close();
    m_engine = std::make_unique<SqliteEngine>(path, key, flags);
    m_path = path;
}

void Database::open(const QString& path, const QString& key)
{
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("数据库文件 %1 不存在。").arg(path), SQLITE_CANTOPEN);
    openHandle(path, key, SQLITE_OPEN_READWRITE);
}

void Database::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("数据库文件 %1 已经存在。").arg(path), SQLITE_CANTOPEN);
    // Made here first, so the file (and its journals, which take its modes)
    // is the school account's only, whatever the umask.
    if (!DataFolder::createPrivate(path))
        throw DbError(operatorWords(SQLITE_CANTOPEN, {}, path), SQLITE_CANTOPEN);
    try {
        openHandle(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (...) {
        // The file made above would cause the next create() to fail as already existing, so a
        // failed attempt takes it away.
        QFile::remove(path);
        throw;
    }
}

// Null both when nothing is open and when the engine is a server's, so callers must test it before
// using file-only features.
SqliteEngine* Database::file() const { return dynamic_cast<SqliteEngine*>(m_engine.get()); }

sqlite3* Database::handle() const { return file() ? file()->handle() : nullptr; }

bool Database::isServer() const { return m_engine && m_engine->isServer(); }

QString Database::describe() const { return m_engine ? m_engine->describe() : QString(); }

void Database::setBusyTimeout(int ms)
{
    if (SqliteEngine* f = file())
        f->setBusyTimeout(ms);
}

void Database::holdExclusive()
{
    SqliteEngine* f = file();
    if (!f)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    f->holdExclusive();
}

void Database::releaseExclusive()
{
    if (SqliteEngine* f = file())
        f->releaseExclusive();
}

// Replaces a lost server connection before the next action. Inside a transaction it does nothing:
// the earlier statements of that transaction went with the old connection, and carrying on would
// save only the rest. m_reconnect is set only by openServer(), so a file is not reopened here.
void Database::reconnectIfLost()
{
    if (!m_engine || m_txDepth > 0 || !m_engine->lost() || !m_reconnect)
        return;
    // The statements and the work tables went with the connection; a new
    // one makes the work tables again, empty. While the server cannot be
    // reached the lost one stays, and the next action tries again.
    std::unique_ptr<Engine> fresh = m_reconnect();
    finalizeAll();
    m_engine = std::move(fresh);
}

void Database::dropConnection()
{
    if (m_engine)
        m_engine->dropConnection();
}

// Deletes every cached statement, so pointers obtained from prepare() are invalid afterwards.
// Raising both counters makes holders of an old shapeVersion() or read stamp see a difference,
// even if the same database is opened again.
void Database::finalizeAll()
{
    m_byStatement.clear();
    qDeleteAll(m_cache);
    m_cache.clear();
    m_tableColumns.clear();
    ++m_shapes;
    ++m_epoch;
}

void Database::close()
{
    if (!m_engine)
        return;
    // The statements are deleted while their engine still exists. The participants are then
    // forgotten without a rolledBack() call.
    finalizeAll();
    m_engine.reset();
    m_reconnect = nullptr;
    m_txDepth = 0;
    m_participants.clear();
}

QString Database::operatorWords(int code, const QString& engineText, const QString& path)
{
    // The path stands apart from the words around it, not from punctuation.
    const QString file = path.isEmpty() ? QStringLiteral("数据库文件") : QStringLiteral("数据库文件 %1 ").arg(path);
    const QString fileEnd = file.trimmed();
    // Server codes are compared whole, before the mask below could turn them into some SQLite
    // code.
    switch (code) {
    case EngineCode::kLostConnection:
        return QStringLiteral("与数据库服务器的连接断开了，刚才的操作没有保存。请检查网络和服务器后再试，"
                              "下一次操作会重新连接。");
    case EngineCode::kConflict:
        return QStringLiteral("其它工作站正在同时修改这些数据，刚才的操作没有保存。请稍后再试。");
    case EngineCode::kRefused: return QStringLiteral("无法连接数据库服务器：%1").arg(engineText);
    default: break;
    }
    // Extended SQLite codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("数据库文件正被其它程序使用，请稍后再试。");
    case SQLITE_READONLY:
        return QStringLiteral("%1是只读的，数据没有保存。请让管理员给本系统的帐户写入这个文件和它所在文件夹的权限。")
            .arg(file);
    case SQLITE_FULL: return QStringLiteral("磁盘已满，数据没有保存。请清理出磁盘空间后再试。");
    case SQLITE_IOERR: return QStringLiteral("读写%1时磁盘出错，数据没有保存。请检查磁盘后再试。").arg(file);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("%1已损坏，请用备份恢复这个文件。").arg(file);
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开%1，请检查这个文件和它所在的文件夹是否还在、能否读写。").arg(fileEnd);
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("没有读写%1的权限，请让管理员给本系统的帐户读写权限。").arg(file);
    case SQLITE_NOMEM: return QStringLiteral("内存不足，请关闭其它程序后再试。");
    case SQLITE_TOOBIG: return QStringLiteral("输入的内容太长，请缩短后再试。");
    case SQLITE_CONSTRAINT:
        // A trigger's raise() says its own words; the engine's checks do not.
        if (!engineText.contains(QLatin1String("constraint failed")))
            return engineText;
        return QStringLiteral("要保存的数据与已有的数据冲突（例如编号重复），没有保存。请检查后再试。");
    default:
        // A search pasted in whole meets the engine's limit on patterns.
        if (engineText.contains(QLatin1String("pattern too complex")))
            return QStringLiteral("查找的内容太长，请输入短一些的查找内容后再试。");
        return QStringLiteral("数据库操作失败：%1").arg(engineText);
    }
}

void Database::fail(const QString& statement) const
{
    if (SqliteEngine* f = file())
        f->fail(statement);
    throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE, statement);
}

bool Database::isHiddenColumn(const QString& name) { return name == QLatin1String("kelv_rowid"); }

QList<SqlAnalysis::TableColumn> Database::tableColumns(const QString& table)
{
    // An empty answer is cached too, so a table created later through exec() is noticed only
    // because the hash is cleared there after a schema change.
    auto it = m_tableColumns.constFind(table);
    if (it == m_tableColumns.constEnd())
        it = m_tableColumns.insert(table, m_engine ? m_engine->tableColumns(table) : QList<SqlAnalysis::TableColumn>());
    return it.value();
}

QStringList Database::tableNames()
{
    if (!m_engine)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    return m_engine->tableNames();
}

QStringList Database::indexNames()
{
    if (!m_engine)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    return m_engine->indexNames();
}

const Database::Info* Database::infoOf(Statement* stmt) const
{
    const auto it = m_byStatement.constFind(stmt);
    return it == m_byStatement.constEnd() ? nullptr : &it.value()->info;
}

// The cache owns the result, which stays valid until finalizeAll(). Equal texts share one
// statement, so running the same SQL again while its rows are still being stepped would disturb
// the first run.
Statement* Database::prepare(const QString& sql)
{
    // Must come before the cache lookup, since reconnecting deletes every cached statement.
    reconnectIfLost();
    if (!m_engine)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE, sql);
    if (Prepared* p = m_cache.value(sql))
        return p->stmt.get();

    // Once per statement text: which parameters meet date or money columns,
    // and the text with such literals in stored form.
    const SqlAnalysis::Result a = SqlAnalysis::analyse(
        sql, [this](const QString& table) { return tableColumns(table); },
        m_engine->isServer() ? SqlAnalysis::Dialect::Server : SqlAnalysis::Dialect::File);

    StatementAccess access;
    std::unique_ptr<Statement> stmt = m_engine->prepare(sql, a, access);

    auto* p = new Prepared;
    Info& info = p->info;
    if (access.known) {
        info.reads = access.reads;
        info.writes = access.writes;
    }
    info.unknownReach = !access.known;
    info.writesAnywhere = access.anywhere || a.schemaChange;
    info.columns = a.columns;
    info.schemaChange = a.schemaChange;
    info.wholeTable = a.wholeTable;
    const int n = stmt->parameterCount();
    // Parameters count from 1, so there is one slot more than there are parameters, and slot 0
    // stays unused.
    info.paramKinds.fill(kNone, n + 1);
    for (int i = 1; i <= n; ++i) {
        const auto it = a.params.constFind(stmt->parameterName(i));
        if (it == a.params.constEnd())
            continue;
        if (it.value() == FieldKind::DateTime)
            info.paramKinds[i] = kDate;
        else if (it.value() == FieldKind::Money)
            info.paramKinds[i] = kMoney;
    }
    p->stmt = std::move(stmt);
    m_cache.insert(sql, p);
    m_byStatement.insert(p->stmt.get(), p);
    return p->stmt.get();
}

// Counts on from the statements already bound: after 40, n = 1 gives 41, and bind() raises its
// counter to 41 before comparing, so the very next statement fails.
void Database::failNthStatement(int n) { m_failAt = n > 0 ? m_statements + n : 0; }

void Database::bind(Statement* stmt, const Params& params) const
{
    ++m_statements;
    stmt->clearBindings();
    if (m_failAt && m_statements == m_failAt) {
        m_failAt = 0;
        const QString e = QStringLiteral("disk I/O error");
        throw DbError(operatorWords(SQLITE_IOERR, e, m_path), SQLITE_IOERR, stmt->sql(), e);
    }
    const Info* info = infoOf(stmt);
    // Writes are noted here, before the first step, so a statement that then fails still makes
    // older stamps differ, at the cost of a needless reread.
    if (info)
        noteRun(*info);
    const QVector<quint8>* kinds = info ? &info->paramKinds : nullptr;
    const int n = stmt->parameterCount();
    for (int i = 1; i <= n; ++i) {
        const QString name = stmt->parameterName(i);
        if (name.isEmpty())
            throw DbError(QStringLiteral("SQL语句中有未命名的参数。"), SQLITE_MISUSE, stmt->sql());
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("参数 :%1 没有值。").arg(name), SQLITE_MISUSE, stmt->sql());
        const QVariant& v = it.value();
        const quint8 meets = kinds && i < kinds->size() ? kinds->at(i) : kNone;
        // The order matters: nulls first, then what the column expects, then the type of the value
        // itself. For a money column 12.5 is bound as 1250 cents, elsewhere as the floating 12.5.
        if (!v.isValid() || v.isNull()) {
            stmt->bindNull(i);
        } else if (meets == kMoney && cents(v)) {
            stmt->bindInt(i, *cents(v));
        } else if (meets == kDate && isText(v)) {
            // Text that is no date gives an empty canonical form and is bound as it came.
            const QString canonical = SqlAnalysis::canonicalDateTime(v.toString());
            stmt->bindText(i, canonical.isEmpty() ? v.toString() : canonical);
        } else if (v.metaType() == QMetaType::fromType<Money>()) {
            stmt->bindInt(i, v.value<Money>().cents());
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool: stmt->bindInt(i, v.toBool() ? 1 : 0); break;
            case QMetaType::Double:
            case QMetaType::Float: stmt->bindDouble(i, v.toDouble()); break;
            case QMetaType::QDateTime: stmt->bindText(i, Values::toStoredDateTime(v.toDateTime())); break;
            case QMetaType::QDate: stmt->bindText(i, Values::toStoredDate(v.toDate())); break;
            default:
                if (isInteger(v))
                    stmt->bindInt(i, v.toLongLong());
                else
                    stmt->bindText(i, v.toString());
            }
        }
    }
}

// Without a declared kind the value itself is examined, so a row must have been stepped to first.
FieldKind Database::columnKind(Statement* stmt, int i)
{
    if (const auto kind = stmt->declaredKind(i))
        return *kind;
    // An expression (sum, count): judged by what it holds.
    return stmt->valueKind(i);
}

std::optional<FieldKind> Database::declaredKind(Statement* stmt, int i) const
{
    if (const auto kind = stmt->declaredKind(i))
        return kind;
    // The fallback is what the analysis found in the select list, known only for statements that
    // came from prepare().
    const Info* info = infoOf(stmt);
    if (info && i < info->columns.size())
        return info->columns.at(i);
    return std::nullopt;
}

bool Database::readsWholeTable(const QString& sql)
{
    const Info* info = infoOf(prepare(sql));
    return info && info->wholeTable;
}

QVariant Database::columnValue(Statement* stmt, int i, FieldKind kind) { return stmt->value(i, kind); }

StatementScope::~StatementScope()
{
    // A SQLite statement left unreset can keep its read lock on the file; clearing the bindings
    // also lets go of the values it was given.
    m_stmt->reset();
    m_stmt->clearBindings();
}

int Database::exec(const QString& sql, const Params& params)
{
    Statement* stmt = prepare(sql);
    StatementScope scope(stmt);
    bind(stmt, params);
    while (stmt->step()) {
    }
    // Done after the run, since columns looked up before it describe the old tables.
    if (const Info* info = infoOf(stmt); info && info->schemaChange) {
        m_tableColumns.clear();
        ++m_shapes;
    }
    return stmt->changes();
}

QString Database::nameParameters(const QString& sql, const QVariantList& values, const QString& prefix, Params& params)
{
    QString out;
    out.reserve(sql.size() + 8 * values.size());
    int k = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was, so in
        // 'it''s ?' the question mark stays text.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted) {
            const QString name = prefix + QString::number(k);
            out += QLatin1Char(':') + name;
            // With prefix "f", a = ? AND b = ? becomes a = :f0 AND b = :f1. A missing value goes
            // in as an invalid QVariant and binds as null. An entry of the same name in params is
            // replaced, so the prefix must not clash.
            params.insert(name, values.value(k++));
        } else {
            out += c;
        }
    }
    return out;
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    Statement* stmt = prepare(sql);
    StatementScope scope(stmt);
    bind(stmt, params);
    if (stmt->step())
        return columnValue(stmt, 0, declaredKind(stmt, 0).value_or(columnKind(stmt, 0)));
    return {};
}

qint64 Database::lastInsertId() const { return m_engine ? m_engine->lastInsertId() : 0; }

void Database::enlist(TransactionParticipant* p)
{
    if (m_txDepth > 0 && !m_participants.contains(p))
        m_participants.append(p);
}

void Database::withdraw(TransactionParticipant* p) { m_participants.removeAll(p); }

// Each write takes a fresh tick, higher than any table had before. Writes that name no table raise
// the epoch instead, which makes every older stamp differ.
void Database::noteRun(const Info& info) const
{
    if (info.writesAnywhere)
        ++m_epoch;
    for (const QString& t : info.writes)
        m_written.insert(t, ++m_clock);
}

std::optional<Database::ReadStamp> Database::readStamp(const QString& sql)
{
    const Info* info = infoOf(prepare(sql));
    if (!info || info->unknownReach || info->reads.isEmpty() || !info->writes.isEmpty() || info->writesAnywhere)
        return std::nullopt;
    ReadStamp stamp;
    stamp.epoch = m_epoch;
    // The newest tick is enough: with ticks 7 and 9 the stamp holds 9, and a later write to either
    // table brings at least 10.
    for (const QString& t : info->reads)
        stamp.written = std::max(stamp.written, m_written.value(t));
    // Commits of other connections.
    const auto version = m_engine->dataVersion();
    if (!version)
        return std::nullopt;
    stamp.fileVersion = *version;
    return stamp;
}

void Database::rollbackNotify()
{
    // Whatever the rolled-back part wrote is back as it was.
    ++m_epoch;
    // A copy, because rolledBack() may call enlist() or withdraw(). The caller must have set
    // m_txDepth back already: at 0 the list is emptied, while after a nested rollback it is kept,
    // as the outer transaction can still roll back.
    const QList<TransactionParticipant*> told = m_participants;
    if (m_txDepth == 0)
        m_participants.clear();
    for (TransactionParticipant* p : told)
        p->rolledBack();
}

void Database::transaction(const std::function<void()>& fn)
{
    if (m_txDepth > 0) {
        // The depth names the savepoint, so nested levels do not collide: the first inside the
        // outer transaction is kelv_sp1, the one within it kelv_sp2.
        const int depth = m_txDepth;
        const QString sp = QStringLiteral("kelv_sp") + QString::number(depth);
        exec(QStringLiteral("SAVEPOINT ") + sp);
        m_txDepth = depth + 1;
        try {
            fn();
            exec(QStringLiteral("RELEASE ") + sp);
        } catch (...) {
            m_txDepth = depth;
            if (m_engine) {
                // ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE must
                // follow.
                m_engine->runQuietly(QStringLiteral("ROLLBACK TO ") + sp);
                m_engine->runQuietly(QStringLiteral("RELEASE ") + sp);
            }
            rollbackNotify();
            throw;
        }
        m_txDepth = depth;
        return;
    }
    // A server may refuse a transaction that crossed another desk's: the
    // whole of it is run again, a few times, before the operator is told.
    for (int attempt = 1;; ++attempt) {
        try {
            runTransaction(fn);
            return;
        } catch (const DbError& e) {
            // fn runs again from the start, so whatever it changes outside the database must bear
            // repeating. The fifth failure goes to the caller. The random factor is 5 to 19, so
            // the wait after attempt 3 is 15 to 57 milliseconds.
            if (!m_engine || !m_engine->retryable(e) || attempt >= kRetries)
                throw;
            // Desks that crossed would cross again at once: each waits a
            // while of its own, longer at each attempt, before it runs again.
            QThread::msleep(QRandomGenerator::global()->bounded(5u, 20u) * unsigned(attempt));
        }
    }
}

void Database::runTransaction(const std::function<void()>& fn)
{
    reconnectIfLost();
    if (!m_engine)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    // The depth rises only once this has succeeded; if it fails there is nothing to roll back and
    // no one to tell.
    exec(m_engine->beginText());
    m_txDepth = 1;
    try {
        fn();
        // A refused COMMIT (another program holding a lock) leaves the
        // transaction open in the engine: it is rolled back below.
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_txDepth = 0;
        // SQLite ends the transaction by itself on some errors, such as a full disk, and a
        // ROLLBACK would then fail. The engine is tested as well because fn may have closed the
        // database.
        if (m_engine && m_engine->inTransaction())
            m_engine->runQuietly(QStringLiteral("ROLLBACK"));
        rollbackNotify();
        throw;
    }
    m_txDepth = 0;
    m_participants.clear();
}

void Database::openServer(const QString& conninfo, const QString& initialPassword)
{
    close();
    QStringList work;
    for (const Schema::Table& t : Schema::tables())
        if (Schema::isWorkTable(QString::fromUtf8(t.name)))
            work.append(QString::fromUtf8(t.name));
    // Captures copies, because m_reconnect keeps it after this call returns. It neither creates
    // nor verifies the schema, which was done when the server was first opened.
    auto connect = [conninfo, work]() -> std::unique_ptr<Engine> {
        auto engine = std::make_unique<PgEngine>(conninfo);
        engine->makeWorkTablesPrivate(work);
        return engine;
    };
    m_engine = std::make_unique<PgEngine>(conninfo);
    m_path.clear();
    try {
        if (tableNames().isEmpty())
            Schema::create(*this, initialPassword);
        Schema::verify(*this);
        static_cast<PgEngine*>(m_engine.get())->makeWorkTablesPrivate(work);
        // Columns looked up so far describe the tables as they were before the work tables were
        // made private.
        m_tableColumns.clear();
    } catch (...) {
        close();
        throw;
    }
    // Set last, so a connection lost during setup makes the opening fail instead of being replaced
    // halfway through.
    m_reconnect = connect;
}
