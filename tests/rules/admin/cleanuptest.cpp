#include "rules/admin/cleanup.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class CleanupRules : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override { ASSERT_TRUE(sys.start()); }
    Database& db() { return sys.db(); }
    qint64 count(const QString& sql) { return Values::asInt(db().scalar(sql)); }
};

// Failing any one of its statements leaves every table as it was
// (failEachStatement checks it).
TEST_F(CleanupRules, CleanupEmptiesTheSixTablesInOneWrite)
{
    db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名]) values ('000001','张三')"_s);
    for (const QString& t : Cleanup::activityTables())
        db().exec(u"insert into [%1] ([学员编号]) values ('000001')"_s.arg(t));
    const int statements = harness::failEachStatement(db(), [] { Cleanup::clearActivity(); });
    EXPECT_EQ(statements, 9); // BEGIN, the six deletes, the audit row, COMMIT
    for (const QString& t : Cleanup::activityTables())
        EXPECT_EQ(count(u"select count(*) from [%1]"_s.arg(t)), 0) << t.toStdString();
    EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 1);
}

} // namespace
