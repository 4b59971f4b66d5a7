#include "database.h"

#include "data/datafolder.h"
#include "data/sqlanalysis.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// What a parameter meets, as worked out once per statement.
constexpr quint8 kNone = 0;
constexpr quint8 kDate = 1;
constexpr quint8 kMoney = 2;

QString sqlError(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown error"); }

QString errstr(int code) { return QString::fromUtf8(sqlite3_errstr(code)); }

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

int bindText(sqlite3_stmt* stmt, int i, const QString& text)
{
    const QByteArray t = text.toUtf8();
    return sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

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

// Collects, while a statement is prepared, the tables it reads and writes.
struct Access {
    QStringList reads, writes;
    bool anywhere = false;
    bool control = false; // BEGIN, COMMIT, a savepoint: no table written by itself
};

int collectAccess(void* ctx, int action, const char* a1, const char*, const char*, const char*)
{
    auto* access = static_cast<Access*>(ctx);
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
        access->control = true;
        if (a1 && qstricmp(a1, "ROLLBACK") == 0)
            access->anywhere = true;
        break;
    default: access->anywhere = true; // schema, attach, analyze, reindex
    }
    return SQLITE_OK;
}

} // namespace

void applyDurableSync(sqlite3* db)
{
    // In journal mode DELETE a commit ends with the journal's deletion; FULL
    // does not sync the folder after it, so a power cut can bring the journal
    // back and roll the reported commit away. EXTRA syncs the folder too.
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
}

Database::~Database() { close(); }

void Database::openHandle(const QString& path, const QString& key, int flags)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString e = db ? sqlError(db) : errstr(rc);
        sqlite3_close(db);
        throw DbError(operatorWords(rc, e, path), rc, {}, e);
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    // Another reader's short lock is waited for, not reported.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A wrong key only shows at the first read.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString e = sqlError(db);
        sqlite3_close(db);
        if (rc == SQLITE_NOTADB)
            throw DbError(QStringLiteral(
                              "数据库文件 %1 无法打开：密码不对，或者它不是本系统的数据库文件，或者文件已损坏（%2）。")
                              .arg(path, e),
                          rc);
        throw DbError(operatorWords(rc, e, path), rc, {}, e);
    }
    sqlite3_extended_result_codes(db, 0);
    applyDurableSync(db);
    // A bigger page cache than the default 2 MB: lookups on a large school
    // keep their indexes in memory.
    sqlite3_exec(db, "PRAGMA cache_size=-32000", nullptr, nullptr, nullptr);
    m_db = db;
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
        QFile::remove(path);
        throw;
    }
}

void Database::setBusyTimeout(int ms)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void Database::holdExclusive()
{
    if (!m_db)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    // In exclusive locking mode the lock a transaction takes stays after it.
    sqlite3_exec(m_db, "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_errcode(m_db);
        const QString text = sqlError(m_db);
        releaseExclusive();
        throw DbError(operatorWords(code, text, m_path), code, {}, text);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void Database::releaseExclusive()
{
    if (!m_db)
        return;
    sqlite3_exec(m_db, "PRAGMA main.locking_mode=NORMAL", nullptr, nullptr, nullptr);
    // The lock goes at the next read after the mode changes back.
    sqlite3_exec(m_db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

void Database::finalizeAll()
{
    for (sqlite3_stmt* s : std::as_const(m_cache))
        sqlite3_finalize(s);
    m_cache.clear();
    m_statementInfo.clear();
    m_tableColumns.clear();
    ++m_shapes;
    sqlite3_finalize(m_dataVersion);
    m_dataVersion = nullptr;
    ++m_epoch;
}

void Database::close()
{
    if (!m_db)
        return;
    finalizeAll();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_txDepth = 0;
    m_participants.clear();
}

QString Database::operatorWords(int code, const QString& engineText, const QString& path)
{
    // The path stands apart from the words around it, not from punctuation.
    const QString file = path.isEmpty() ? QStringLiteral("数据库文件") : QStringLiteral("数据库文件 %1 ").arg(path);
    const QString fileEnd = file.trimmed();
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
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
    const QString text = m_db ? sqlError(m_db) : errstr(code);
    throw DbError(operatorWords(code, text, m_path), code, statement, text);
}

sqlite3_stmt* Database::prepare(const QString& sql)
{
    if (!m_db)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE, sql);
    if (sqlite3_stmt* s = m_cache.value(sql))
        return s;

    // Once per statement text: which parameters meet date or money columns,
    // and the text with such literals in stored form.
    const SqlAnalysis::Result a = SqlAnalysis::analyse(sql, [this](const QString& table) {
        auto it = m_tableColumns.constFind(table);
        if (it == m_tableColumns.constEnd()) {
            QList<std::pair<QString, FieldKind>> cols;
            QString name = table;
            name.replace(QLatin1Char(']'), QLatin1String("]]"));
            const QByteArray q = QStringLiteral("pragma table_info([%1])").arg(name).toUtf8();
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(m_db, q.constData(), int(q.size()), &s, nullptr) == SQLITE_OK && s) {
                while (sqlite3_step(s) == SQLITE_ROW)
                    cols.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                                 kindFromDecl(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)))});
            }
            sqlite3_finalize(s);
            it = m_tableColumns.insert(table, cols);
        }
        QList<SqlAnalysis::TableColumn> out;
        for (const auto& c : it.value())
            out.append({c.first, c.second});
        return out;
    });

    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = a.sql.toUtf8();
    Access access;
    sqlite3_set_authorizer(m_db, collectAccess, &access);
    const int prepared = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (prepared != SQLITE_OK)
        fail(sql);
    if (!stmt)
        throw DbError(QStringLiteral("空的SQL语句。"), SQLITE_MISUSE, sql);

    Statement info;
    info.reads = access.reads;
    info.writes = access.writes;
    // BEGIN IMMEDIATE and COMMIT are not read-only to the engine, yet write
    // nothing: what the transaction writes is noted by its own statements.
    info.writesAnywhere = access.anywhere || a.schemaChange
                          || (!sqlite3_stmt_readonly(stmt) && access.writes.isEmpty() && !access.control);
    info.columns = a.columns;
    info.schemaChange = a.schemaChange;
    info.wholeTable = a.wholeTable;
    const int n = sqlite3_bind_parameter_count(stmt);
    info.paramKinds.fill(kNone, n + 1);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            continue;
        const auto it = a.params.constFind(QString::fromUtf8(raw + 1));
        if (it == a.params.constEnd())
            continue;
        if (it.value() == FieldKind::DateTime)
            info.paramKinds[i] = kDate;
        else if (it.value() == FieldKind::Money)
            info.paramKinds[i] = kMoney;
    }
    m_cache.insert(sql, stmt);
    m_statementInfo.insert(stmt, info);
    return stmt;
}

