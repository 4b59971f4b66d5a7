/*
 * Checks the rules that admit or refuse a student, and the database reads that feed them. The
 * judging tests build enrolments and courses in memory and pass in the day, so they need no
 * database. The reading tests insert rows directly and look at what comes back, including missing
 * rows, empty dates and dates stored with a time. The refusal texts are compared word for word
 * because users see them.
 */
#include "rules/attendance/checkinrules.h"
#include "data/kelvradm.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace CheckinRules;

namespace {
// A fixed day handed to the rules, so the windows around it do not shift with the machine's date.
const QDate kToday(2026, 3, 10);
const QDate kYesterday = kToday.addDays(-1);
const QDate kTomorrow = kToday.addDays(1);

// Turns a verdict into text so that a failed comparison prints its name rather than a number.
const char* name(Verdict v)
{
    switch (v) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a verdict is added.
    case Verdict::Admitted: return "Admitted";
    case Verdict::NotStarted: return "NotStarted";
    case Verdict::Ended: return "Ended";
    case Verdict::Disabled: return "Disabled";
    case Verdict::UsedUp: return "UsedUp";
    }
    return "?";
}
} // namespace

TEST(CheckinRules, EachPlaceJudgesByItsOwnWindowStateAndCounter)
{
    // A row fills both windows and the state separately, so it can show which of them a place
    // looks at and which it ignores.
    struct Case {
        const char* what;
        Place place;
        QDate enrolStart, enrolEnd;   // the enrolment's window
        QDate courseStart, courseEnd; // the catalogue's window
        const char* state;
        // Zero sessions in the catalogue means uncounted, and then the remaining number is not
        // looked at: the desk admits with 0 sessions and -3 remaining.
        qint64 sessions, remaining;
        Verdict expected;
    };
    // An invalid date, meaning that side of the window is open.
    const QDate none;
    // The rows pair up to show the differences. A lone start of tomorrow is refused at the desk
    // but admitted in a class, which needs both days. A counter of -1 is used up for a class but
    // admitted at the door, which refuses 0. When several reasons apply at the desk the window
    // comes before the state, so a disabled course starting tomorrow gives NotStarted.
    const QList<Case> cases = {
        // the desk: the enrolment's window, both days included
        {"desk, start day", Place::Desk, kToday, kTomorrow, none, none, "正常", 0, 0, Verdict::Admitted},
        {"desk, end day", Place::Desk, kYesterday, kToday, none, none, "正常", 0, 0, Verdict::Admitted},
        {"desk, day before the start", Place::Desk, kTomorrow, kTomorrow.addDays(5), none, none, "正常", 0, 0,
         Verdict::NotStarted},
        {"desk, day after the end", Place::Desk, kToday.addDays(-5), kYesterday, none, none, "正常", 0, 0, Verdict::Ended},
        {"desk, no dates", Place::Desk, none, none, none, none, "正常", 0, 0, Verdict::Admitted},
        {"desk, only a start", Place::Desk, kTomorrow, none, none, none, "正常", 0, 0, Verdict::NotStarted},
        {"desk ignores the catalogue's window", Place::Desk, none, none, kToday.addDays(-9), kYesterday, "正常", 0, 0,
         Verdict::Admitted},
        {"desk, disabled course", Place::Desk, none, none, none, none, "停用", 0, 5, Verdict::Disabled},
        {"desk, window before state", Place::Desk, kTomorrow, none, none, none, "停用", 0, 5, Verdict::NotStarted},
        {"desk, last session", Place::Desk, none, none, none, none, "正常", 10, 1, Verdict::Admitted},
        {"desk, none left", Place::Desk, none, none, none, none, "正常", 10, 0, Verdict::UsedUp},
        {"desk, negative counter", Place::Desk, none, none, none, none, "正常", 10, -2, Verdict::UsedUp},
        {"desk, uncounted at 0", Place::Desk, none, none, none, none, "正常", 0, 0, Verdict::Admitted},
        {"desk, uncounted below 0", Place::Desk, none, none, none, none, "正常", 0, -3, Verdict::Admitted},
        // the front door: the catalogue's window, a counter that is not 0
        {"door, ends today", Place::FrontDoor, none, none, kToday.addDays(-9), kToday, "正常", 0, 0, Verdict::Admitted},
        {"door, ended yesterday", Place::FrontDoor, none, none, kToday.addDays(-9), kYesterday, "正常", 0, 0,
         Verdict::Ended},
        {"door, starts tomorrow", Place::FrontDoor, none, none, kTomorrow, kTomorrow.addDays(9), "正常", 0, 0,
         Verdict::NotStarted},
        {"door ignores the enrolment's window", Place::FrontDoor, kToday.addDays(-9), kYesterday, none, none, "正常", 0,
         0, Verdict::Admitted},
        {"door does not test the state", Place::FrontDoor, none, none, none, none, "停用", 0, 0, Verdict::Admitted},
        {"door, none left", Place::FrontDoor, none, none, none, none, "正常", 10, 0, Verdict::UsedUp},
        {"door, negative counter", Place::FrontDoor, none, none, none, none, "正常", 10, -1, Verdict::Admitted},
        {"door, uncounted at 0", Place::FrontDoor, none, none, none, none, "正常", 0, 0, Verdict::Admitted},
        // a class list: the enrolment's window only with both days
        {"class, both days, ended", Place::Class, kToday.addDays(-9), kYesterday, none, none, "正常", 0, 0,
         Verdict::Ended},
        {"class, only a start", Place::Class, kTomorrow, none, none, none, "正常", 0, 0, Verdict::Admitted},
        {"class, negative counter", Place::Class, none, none, none, none, "正常", 10, -1, Verdict::UsedUp},
        {"class, uncounted at 0", Place::Class, none, none, none, none, "正常", 0, 0, Verdict::Admitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so no date or counter carries over from the one before.
        Enrolment e;
        e.start = c.enrolStart;
        e.end = c.enrolEnd;
        e.remaining = c.remaining;
        Course course;
        course.state = QString::fromUtf8(c.state);
        course.sessions = c.sessions;
        course.start = c.courseStart;
        course.end = c.courseEnd;
        // Both sides go through name(), so the report shows for instance "Ended" against
        // "Admitted".
        EXPECT_STREQ(name(judge(c.place, e, course, kToday)), name(c.expected));
    }
}

TEST(CheckinRules, RefusalTextsAreTheDesksMessages)
{
    EXPECT_EQ(refusalText(Verdict::NotStarted), u"开课时间未到，不能上课！"_s);
    EXPECT_EQ(refusalText(Verdict::Ended), u"结束时间已到，不能上课！"_s);
    EXPECT_EQ(refusalText(Verdict::Disabled), u"该课程已经停用！"_s);
    EXPECT_EQ(refusalText(Verdict::UsedUp), u"该学员上课次数已经用完！"_s);
    // Admitted has no text, which lets an empty refusal mean that the student may go in.
    EXPECT_TRUE(refusalText(Verdict::Admitted).isEmpty());
}

// Works on a real test database without students or courses of its own; each test inserts the rows
// it needs.
class CheckinReads : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override { ASSERT_TRUE(sys.start()); }
    // Inserts an enrolment directly and returns its key. The start is stored as 15:30 on the day
    // and the end is left out, so the tests can check that the time is dropped and that a missing
    // end reads as an invalid date.
    qint64 enrol(const QString& student, const QString& course, qint64 remaining)
    {
        sys.db().exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[有效次数],[开课时间]) "
                      "values (:xybh,'张三',:kcbh,'钢琴',:t,:n,:k)"_s,
                      {{u"xybh"_s, student},
                       {u"kcbh"_s, course},
                       {u"t"_s, QDateTime(kToday, QTime(9, 0))},
                       {u"n"_s, remaining},
                       {u"k"_s, QDateTime(kToday, QTime(15, 30))}});
        return sys.db().lastInsertId();
    }
    // The start is bound to both the request date and the first day of the leave. Variants are
    // taken so that a case can store a date with a time, or no end at all.
    void leave(const QVariant& start, const QVariant& end)
    {
        sys.db().exec(u"insert into [学员请假] ([学员编号],[学员姓名],[请假日期],[开始日期],[结束日期]) "
                      "values ('0001','张三',:a,:a,:b)"_s,
                      {{u"a"_s, start}, {u"b"_s, end}});
    }
};

