/*
 * Checks the registration of students on a started and logged-in system: proposing the next
 * number, adding a student with courses and payment, and rewriting the particulars later. The
 * tests plant rows with plain SQL, call Registration, and read the result back from the tables or
 * the shared datasets of kelvraDMForm. Registration::find leaves its row in ADOQ_xybhxx, from
 * which fromRow then takes the student, so the two go in that order. An add is one unit: it is
 * stored whole, or it throws and nothing of it stays.
 */
#include "rules/students/registration.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class Registering : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test works on a system
        // that did not start.
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    }
    // gtest calls this after a failed ASSERT as well, so the fixed date does not carry over into
    // the next test.
    void TearDown() override { Clock::setFixed({}); }
    void student(const QString& no)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名]) values (:no,'某')"_s, {{u"no"_s, no}});
    }
    // A table name cannot be bound as a parameter, so it goes into the SQL text itself; pass fixed
    // names only.
    int count(const QString& table) { return sys.db().scalar(u"select count(*) from [%1]"_s.arg(table)).toInt(); }
    // Number, name, mobile and remarks have spaces around them, so reading back 0007 proves the
    // trimming. The birthday stays unset.
    static Registration::Student zhang()
    {
        Registration::Student s;
        s.number = u" 0007 "_s;
        s.name = u" 张三 "_s;
        s.enrolled = QDate(2026, 3, 1);
        s.mobile = u" 13800000000 "_s;
        s.sex = u"男"_s;
        s.status = u"正常"_s;
        s.source = u"无"_s;
        s.idType = u"学生证"_s;
        s.remarks = u" 喜欢音乐 "_s;
        s.photo = u"/照片/张三.jpg"_s;
        return s;
    }
};
} // namespace

TEST_F(Registering, ProposesTheNextNumber)
{
    struct Case {
        QStringList existing;
        // The least width, filled with zeros in front: at 4 digits 12 is followed by 0013, at 2
        // digits 123 by 124, and 0 adds no zeros.
        int digits;
        QString proposed;
    };
    const Case cases[] = {
        {{}, 4, u"0001"_s},
        {{u"0001"_s, u"0002"_s}, 4, u"0003"_s},
        {{u"00041"_s}, 5, u"00042"_s},
        {{u"123"_s}, 2, u"124"_s}, // a longer number is not cut
        {{u"7"_s}, 0, u"8"_s},
        {{u"9"_s, u"10"_s}, 0, u"10"_s},            // text order: the first is 9
        {{u"99999999999"_s}, 4, u"100000000000"_s}, // beyond 32 bits
        // A first number with a letter in it: the highest whole number counts.
        {{u"0005"_s, u"0012"_s, u"A12"_s}, 4, u"0013"_s},
        {{u"0005"_s, u"12"_s, u"A1"_s}, 4, u"0013"_s},
        {{u"A12"_s}, 4, u"0001"_s},
        {{u"000000000000000000000009"_s, u"X"_s}, 4, u"0010"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(u',').toStdString());
        sys.db().exec(u"delete from [学员基本信息]"_s);
        for (const QString& no : c.existing)
            student(no);
        const Registration::Proposal p = Registration::proposeNumber(c.digits);
        EXPECT_EQ(p.number, c.proposed);
        EXPECT_TRUE(p.problem.isEmpty());
    }
    // Nothing that can be counted on by one: no proposal, and why.
    for (const QString& no : {u"9223372036854775807"_s, u"99999999999999999999"_s}) {
        sys.db().exec(u"delete from [学员基本信息]"_s);
        student(no);
        // B sorts above the digits as text, so the highest whole number has to be looked for. The
        // first value tried is the largest signed 64-bit integer, where adding one would overflow;
        // the second does not fit at all.
        student(u"B"_s);
        const Registration::Proposal p = Registration::proposeNumber(4);
        EXPECT_TRUE(p.number.isEmpty());
        EXPECT_FALSE(p.problem.isEmpty());
    }
}

TEST_F(Registering, ReadsTheNumberingSettings)
{
    sys.db().exec(u"update [其它设置] set [自动编号]=1, [编号位数]=4"_s);
    EXPECT_TRUE(Registration::numbering().automatic);
    EXPECT_EQ(Registration::numbering().digits, 4);
    sys.db().exec(u"update [其它设置] set [自动编号]=0, [编号位数]=0"_s);
    EXPECT_FALSE(Registration::numbering().automatic);
    // Reading the settings must not leave their dataset open.
    EXPECT_FALSE(kelvraDMForm->ADODS_qtsz.isOpen());
}

