/*
 * Checks that EngineProgress calls its callback while one long statement runs, and that the
 * callback falls silent once the object is gone.
 */
#include "data/engineprogress.h"
#include "support/tempdb.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A statement that keeps the engine busy for a while.
const QString kLong = u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 500000) "
                      "select count(*) from n"_s;
} // namespace

TEST(EngineProgress, TicksDuringALongStatementAndStopsWhenGone)
{
    harness::TempDatabase t;
    int ticks = 0;
    {
        EngineProgress progress(
            t.db, [&] { ++ticks; }, 0);
        EXPECT_EQ(t.db.scalar(kLong).toLongLong(), 500000);
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(progress.ticks(), ticks);
    }
    // The object has left its scope; a late call would still raise ticks.
    const int before = ticks;
    t.db.scalar(kLong);
    EXPECT_EQ(ticks, before);
}
