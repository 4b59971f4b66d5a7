#pragma once
// Backup, restore and maintenance of a school kept on a database server.
// The backup is the same encrypted file the file mode writes, made by the
// migration's copy, so a backup restores on either engine.
#include "data/database.h"

#include <QString>

class TkelvraDMForm;

namespace ServerAdmin {

// Writes the school on `live` into `target` as an encrypted file with `key`:
// the migration's copy from one read-only snapshot, checked row for row and
// then as a file before it takes the name (an existing target is replaced).
// Throws Maintenance::Refused with the reason; no file is left but the target.
void backup(Database& live, const QString& target, const QString& key);

// The other desks connected to this school: the server's connections to the
// same database with the same application name (the desks of one school share
// one connection string), this one and the server's own workers left out.
int otherDesks(Database& db);

// Puts the school of the checked backup file `checked` (opened with `key`) in
// place of everything the server holds, in one transaction of the desk's
// connection. Refused while another desk is connected; on a failure the
// server holds what it held.
void restore(TkelvraDMForm& dm, const QString& checked, const QString& key);

// The server's own upkeep of every table: VACUUM (ANALYZE).
void maintain(Database& db);

} // namespace ServerAdmin