TEST_F(CheckinReads, CatalogueAndEnrolmentsAreReadAsTheFileHoldsThem)
{
    // A course without a catalogue row is active and uncounted.
    const Course missing = catalogueCourse(u"K99"_s);
    EXPECT_EQ(missing.state, u"正常"_s);
    EXPECT_FALSE(missing.counted());
    EXPECT_FALSE(missing.start.isValid());

    sys.db().exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[课程状态]) "
                  "values ('K01','钢琴',:a,:b,10,'停用')"_s,
                  {{u"a"_s, kYesterday}, {u"b"_s, kTomorrow}});
    const Course c = catalogueCourse(u"K01"_s);
    EXPECT_EQ(c.state, u"停用"_s);
    EXPECT_EQ(c.sessions, 10);
    // The dates go in as the days around today, so a swapped start and end would show.
    EXPECT_EQ(c.start, kYesterday);
    EXPECT_EQ(c.end, kTomorrow);

    // A key without a row gives an empty optional, which callers have to test before using it.
    EXPECT_FALSE(enrolment(12345).has_value());
    const qint64 few = enrol(u"0001"_s, u"K01"_s, 2);
    const qint64 most = enrol(u"0001"_s, u"K01"_s, 7);
    // Another student with more sessions left: a lookup that ignored the student would choose this
    // 9 over the 7 expected below.
    enrol(u"0002"_s, u"K01"_s, 9);
    const auto e = enrolment(few);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->remaining, 2);
    EXPECT_EQ(e->courseName, u"钢琴"_s);
    EXPECT_EQ(e->start, kToday); // stored with a time of day, read as a day
    EXPECT_FALSE(e->end.isValid());

    const auto best = bestEnrolment(u"0001"_s, u"K01"_s);
    ASSERT_TRUE(best.has_value());
    // Of the two enrolments of this student in the course, with 2 and 7 sessions left, the one
    // with 7 is chosen.
    EXPECT_EQ(best->key, most);
    EXPECT_FALSE(bestEnrolment(u"0001"_s, u"K02"_s).has_value());
}

