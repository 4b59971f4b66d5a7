#pragma once
// The tables of the database file and the content of a new file.
#include "data/database.h"

#include <QStringList>

namespace Schema {

struct Column {
    const char* name;
    const char* type; // TEXT, INTEGER, MONEY, DATETIME, BOOLEAN, or the identity
};
struct Table {
    const char* name;
    QList<Column> columns;
};

const QList<Table>& tables();
// Tables of what the program keeps beyond those (its own settings, ...). An
// older file gains the ones it lacks at its first start; the tables above keep
// their columns, since their grids and exports show every column.
const QList<Table>& sideTables();
// The side tables the open database lacks, in sideTables() order.
QStringList missingSideTables(Database& db);
// Creates one side table and its indexes (inside the caller's transaction).
void createSideTable(Database& db, const QString& name);
// The 30 function names a permission gate checks, with their categories.
const QList<QPair<QString, QString>>& functions(); // (category, name)
QString superuserName();                           // "超级用户"
// The scratch tables screens empty and refill (选择课程, 临时上课登记, …).
bool isWorkTable(const QString& table);

// Creates every table (side tables too) and index and the initial rows, in
// one transaction.
void create(Database& db, const QString& initialPassword);
// Throws DbError naming the file when a table or column is missing.
void verify(Database& db);
// Creates the indexes a file made by an earlier version lacks, in one
// transaction (an index changes no result, only how fast rows are found).
void addMissingIndexes(Database& db);

} // namespace Schema
