#include "rules/admin/adminrules.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class AdminRules : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        Staff::create(u"甲"_s, u"pw"_s);
        Staff::create(u"乙"_s, u"pw"_s);
    }
    Database& db() { return sys.db(); }
    qint64 count(const QString& sql) { return Values::asInt(db().scalar(sql)); }
};

// Each write of more than one statement is all or nothing: failing any one of
// its statements leaves every table as it was (failEachStatement checks it),
// and the run that goes through does the whole work.
TEST_F(AdminRules, ANewOperatorAndTheirRightsAreOneWrite)
{
    harness::failEachStatement(db(), [] { Staff::create(u"丙"_s, u"pw"_s); });
    EXPECT_EQ(count(u"select count(*) from [操作人员] where [操作人员]='丙'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作人员]='丙' and [操作权限]=0"_s), 30);
}

TEST_F(AdminRules, AnOperatorGoesWithTheirRightsInOneWrite)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    dm.ADODS_gzry.open();
    harness::failEachStatement(
        db(), [&] { Staff::deleteCurrent(dm.ADODS_gzry); },
        // The list still shows what the file holds.
        [&] { EXPECT_EQ(dm.ADODS_gzry.recordCount(), 2); });
    EXPECT_EQ(dm.ADODS_gzry.recordCount(), 1);
    EXPECT_EQ(count(u"select count(*) from [操作人员]"_s), 2);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限]"_s), 30);
}

TEST_F(AdminRules, ToggledRightsAreWrittenTogether)
{
    Dataset& rights = kelvraDMForm->ADOQ_czqx;
    Rights::openFor(rights, u"甲"_s);
    for (int r = 0; r < rights.recordCount(); r += 3)
        ASSERT_TRUE(Rights::toggle(rights, r));
    ASSERT_EQ(rights.pendingUpdates(), 10);
    harness::failEachStatement(
        db(), [&] { rights.applyUpdates(); },
        // A failed write keeps the toggles waiting.
        [&] { EXPECT_EQ(rights.pendingUpdates(), 10); });
    EXPECT_EQ(rights.pendingUpdates(), 0);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作权限]=1"_s), 10);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作人员]='乙' and [操作权限]=1"_s), 0);
    EXPECT_FALSE(Rights::toggle(rights, 30));
}

TEST_F(AdminRules, CleanupEmptiesTheSixTablesInOneWrite)
{
    db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名]) values ('000001','张三')"_s);
    for (const QString& t : Cleanup::activityTables())
        db().exec(u"insert into [%1] ([学员编号]) values ('000001')"_s.arg(t));
    const int statements = harness::failEachStatement(db(), [] { Cleanup::clearActivity(); });
    EXPECT_EQ(statements, 8);   // BEGIN, the six deletes, COMMIT
    for (const QString& t : Cleanup::activityTables())
        EXPECT_EQ(count(u"select count(*) from [%1]"_s.arg(t)), 0) << t.toStdString();
    EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 1);
}

} // namespace