TEST_F(CheckinReads, LeaveTodayComparesDaysOnly)
{
    struct Case {
        const char* what;
        QVariant start, end;
        bool refused;
    };
    // The row with times runs from 18:00 to 08:00 on the same day. Compared as points in time it
    // would be empty, but compared as days it covers today. A leave without an end does not
    // refuse, even though it began yesterday.
    const QList<Case> cases = {
        {"yesterday to today", kYesterday, kToday, true},
        {"ended yesterday", kToday.addDays(-5), kYesterday, false},
        {"starts tomorrow", kTomorrow, kTomorrow.addDays(3), false},
        {"today only", kToday, kToday, true},
        {"stored with a time of day", QDateTime(kToday, QTime(18, 0)), QDateTime(kToday, QTime(8, 0)), true},
        {"without an end", kYesterday, QVariant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One leave at a time, otherwise an earlier row that covers today would refuse the later
        // cases.
        sys.db().exec(u"delete from [学员请假]"_s);
        leave(c.start, c.end);
        EXPECT_EQ(leaveToday(u"0001"_s, kToday).has_value(), c.refused);
        // The leave belongs to student 0001, so 0002 must stay free on the same day.
        EXPECT_FALSE(leaveToday(u"0002"_s, kToday).has_value());
    }

    sys.db().exec(u"delete from [学员请假]"_s);
    // An older leave, 2026-02-18 to 2026-02-23, is stored first. The read has to pass over it and
    // return the one that covers today, whose dates then appear in the message.
    leave(kToday.addDays(-20), kToday.addDays(-15));
    leave(kYesterday, kToday);
    const auto l = leaveToday(u"0001"_s, kToday);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(leaveRefusal(*l), u"该学员今天请假，不能登记！\n请假时间从2026-03-09至2026-03-10！"_s);
}

TEST_F(CheckinReads, OnlyAGraduatedStudentRowIsRefusedAtTheDoor)
{
    struct Case {
        const char* what;
        // A variant, so that a case can store a null status as well as a text.
        QVariant status;
        QString refusal;
    };
    const Case cases[] = {
        {"active", u"正常"_s, QString()},
        {"graduated", u"已毕业"_s, u"该学员的状态为已毕业！"_s},
        {"no status", QVariant(), QString()},
    };
    // The rule reads the student from an open dataset, not from a number, so the dataset has to
    // stand on the right row before the call.
    Dataset& student = kelvraDMForm->ADOQ_xybhxx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys.db().exec(u"delete from [学员基本信息]"_s);
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values ('0001','张三',:st)"_s,
                      {{u"st"_s, c.status}});
        // Another student's status is not this one's.
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values ('0002','李四',:st)"_s,
                      {{u"st"_s, c.status.isNull() ? u"已毕业"_s : QString()}});
        // Opened again in each pass, since the rows were replaced since the last one; the
        // parameter limits it to student 0001.
        student.reopen({{u"xybh"_s, u"0001"_s}});
        ASSERT_EQ(student.recordCount(), 1);
        EXPECT_EQ(graduationRefusal(student), c.refusal);
    }
    // The dataset belongs to the shared form and not to this test, so it is not left open on these
    // rows.
    student.close();
}
