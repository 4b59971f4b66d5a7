// Two desks (and more) on one school's database: what one desk takes,
// withdraws or registers decides what the other may, inside each write.
#include "rules/attendance/batchcheckin.h"
#include "rules/attendance/checkins.h"
#include "rules/fees/payments.h"
#include "rules/fees/refunds.h"
#include "rules/students/registration.h"
#include "core/clock.h"
#include "support/desks.h"
#include "support/harness.h"
#include "support/school.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::StringLiterals;
using harness::Desk;
using school::Course;

namespace {

const QDate kToday(2026, 3, 10);

// The same races on each engine.
class TwoDesks : public ::testing::TestWithParam<harness::EngineKind> {
protected:
    harness::NewSchool school{GetParam()};
    Desk a{school.database()};
    Desk b{school.database()};
    const Course piano{u"K01"_s, u"钢琴"_s, 10, {}, {}, u"正常"_s, Money::fromYuan(1000)};
    const Course calligraphy{u"K02"_s, u"书法"_s, 0, {}, {}, u"正常"_s, Money::fromYuan(500)};

    void SetUp() override
    {
        KELV_NEED_ENGINE(GetParam());
        Clock::setFixed(QDateTime(kToday, QTime(9, 30)));
        school::addCourse(a.db(), piano);
        school::addCourse(a.db(), calligraphy);
        school::addStudent(a.db(), {u"0001"_s, u"张三"_s});
        school::addStudent(a.db(), {u"0002"_s, u"李四"_s});
    }
    void TearDown() override { Clock::setFixed({}); }
    qint64 count(const QString& sql, const Params& p = {}) { return school::count(a.db(), sql, p); }
    qint64 checkinRows() { return count(u"select count(*) from [学员上课登记]"_s); }
    bool enrolled(qint64 key)
    {
        return count(u"select count(*) from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, key}}) == 1;
    }
    static Checkins::DeskResult checkIn(Desk& desk, qint64 key)
    {
        return desk.act([&] { return Checkins::atDesk(key, u"0001"_s, u"张三"_s, kToday); });
    }
};

const QString kUsedUp = u"该学员上课次数已经用完！"_s;

} // namespace

// Both desks check in the one enrolment, one after the other: each takes one
// session while there is one, and the second is told as any desk is when
// none is left.
TEST_P(TwoDesks, EachCheckInTakesOneSessionAndTheLastGoesOnce)
{
    struct Case {
        const char* what;
        const Course& course;
        qint64 remaining;            // before
        QString refusalA, refusalB;  // what each desk was told
        qint64 shownA, shownB, left; // each result's counter, the file's afterwards
        qint64 rows;                 // attendance rows written
    };
    // clang-format off
    const Case cases[] = {
        {"two left: one each",   piano,       2, {},      {},      1, 0, 0, 2},
        {"the last one",         piano,       1, {},      kUsedUp, 0, 0, 0, 1},
        {"none left",            piano,       0, kUsedUp, kUsedUp, 0, 0, 0, 0},
        {"not counted",          calligraphy, 0, {},      {},      0, 0, 0, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.db().exec(u"delete from [学员课程]"_s);
        a.db().exec(u"delete from [学员上课登记]"_s);
        const qint64 k = school::enrol(a.db(), u"0001"_s, u"张三"_s, c.course, c.remaining);
        const Checkins::DeskResult ra = checkIn(a, k);
        const Checkins::DeskResult rb = checkIn(b, k);
        EXPECT_EQ(ra.refusal, c.refusalA);
        EXPECT_EQ(rb.refusal, c.refusalB);
        if (ra.refusal.isEmpty()) {
            EXPECT_EQ(ra.remaining, c.shownA);
        }
        if (rb.refusal.isEmpty()) {
            EXPECT_EQ(rb.remaining, c.shownB);
        }
        EXPECT_EQ(school::remaining(a.db(), k), c.left);
        EXPECT_EQ(checkinRows(), c.rows);
    }
}

// The batch list was made while a session was left; the desk took it since.
// Recording judges the row again as the file holds it, and the front door
// likewise finds nothing left to take.
TEST_P(TwoDesks, ABatchListAndTheFrontDoorFindTheLastSessionTakenAtTheDesk)
{
    const qint64 k = school::enrol(a.db(), u"0001"_s, u"张三"_s, piano, 1);
    a.act([&] {
        BatchCheckin::listClass(u"钢琴"_s, kToday);
        BatchCheckin::tickAll(true);
    });
    ASSERT_EQ(checkIn(b, k).refusal, QString());
    EXPECT_EQ(a.act([&] { return BatchCheckin::record(kToday); }), 0);
    Clock::setFixed(QDateTime(kToday, QTime(10, 30)));
    const Checkins::DoorResult door = a.act([&] {
        return Checkins::atFrontDoor(u"0001"_s, u"张三"_s, {{u"K01"_s, u"钢琴"_s}}, kToday);
    });
    EXPECT_EQ(door.written, 0);
    EXPECT_FALSE(door.refusal.isEmpty());
    EXPECT_EQ(school::remaining(a.db(), k), 0);
    EXPECT_EQ(checkinRows(), 1);
}

// Eight desks check in one enrolment at the same moment: the sessions left go
// to as many of them, never more, and every other desk is refused in words.
TEST_P(TwoDesks, EightDesksAtOnceTakeNoMoreSessionsThanAreLeft)
{
    constexpr int kDesks = 8;
    for (const qint64 left : {qint64(1), qint64(3)}) {
        SCOPED_TRACE(left);
        a.db().exec(u"delete from [学员课程]"_s);
        a.db().exec(u"delete from [学员上课登记]"_s);
        const qint64 k = school::enrol(a.db(), u"0001"_s, u"张三"_s, piano, left);
        std::mutex m;
        int written = 0, usedUp = 0, busy = 0;
        QStringList other;
        harness::atOnce(school.database(), kDesks, [&](Desk&, int) {
            QString refusal;
            try {
                refusal = Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday).refusal;
            } catch (const DbError& e) {
                refusal = e.text();
            }
            const std::lock_guard<std::mutex> one(m);
            if (refusal.isEmpty())
                ++written;
            else if (refusal == kUsedUp)
                ++usedUp;
            else if (harness::refusedForAnotherDesk(refusal))
                ++busy;
            else
                other << refusal;
        });
        EXPECT_EQ(other, QStringList());
        EXPECT_EQ(written + usedUp + busy, kDesks);
        EXPECT_EQ(written, std::min<qint64>(left, kDesks - busy));
        EXPECT_EQ(school::remaining(a.db(), k), left - written);
        EXPECT_EQ(checkinRows(), written);
    }
}

// A refund saved at two desks: the first withdraws and books; the second
// finds a course gone and saves nothing at all, not even the courses still
// there.
TEST_P(TwoDesks, ACourseIsWithdrawnAndItsMoneyBookedOnce)
{
    struct Case {
        const char* what;
        bool withFirst, withOther; // the second desk ticked the first desk's course, another one
        QString refusalB;
        int records;
        bool otherLeft;
    };
    // clang-format off
    const Case cases[] = {
        {"the same course", true,  false, Refunds::alreadyWithdrawn(), 1, true},
        {"it and another",  true,  true,  Refunds::alreadyWithdrawn(), 1, true},
        {"another course",  false, true,  {},                          2, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.db().exec(u"delete from [学员课程]"_s);
        a.db().exec(u"delete from [学员交费记录]"_s);
        const qint64 k1 = school::enrol(a.db(), u"0001"_s, u"张三"_s, piano, 10);
        const qint64 k2 = school::enrol(a.db(), u"0001"_s, u"张三"_s, calligraphy, 0);
        QList<qint64> second;
        Money fees;
        if (c.withFirst) {
            second << k1;
            fees += piano.fee;
        }
        if (c.withOther) {
            second << k2;
            fees += calligraphy.fee;
        }
        EXPECT_EQ(a.act([&] {
            return Refunds::save(u"0001"_s, u"张三"_s, {k1}, Money::fromYuan(1000), Money::fromYuan(800), {}, u"甲"_s);
        }),
                  QString());
        EXPECT_EQ(b.act([&] { return Refunds::save(u"0001"_s, u"张三"_s, second, fees, fees, {}, u"乙"_s); }),
                  c.refusalB);
        EXPECT_FALSE(enrolled(k1));
        EXPECT_EQ(enrolled(k2), c.otherLeft);
        EXPECT_EQ(count(u"select count(*) from [学员交费记录]"_s), c.records);
        EXPECT_EQ(count(u"select count(*) from [学员交费记录] where [操作员]='甲'"_s), 1);
        const Payments::Figures f = a.act([] { return Payments::figures(u"0001"_s); });
        EXPECT_EQ(f.received, Money::fromYuan(-800) - (c.refusalB.isEmpty() ? fees : Money()));
    }
}

// Eight desks save the refund of one course at the same moment: one
// withdraws it and books its money; every other is told so and books nothing.
TEST_P(TwoDesks, EightDesksRefundingOneCourseAtOnceBookItOnce)
{
    constexpr int kDesks = 8;
    const qint64 k = school::enrol(a.db(), u"0001"_s, u"张三"_s, piano, 10);
    std::mutex m;
    int booked = 0, gone = 0, busy = 0;
    QStringList other;
    harness::atOnce(school.database(), kDesks, [&](Desk&, int i) {
        QString refusal;
        try {
            refusal = Refunds::save(u"0001"_s, u"张三"_s, {k}, piano.fee, piano.fee, {}, u"前台%1"_s.arg(i));
        } catch (const DbError& e) {
            refusal = e.text();
        }
        const std::lock_guard<std::mutex> one(m);
        if (refusal.isEmpty())
            ++booked;
        else if (refusal == Refunds::alreadyWithdrawn())
            ++gone;
        else if (harness::refusedForAnotherDesk(refusal))
            ++busy;
        else
            other << refusal;
    });
    EXPECT_EQ(other, QStringList());
    EXPECT_EQ(booked + gone + busy, kDesks);
    EXPECT_EQ(booked, busy == kDesks ? 0 : 1);
    EXPECT_EQ(enrolled(k), booked == 0);
    EXPECT_EQ(count(u"select count(*) from [学员交费记录]"_s), booked);
}

// The second desk's refused refund, failed at each of its statements in turn
// and then refused for real, leaves every table as it was.
TEST_P(TwoDesks, ARefusedRefundLeavesNothingAtAnyStatement)
{
    const qint64 k1 = school::enrol(a.db(), u"0001"_s, u"张三"_s, calligraphy, 0);
    const qint64 k2 = school::enrol(a.db(), u"0001"_s, u"张三"_s, piano, 10);
    ASSERT_EQ(a.act([&] { return Refunds::save(u"0001"_s, u"张三"_s, {k2}, piano.fee, piano.fee, {}, u"甲"_s); }),
              QString());
    const auto before = harness::tableDigests(b.db());
    QString refusal;
    harness::failEachStatement(b.db(), [&] {
        refusal = b.act([&] {
            return Refunds::save(u"0001"_s, u"张三"_s, {k1, k2}, Money::fromYuan(1500), Money(), {}, u"乙"_s);
        });
    });
    EXPECT_EQ(refusal, Refunds::alreadyWithdrawn());
    EXPECT_EQ(harness::tableDigests(b.db()), before);
    EXPECT_TRUE(enrolled(k1));
}

// Both desks propose the next number before either saves: the first
// registers it; the second is refused in words with nothing written (its
// courses, its payment, the prospect it registers) and gets the next number.
TEST_P(TwoDesks, TwoRegistrationsOfOneProposedNumberGiveTwoNumbersOrARefusal)
{
    a.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话]) values ('王五','139')"_s);
    const qint64 prospect = count(u"select [编号] from [意向学员]"_s);
    const QString proposedA = a.act([] { return Registration::proposeNumber(4).number; });
    const QString proposedB = b.act([] { return Registration::proposeNumber(4).number; });
    ASSERT_EQ(proposedA, u"0003"_s);
    ASSERT_EQ(proposedB, proposedA);
    const Enrolment::Course sold{piano.number, piano.name, {}, {}, piano.fee, 10, 20, {}};
    const auto registerAt = [&](Desk& desk, const QString& number, const QString& name, qint64 from) {
        Registration::Student s;
        s.number = number;
        s.name = name;
        s.enrolled = kToday;
        return desk.act(
            [&] { return Registration::add(s, {sold}, piano.fee, Money(), piano.fee, {}, u"超级用户"_s, from); });
    };
    EXPECT_EQ(registerAt(a, proposedA, u"赵六"_s, 0), QString());
    const auto before = harness::tableDigests(b.db());
    QString refusal;
    harness::failEachStatement(b.db(), [&] { refusal = registerAt(b, proposedB, u"王五"_s, prospect); });
    EXPECT_EQ(refusal, Registration::duplicateNumber());
    EXPECT_EQ(harness::tableDigests(b.db()), before);

