#pragma once
// Brings a database made by an earlier version up to this one's shape: the
// side tables it lacks are created and filled from the rows it holds, in one
// transaction. A file is first copied beside itself (copyBeside()), so the
// earlier version's file survives whatever happens. A database that lacks
// nothing is not written.
#include <QDateTime>
#include <QString>

class Database;

namespace SchemaUpgrade {

// Where the copy of livePath made before an upgrade at `when` is kept.
QString copyBeside(const QString& livePath, const QDateTime& when);

// True when it upgraded. key opens the copy for its check (file mode); a
// server database (no path) is upgraded without a copy. Throws DbError when
// the copy or the upgrade fails; the database is then as it was.
bool run(Database& db, const QString& key);

} // namespace SchemaUpgrade
