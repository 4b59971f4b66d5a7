#pragma once
// One connection to a PostgreSQL server (libpq), speaking the file's
// dialect through SqlAnalysis's rewriting. The work tables are this
// connection's own: made at connection as temporary tables of the same
// names, they shadow the permanent (empty) ones for it alone.
#include "data/engine.h"

#include <QHash>

struct pg_conn;
struct pg_result;

class PgEngine : public Engine {
public:
    // Connects; throws DbError in the operator's words when the password
    // file is readable by others, the string holds a password, or the
    // server cannot be reached or refuses.
    explicit PgEngine(const QString& conninfo);
    ~PgEngine() override;

    // The connection string as it is used: sslmode=verify-full added over
    // the network when the string sets none. Throws DbError when the string
    // is malformed or holds a password.
    static QString effectiveConninfo(const QString& conninfo);
    // Throws DbError when the password file libpq would read is readable by
    // others than the account.
    static void checkPasswordFile(const QString& conninfo);

    // The identity of table.column goes on after its largest value.
    void continueIdentity(const QString& table, const QString& column);
    // Makes the work tables this connection's own (empty).
    void makeWorkTablesPrivate(const QStringList& tables);

    pg_conn* connection() const { return m_conn; }
    // Throws the DbError for a failed result (cleared here).
    [[noreturn]] void fail(pg_result* res, const QString& statement);
    void setLastInsertId(qint64 id) { m_lastId = id; }
    QString relationName(unsigned oid);
    QString attributeName(unsigned oid, int column);

    bool isServer() const override { return true; }
    QString describe() const override;
    QString location() const override;
    QList<SqlAnalysis::TableColumn> tableColumns(const QString& table) override;
    QStringList tableNames() override;
    QStringList indexNames() override;
    std::unique_ptr<Statement> prepare(const QString& sql, const SqlAnalysis::Result& analysed,
                                       StatementAccess& access) override;
    QString beginText() const override { return QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"); }
    void runQuietly(const QString& sql) override;
    bool inTransaction() const override;
    qint64 lastInsertId() const override { return m_lastId; }
    std::optional<qint64> dataVersion() override { return std::nullopt; }
    bool retryable(const DbError& e) const override;
    bool lost() const override { return m_lost; }
    void dropConnection() override;

private:
    QStringList column(const QString& sql, const QStringList& params = {});
    pg_result* run(const QString& sql, const QStringList& params = {});

    pg_conn* m_conn = nullptr;
    int m_nextName = 0;
    qint64 m_lastId = 0;
    bool m_lost = false;
    QHash<unsigned, QString> m_relations;
    QHash<quint64, QString> m_attributes;
};