    const QString next = b.act([] { return Registration::proposeNumber(4).number; });
    EXPECT_EQ(next, u"0004"_s);
    EXPECT_EQ(registerAt(b, next, u"王五"_s, prospect), QString());
    EXPECT_EQ(count(u"select count(*) from [学员基本信息] where [学员编号]='0003' and [学员姓名]='赵六'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from [学员基本信息] where [学员编号]='0004' and [学员姓名]='王五'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from [学员课程]"_s), 2);
    EXPECT_EQ(count(u"select count(*) from [学员交费记录]"_s), 2);
    EXPECT_EQ(count(u"select count(*) from [意向学员]"_s), 0);
}

// Eight desks register at once, each proposing the next number and taking
// the next one again when refused: as many students, numbers and payments
// as desks, none twice.
TEST_P(TwoDesks, EightDesksRegisteringAtOnceGetEightNumbers)
{
    constexpr int kDesks = 8;
    std::mutex m;
    int registered = 0, busy = 0;
    QStringList other;
    harness::atOnce(school.database(), kDesks, [&](Desk&, int i) {
        QString refusal = Registration::duplicateNumber();
        try {
            for (int attempt = 0; attempt < kDesks && refusal == Registration::duplicateNumber(); ++attempt) {
                Registration::Student s;
                s.number = Registration::proposeNumber(4).number;
                s.name = u"学员%1"_s.arg(i);
                s.enrolled = kToday;
                refusal = Registration::add(s, {}, Money(), Money(), Money::fromYuan(100), {}, u"超级用户"_s);
            }
        } catch (const DbError& e) {
            refusal = e.text();
        }
        const std::lock_guard<std::mutex> one(m);
        if (refusal.isEmpty())
            ++registered;
        else if (harness::refusedForAnotherDesk(refusal))
            ++busy;
        else
            other << refusal;
    });
    EXPECT_EQ(other, QStringList());
    EXPECT_EQ(registered + busy, kDesks);
    EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 2 + registered);
    EXPECT_EQ(count(u"select count(distinct [学员编号]) from [学员基本信息]"_s), 2 + registered);
    EXPECT_EQ(count(u"select count(*) from [学员交费记录]"_s), registered);
}

INSTANTIATE_TEST_SUITE_P(Both, TwoDesks, testing::ValuesIn(harness::engines()),
                         [](const auto& info) { return harness::engineName(info.param); });
