#pragma once
// The data folder as the programs of this system share it: one program per
// data file (a lock file beside it), files only the school's account can read,
// and a folder the program can write to.
#include <QString>
#include <memory>

class QLockFile;

namespace DataFolder {

// Makes the folder when it is missing, readable by its owner only (0700,
// whatever the umask); an existing folder keeps its modes. False when it
// cannot be made.
bool makePrivate(const QString& folder);
// A file the program wrote becomes readable by its owner only (0600).
void restrict(const QString& path);
// Creates a new empty file readable by its owner only; false when it cannot.
bool createPrivate(const QString& path);
// Throws DbError naming the folder or the file when the program could not
// write there (a read-only file, folder or disk): found at start, before
// anyone works and sees a save refused.
void checkWritable(const QString& databasePath);

} // namespace DataFolder

// The lock of one data file, held while a program works on it. Another
// program's lock refuses; a lock whose program is gone (its process no
// longer runs on this host) is taken over.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock beside databasePath, or throws DbError (SQLITE_BUSY)
    // saying who holds it and since when.
    void take(const QString& databasePath);
    void release();
    bool held() const;
    // Throws that same DbError when the lock file no longer names this
    // program (someone removed it and another program took it).
    void checkStillHeld() const;

    static QString lockPath(const QString& databasePath);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_database;
};
