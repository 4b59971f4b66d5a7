#pragma once
// While one of these lives, a long statement hands control to `tick` now and
// then (every intervalMs at most), so the windows can repaint during a
// rebuild over millions of rows. `tick` must not use the connection.
#include "data/database.h"

#include <QElapsedTimer>
#include <functional>

class EngineProgress {
public:
    EngineProgress(Database& db, std::function<void()> tick, int intervalMs = 40);
    ~EngineProgress();
    EngineProgress(const EngineProgress&) = delete;
    EngineProgress& operator=(const EngineProgress&) = delete;

    int ticks() const { return m_ticks; }

private:
    static int step(void* self);

    Database& m_db;
    std::function<void()> m_tick;
    QElapsedTimer m_clock;
    int m_interval;
    int m_ticks = 0;
};
