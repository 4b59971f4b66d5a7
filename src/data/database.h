#pragma once
// The one connection to the database (the encrypted file, or a database
// server through the same statements), and statements with :named
// parameters bound by name.
//
// Values meet the engine in the form the columns hold, whatever the caller
// gave: where a parameter or a quoted literal meets a date/time column (in a
// comparison, between, in (...), set col=..., an insert's column list), a
// date text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" becomes the stored
// "yyyy-MM-dd hh:mm:ss" (a date alone is midnight); where it meets a money
// column, an amount in yuan given as a floating value or as text ("12.5",
// also a quoted '12.5' in the statement) becomes whole cents, rounded once,
// here. A Money value is always its cents; a whole number, given or written
// in the statement, is taken as the stored cents. Elsewhere (text columns)
// values stay as given.
#include "core/values.h"
#include "data/sqlanalysis.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Engine;
class SqliteEngine;
class Statement;
struct sqlite3;

class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int code = 0, const QString& statement = {}, const QString& details = {})
        : std::runtime_error(message.toStdString()),
          m_code(code),
          m_statement(statement),
          m_details(details)
    {
    }
    int code() const { return m_code; }
    // For the operator: what happened and what to do, never the SQL.
    QString text() const { return QString::fromStdString(what()); }
    // The engine's own words behind text(), for the message's details; empty when none.
    QString details() const { return m_details; }
    // The statement that failed (details for a log or a test), empty when none.
    QString statement() const { return m_statement; }

private:
    int m_code;
    QString m_statement;
    QString m_details;
};

// Parameter values by name, without the leading colon: {{"xybh", "1001"}}.
using Params = QVariantMap;

// Something holding rows read inside a transaction (a dataset): told when
// that transaction, or the nested part it took part in, is rolled back.
class TransactionParticipant {
public:
    virtual void rolledBack() = 0;

protected:
    ~TransactionParticipant() = default;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file with the key and checks that the key fits.
    // Throws DbError naming the file when it is missing, the key is wrong or
    // the file is not a database. The file is not written by a failed open.
    void open(const QString& path, const QString& key);
    // Creates a new, empty encrypted file (which must not exist yet).
    void create(const QString& path, const QString& key);
    // Connects to a database server (a libpq connection string). The password
    // comes from PGPASSWORD or a password file only the account can read;
    // over the network the server's certificate is checked unless the string
    // sets sslmode. An empty database gets the schema and the rows of a new
    // file (the superuser's password initialPassword), in one transaction;
    // one holding other tables is refused. Throws DbError.
    void openServer(const QString& conninfo, const QString& initialPassword = {});
    bool isServer() const;
    // Which engine and database, for the status bar.
    QString describe() const;
    void close();
    bool isOpen() const { return m_engine != nullptr; }
    // How long a statement waits for another connection's lock before it
    // fails with SQLITE_BUSY; every open starts with kBusyTimeoutMs (the file).
    static constexpr int kBusyTimeoutMs = 5000;
    void setBusyTimeout(int ms);
    // Keeps every other connection out of the file until release or close
    // (reads included); throws DbError (SQLITE_BUSY) when another connection
    // still reads or writes after the busy timeout, and nothing is held.
    void holdExclusive();
    void releaseExclusive();
    // What the operator reads for an engine failure: what happened and what
    // to do. The engine's words go in the details, the SQL nowhere.
    static QString operatorWords(int code, const QString& engineText, const QString& path = {});
    QString path() const { return m_path; }
    // The file's connection, for the file's own tools (backup, check); null
    // on a server.
    sqlite3* handle() const;
    // How often a transaction that met another desk's is run again before
    // the operator is told.
    static constexpr int kRetries = 5;

    // Runs one statement that returns no rows; the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    // The first column of the first row, Null when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    qint64 lastInsertId() const;

    // All or nothing: commits when fn returns, rolls back and rethrows when it
    // throws; a COMMIT the engine refuses rolls back too and throws. A nested
    // call joins the outer transaction: its work is committed with the outer
    // one, and when the nested fn throws only its own part is undone (a
    // savepoint) before the error goes on to the caller. After a rollback
    // every participant is told, so datasets show what the file holds.
    void transaction(const std::function<void()>& fn);
    bool inTransaction() const { return m_txDepth > 0; }
    // Called by a dataset that reads or writes while a transaction is open;
    // nothing happens outside one. withdraw() before the participant goes away.
    void enlist(TransactionParticipant* p);
    void withdraw(TransactionParticipant* p);

