#pragma once
// Moving a school between the two engines: the encrypted file and a
// PostgreSQL database. Everything goes through the Database facade, so the
// same copy and the same check serve every pair of engines.
#include "data/database.h"
#include "data/schema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace Migrate {

// What a table holds, as the check compares it: the row count, a digest of
// its rows in key order (编号, else the order they were written in) with every
// value in its column's kind, and the last identity handed out (0 for a table
// without one). Equal on two engines exactly when they hold the same rows.
struct TableFigures {
    QString table;
    qint64 rows = 0;
    QByteArray digest;
    qint64 counter = 0;
    bool operator==(const TableFigures&) const = default;
};

// The tables a migration carries: every table of the schema but the work
// tables, which are each desk's scratch space and start empty, and every side
// table (a source without some carries the others).
QList<Schema::Table> carriedTables();
TableFigures figures(Database& db, const Schema::Table& table);

// The last identity value the engine handed out for the table's 编号 (0 when
// none yet), and setting it so the next row gets value + 1.
qint64 identityCounter(Database& db, const QString& table);
void setIdentityCounter(Database& db, const QString& table, qint64 value);

// Copies every carried table of `from` into `to`, which holds no table yet,
// in one transaction of `to`: the schema, the rows with their keys, the
// identity counters; then compares the figures of every table with the
// source's and throws DbError naming the first that differs. On any failure
// `to` is left without a table. Returns the source's figures.
QList<TableFigures> copy(Database& from, Database& to);
// The same copy over a school's database that holds its tables already: in
// one transaction of `to`, every row it held goes and the source's take
// their place (a restore). On any failure `to` is as it was.
QList<TableFigures> replace(Database& from, Database& to);

// Test seam: called inside copy() after the rows are written and before the
// check, so a test can spoil the target and see the check refuse it.
void setBeforeCheckHook(std::function<void(Database& to)> hook);

// The program: kelv-migrate --from FILE|SERVER --to FILE|SERVER [--db-key KEY].
// Returns the exit status (0 only when the copy was checked and kept).
int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace Migrate