void Database::failNthStatement(int n) { m_failAt = n > 0 ? m_statements + n : 0; }

void Database::bind(sqlite3_stmt* stmt, const Params& params) const
{
    ++m_statements;
    sqlite3_clear_bindings(stmt);
    if (m_failAt && m_statements == m_failAt) {
        m_failAt = 0;
        throw DbError(operatorWords(SQLITE_IOERR, errstr(SQLITE_IOERR), m_path), SQLITE_IOERR,
                      QString::fromUtf8(sqlite3_sql(stmt)), errstr(SQLITE_IOERR));
    }
    const auto info = m_statementInfo.constFind(stmt);
    if (info != m_statementInfo.constEnd())
        noteRun(info.value());
    const QVector<quint8>* kinds = info == m_statementInfo.constEnd() ? nullptr : &info.value().paramKinds;
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            throw DbError(QStringLiteral("SQL语句中有未命名的参数。"), SQLITE_MISUSE,
                          QString::fromUtf8(sqlite3_sql(stmt)));
        const QString name = QString::fromUtf8(raw + 1);
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("参数 :%1 没有值。").arg(name), SQLITE_MISUSE,
                          QString::fromUtf8(sqlite3_sql(stmt)));
        const QVariant& v = it.value();
        const quint8 meets = kinds && i < kinds->size() ? kinds->at(i) : kNone;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else if (meets == kMoney && cents(v)) {
            rc = sqlite3_bind_int64(stmt, i, *cents(v));
        } else if (meets == kDate && isText(v)) {
            const QString canonical = SqlAnalysis::canonicalDateTime(v.toString());
            rc = bindText(stmt, i, canonical.isEmpty() ? v.toString() : canonical);
        } else if (v.metaType() == QMetaType::fromType<Money>()) {
            rc = sqlite3_bind_int64(stmt, i, v.value<Money>().cents());
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool: rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(stmt, i, v.toDouble()); break;
            case QMetaType::QDateTime: rc = bindText(stmt, i, Values::toStoredDateTime(v.toDateTime())); break;
            case QMetaType::QDate: rc = bindText(stmt, i, Values::toStoredDate(v.toDate())); break;
            default:
                if (isInteger(v))
                    rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                else
                    rc = bindText(stmt, i, v.toString());
            }
        }
        if (rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_sql(stmt)));
    }
}

FieldKind Database::columnKind(sqlite3_stmt* stmt, int i)
{
    if (const char* decl = sqlite3_column_decltype(stmt, i))
        return kindFromDecl(decl);
    // An expression (sum, count): judged by what it holds.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return FieldKind::Integer;
    default: return FieldKind::Text;
    }
}

std::optional<FieldKind> Database::declaredKind(sqlite3_stmt* stmt, int i) const
{
    if (const char* decl = sqlite3_column_decltype(stmt, i))
        return kindFromDecl(decl);
    const auto info = m_statementInfo.constFind(stmt);
    if (info != m_statementInfo.constEnd() && i < info.value().columns.size())
        return info.value().columns.at(i);
    return std::nullopt;
}

bool Database::readsWholeTable(const QString& sql)
{
    const auto info = m_statementInfo.constFind(prepare(sql));
    return info != m_statementInfo.constEnd() && info->wholeTable;
}

