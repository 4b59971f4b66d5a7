#include "filecheck.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <chrono>

namespace {

// Pages copied per step: the live file's shared lock is held for one step.
constexpr int kPagesPerStep = 64;

QString engineText(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

bool busy(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED; }

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
    int open(const QString& path, const QString& key, int flags)
    {
        const QByteArray p = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        const QByteArray k = key.toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
        return SQLITE_OK;
    }
};

} // namespace

FileCheck::~FileCheck() { stop(); }

void FileCheck::start(const QString& path, const QString& key, DamageReport onDamage)
{
    stop();
    m_onDamage = std::move(onDamage);
    m_receiver = std::make_unique<QObject>();
    m_stop = false;
    m_done = false;
    m_thread = std::thread([this, path, key] {
        run(path, key);
        m_done = true;
    });
}

void FileCheck::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_receiver.reset();
}

void FileCheck::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FileCheck::report(const QString& verdict)
{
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

void FileCheck::run(const QString& path, const QString& key)
{
    Connection live;
    int rc = live.open(path, key, SQLITE_OPEN_READONLY);
    if (rc != SQLITE_OK)
        return report(engineText(live.db, rc));
    // The copy: a scratch file only this check reads, removed at the end.
    QTemporaryFile scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("kelv-check-XXXXXX.qxd")));
    if (!scratch.open())
        return; // no room for a copy is no damage of the file
    scratch.close();
    const QString copyPath = scratch.fileName();
    const auto removeJournal = qScopeGuard([&] { QFile::remove(copyPath + QStringLiteral("-journal")); });
    Connection copy;
    if (copy.open(copyPath, key, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return;
    // Nothing to keep on a power cut: no journal, no syncs.
    sqlite3_exec(copy.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);

    sqlite3_backup* b = sqlite3_backup_init(copy.db, "main", live.db, "main");
    if (!b)
        return;
    do {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (busy(rc)) // a save is committing: let it, then go on
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while ((rc == SQLITE_OK || busy(rc)) && !m_stop);
    sqlite3_backup_finish(b);
    if (m_stop)
        return;
    if (rc != SQLITE_DONE)
        return report(QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_close(live.db);
    live.db = nullptr;

    sqlite3_progress_handler(
        copy.db, 1000, [](void* stop) { return int(*static_cast<std::atomic<bool>*>(stop)); },
        &m_stop);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(copy.db, "PRAGMA quick_check", -1, &check, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(check)) == SQLITE_ROW)
            problems.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))));
    const QString failure = rc == SQLITE_DONE ? QString() : engineText(copy.db, rc);
    sqlite3_finalize(check);
    if (m_stop)
        return;
    if (!failure.isEmpty())
        return report(failure);
    if (problems != QStringList{QStringLiteral("ok")})
        report(problems.join(QStringLiteral("；")));
}