    // A prepared statement for sql, reused while the connection stays open.
    Statement* prepare(const QString& sql);
    // A text with ? placeholders (a filter's WHERE fragment) with each ?
    // outside a quoted literal made :<prefix>0, :<prefix>1, ...; values[k]
    // goes into params under the k-th name, so it binds like any other.
    static QString nameParameters(const QString& sql, const QVariantList& values, const QString& prefix, Params& params);
    // Binds every :name of stmt from params; a name without a value is an error.
    // Every statement the adapter runs is bound once here, which is what
    // statementsRun() counts and where an injected failure strikes.
    void bind(Statement* stmt, const Params& params) const;
    // Reads column i of the current row as its declared kind.
    static QVariant columnValue(Statement* stmt, int i, FieldKind kind);
    static FieldKind columnKind(Statement* stmt, int i);
    // The kind of result column i of a statement from prepare(): the declared
    // type of a column, or what the select list says of an expression (a sum
    // of money columns is money); nullopt when neither tells.
    std::optional<FieldKind> declaredKind(Statement* stmt, int i) const;
    // The columns of a table, hidden ones included; empty when there is none.
    QList<SqlAnalysis::TableColumn> tableColumns(const QString& table);
    QStringList tableNames();
    QStringList indexNames();
    // A column the server adds to a table without a key, standing for rowid:
    // never shown in a grid or an export.
    static bool isHiddenColumn(const QString& name);
    // Whether sql selects every row of one table (no where, group, join, ...).
    bool readsWholeTable(const QString& sql);
    // Changes whenever what a prepared statement's columns are may have
    // changed (the connection closed, a table created or altered).
    quint64 shapeVersion() const { return m_shapes; }

    // What the tables a select reads hold, as a stamp: two equal stamps mean
    // that nothing has written to those tables in between, through this
    // connection or any other (a rollback, a schema change or a statement of
    // unknown reach counts as writing everywhere). nullopt when the engine
    // does not say which tables the select reads.
    struct ReadStamp {
        quint64 epoch = 0;
        quint64 written = 0;
        qint64 fileVersion = 0;
        bool operator==(const ReadStamp&) const = default;
    };
    std::optional<ReadStamp> readStamp(const QString& sql);
    [[noreturn]] void fail(const QString& statement) const;

    // Test seams. The nth statement from now (1 = the next one) fails with an
    // engine error (SQLITE_IOERR) instead of running; 0 disarms. It strikes
    // once. statementsRun() counts every statement run on this connection,
    // BEGIN, COMMIT and savepoints included.
    void failNthStatement(int n);
    bool failurePending() const { return m_failAt > 0; }
    qint64 statementsRun() const { return m_statements; }
    // Cuts the server connection as a network fault would (the next action
    // reports it and reconnects).
    void dropConnection();

private:
    struct Info {
        QVector<quint8> paramKinds; // per parameter index (from 1): kNone, kDate, kMoney
        QList<std::optional<FieldKind>> columns;
        bool schemaChange = false;
        bool wholeTable = false;
        QStringList reads, writes;   // tables, as the engine named them while preparing
        bool writesAnywhere = false; // schema, rollback, vacuum, ...: no table to name
        bool unknownReach = false;   // the engine does not say what it reads
    };
    struct Prepared {
        std::unique_ptr<Statement> stmt;
        Info info;
    };
    void noteRun(const Info& info) const;
    void openHandle(const QString& path, const QString& key, int flags);
    void finalizeAll();
    void rollbackNotify();
    void reconnectIfLost();
    void runTransaction(const std::function<void()>& fn);
    const Info* infoOf(Statement* stmt) const;
    SqliteEngine* file() const;

    std::unique_ptr<Engine> m_engine;
    QString m_path;
    std::function<std::unique_ptr<Engine>()> m_reconnect; // a server's, for the next action after a loss
    QHash<QString, Prepared*> m_cache;
    QHash<Statement*, Prepared*> m_byStatement;
    mutable QHash<QString, QList<SqlAnalysis::TableColumn>> m_tableColumns;
    int m_txDepth = 0;
    QList<TransactionParticipant*> m_participants;
    mutable qint64 m_statements = 0;
    mutable qint64 m_failAt = 0; // value of m_statements at which to fail; 0 = none
    quint64 m_shapes = 0;
    // For read stamps: a clock ticked by every write, the tick of each
    // table's last write, and an epoch for writes of unknown reach.
    mutable quint64 m_clock = 0;
    mutable quint64 m_epoch = 0;
    mutable QHash<QString, quint64> m_written;
};

// Resets a cached statement when it goes out of scope.
class StatementScope {
public:
    explicit StatementScope(Statement* s)
        : m_stmt(s)
    {
    }
    ~StatementScope();
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    Statement* m_stmt;
};
