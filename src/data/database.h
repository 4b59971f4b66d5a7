#pragma once
// The one connection to the encrypted database file, and statements with
// :named parameters bound by name.
#include "platform/values.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const { return m_code; }
    QString text() const { return QString::fromStdString(what()); }

private:
    int m_code;
};

// Parameter values by name, without the leading colon: {{"xybh", "1001"}}.
using Params = QVariantMap;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file with the key and checks that the key fits.
    // Throws DbError naming the file when it is missing, the key is wrong or
    // the file is not a database. The file is not written by a failed open.
    void open(const QString& path, const QString& key);
    // Creates a new, empty encrypted file (which must not exist yet).
    void create(const QString& path, const QString& key);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs one statement that returns no rows; the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    // The first column of the first row, Null when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    qint64 lastInsertId() const;

    // All or nothing: commits when fn returns, rolls back and rethrows when it
    // throws. Nested calls join the outer transaction.
    void transaction(const std::function<void()>& fn);
    bool inTransaction() const { return m_txDepth > 0; }

    // A prepared statement for sql, reused while the connection stays open.
    sqlite3_stmt* prepare(const QString& sql);
    // Binds every :name of stmt from params; a name without a value is an error.
    void bind(sqlite3_stmt* stmt, const Params& params) const;
    // Reads column i of the current row as its declared kind.
    static QVariant columnValue(sqlite3_stmt* stmt, int i, FieldKind kind);
    static FieldKind columnKind(sqlite3_stmt* stmt, int i);
    [[noreturn]] void fail(const QString& what) const;

private:
    void openHandle(const QString& path, const QString& key, int flags);
    void finalizeAll();

    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt*> m_cache;
    int m_txDepth = 0;
};

// Resets a cached statement when it goes out of scope.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* s) : m_stmt(s) {}
    ~StatementScope();
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    sqlite3_stmt* m_stmt;
};
