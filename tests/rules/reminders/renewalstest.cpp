#include "core/clock.h"
#include "data/kelvradm.h"
#include "rules/admin/preferences.h"
#include "rules/reminders/renewals.h"
#include "support/school.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QDate kToday(2026, 12, 21);

class RenewalList : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    Database& db() { return sys.db(); }
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        Clock::setFixed(QDateTime(kToday, QTime(9, 0)));
    }
    void TearDown() override { Clock::setFixed({}); }

    // One student per case, each with one enrolment.
    void add(const QString& number, const school::Course& course, qint64 left, const QString& status = u"正常"_s)
    {
        school::addStudent(db(), {number, u"学员"_s + number, status});
        db().exec(u"update [学员基本信息] set [移动电话]='139'||:no,[固定电话]=null where [学员编号]=:no"_s,
                  {{u"no"_s, number}});
        if (!school::count(db(), u"select count(*) from [课程设置] where [课程编号]=:kc"_s, {{u"kc"_s, course.number}}))
            school::addCourse(db(), course);
        school::enrol(db(), number, u"学员"_s + number, course, left);
    }
    // 学员编号:续费提醒:剩余次数 of each row listed.
    QStringList listed(const Renewals::Limits& limits)
    {
        Dataset& list = kelvraDMForm->ADOQ_xftx;
        const int rows = Renewals::open(list, kToday, limits);
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << list.asString(u"学员编号"_s) + u':' + list.asString(u"续费提醒"_s) + u':'
                       + list.asString(u"剩余次数"_s);
        EXPECT_EQ(rows, out.size());
        list.close();
        return out;
    }
};
} // namespace

TEST_F(RenewalList, ListsFewSessionsLeftAndCoursesEndingSoonOfStudentsNotGraduated)
{
    const school::Course counted{u"K01"_s, u"钢琴"_s, 10};
    const school::Course unlimited{u"K02"_s, u"书法"_s, 0};
    auto ending = [](const char* number, int inDays, qint64 sessions = 0) {
        return school::Course{QString::fromLatin1(number), u"结课"_s + QString::number(inDays), sessions, QDate(),
                              kToday.addDays(inDays)};
    };
    add(u"01"_s, counted, 4);                       // one above the limit
    add(u"02"_s, counted, 3);                       // at the limit
    add(u"03"_s, counted, 0);                       // used up
    add(u"04"_s, unlimited, 0);                     // does not count sessions
    add(u"05"_s, counted, 1, u"已毕业"_s);          // graduated
    add(u"06"_s, ending("K06", 0), 0);              // ends today
    add(u"07"_s, ending("K07", 7), 0);              // the last day inside
    add(u"08"_s, ending("K08", 8), 0);              // one day past
    add(u"09"_s, ending("K09", -1), 0);             // ended yesterday
    add(u"10"_s, ending("K10", 3, 20), 2);          // both at once
    add(u"11"_s, ending("K11", 2), 0, u"已毕业"_s); // graduated
    // An end stored with a time of day on the last day is still inside.
    add(u"12"_s, ending("K12", 30), 0);
    db().exec(u"update [学员课程] set [结束时间]=:t where [学员编号]='12'"_s,
              {{u"t"_s, QDateTime(kToday.addDays(7), QTime(18, 30))}});

    // Renewed: the used-up enrolment is not called about, the new one is not low.
    add(u"13"_s, counted, 0);
    school::enrol(db(), u"13"_s, u"学员13"_s, counted, 10);
    // Two low enrolments of one course: both.
    add(u"14"_s, counted, 0);
    school::enrol(db(), u"14"_s, u"学员14"_s, counted, 2);

    EXPECT_EQ(listed({3, 7}),
              (QStringList{u"02:次数将尽:3"_s, u"03:次数将尽:0"_s, u"06:即将结课:"_s, u"07:即将结课:"_s,
                           u"10:次数将尽，即将结课:2"_s, u"12:即将结课:"_s, u"14:次数将尽:0"_s, u"14:次数将尽:2"_s}));
    // Limits at their edges.
    EXPECT_EQ(listed({0, 0}), (QStringList{u"03:次数将尽:0"_s, u"06:即将结课:"_s}));
    EXPECT_EQ(listed({4, 8}).size(), 10); // 01 and 08 come in
    // With a limit above the renewal's sessions, both of 13's are due.
    EXPECT_EQ(listed({10, 0}).filter(u"13:"_s).size(), 2);
}

TEST_F(RenewalList, ShowsTheStudentsPhones)
{
    add(u"01"_s, {u"K01"_s, u"钢琴"_s, 10}, 1);
    db().exec(u"update [学员基本信息] set [固定电话]='0571-888' where [学员编号]='01'"_s);
    Dataset& list = kelvraDMForm->ADOQ_xftx;
    ASSERT_EQ(Renewals::open(list, kToday, {3, 7}), 1);
    EXPECT_EQ(list.asString(u"联系电话"_s), u"13901；0571-888"_s);
    EXPECT_EQ(list.asString(u"课程名称"_s), u"钢琴"_s);
    EXPECT_EQ(list.asString(u"学员姓名"_s), u"学员01"_s);
    list.close();
}

TEST_F(RenewalList, TheLimitsAreSettingsWithDefaults)
{
    EXPECT_EQ(Renewals::limits().sessions, 3);
    EXPECT_EQ(Renewals::limits().days, 7);
    Preferences::save(db(), {{Preferences::kRenewalSessions, 5}, {Preferences::kRenewalDays, 14}});
    EXPECT_EQ(Renewals::limits().sessions, 5);
    EXPECT_EQ(Renewals::limits().days, 14);
}

TEST_F(RenewalList, TheGridMarksCountedCoursesAtOrBelowTheLimit)
{
    school::addCourse(db(), {u"K01"_s, u"钢琴"_s, 10});
    school::addCourse(db(), {u"K02"_s, u"书法"_s, 0});
    const Renewals::Marker m = Renewals::marker();
    struct Case {
        const char* course;
        qint64 left, best;
        bool marked;
    };
    // clang-format off
    const QList<Case> cases = {
        {"K01", 4, 4, false}, {"K01", 3, 3, true}, {"K01", 0, 0, true}, {"K01", -1, -1, true},
        {"K01", 0, 3, true},   // the best one is low as well
        {"K01", 0, 10, false}, // renewed
        {"K02", 0, 0, false}, {"K09", 0, 0, false}, // no catalogue row: not counted
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.course) + " " + std::to_string(c.left) + "/" + std::to_string(c.best));
        EXPECT_EQ(m.marks(QString::fromLatin1(c.course), c.left, c.best), c.marked);
    }
}

TEST(RenewalText, TellsTheSessionsLeftAndWarnsAtTheLimit)
{
    struct Case {
        bool counted;
        qint64 left;
        const char16_t* text;
    };
    // clang-format off
    const QList<Case> cases = {
        {true, 4, u"剩余次数：4次"},
        {true, 3, u"剩余次数：3次，请提醒学员续费"},
        {true, 0, u"剩余次数：0次，请提醒学员续费"},
        {false, 0, u""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(Renewals::leftText(c.counted, c.left, 3), QString::fromUtf16(c.text));
    }
}
