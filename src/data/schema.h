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
// The 30 function names a permission gate checks, with their categories.
const QList<QPair<QString, QString>>& functions(); // (category, name)
QString superuserName();                           // "超级用户"
// The scratch tables screens empty and refill (选择课程, 临时上课登记, …).
bool isWorkTable(const QString& table);

// Creates every table and index and the initial rows, in one transaction.
void create(Database& db, const QString& initialPassword);
// Throws DbError naming the file when a table or column is missing.
void verify(Database& db);
// Creates the indexes a file made by an earlier version lacks, in one
// transaction (an index changes no result, only how fast rows are found).
void addMissingIndexes(Database& db);

} // namespace Schema
