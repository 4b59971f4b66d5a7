/*
 * Checks how sessions are taken from an enrolment through the class list, the desk and the front
 * door, and that the last one cannot be taken twice. Each test enrols students in a small set of
 * courses, takes sessions, then reads the check-in rows and the remaining counter back from the
 * database. The batch test goes through list, tick and record in that order, with a change slipped
 * in before the recording.
 */
#include "rules/attendance/batchcheckin.h"
#include "data/kelvradm.h"
#include "rules/attendance/checkins.h"
#include "support/school.h"
#include "support/system.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;
using CheckinRules::Place;
using school::Course;

namespace {
const QDate kToday(2026, 3, 10);

// The two courses differ in their session number: 10 makes enrolments counted, 0 makes them
// uncounted.
class TakingSessions : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    const Course open{u"K02"_s, u"书法"_s, 0};
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        school::addCourse(db(), piano);
        school::addCourse(db(), open);
        school::addStudent(db(), {u"0001"_s, u"张三"_s});
        school::addStudent(db(), {u"0002"_s, u"李四"_s});
    }
    Database& db() { return sys.db(); }
    // Counts a student's check-ins over all courses and days, so tests that loop over cases have
    // to empty the table between them.
    qint64 checkins(const QString& student)
    {
        return school::count(db(), u"select count(*) from [学员上课登记] where [学员编号]=:xybh"_s,
                             {{u"xybh"_s, student}});
    }
};
} // namespace

// The class list is judged when it is built; what happens to a listed row
// before the recording is judged again when it is written.
TEST_F(TakingSessions, TheBatchJudgesEachTickedRowAgainWhenItRecords)
{
    // The callback gets the key of 张三's enrolment, which has one session left. Written counts what
    // the batch itself records, while checkins also includes a row made by the callback.
    struct Case {
        const char* what;
        std::function<void(qint64 enrolment)> meanwhile;
        qint64 written;                  // of the two listed rows
        qint64 checkins;                 // of 张三 afterwards
        std::optional<qint64> remaining; // of his enrolment, while there is one
    };
    // clang-format off
    const Case cases[] = {
        {"nothing happened", [](qint64) {}, 2, 1, 0},
        {"the last session taken at the desk", [](qint64 k) {
             // The desk uses up the last session first, so the batch writes just the other
             // student's row. The one check-in of 张三 is the desk's.
             EXPECT_TRUE(Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday).refusal.isEmpty()); }, 1, 1, 0},
        {"the last session taken at the door", [](qint64) {
             EXPECT_EQ(Checkins::atFrontDoor(u"0001"_s, u"张三"_s, {{u"K01"_s, u"钢琴"_s}}, kToday).written, 1); }, 1, 1, 0},
        {"leave entered", [this](qint64) { school::addLeave(db(), u"0001"_s, kToday, kToday, kToday); }, 1, 0, 1},
        {"graduated", [this](qint64) {
             db().exec(u"update [学员基本信息] set [学员状态]='已毕业' where [学员编号]='0001'"_s); }, 1, 0, 1},
        {"withdrawn by a refund", [this](qint64 k) {
             // The enrolment row itself is gone, so there is no counter left to compare and the
             // expected remaining is empty.
             db().exec(u"delete from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, k}}); }, 1, 0, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up once for the whole loop, so rows left by the case before would
        // change the counts.
        for (const char* t : {"学员课程", "学员上课登记", "学员请假"})
            db().exec(u"delete from [%1]"_s.arg(QString::fromUtf8(t)));
        // Undoes the graduated case, which would otherwise keep 张三 off the next list.
        db().exec(u"update [学员基本信息] set [学员状态]='正常'"_s);
        const qint64 last = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 1);
        const qint64 other = school::enrol(db(), u"0002"_s, u"李四"_s, piano, 5);
        // Both students must be eligible at this point: the change has to come after listing and
        // ticking, or the list would already leave the row out and the second judgement would go
        // untested.
        BatchCheckin::listClass(u"钢琴"_s, kToday);
        ASSERT_EQ(kelvraDMForm->ADODS_tmppldj.recordCount(), 2);
        BatchCheckin::tickAll(true);
        c.meanwhile(last);
        EXPECT_EQ(BatchCheckin::record(kToday), c.written);
        EXPECT_EQ(checkins(u"0001"_s), c.checkins);
        if (c.remaining) {
            EXPECT_EQ(school::remaining(db(), last), *c.remaining);
        }
        // The other row is written as listed.
        EXPECT_EQ(checkins(u"0002"_s), 1);
        // Goes from 5 to 4 in each case, so a refused row must not stop or roll back the others.
        EXPECT_EQ(school::remaining(db(), other), 4);
        // The list is emptied by the recording even when a row on it was refused.
        EXPECT_EQ(kelvraDMForm->ADODS_tmppldj.recordCount(), 0);
    }
}

TEST_F(TakingSessions, TheLastSessionTakenTwiceIsRefusedTheSecondTime)
{
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 1);
    const Checkins::DeskResult first = Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday);
    EXPECT_TRUE(first.refusal.isEmpty());
    EXPECT_EQ(first.remaining, 0);
    // Same arguments as the first call, but the counter is now 0. The refusal must come with no
    // session counted, and the door must refuse the same enrolment too.
    const Checkins::DeskResult second = Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday);
    EXPECT_EQ(second.refusal, u"该学员上课次数已经用完！"_s);
    EXPECT_FALSE(second.counted);
    const Checkins::DoorResult door = Checkins::atFrontDoor(u"0001"_s, u"张三"_s, {{u"K01"_s, u"钢琴"_s}}, kToday);
    EXPECT_EQ(door.written, 0);
    EXPECT_FALSE(door.refusal.isEmpty());
    EXPECT_EQ(school::remaining(db(), k), 0);
    EXPECT_EQ(checkins(u"0001"_s), 1);
}

// The write is what decides, whatever its caller judged from an older read:
// the session comes off only while the file shows one left by the place's
// rule, and otherwise nothing is written.
TEST_F(TakingSessions, TheWriteTakesASessionOnlyWhileOneIsLeft)
{
    // Desk and class need a counter above zero, the door just one that is not zero: at -1 the
    // class writes nothing, while the door writes and leaves -2. An uncounted enrolment is written
    // at 0 and stays at 0.
    struct Case {
        const char* what;
        Place place;
        bool counted;
        qint64 before;
        bool written;
        qint64 after;
    };
    // clang-format off
    const Case cases[] = {
        {"desk, one left", Place::Desk, true, 1, true, 0},
        {"desk, none left", Place::Desk, true, 0, false, 0},
        {"class, below zero", Place::Class, true, -1, false, -1},
        {"class, none left", Place::Class, true, 0, false, 0},
        {"door, none left", Place::FrontDoor, true, 0, false, 0},
        {"door, below zero", Place::FrontDoor, true, -1, true, -2},
        {"uncounted, at zero", Place::Desk, false, 0, true, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"delete from [学员上课登记]"_s);
        // The uncounted case enrols in the course with 0 sessions. The key is new in each case, so
        // the counter read below belongs to this case alone.
        const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, c.counted ? piano : open, c.before);
        bool written = false;
        // The check-in row and the counter belong together, so the write runs inside a
        // transaction. The result starts as false and is set from within it.
        db().transaction(
            [&] { written = Checkins::write(u"0001"_s, u"张三"_s, u"K01"_s, u"钢琴"_s, k, c.counted, c.place); });
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(checkins(u"0001"_s), c.written ? 1 : 0);
        EXPECT_EQ(school::remaining(db(), k), c.after);
    }
}
