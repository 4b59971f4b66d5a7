#pragma once
// A digest of each table's rows, to show that a file's content is the same
// after work that rewrites it (compaction, backup, a rolled-back write).
#include <QByteArray>
#include <QMap>
#include <QString>

class Database;

namespace harness {

// Every table of the schema, and the engine's identity counters
// (sqlite_sequence): table name -> SHA-256 of its rows, ordered by all their
// columns, so the order rows are stored in does not count.
QMap<QString, QByteArray> tableDigests(Database& db);

} // namespace harness
