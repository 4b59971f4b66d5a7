#pragma once
// What the data layer asks of a database engine: the encrypted file or a
// database server. Only src/data sees these; everything above talks to
// Database and Dataset. Statements are written in one dialect (bracketed
// names, :name parameters, dates as text, money as cents); an engine that
// speaks another rewrites them when it prepares them.
#include "core/values.h"
#include "data/sqlanalysis.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// Error codes of failures no file engine reports (beside the file engine's own).
namespace EngineCode {
constexpr int kLostConnection = 0x10001; // the server went away or cannot be reached
constexpr int kConflict = 0x10002;       // another desk's transaction got in the way, retried and still failing
constexpr int kRefused = 0x10003;        // the server refused the login or the settings
} // namespace EngineCode

// A prepared statement: bound, run a row at a time, reset. Owned by the
// engine's connection; reused while it stays open.
class Statement {
public:
    virtual ~Statement() = default;

    // Parameters by index from 1, each named without its colon.
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int i) const = 0;
    virtual void clearBindings() = 0;
    virtual void bindNull(int i) = 0;
    virtual void bindInt(int i, qint64 v) = 0;
    virtual void bindDouble(int i, double v) = 0;
    virtual void bindText(int i, const QString& v) = 0;

    // The next row: true while there is one. Throws DbError.
    virtual bool step() = 0;
    // Ready to run again (bindings stay).
    virtual void reset() = 0;
    // Rows the last run inserted, changed or deleted.
    virtual int changes() const = 0;
    // The text as written, for messages.
    virtual QString sql() const = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    // The table and column a result column reads, empty for an expression.
    virtual QString columnTable(int i) const = 0;
    virtual QString columnOrigin(int i) const = 0;
    // The kind the table declares for a result column; nullopt for an expression.
    virtual std::optional<FieldKind> declaredKind(int i) const = 0;
    // The kind of an expression judged by the current row's value (a count).
    virtual FieldKind valueKind(int i) const = 0;

    virtual bool isNull(int i) const = 0;
    virtual qint64 integer(int i) const = 0;
    // The value of column i of the current row as the kind given.
    virtual QVariant value(int i, FieldKind kind) const = 0;
    // The text of column i as UTF-8 (a date kept as read).
    virtual QByteArray bytes(int i) const = 0;
    // As a dataset holds it: value(), except a date, kept as the text read
    // until it is asked for (a list of thousands shows a screenful).
    virtual QVariant cell(int i, FieldKind kind) const = 0;
};

// Which tables a statement reads and writes, as the engine saw it while
// preparing (for telling when kept rows are out of date).
struct StatementAccess {
    QStringList reads, writes;
    bool anywhere = false; // schema, rollback, vacuum, ...: no table to name
    bool known = false;    // the engine said; otherwise nothing is kept
};

class Engine {
public:
    virtual ~Engine() = default;

    virtual bool isServer() const = 0;
    virtual QString describe() const = 0;
    // The file, or the server's database as the status bar names it.
    virtual QString location() const = 0;

    // The columns of a table in their order (hidden ones included, flagged
    // as keys); empty for a table that does not exist.
    virtual QList<SqlAnalysis::TableColumn> tableColumns(const QString& table) = 0;
    virtual QStringList tableNames() = 0;
    virtual QStringList indexNames() = 0;

    // Prepares a statement written in the file's dialect, as analysed.
    virtual std::unique_ptr<Statement>
    prepare(const QString& sql, const SqlAnalysis::Result& analysed, StatementAccess& access) = 0;
    // The statement that opens the outermost transaction.
    virtual QString beginText() const = 0;
    // Runs a statement without preparing it, ignoring its failure (undoing
    // after an error, when nothing more can be done).
    virtual void runQuietly(const QString& sql) = 0;
    // Whether the engine still holds a transaction open.
    virtual bool inTransaction() const = 0;
    virtual qint64 lastInsertId() const = 0;
    // Changes when another connection commits; nullopt when the engine does not say.
    virtual std::optional<qint64> dataVersion() = 0;
    // Whether an error is worth running the whole transaction again for.
    virtual bool retryable(const class DbError&) const { return false; }
    // Whether the connection is gone (the next action reconnects).
    virtual bool lost() const { return false; }
    // Cuts the connection as a network fault would (a test seam).
    virtual void dropConnection() {}
};
