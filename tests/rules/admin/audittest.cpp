/*
 * Runs writes from the student, course, fee and admin rules and checks the rows they add to the
 * audit log. A table pairs each action with its expected rows; for each entry a new school is
 * built, failEachStatement runs the action with its statements failing and then to the end, and
 * the log is read back and compared. The tests share the global kelvraDMForm datasets and the
 * fixed Clock, so the order of setup and the reset afterwards matter. A second test checks the
 * wording of field changes without a database.
 */
#include "rules/admin/audit.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "rules/admin/cleanup.h"
#include "rules/admin/rights.h"
#include "rules/admin/staff.h"
#include "rules/courses/catalogue.h"
#include "rules/courses/enrolment.h"
#include "rules/fees/batchpayment.h"
#include "rules/fees/refunds.h"
#include "rules/students/registration.h"
#include "rules/students/rosterrules.h"
#include "support/school.h"
#include "support/system.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Audit::Kind;
using harness::SystemFixture;

namespace {

// Clock is held at this moment, so the time in each new row can be compared exactly.
const QDateTime kNow(QDate(2026, 12, 21), QTime(10, 30, 0));
const school::Course kPiano{u"K01"_s, u"钢琴"_s, 10, {}, {}, u"正常"_s, Money::fromCents(30000)};
const school::Course kDance{u"K02"_s, u"舞蹈"_s, 8, {}, {}, u"正常"_s, Money::fromCents(20000)};

struct Row {
    QString when, who, kind, student, content;
};

// Reads the whole log through the shared ADOQ_change dataset, ordered by 编号 so that the earlier
// row comes first and new ones follow as written. The dataset is closed again so that the next
// read starts afresh.
QList<Row> auditRows()
{
    QList<Row> rows;
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select [操作时间],[操作员],[操作类型],[学员编号],[内容] from [操作日志] order by [编号]"_s);
    for (q.first(); !q.eof(); q.next())
        rows.append({Values::display(q.value(0), FieldKind::DateTime), q.asString(u"操作员"_s),
                     q.asString(u"操作类型"_s), q.asString(u"学员编号"_s), q.asString(u"内容"_s)});
    q.close();
    return rows;
}

Enrolment::Course saleOf(const school::Course& c) { return {c.number, c.name, {}, {}, c.fee, c.sessions, 0, {}}; }

// Widened before multiplying, so a large amount can't overflow int.
Money yuan(int y) { return Money::fromCents(qint64(y) * 100); }

// One student with two enrolments and a payment, another without, an
// operator, and an audit row written before, which every write must leave
// as it is. A new school for each case.
struct AuditedWrites {
    SystemFixture sys;
    qint64 pianoEnrolment = 0, danceEnrolment = 0;

