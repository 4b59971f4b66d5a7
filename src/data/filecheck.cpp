/*
 * Checks a database for damage without holding up the event loop. A timer copies the live file a
 * few pages at a time through SQLite's backup calls, then a thread runs the check on the copy and
 * queues its verdict to a receiver object. A ready copy goes straight to the thread. stop() tears
 * down either stage, and both ways of starting call it first.
 */
#include "filecheck.h"

#include "data/database.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

namespace {

// Pages copied per turn of the event loop.
constexpr int kPagesPerStep = 128;

bool busy(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED; }

QString errstr(int rc) { return QString::fromUtf8(sqlite3_errstr(rc)); }

// quick_check of the copy: empty when it is sound, else the engine's words.
QString checkCopy(const QString& path, const QString& key, std::atomic<bool>& stop)
{
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed.
        sqlite3_close(db);
        return errstr(rc);
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    // A nonzero return interrupts the statement, so stop() need not wait for a whole check of a
    // large file.
    sqlite3_progress_handler(
        db, 1000, [](void* s) { return int(static_cast<std::atomic<bool>*>(s)->load()); }, &stop);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    QStringList rows;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(check)) == SQLITE_ROW)
            rows.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))));
    // Covers a failed prepare as well as a failed step. The text is copied before the close, since
    // it belongs to the connection.
    const QString failure = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    sqlite3_close(db);
    if (!failure.isEmpty())
        return failure;
    // A sound file gives exactly one row, "ok"; any other result is joined into the verdict.
    return rows == QStringList{QStringLiteral("ok")} ? QString() : rows.join(QStringLiteral("；"));
}

} // namespace

FileCheck::FileCheck() = default;

QString FileCheck::scratchTemplate(const QString& livePath) { return livePath + QStringLiteral(".XXXXXX.check"); }

FileCheck::~FileCheck() { stop(); }

// The timer stands for the copying stage, the unfinished thread for the checking stage. A verdict
// may still be queued when this turns false.
bool FileCheck::running() const { return m_timer || (m_thread.joinable() && !m_done); }

void FileCheck::start(Database& live, const QString& key, DamageReport onDamage)
{
    stop();
    // A server looks after its own pages: there is no file to check.
    if (!live.isOpen() || !live.handle())
        return;
    // Borrowed, not owned: the live connection must stay open until the copy is finished or stop()
    // has run.
    m_key = key;
    m_live = live.handle();
    m_onDamage = std::move(onDamage);
    m_onSound = {};
    m_receiver = std::make_unique<QObject>();
    // stop() has just set this flag, and while it is set no verdict is reported.
    m_stop = false;
    // The copy: a scratch file only this check reads, removed at the end. It
    // keeps nothing over a power cut, so no journal and no syncs.
    m_scratch = std::make_unique<QTemporaryFile>(scratchTemplate(live.path()));
    if (!m_scratch->open())
        return stop(); // no room for a copy is no damage of the file
    // Closing keeps the file and its name for SQLite to open; the file goes when m_scratch is
    // destroyed.
    m_scratch->close();
    const QByteArray p = QFile::encodeName(m_scratch->fileName());
    if (sqlite3_open_v2(p.constData(), &m_copy, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return stop();
    const QByteArray k = key.toUtf8();
    // The same key that checkCopy() later opens the finished copy with.
    sqlite3_key(m_copy, k.constData(), int(k.size()));
    sqlite3_exec(m_copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    m_backup = sqlite3_backup_init(m_copy, "main", m_live, "main");
    if (!m_backup)
        return stop();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(1);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_receiver.get(), [this] { copyStep(); });
    m_timer->start();
}

void FileCheck::copyStep()
{
    // Inside a transaction the connection reads its own uncommitted pages.
    if (!sqlite3_get_autocommit(m_live))
        return;
    // A file of 1000 pages takes eight steps: seven of 128 pages make 896, and the eighth copies
    // the last 104 and returns SQLITE_DONE.
    const int rc = sqlite3_backup_step(m_backup, kPagesPerStep);
    // SQLITE_OK means pages remain. A locked database is simply tried again at the next tick, with
    // no limit on the tries.
    if (rc == SQLITE_OK || busy(rc))
        return;
    m_timer.reset();
    // The backup must be finished before the connection it writes to is closed.
    sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    sqlite3_close(m_copy);
    m_copy = nullptr;
    if (rc != SQLITE_DONE)
        return report(errstr(rc));
    finishCopy();
}

void FileCheck::startOnCopy(const QString& copy, const QString& key, DamageReport onDamage, std::function<void()> onSound)
{
    stop();
    m_key = key;
    m_onDamage = std::move(onDamage);
    m_onSound = std::move(onSound);
    m_receiver = std::make_unique<QObject>();
    m_stop = false;
    checkInThread(copy);
}

void FileCheck::finishCopy() { checkInThread(m_scratch->fileName()); }

void FileCheck::checkInThread(const QString& path)
{
    // Cleared before the thread exists, so running() is true from the start. The thread gets its
    // own copy of the key.
    m_done = false;
    m_thread = std::thread([this, path, key = m_key] {
        const QString verdict = checkCopy(path, key, m_stop);
        if (!verdict.isEmpty())
            report(verdict);
        else
            reportSound();
        m_done = true;
    });
}

void FileCheck::stop()
{
    m_timer.reset();
    // Set before the join, so that the progress handler cuts a running check short. The receiver
    // is dropped only after the join, because the thread posts to it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_backup)
        sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    sqlite3_close(m_copy);
    m_copy = nullptr;
    m_scratch.reset();
    m_receiver.reset();
    m_live = nullptr;
}

void FileCheck::wait()
{
    // Copying advances only through timer events, so they are processed here until the timer is
    // gone. The verdict is queued, so its callback may not have run yet when this returns.
    while (m_timer)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_thread.joinable())
        m_thread.join();
}

void FileCheck::reportSound()
{
    if (m_stop || !m_onSound)
        return;
    // Called on the checking thread; queueing makes the callback run in the thread the receiver
    // was created in.
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this] {
            if (m_onSound)
                m_onSound();
        },
        Qt::QueuedConnection);
}

void FileCheck::report(const QString& verdict)
{
    // An interrupted check ends with an error text, which must not be passed on as damage.
    if (m_stop)
        return;
    // The receiver goes with stop(), and a report queued to it with it.
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this, verdict] {
            if (m_onDamage)
                m_onDamage(verdict);
        },
        Qt::QueuedConnection);
}
