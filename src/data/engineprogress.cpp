/*
 * Installs a SQLite progress handler for the lifetime of the object and calls the callback once
 * the clock passes the interval. Without a SQLite handle it does nothing.
 */
#include "engineprogress.h"

#include <sqlcipher/sqlite3.h>

namespace {
// Virtual-machine steps between two looks at the clock.
constexpr int kSteps = 10000;
} // namespace

EngineProgress::EngineProgress(Database& db, std::function<void()> tick, int intervalMs)
    : m_db(db),
      m_tick(std::move(tick)),
      m_interval(intervalMs)
{
    m_clock.start();
    // A connection has one handler, so this displaces an earlier one, which the destructor does
    // not bring back.
    if (m_db.handle())
        sqlite3_progress_handler(m_db.handle(), kSteps, &EngineProgress::step, this);
}

EngineProgress::~EngineProgress()
{
    if (m_db.handle())
        sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

int EngineProgress::step(void* self)
{
    auto* p = static_cast<EngineProgress*>(self);
    if (p->m_clock.elapsed() >= p->m_interval) {
        // Restarted before the callback, so its own running time counts towards the next interval.
        p->m_clock.restart();
        ++p->m_ticks;
        if (p->m_tick)
            p->m_tick();
    }
    return 0; // never interrupt the statement
}
