#pragma once
// The encrypted database file (SQLCipher): one connection to one file.
#include "data/engine.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteEngine : public Engine {
public:
    // Opens the file with the key and checks that the key fits; flags as
    // sqlite3_open_v2 takes them. Throws DbError.
    SqliteEngine(const QString& path, const QString& key, int flags);
    ~SqliteEngine() override;

    sqlite3* handle() const { return m_db; }
    void setBusyTimeout(int ms);
    void holdExclusive();
    void releaseExclusive();
    [[noreturn]] void fail(const QString& statement) const;

    bool isServer() const override { return false; }
    QString describe() const override;
    QString location() const override { return m_path; }
    QList<SqlAnalysis::TableColumn> tableColumns(const QString& table) override;
    QStringList tableNames() override;
    QStringList indexNames() override;
    std::unique_ptr<Statement> prepare(const QString& sql, const SqlAnalysis::Result& analysed,
                                       StatementAccess& access) override;
    QString beginText() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    void runQuietly(const QString& sql) override;
    bool inTransaction() const override;
    qint64 lastInsertId() const override;
    std::optional<qint64> dataVersion() override;

private:
    QStringList names(const char* sql);

    sqlite3* m_db = nullptr;
    QString m_path;
    sqlite3_stmt* m_dataVersion = nullptr;
};

// Every connection the program opens: a commit it reports is on the disk.
void applyDurableSync(sqlite3* db);
