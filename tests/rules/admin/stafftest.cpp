#include "rules/admin/staff.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class StaffRules : public ::testing::Test {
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
TEST_F(StaffRules, ANewOperatorAndTheirRightsAreOneWrite)
{
    harness::failEachStatement(db(), [] { Staff::create(u"丙"_s, u"pw"_s); });
    EXPECT_EQ(count(u"select count(*) from [操作人员] where [操作人员]='丙'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from [工作人员操作权限] where [操作人员]='丙' and [操作权限]=0"_s), 30);
}

TEST_F(StaffRules, AnOperatorGoesWithTheirRightsInOneWrite)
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

} // namespace