    // EXPECT is used because a constructor can't hold ASSERT, which returns from the function it
    // is in.
    AuditedWrites()
    {
        EXPECT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(kNow);
        Database& db = sys.db();
        school::addCourse(db, kPiano);
        school::addCourse(db, kDance);
        school::addStudent(db, {u"000001"_s, u"张三"_s});
        school::addStudent(db, {u"000002"_s, u"李四"_s});
        // Gives the edit and delete cases a known old number to find in their text.
        db.exec(u"update [学员基本信息] set [移动电话]='13900000000' where [学员编号]='000001'"_s);
        pianoEnrolment = school::enrol(db, u"000001"_s, u"张三"_s, kPiano, 10);
        danceEnrolment = school::enrol(db, u"000001"_s, u"张三"_s, kDance, 8);
        // With the two enrolments above, this is what the cleanup case counts: 1 payment and 2
        // courses.
        school::addPayment(db, u"000001"_s, u"张三"_s, yuan(500), {}, yuan(500));
        Staff::create(u"李老师"_s, u"1"_s);
        // Adding the operator has itself written an audit row, so the log is emptied after all
        // other setup. The record below is then the only earlier row.
        db.exec(u"delete from [操作日志]"_s);
        Audit::record(db, Kind::Payment, u"000001"_s, u"先前的一条"_s, u"王老师"_s);
    }
    // The clock is shared by the whole process; without this, later tests would still run at kNow.
    ~AuditedWrites() { Clock::setFixed({}); }
};

// One audit row as it should read. The default name is for writes that aren't told who acts and
// for those given 超级用户 outright; the registration case overrides it.
struct Expected {
    Kind kind;
    QString student;
    QStringList parts; // each is in 内容, in this order
    QString who = u"超级用户"_s;
};

// The action has to bear being run several times on the same school, since it is repeated for the
// failing statements before it goes through.
struct Case {
    const char* what;
    std::function<void(AuditedWrites&)> act;
    QList<Expected> rows;
};

TEST(Audit, EachWriteAddsItsRowsInsideItsTransactionAndLeavesTheEarlierOnes)
{
    // clang-format off
    const QList<Case> cases = {
        {"registration with a sale", [](AuditedWrites&) {
             // One call writes two rows, the registration first and then the payment, both under
             // the cashier's name passed in. The amount owed is 300 - 20 - 200 = 80.
             Registration::Student s;
             s.number = u"000009"_s; s.name = u"王小明"_s; s.enrolled = QDate(2026, 12, 21);
             s.mobile = u"13700000009"_s; s.sex = u"男"_s; s.status = u"正常"_s;
             ASSERT_TRUE(Registration::add(s, {saleOf(kPiano)}, yuan(300), yuan(20), yuan(200), u"首期"_s,
                                           u"收银员"_s).isEmpty());
         },
         {{Kind::Registration, u"000009"_s,
           {u"学员编号：000009"_s, u"学员姓名：王小明"_s, u"入学时间：2026-12-21"_s, u"移动电话：13700000009"_s,
            u"学员性别：男"_s, u"学员状态：正常"_s}, u"收银员"_s},
          {Kind::Payment, u"000009"_s,
           {u"课程：钢琴；应付金额：300.00，优惠金额：20.00，实收金额：200.00，欠费金额：80.00；备注：首期"_s},
           u"收银员"_s}}},
        {"a sale of two courses", [](AuditedWrites&) {
             // Two courses sold together make one payment row, with the fees added up: 300 + 200 =
             // 500.
             Enrolment::sell(u"000002"_s, u"李四"_s, {saleOf(kPiano), saleOf(kDance)}, yuan(500), {}, yuan(500), {},
                             u"超级用户"_s);
         },
         {{Kind::Payment, u"000002"_s,
           {u"课程：钢琴、舞蹈；应付金额：500.00，优惠金额：0.00，实收金额：500.00，欠费金额：0.00"_s}}}},
        {"a batch payment", [](AuditedWrites&) {
             // A batch writes one row for each student, not one for the batch.
             BatchPayment::pay({{u"000001"_s, u"张三"_s}, {u"000002"_s, u"李四"_s}}, {saleOf(kDance)}, yuan(200),
                               yuan(10), yuan(190), u"暑期班"_s, u"超级用户"_s);
         },
         {{Kind::BatchPayment, u"000001"_s, {u"课程：舞蹈；应付金额：200.00，优惠金额：10.00，实收金额：190.00"_s, u"备注：暑期班"_s}},
          {Kind::BatchPayment, u"000002"_s, {u"课程：舞蹈；应付金额：200.00"_s}}}},
        {"a refund withdrawing two courses", [](AuditedWrites& f) {
             // The enrolments are passed dance first, yet the text names piano first, so its order
             // doesn't follow the argument. Amounts are negated, and the amount owed is -500 -
             // (-450) = -50.
             ASSERT_TRUE(Refunds::save(u"000001"_s, u"张三"_s, {f.danceEnrolment, f.pianoEnrolment}, yuan(500),
                                       yuan(450), u"退学"_s, u"超级用户"_s).isEmpty());
         },
         {{Kind::Refund, u"000001"_s,
           {u"课程：钢琴、舞蹈；应付金额：-500.00，优惠金额：0.00，实收金额：-450.00，欠费金额：-50.00；备注：退学"_s}}}},
        {"an edit", [](AuditedWrites&) {
             // find() has to come first: it loads the student into ADOQ_xybhxx, which fromRow()
             // then reads.
             ASSERT_TRUE(Registration::find(u"000001"_s));
             Registration::Student s = Registration::fromRow(kelvraDMForm->ADOQ_xybhxx);
             s.mobile = u"13800000000"_s; s.address = u"宁波市"_s;
             Registration::update(s);
         },
         {{Kind::Edit, u"000001"_s, {u"移动电话：13900000000 → 13800000000；联系地址：杭州市西湖区 → 宁波市"_s}}}},
        {"an edit that changes nothing", [](AuditedWrites&) {
             // Saving without a change still leaves a row, with a text that says so.
             ASSERT_TRUE(Registration::find(u"000001"_s));
             Registration::update(Registration::fromRow(kelvraDMForm->ADOQ_xybhxx));
         },
         {{Kind::Edit, u"000001"_s, {u"没有改动"_s}}}},
        {"a card change", [](AuditedWrites& f) {
             // The row is filed under the new number; the old one remains only in the text.
             ASSERT_EQ(RosterRules::renumberStudent(f.sys.db(), u"000001"_s, u"100001"_s), RosterRules::Renumber::Done);
         },
         {{Kind::CardChange, u"100001"_s, {u"学员编号：000001 → 100001"_s}}}},
        {"a graduation", [](AuditedWrites& f) { RosterRules::setStatus(f.sys.db(), u"000001"_s, u"已毕业"_s); },
         {{Kind::StatusChange, u"000001"_s, {u"学员状态：正常 → 已毕业"_s}}}},
        {"a delete", [](AuditedWrites& f) { RosterRules::deleteStudent(f.sys.db(), u"000001"_s); },
         {{Kind::Delete, u"000001"_s, {u"学员编号：000001；学员姓名：张三"_s, u"移动电话：13900000000"_s}}}},
        {"a course fee change", [](AuditedWrites& f) {
             // update() takes the row's 编号, not the course number, so it is looked up first.
             Catalogue::Course c{u"K01"_s, u"钢琴"_s, false, {}, {}, 10, yuan(350), 0, u"正常"_s, {}};
             Catalogue::update(Values::asInt(f.sys.db().scalar(u"select [编号] from [课程设置] where [课程编号]='K01'"_s)), c);
         },
         {{Kind::CourseFee, {}, {u"课程：钢琴（K01）；学费：300.00 → 350.00"_s}}}},
        {"a course change that keeps the fee", [](AuditedWrites& f) {
             // The name changes but the fee stays at 300, and only a changed fee is logged, so no
             // row is expected.
             Catalogue::Course c{u"K01"_s, u"钢琴（周六）"_s, false, {}, {}, 12, yuan(300), 0, u"正常"_s, {}};
             Catalogue::update(Values::asInt(f.sys.db().scalar(u"select [编号] from [课程设置] where [课程编号]='K01'"_s)), c);
         },
         {}},
        {"an operator added", [](AuditedWrites&) { Staff::create(u"赵老师"_s, u"2"_s); },
         {{Kind::OperatorAdded, {}, {u"操作员：赵老师"_s}}}},
        {"an operator deleted", [](AuditedWrites&) {
             Dataset& list = kelvraDMForm->ADODS_gzry;
             // Reopened on each run, so the list shows what the database holds after a failed
             // attempt.
             list.close();
             list.open();
             // The loop stops on the operator's row because deleteCurrent() works on the current
             // one.
             for (list.first(); !list.eof() && list.asString(u"操作人员"_s) != u"李老师"_s;)
                 list.next();
             ASSERT_FALSE(list.eof());
             Staff::deleteCurrent(list);
         },
         {{Kind::OperatorDeleted, {}, {u"操作员：李老师"_s}}}},
        {"rights changed", [](AuditedWrites&) {
             Dataset& rights = kelvraDMForm->ADOQ_czqx;
             // Toggles stay pending when a write fails. Toggling again on the next attempt would
             // switch the same rights back, so they are set only when nothing is waiting.
             if (!rights.hasPendingUpdates()) {
                 Rights::openFor(rights, u"李老师"_s);
                 for (int row = 0; row < rights.recordCount(); ++row)
                     if (rights.valueAt(row, rights.fieldIndex(u"系统功能名称"_s)).toString() == u"学员交费"_s
                         || rights.valueAt(row, rights.fieldIndex(u"系统功能名称"_s)).toString() == u"数据清理"_s)
                         Rights::toggle(rights, row);
             }
             Rights::write(rights, u"李老师"_s);
         },
         {{Kind::RightsChanged, {}, {u"操作员：李老师；数据清理：无 → 有；学员交费：无 → 有"_s}}}},
        {"a cleanup", [](AuditedWrites&) { Cleanup::clearActivity(); },
         {{Kind::Cleanup, {},
           {u"清除事件提醒 0 条、学员交费记录 1 条、学员课程 2 条、学员请假 0 条、学员上课登记 0 条、学员学习情况 0 条"_s}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AuditedWrites f;
        const QList<Row> earlier = auditRows();
        ASSERT_EQ(earlier.size(), 1);
        // No run that failed leaves a row, or anything else.
        harness::failEachStatement(f.sys.db(), [&] { c.act(f); });
        const QList<Row> rows = auditRows();
        // Has to be an ASSERT: the loop below indexes rows by the expected count.
        ASSERT_EQ(rows.size(), earlier.size() + c.rows.size());
        EXPECT_EQ(rows.first().content, earlier.first().content);
        // The earlier row keeps its student number even when the action renumbers or deletes that
        // student.
        EXPECT_EQ(rows.first().student, u"000001"_s);
        for (int i = 0; i < c.rows.size(); ++i) {
            const Row& r = rows[i + 1];
            const Expected& e = c.rows[i];
            SCOPED_TRACE(r.content.toStdString());
            EXPECT_EQ(r.when, u"2026-12-21 10:30:00"_s);
            EXPECT_EQ(r.who, e.who);
            EXPECT_EQ(r.kind, Audit::kindText(e.kind));
            EXPECT_EQ(r.student, e.student);
            // Each part is searched for from where the last one was found, which enforces their
            // order. A missing part gives -1, and qMax then keeps the old position so the
            // remaining parts are still checked.
            qsizetype from = 0;
            for (const QString& part : e.parts) {
                const qsizetype at = r.content.indexOf(part, from);
                EXPECT_GE(at, 0) << part.toStdString();
                from = qMax(from, at);
            }
        }
    }
}

// An empty value is written as （空）, while a picture shows only that it was replaced or removed,
// never its path.
TEST(AuditTexts, ChangesNameEachFieldThatDiffersAndOnlyThose)
{
    using F = Audit::Fields;
    // clang-format off
    const struct {
        const char* what;
        F before, after;
        QString text;
    } cases[] = {
        {"nothing", {{u"学员姓名"_s, u"张三"_s}}, {{u"学员姓名"_s, u"张三"_s}}, u"没有改动"_s},
        {"one field", {{u"学员姓名"_s, u"张三"_s}, {u"移动电话"_s, u"1"_s}},
         {{u"学员姓名"_s, u"张三"_s}, {u"移动电话"_s, u"2"_s}}, u"移动电话：1 → 2"_s},
        {"filled and emptied", {{u"联系地址"_s, {}}, {u"备注信息"_s, u"好"_s}},
         {{u"联系地址"_s, u"杭州"_s}, {u"备注信息"_s, {}}}, u"联系地址：（空） → 杭州；备注信息：好 → （空）"_s},
        {"a picture", {{u"学员照片"_s, u"/a.jpg"_s}}, {{u"学员照片"_s, u"/b.jpg"_s}}, u"学员照片：更换"_s},
        {"a picture removed", {{u"学员照片"_s, u"/a.jpg"_s}}, {{u"学员照片"_s, {}}}, u"学员照片：删除"_s},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Audit::changes(c.before, c.after), c.text);
    }
    // A listing, unlike a change, leaves out empty fields, and a picture is just 有.
    EXPECT_EQ(Audit::fieldsText({{u"学员姓名"_s, u"张三"_s}, {u"固定电话"_s, {}}, {u"学员照片"_s, u"/a.jpg"_s}}),
              u"学员姓名：张三；学员照片：有"_s);
}

} // namespace
