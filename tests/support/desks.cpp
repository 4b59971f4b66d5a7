/*
 * Gives each test thread a data module and connection of its own on one shared school database.
 * NewSchool prepares the database, connectDesk() picks file or server from the connection text,
 * and atOnce() starts the threads, holds them until each has tried to connect, and gathers their
 * failures. The school must outlive its desks, since it owns the temporary folder or server
 * database they work on.
 */
#include "support/desks.h"

#include "data/engine.h"
#include "data/schema.h"
#include "rules/admin/settings.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace harness {

// Reads the calling thread's kelvraDMForm, which must already be set.
SchoolDatabase SchoolDatabase::ofProgram() { return {kelvraDMForm->mainADOC.path(), installSettings().key}; }

void connectDesk(Database& db, const SchoolDatabase& school)
{
    if (ServerSetting::looksLikeServer(school.where))
        db.openServer(school.where);
    else
        db.open(school.where, school.key);
}

bool refusedForAnotherDesk(const QString& words)
{
    // Compares the whole text, so a message with anything added around these words does not match.
    return words == Database::operatorWords(SQLITE_BUSY, {})
           || words == Database::operatorWords(EngineCode::kConflict, {});
}

NewSchool::NewSchool(EngineKind kind)
{
    if (kind == EngineKind::Server) {
        // The server's schema and first rows, as its first connection makes them.
        m_server = std::make_unique<TempDatabase>(EngineKind::Server);
        // Only this connection is closed; the object stays in m_server for the life of the school.
        m_server->db.close();
        m_database = {m_server->conninfo, QString::fromLatin1(kTestKey)};
        return;
    }
    m_database = {QDir(m_dir.path()).filePath(QStringLiteral("kelv.qxd")), QString::fromLatin1(kTestKey)};
    Database db;
    db.create(m_database.where, m_database.key);
    Schema::create(db, QStringLiteral("0472"));
}

NewSchool::~NewSchool() = default;

Desk::Desk(const SchoolDatabase& school)
    : m_module(std::make_unique<TkelvraDMForm>())
{
    // No server for the tests: the test skips before the desk is used.
    if (!school.where.isEmpty())
        connectDesk(m_module->mainADOC, school);
}

Desk::~Desk() = default;

void atOnce(const SchoolDatabase& school, int desks, const std::function<void(Desk&, int)>& fn)
{
    // Each thread must arrive exactly once, also when its connection failed, or the others would
    // wait forever.
    std::latch connected(desks);
    // One desk connects at a time: opening checks the key, and the engine's
    // set-up is not what these tests are about.
    std::mutex opening;
    // One slot per thread, so writing needs no lock; they are read only after the joins.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(desks));
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<Desk> desk;
            try {
                const std::lock_guard<std::mutex> one(opening);
                desk = std::make_unique<Desk>(school);
            } catch (...) {
                failures[size_t(i)] = std::current_exception();
            }
            connected.arrive_and_wait();
            if (!desk)
                return;
            try {
                desk->act([&] { fn(*desk, i); });
            } catch (...) {
                failures[size_t(i)] = std::current_exception();
            }
            // Desks also close one at a time, on the thread that made them.
            const std::lock_guard<std::mutex> one(opening);
            desk.reset();
        });
    for (std::thread& t : threads)
        t.join();
    // The lowest index wins: if desks 1 and 3 both failed, only desk 1's exception is thrown.
    for (const std::exception_ptr& e : failures)
        if (e)
            std::rethrow_exception(e);
}

} // namespace harness
