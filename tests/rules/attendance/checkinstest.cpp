/*
 * Checks in students at the desk and at the front door, then compares three places: the
 * enrolment's counter in the file, the row of an open list, and the check-in rows written. At the
 * desk, atDesk changes the file and showRemaining then carries its result to the list. At the
 * front door the clock is fixed, because a double swipe is judged by the time since the last
 * check-in. Each case first empties the tables it counts, so no case depends on the one before.
 */
#include "rules/attendance/checkins.h"
#include "rules/admin/preferences.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "support/school.h"
#include "support/system.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using school::Course;

namespace {
const QDate kToday(2026, 3, 10);
} // namespace

TEST(Checkins, TheStatisticsListShowsTheCounterOfItsCurrentRowOnly)
{
    harness::SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Database& db = sys.db();
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    // A course with 0 sessions is not counted. The "not counted" and "refused" cases both start
    // with a counter of 0, so what tells them apart is the course's own number of sessions.
    const Course open{u"K02"_s, u"书法"_s, 0};
    school::addCourse(db, piano);
    school::addCourse(db, open);
    school::addStudent(db, {u"0001"_s, u"张三"_s});
    Dataset& list = kelvraDMForm->ADODS_xykctj; // newest enrolment first

    struct Case {
        const char* what;
        const Course& course;
        qint64 remaining; // the enrolment's counter before
        bool listOpen;
        bool otherCurrent;  // the list stands on another enrolment
        qint64 file, shown; // the enrolment's counter afterwards, in the file and in the list
    };
    // clang-format off
    const Case cases[] = {
        {"counted, its row current", piano, 5, true, false, 4, 4},
        {"counted, another row current", piano, 5, true, true, 4, 5},
        {"not counted", open, 0, true, false, 0, 0},
        {"refused: none left", piano, 0, true, false, 0, 0},
        {"list closed", piano, 5, false, false, 4, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(u"delete from [学员课程]"_s);
        // Enrolled an hour after the other one, so with the newest first this enrolment is row 0
        // and the other row 1. The row numbers below rely on that.
        const qint64 k = school::enrol(db, u"0001"_s, u"张三"_s, c.course, c.remaining, QDateTime(kToday, QTime(8, 0)));
        const qint64 other = school::enrol(db, u"0001"_s, u"张三"_s, piano, 7, QDateTime(kToday, QTime(7, 0)));
        list.close();
        if (c.listOpen) {
            list.open();
            list.setCurrentRow(c.otherCurrent ? 1 : 0);
        }
        const Checkins::DeskResult r = Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday);
        // showRemaining changes the current row only if it is enrolment k. When the list stands on
        // the other row, row 0 goes on reading 5 although the file already says 4.
        db.transaction([&] { Checkins::showRemaining(list, k, r); });
        EXPECT_EQ(school::remaining(db, k), c.file);
        // The other enrolment is for the same student and course; its 7 must stay, as a check-in
        // goes by the enrolment's key.
        EXPECT_EQ(school::remaining(db, other), 7);
        if (!c.listOpen) {
            EXPECT_FALSE(list.isOpen());
            // A closed list has no rows to read, so the 0 given as shown in that case is not
            // compared.
            continue;
        }
        EXPECT_EQ(list.valueAt(0, list.fieldIndex(u"有效次数"_s)).toLongLong(), c.shown);
        EXPECT_EQ(list.valueAt(1, list.fieldIndex(u"有效次数"_s)).toLongLong(), 7);
    }
    list.close();
}