QVariant Database::columnValue(sqlite3_stmt* stmt, int i, FieldKind kind)
{
    const int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_NULL)
        return {};
    auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    };
    switch (kind) {
    case FieldKind::Money:
        // Cents; arithmetic in SQL (a share of a fee) can give a fraction of one.
        if (type == SQLITE_FLOAT)
            return QVariant::fromValue(Money::fromCents(std::llround(sqlite3_column_double(stmt, i))));
        if (type == SQLITE_TEXT)
            return QVariant::fromValue(Money::parse(text()).value_or(Money()));
        return QVariant::fromValue(Money::fromCents(sqlite3_column_int64(stmt, i)));
    case FieldKind::DateTime: {
        const QDateTime dt = Values::parseDateTime(text());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::Bool: return QVariant(sqlite3_column_int64(stmt, i) != 0);
    case FieldKind::Integer:
        if (type == SQLITE_INTEGER)
            return QVariant(qint64(sqlite3_column_int64(stmt, i)));
        if (type == SQLITE_FLOAT)
            return QVariant(qint64(sqlite3_column_double(stmt, i)));
        return QVariant(text().toLongLong());
    default:
        if (type == SQLITE_INTEGER)
            return QVariant(qint64(sqlite3_column_int64(stmt, i)));
        if (type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, i));
        return QVariant(text());
    }
}

StatementScope::~StatementScope()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Database::exec(const QString& sql, const Params& params)
{
    sqlite3_stmt* stmt = prepare(sql);
    StatementScope scope(stmt);
    bind(stmt, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(sql);
    if (const auto info = m_statementInfo.constFind(stmt); info != m_statementInfo.constEnd() && info->schemaChange) {
        m_tableColumns.clear();
        ++m_shapes;
    }
    return sqlite3_changes(m_db);
}

QString Database::nameParameters(const QString& sql, const QVariantList& values, const QString& prefix, Params& params)
{
    QString out;
    out.reserve(sql.size() + 8 * values.size());
    int k = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted) {
            const QString name = prefix + QString::number(k);
            out += QLatin1Char(':') + name;
            params.insert(name, values.value(k++));
        } else {
            out += c;
        }
    }
    return out;
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    sqlite3_stmt* stmt = prepare(sql);
    StatementScope scope(stmt);
    bind(stmt, params);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return columnValue(stmt, 0, declaredKind(stmt, 0).value_or(columnKind(stmt, 0)));
    if (rc != SQLITE_DONE)
        fail(sql);
    return {};
}

qint64 Database::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

void Database::enlist(TransactionParticipant* p)
{
    if (m_txDepth > 0 && !m_participants.contains(p))
        m_participants.append(p);
}

void Database::withdraw(TransactionParticipant* p) { m_participants.removeAll(p); }

void Database::noteRun(const Statement& info) const
{
    if (info.writesAnywhere)
        ++m_epoch;
    for (const QString& t : info.writes)
        m_written.insert(t, ++m_clock);
}

std::optional<Database::ReadStamp> Database::readStamp(const QString& sql)
{
    const auto info = m_statementInfo.constFind(prepare(sql));
    if (info == m_statementInfo.constEnd() || info->reads.isEmpty() || !info->writes.isEmpty() || info->writesAnywhere)
        return std::nullopt;
    ReadStamp stamp;
    stamp.epoch = m_epoch;
    for (const QString& t : info->reads)
        stamp.written = std::max(stamp.written, m_written.value(t));
    // Commits of other connections to the file.
    if (!m_dataVersion && sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_dataVersion, nullptr) != SQLITE_OK)
        fail(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(m_dataVersion);
    stamp.fileVersion = rc == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : -1;
    sqlite3_reset(m_dataVersion);
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return stamp;
}

void Database::rollbackNotify()
{
    // Whatever the rolled-back part wrote is back as it was.
    ++m_epoch;
    const QList<TransactionParticipant*> told = m_participants;
    if (m_txDepth == 0)
        m_participants.clear();
    for (TransactionParticipant* p : told)
        p->rolledBack();
}

void Database::transaction(const std::function<void()>& fn)
{
    if (m_txDepth > 0) {
        const int depth = m_txDepth;
        const QByteArray sp = "kelv_sp" + QByteArray::number(depth);
        exec(QStringLiteral("SAVEPOINT ") + QString::fromLatin1(sp));
        m_txDepth = depth + 1;
        try {
            fn();
            exec(QStringLiteral("RELEASE ") + QString::fromLatin1(sp));
        } catch (...) {
            m_txDepth = depth;
            if (m_db) {
                sqlite3_exec(m_db, ("ROLLBACK TO " + sp).constData(), nullptr, nullptr, nullptr);
                sqlite3_exec(m_db, ("RELEASE " + sp).constData(), nullptr, nullptr, nullptr);
            }
            rollbackNotify();
            throw;
        }
        m_txDepth = depth;
        return;
    }
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_txDepth = 1;
    try {
        fn();
        // A refused COMMIT (another program holding a lock) leaves the
        // transaction open in the engine: it is rolled back below.
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_txDepth = 0;
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        rollbackNotify();
        throw;
    }
    m_txDepth = 0;
    m_participants.clear();
}
