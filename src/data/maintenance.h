#pragma once
// Backup, restore and compaction of the database file. Everything here that
// depends on the engine (the online backup, sqlcipher_export, closing and
// reopening the connection) stays in this file, so the screens only say what
// to do and show the outcome.
#include "data/database.h"
#include "data/filecheck.h"

#include <QString>
#include <functional>

class TkelvraDMForm;

namespace Maintenance {

// A refusal or failure the operator should read: the text says what and why.
class Refused : public DbError {
public:
    using DbError::DbError;
};

// Writes a consistent copy of the open database to `target` (same key): the
// file's bytes as they are on the disk, copied while a read transaction on
// `live` keeps commits out, then opened with the key and checked (tables and
// every page) before it takes the name. The copy is made under a temporary name
// in the target's folder and renamed at the end, so a failure never leaves a
// half file under the target's name; an existing target is replaced.
// Throws Refused when the folder does not exist or cannot be written.
//
// With `background`, only the key and the tables are checked before the
// rename, and the check of every page runs on `background` afterwards, on
// the backup in place. Until it has passed, the backup it replaced is kept
// as previousBackup(target); a backup that fails gives its name back to
// that one (or is removed when there was none), then `onDamage` is called
// with the engine's words.
void backup(Database& live, const QString& target, const QString& key, FileCheck* background = nullptr,
            FileCheck::DamageReport onDamage = {});
// The name the replaced backup keeps until the new one has passed its check.
QString previousBackup(const QString& target);

// Throws Refused unless `path` opens with `key`, passes the engine's
// check of every page and holds every table of this system. For copies the
// system made itself (the engine may write to the file it opens).
void checkDatabase(const QString& path, const QString& key);

// A file chosen to replace the live database: copied into the data folder and
// checked there. Nothing of the live file or the connection changes until
// commit(); a candidate never committed removes its copy.
class RestoreCandidate {
public:
    // Throws Refused for a path that is not a file, that is the live file, or
    // that is not a database of this system under `key`.
    RestoreCandidate(const Database& live, const QString& source, const QString& key);
    ~RestoreCandidate();
    RestoreCandidate(const RestoreCandidate&) = delete;
    RestoreCandidate& operator=(const RestoreCandidate&) = delete;

    // Holds the data folder's lock and the live file exclusively (Refused
    // while another program or connection has it), closes every dataset,
    // keeps the live file as previousFile(), moves the checked copy over the
    // live file in one step and reopens the connection. On a failure the live
    // file and an open connection are as they were.
    void commit(TkelvraDMForm& dm, const QString& key);

private:
    void stage(const QString& source, const QString& shown);
    void discard();

    QString m_live;
    QString m_staged;
    bool m_committed = false;
};

// What an interrupted backup, restore or compaction left behind, by the
// temporary names they use: backup copies in a backup folder; those and the
// restore's and the compaction's copies beside the live file. Never the live
// file, the backup itself or previousFile().
void removeBackupLeftovers(const QString& folder);
void removeLeftovers(const QString& livePath);

// Where a restore keeps the file it replaced, so it can be put back by hand.
QString previousFile(const QString& livePath);
// The compaction's working copy beside the live file.
QString compactFile(const QString& livePath);

// Rewrites the live file compactly: sqlcipher_export into compactFile() with
// the same key, a check of the copy, then (connection closed) a rename over
// the live file and a reopen, the folder's lock and the live file held
// exclusively throughout (Refused while another program or connection has
// it). A leftover copy is removed first. On any
// failure the live file is untouched, the partial copy removed and the
// connection open.
void compact(TkelvraDMForm& dm, const QString& key);

// For tests: called with the name of each step of a compaction
// ("exported", "checked", "closed") and of a restore ("closed"); throwing
// from it fails the operation there. Empty: nothing.
using StepHook = std::function<void(const QString& step)>;
void setStepHook(StepHook hook);

} // namespace Maintenance
