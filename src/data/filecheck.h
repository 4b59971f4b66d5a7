#pragma once
// The whole database file checked in the background after login, so damage
// shows while the last backup is still good, not at the next restore.
//
// Saves never wait for it: a second, read-only connection copies the file
// with the engine's online backup a few pages at a time, each step taking
// the file's shared lock only for its own pages, and the engine's check of
// every page (quick_check) then runs on that copy, which no one else uses.
// A commit of the program between two steps makes the copy start over.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

class FileCheck {
public:
    // Called on the thread that started the check, with the engine's words.
    using DamageReport = std::function<void(const QString& verdict)>;

    FileCheck() = default;
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Stops a check still running, then checks `path` (opened with `key`).
    void start(const QString& path, const QString& key, DamageReport onDamage);
    // Ends a running check and waits for it; a report not yet delivered is
    // dropped. Before the file is closed, replaced or compacted.
    void stop();
    // For tests: waits until the check has finished by itself.
    void wait();
    bool running() const { return m_thread.joinable() && !m_done; }

private:
    void run(const QString& path, const QString& key);
    void report(const QString& verdict);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::unique_ptr<QObject> m_receiver; // lives on the starting thread
    DamageReport m_onDamage;
};
