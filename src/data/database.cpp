#include "database.h"

#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

namespace {

QString sqlError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown error");
}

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

} // namespace

Database::~Database() { close(); }

void Database::openHandle(const QString& path, const QString& key, int flags)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString e = sqlError(db);
        sqlite3_close(db);
        throw DbError(QStringLiteral("无法打开数据库文件 %1：%2").arg(path, e), rc);
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    // A wrong key only shows at the first read.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        if (rc == SQLITE_NOTADB)
            throw DbError(QStringLiteral("数据库文件 %1 无法打开：密码不对，或者它不是本系统的数据库文件，或者文件已损坏。")
                              .arg(path), rc);
        throw DbError(QStringLiteral("数据库文件 %1 无法打开：%2").arg(path, QString::number(rc)), rc);
    }
    sqlite3_extended_result_codes(db, 0);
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
    openHandle(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Database::finalizeAll()
{
    for (sqlite3_stmt* s : std::as_const(m_cache))
        sqlite3_finalize(s);
    m_cache.clear();
}

void Database::close()
{
    if (!m_db)
        return;
    finalizeAll();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_txDepth = 0;
}

void Database::fail(const QString& what) const
{
    throw DbError(QStringLiteral("%1\n%2").arg(sqlError(m_db), what),
                  m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE);
}

sqlite3_stmt* Database::prepare(const QString& sql)
{
    if (!m_db)
        throw DbError(QStringLiteral("数据库连接没有打开。"), SQLITE_MISUSE);
    if (sqlite3_stmt* s = m_cache.value(sql))
        return s;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail(sql);
    if (!stmt)
        throw DbError(QStringLiteral("空的SQL语句。"), SQLITE_MISUSE);
    m_cache.insert(sql, stmt);
    return stmt;
}

void Database::bind(sqlite3_stmt* stmt, const Params& params) const
{
    sqlite3_clear_bindings(stmt);
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw)
            throw DbError(QStringLiteral("SQL语句中有未命名的参数。"), SQLITE_MISUSE);
        const QString name = QString::fromUtf8(raw + 1);
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("参数 :%1 没有值。").arg(name), SQLITE_MISUSE);
        const QVariant& v = it.value();
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else if (v.metaType() == QMetaType::fromType<Money>()) {
            rc = sqlite3_bind_int64(stmt, i, v.value<Money>().cents());
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i, v.toDouble());
                break;
            case QMetaType::QDateTime: {
                const QByteArray t = Values::toStoredDateTime(v.toDateTime()).toUtf8();
                rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray t = Values::toStoredDate(v.toDate()).toUtf8();
                rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("binding :%1").arg(name));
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
        if (type == SQLITE_FLOAT)
            return QVariant::fromValue(Money::fromDouble(sqlite3_column_double(stmt, i)));
        return QVariant::fromValue(Money::fromCents(sqlite3_column_int64(stmt, i)));
    case FieldKind::DateTime: {
        const QDateTime dt = Values::parseDateTime(text());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::Bool:
        return QVariant(sqlite3_column_int64(stmt, i) != 0);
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
    return sqlite3_changes(m_db);
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    sqlite3_stmt* stmt = prepare(sql);
    StatementScope scope(stmt);
    bind(stmt, params);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return columnValue(stmt, 0, columnKind(stmt, 0));
    if (rc != SQLITE_DONE)
        fail(sql);
    return {};
}

qint64 Database::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

void Database::transaction(const std::function<void()>& fn)
{
    if (m_txDepth > 0) {
        fn();
        return;
    }
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_txDepth = 1;
    try {
        fn();
    } catch (...) {
        m_txDepth = 0;
        if (m_db)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_txDepth = 0;
    exec(QStringLiteral("COMMIT"));
}
