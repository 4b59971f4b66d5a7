#pragma once
// The whole database file checked in the background after login, so damage
// shows while the last backup is still good, not at the next restore.
//
// Saves never wait for it. In the journal mode DELETE a reader's shared lock
// would hold up every commit of the program, so nothing reads the live file
// beside the program's own connection: that connection copies it with the
// engine's online backup, a few pages at each turn of the event loop and
// never inside a transaction (its own commits are carried into the copy as
// they happen), and the engine's check of every page (quick_check) then runs
// on the copy, on a second, read-only connection in a thread of its own.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Database;
class QObject;
class QTemporaryFile;
class QTimer;
struct sqlite3;
struct sqlite3_backup;

class FileCheck {
public:
    // Called on the thread that started the check, with the engine's words.
    using DamageReport = std::function<void(const QString& verdict)>;

    FileCheck();
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Where the check keeps its copy of the file at livePath, as a
    // QTemporaryFile template: beside the file, in the folder the program
    // holds the lock of, so a copy a killed program left is removed at the
    // next start and is never in another user's reach.
    static QString scratchTemplate(const QString& livePath);

    // Stops a check still running, then checks the file `live` has open.
    void start(Database& live, const QString& key, DamageReport onDamage);
    // Stops a check still running, then checks `copy`, a byte copy of the
    // live file that the program keeps (a backup): read only, in the thread,
    // with no copy of its own. Being the live file's bytes, it stands for the
    // live file as it was then.
    // onSound is called (on the starting thread) when it has passed.
    void startOnCopy(const QString& copy, const QString& key, DamageReport onDamage, std::function<void()> onSound = {});
    // Ends a running check; a report not yet delivered is dropped. Before
    // the connection closes or the file is replaced or compacted.
    void stop();
    // For tests: runs the event loop until the check has finished by itself.
    void wait();
    bool running() const;

private:
    void copyStep();
    void finishCopy();
    void checkInThread(const QString& path);
    void report(const QString& verdict);
    void reportSound();

    QString m_key;
    sqlite3* m_live = nullptr;
    std::unique_ptr<QTemporaryFile> m_scratch;
    sqlite3* m_copy = nullptr;
    sqlite3_backup* m_backup = nullptr;
    std::unique_ptr<QTimer> m_timer;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{true};
    std::unique_ptr<QObject> m_receiver; // lives on the starting thread
    DamageReport m_onDamage;
    std::function<void()> m_onSound;
};
