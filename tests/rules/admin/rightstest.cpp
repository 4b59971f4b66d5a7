#include "rules/admin/rights.h"
#include "rules/admin/staff.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class RightsRules : public ::testing::Test {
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

// Each toggle waits in the dataset; the write of them all is all or nothing
// (failEachStatement checks it).
TEST_F(RightsRules, ToggledRightsAreWrittenTogether)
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

} // namespace
