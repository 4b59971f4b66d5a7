#include "admin/adminrules.h"
#include "data/kelvradm.h"
#include "support/system.h"
#include "support/tabledigest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

// Each write of the operators screen is all or nothing: a statement failing
// in the engine part way leaves every table as it was.
TEST(AdminRules, OperatorWritesAreAllOrNothing)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Database& db = sys.db();
    TkelvraDMForm& dm = *kelvraDMForm;
    Staff::create(u"甲"_s, u"pw"_s);
    Staff::create(u"乙"_s, u"pw"_s);

    struct Case {
        const char* what;
        QString trigger;   // makes the last statement of the write fail
        std::function<void()> write;
    };
    RightsEdits rights(dm.ADOQ_czqx);
    const Case cases[] = {
        {"a new operator and their rights",
         u"before insert on [工作人员操作权限] begin select raise(abort, 'injected'); end"_s,
         [] { Staff::create(u"丙"_s, u"pw"_s); }},
        {"an operator deleted with their rights",
         u"before delete on [操作人员] begin select raise(abort, 'injected'); end"_s,
         [&] {
             dm.ADODS_gzry.close();
             dm.ADODS_gzry.open();
             Staff::deleteCurrent(dm.ADODS_gzry);
         }},
        {"several toggled rights",
         u"before update on [工作人员操作权限] when new.[系统功能名称]='门禁管理' begin select raise(abort, 'injected'); end"_s,
         [&] {
             rights.openFor(u"甲"_s);
             for (int r = 0; r < rights.rowCount(); ++r)
                 rights.toggle(r);
             rights.write();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(u"create temp trigger [kelv_fail] "_s + c.trigger);
        const auto before = harness::tableDigests(db);
        try {
            c.write();
            ADD_FAILURE() << "the write went through";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(u"injected"_s)) << e.text().toStdString();
        }
        EXPECT_EQ(harness::tableDigests(db), before);
        EXPECT_FALSE(db.inTransaction());
        db.exec(u"drop trigger [kelv_fail]"_s);
    }
    // The list still shows both operators, and the toggles wait to be written.
    EXPECT_EQ(dm.ADODS_gzry.recordCount(), 2);
    EXPECT_EQ(rights.pending(), 30);
    rights.write();
    EXPECT_EQ(Values::asInt(db.scalar(u"select count(*) from [工作人员操作权限] where [操作人员]='甲' and [操作权限]=1"_s)), 30);
}

} // namespace