// A card read twice is one check-in: the student's last check-in, judged
// inside the write, refuses a second one for a minute.
TEST(Checkins, TheSameCardWithinAMinuteIsADoubleSwipe)
{
    harness::SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Database& db = sys.db();
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    school::addCourse(db, piano);
    school::addStudent(db, {u"0001"_s, u"张三"_s});
    school::addStudent(db, {u"0002"_s, u"李四"_s});
    const QList<Checkins::TodayCourse> today{{piano.number, piano.name}};
    const QDateTime now(kToday, QTime(8, 30, 0));
    // Inserts the row directly, past the rules and without touching a counter, so that a check-in
    // can stand at a chosen moment, even one after now.
    const auto checkin = [&](const char* student, const QDateTime& at) {
        db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                "values (:x,'',:t,'K01','钢琴')"_s,
                {{u"x"_s, QString::fromLatin1(student)}, {u"t"_s, at}});
    };
    // The limit itself is free: 59 seconds refuse, 60 do not. A negative secondsAgo puts the
    // earlier check-in after now, and that refuses nothing.
    struct Case {
        const char* what;
        const char* before; // whose check-in is there already ("" none)
        int secondsAgo;
        const char* refusal; // "" written
    };
    // clang-format off
    const Case cases[] = {
        {"none before", "", 0, ""},
        {"this moment", "0001", 0, "该学员刚刚已登记（08:30:00）"},
        {"59 s ago", "0001", 59, "该学员刚刚已登记（08:29:01）"},
        {"a minute ago", "0001", 60, ""},
        {"yesterday", "0001", 86400, ""},
        {"later than now: the clock was put back", "0001", -30, ""},
        {"another student's just now", "0002", 0, ""},
    };
    // clang-format on
    Clock::setFixed(now);
    // Releases the clock on every way out of the test, so that a failed check cannot leave later
    // tests with a fixed time.
    const auto release = qScopeGuard([] { Clock::setFixed({}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(u"delete from [学员上课登记]"_s);
        db.exec(u"delete from [学员课程]"_s);
        const qint64 k = school::enrol(db, u"0001"_s, u"张三"_s, piano, 1); // the last session
        if (*c.before)
            checkin(c.before, now.addSecs(-c.secondsAgo));
        // Counted after the prepared check-in, so the difference below is what atFrontDoor wrote.
        const qint64 rowsBefore = school::count(db, u"select count(*) from [学员上课登记]"_s);
        const Checkins::DoorResult r = Checkins::atFrontDoor(u"0001"_s, u"张三"_s, today, kToday);
        const bool refused = *c.refusal;
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.written, refused ? 0 : 1);
        EXPECT_EQ(school::count(db, u"select count(*) from [学员上课登记]"_s), rowsBefore + r.written);
        EXPECT_EQ(school::remaining(db, k), refused ? 1 : 0);
    }

    // The second read of a card that took the last session is a double
    // swipe, not "used up".
    db.exec(u"delete from [学员上课登记]"_s);
    // The last case of the loop used the only session, so the counter is 0 here.
    EXPECT_EQ(Checkins::atFrontDoor(u"0001"_s, u"张三"_s, today, kToday).written, 0); // none left now
    checkin("0001", now);
    EXPECT_EQ(Checkins::atFrontDoor(u"0001"_s, u"张三"_s, today, kToday).refusal, u"该学员刚刚已登记（08:30:00）"_s);

    // The interval is the school's setting; 0 checks nothing.
    struct IntervalCase {
        int interval, secondsAgo;
        bool refused;
    };
    for (const IntervalCase& c : {IntervalCase{10, 9, true}, IntervalCase{10, 10, false}, IntervalCase{0, 0, false},
                                  IntervalCase{600, 599, true}}) {
        // One number names the case: interval 10 and 9 seconds ago give 10009.
        SCOPED_TRACE(c.interval * 1000 + c.secondsAgo);
        Preferences::save(db, {{Preferences::kDoubleSwipeSeconds, c.interval}});
        db.exec(u"delete from [学员上课登记]"_s);
        db.exec(u"delete from [学员课程]"_s);
        // Five sessions, so that only the interval can refuse.
        school::enrol(db, u"0001"_s, u"张三"_s, piano, 5);
        checkin("0001", now.addSecs(-c.secondsAgo));
        EXPECT_EQ(Checkins::atFrontDoor(u"0001"_s, u"张三"_s, today, kToday).written, c.refused ? 0 : 1);
    }
}