TEST_F(Registering, AddWritesTheStudentCoursesAndPaymentTogether)
{
    sys.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话]) values ('张三','138')"_s);
    sys.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话]) values ('李四','139')"_s);
    const qint64 prospect = sys.db().scalar(u"select [编号] from [意向学员] where [学员姓名]='张三'"_s).toLongLong();
    const Enrolment::Course piano{u"K01"_s, u"钢琴"_s, {}, {}, Money::fromYuan(800), 8, 16, {}};
    const Enrolment::Course calligraphy{u"K02"_s, u"书法"_s, {}, {}, Money::fromYuan(400), 0, 10, {}};
    // An empty text means success. The payment row read below must show what is still owed: 1200 -
    // 200 - 900 = 100 yuan.
    EXPECT_EQ(Registration::add(zhang(), {piano, calligraphy}, Money::fromYuan(1200), Money::fromYuan(200),
                                Money::fromYuan(900), u"首付"_s, u"超级用户"_s, prospect),
              QString());
    ASSERT_TRUE(Registration::find(u"0007"_s));
    const Registration::Student s = Registration::fromRow(kelvraDMForm->ADOQ_xybhxx);
    EXPECT_EQ(s.number, u"0007"_s);
    EXPECT_EQ(s.name, u"张三"_s);
    EXPECT_EQ(s.enrolled, QDate(2026, 3, 1));
    EXPECT_EQ(s.mobile, u"13800000000"_s);
    EXPECT_FALSE(s.birthday.isValid());
    // The unset birthday has to be null in the table, not an empty text.
    EXPECT_TRUE(kelvraDMForm->ADOQ_xybhxx.isNull(u"学员生日"_s));
    EXPECT_EQ(s.remarks, u"喜欢音乐"_s);
    EXPECT_EQ(s.photo, u"/照片/张三.jpg"_s);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(sys.db().scalar(u"select [学员姓名] from [学员课程] where [课程编号]='K02'"_s).toString(), u"张三"_s);
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [学员交费记录] where [学员编号]='0007'"_s);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asMoney(u"应付金额"_s), Money::fromYuan(1200));
    EXPECT_EQ(q.asMoney(u"优惠金额"_s), Money::fromYuan(200));
    EXPECT_EQ(q.asMoney(u"实收金额"_s), Money::fromYuan(900));
    EXPECT_EQ(q.asMoney(u"欠费金额"_s), Money::fromYuan(100));
    q.close();
    // The prospect registered is gone, the other stays.
    EXPECT_EQ(sys.db().scalar(u"select group_concat([学员姓名]) from [意向学员]"_s).toString(), u"李四"_s);
}

TEST_F(Registering, AFailedAddWritesNothing)
{
    // The trigger aborts inserts into the course table alone, so the zero counts below show that
    // no student or payment is kept without its course.
    sys.db().exec(u"create trigger [no_course] before insert on [学员课程] begin select raise(abort, '磁盘已满'); end"_s);
    const Enrolment::Course piano{u"K01"_s, u"钢琴"_s, {}, {}, Money::fromYuan(800), 8, 16, {}};
    EXPECT_THROW((void)Registration::add(zhang(), {piano}, Money::fromYuan(800), Money(), Money::fromYuan(800), {},
                                         u"超级用户"_s),
                 DbError);
    for (const QString& t : {u"学员基本信息"_s, u"学员课程"_s, u"学员交费记录"_s})
        EXPECT_EQ(count(t), 0) << t.toStdString();
}

TEST_F(Registering, UpdateRewritesOnlyTheParticulars)
{
    const Enrolment::Course piano{u"K01"_s, u"钢琴"_s, {}, {}, Money::fromYuan(800), 8, 16, {}};
    ASSERT_EQ(Registration::add(zhang(), {piano}, Money::fromYuan(800), Money(), Money::fromYuan(800), {}, u"超级用户"_s),
              QString());
    Registration::Student s = zhang();
    s.name = u"张山"_s;
    s.birthday = QDate(2010, 5, 6);
    s.status = u"已毕业"_s;
    s.photo.clear();
    // s still has the number with spaces around it. The row is found under 0007 afterwards and the
    // count stays 1, so the number is trimmed here too.
    Registration::update(s);
    ASSERT_TRUE(Registration::find(u"0007"_s));
    const Registration::Student back = Registration::fromRow(kelvraDMForm->ADOQ_xybhxx);
    EXPECT_EQ(back.name, u"张山"_s);
    EXPECT_EQ(back.birthday, QDate(2010, 5, 6));
    EXPECT_EQ(back.status, u"已毕业"_s);
    EXPECT_TRUE(back.photo.isEmpty());
    // The name is not carried into the enrolment or the payment.
    EXPECT_EQ(sys.db().scalar(u"select [学员姓名] from [学员课程]"_s).toString(), u"张三"_s);
    EXPECT_EQ(sys.db().scalar(u"select [学员姓名] from [学员交费记录]"_s).toString(), u"张三"_s);
    EXPECT_EQ(count(u"学员基本信息"_s), 1);
}

TEST_F(Registering, AFailureAtAnyStatementOfARegistrationLeavesNoTrace)
{
    sys.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话]) values ('张三','138')"_s);
    const qint64 prospect = sys.db().scalar(u"select [编号] from [意向学员]"_s).toLongLong();
    const Enrolment::Course piano{u"K01"_s, u"钢琴"_s, {}, {}, Money::fromYuan(800), 8, 16, {}};
    const Enrolment::Course calligraphy{u"K02"_s, u"书法"_s, {}, {}, Money::fromYuan(400), 0, 10, {}};
    // A run that throws leaves the lambda before the comparison, so the empty result is checked
    // only for a run that goes through.
    const int statements = harness::failEachStatement(sys.db(), [&] {
        EXPECT_EQ(Registration::add(zhang(), {piano, calligraphy}, Money::fromYuan(1200), Money::fromYuan(200),
                                    Money::fromYuan(900), {}, u"超级用户"_s, prospect),
                  QString());
    });
    // Guards the test itself: with fewer statements counted, fewer points of failure would have
    // been tried.
    EXPECT_GE(statements, 8);
    // The counts from here on are those of one registration with two courses; rows left by a
    // failed run would push them up.
    EXPECT_EQ(count(u"学员基本信息"_s), 1);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
    EXPECT_EQ(count(u"临时交费课程"_s), 2);
    EXPECT_EQ(count(u"意向学员"_s), 0);
}
