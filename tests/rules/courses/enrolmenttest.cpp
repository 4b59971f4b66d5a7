/*
 * Follows a sale of courses from the pick list to the enrolments, the payment record and the
 * receipt lines. fillPickList has to run before a tick, because ticks are kept in the pick-list
 * table; tally and ticked read them back, and their results are handed to sell. Several tests make
 * a statement fail on purpose and then check that the file holds either the whole change or none
 * of it, and that the rows shown agree with the file.
 */
#include "rules/courses/enrolment.h"
#include "data/kelvradm.h"
#include "rules/fees/payments.h"
#include "core/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Enrolment::Tally;

namespace {
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30, 5));
Money yuan(qint64 y) { return Money::fromYuan(y); }

class Selling : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    Dataset& pick() { return kelvraDMForm->ADODS_xzkc; }
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(kNow);
        // Out of number order on purpose; K03 is disabled.
        course(u"K02"_s, u"书法"_s, u"正常"_s, 70000, 0, false);
        course(u"K01"_s, u"钢琴"_s, u"正常"_s, 80000, 8, true);
        course(u"K03"_s, u"围棋"_s, u"停用"_s, 50000, 4, false);
        course(u"K04"_s, u"声乐"_s, u"正常"_s, 3750, 2, false);
    }
    void TearDown() override { Clock::setFixed({}); }
    // The fee is given in cents. 课时 is stored as twice the sessions, so K01 with 8 sessions has
    // the 16 that later tests look for. Without limited, both dates are null.
    void course(const QString& no, const QString& name, const QString& status, qint64 cents, int sessions, bool limited)
    {
        sys.db().exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
                      "values (:no,:name,:a,:b,:n,:fee,:h,:st,:rm,0)"_s,
                      {{u"no"_s, no},
                       {u"name"_s, name},
                       {u"a"_s, limited ? QVariant(QDate(2026, 1, 1)) : QVariant()},
                       {u"b"_s, limited ? QVariant(QDate(2026, 6, 30)) : QVariant()},
                       {u"n"_s, sessions},
                       {u"fee"_s, QVariant::fromValue(Money::fromCents(cents))},
                       {u"h"_s, sessions * 2},
                       {u"st"_s, status},
                       {u"rm"_s, name + u"说明"_s}});
    }
    // Ticks the pick-list row of that course.
    void tick(const QString& no)
    {
        // Column 1 is the course number. The row is made current first because toggleCurrent works
        // on the current row.
        for (int r = 0; r < pick().rowCount(); ++r)
            if (pick().valueAt(r, 1).toString() == no) {
                pick().setCurrentRow(r);
                // A failed ASSERT leaves only this helper, not the test that called it; the test
                // is marked as failed but runs on.
                ASSERT_TRUE(Enrolment::toggleCurrent(pick()));
                return;
            }
        // Reached when the course is not offered, as would happen with the disabled K03.
        FAIL() << no.toStdString();
    }
    Tally tally() { return Enrolment::tally(pick()); }
    // The table name is put into the SQL text, since a bound parameter cannot stand for a name.
    int count(const QString& table) { return sys.db().scalar(u"select count(*) from [%1]"_s.arg(table)).toInt(); }
};
} // namespace

// Needs no fixture: the texts are worked out from the count and total in the Tally and the amounts
// passed in, without a database.
TEST(Tally, TextsInTheShortestForm)
{
    struct Case {
        int n;
        qint64 cents;
        QString count, total;
    };
    // clang-format off
    for (const Case& c : {Case{0, 0, u"共选课程0门"_s, u"费用合计0元"_s}, Case{2, 150000, u"共选课程2门"_s, u"费用合计1500元"_s},
                          Case{1, 3750, u"共选课程1门"_s, u"费用合计37.5元"_s}, Case{1, -10000, u"共选课程1门"_s, u"费用合计-100元"_s},
                          Case{3, 5, u"共选课程3门"_s, u"费用合计0.05元"_s}}) {
        // clang-format on
        const Tally t{c.n, Money::fromCents(c.cents)};
        // The shortest form drops trailing zeros: 150000 cents read 1500, 3750 read 37.5, and 5
        // read 0.05.
        EXPECT_EQ(t.countText(), c.count);
        EXPECT_EQ(t.totalText(), c.total);
    }
    const Tally t{2, yuan(1500)};
    // Owing is the total less discount and received: 1500 - 100 - 1000 = 400.
    EXPECT_EQ(t.owingText(yuan(100), yuan(1000)), u"欠款：400元"_s);
    // Paying too much is not cut off at zero: 1500 - 100 - 1500 = -100.
    EXPECT_EQ(t.owingText(yuan(100), yuan(1500)), u"欠款：-100元"_s);
    EXPECT_EQ(t.owingText(Money::fromCents(50), yuan(1462)), u"欠款：37.5元"_s);
    // The line mixes two forms: total and owing in the shortest one, discount and received with
    // two decimals.
    EXPECT_EQ(t.summaryLine(yuan(100), yuan(1000)),
              u"共选课程2门  费用合计1500元  优惠金额：100.00  实收金额：1000.00  欠款：400元"_s);
}

TEST_F(Selling, PickListOffersTheActiveCoursesInNumberOrder)
{
    // Whatever was there before goes.
    sys.db().exec(u"insert into [选择课程] ([选择课程],[课程编号],[课程名称]) values (1,'X9','旧')"_s);
    // Empties the table, copies in the active courses and leaves the list open on its first row.
    Enrolment::fillPickList();
    ASSERT_TRUE(pick().isOpen());
    EXPECT_EQ(pick().currentRow(), 0);
    QStringList rows;
    for (int r = 0; r < pick().rowCount(); ++r)
        rows << pick().valueAt(r, 1).toString();
    EXPECT_EQ(rows.join(u','), u"K01,K02,K04"_s);
    EXPECT_EQ(count(u"选择课程"_s), 3);
    // Columns in order, the catalogue's sessions as 次数, nothing ticked.
    QStringList names;
    // This order is what the column numbers below, and column 1 in tick, depend on.
    for (int f = 0; f < pick().fieldCount(); ++f)
        names << pick().fieldName(f);
    EXPECT_EQ(names.join(u','), u"选择课程,课程编号,课程名称,开课时间,结束时间,学费,次数,课时,其它说明"_s);
    EXPECT_EQ(pick().valueAt(0, 0).toBool(), false);
    // The date was stored without a time and reads back as midnight.
    EXPECT_EQ(pick().valueAt(0, 3).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(pick().valueAt(0, 5).value<Money>(), yuan(800));
    EXPECT_EQ(pick().valueAt(0, 6).toInt(), 8);
    EXPECT_EQ(pick().valueAt(0, 7).toInt(), 16);
    EXPECT_EQ(pick().valueAt(0, 8).toString(), u"钢琴说明"_s);
    // Row 1 is K02, which has no dates; they stay null instead of turning into some default date.
    EXPECT_TRUE(pick().valueAt(1, 3).isNull());
}

TEST_F(Selling, TickingFollowsTheWorkedExample)
{
    Enrolment::fillPickList();
    tick(u"K01"_s);
    tick(u"K02"_s);
    EXPECT_EQ(tally().countText(), u"共选课程2门"_s);
    EXPECT_EQ(tally().totalText(), u"费用合计1500元"_s);
    // After a tick the whole total is proposed as received; a discount plays no part in it.
    Money received = tally().receivedAfterTick();
    EXPECT_EQ(received.toString(), u"1500.00"_s);
    EXPECT_EQ(tally().owingText(Money(), received), u"欠款：0元"_s);
    // After a discount the proposal is the total less the discount, 1500 - 100 = 1400, which
    // leaves nothing owing.
    received = tally().receivedAfterDiscount(yuan(100));
    EXPECT_EQ(received, yuan(1400));
    EXPECT_EQ(tally().owingText(yuan(100), received), u"欠款：0元"_s);
    EXPECT_EQ(tally().owingText(yuan(100), yuan(1000)), u"欠款：400元"_s);
    // A further tick after the discount proposes the whole new total.
    tick(u"K04"_s);
    EXPECT_EQ(tally().totalText(), u"费用合计1537.5元"_s);
    // The proposal is 1537.5 again, but owing still takes off the discount: 1537.5 - 100 - 1537.5
    // = -100.
    EXPECT_EQ(tally().owingText(yuan(100), tally().receivedAfterTick()), u"欠款：-100元"_s);
    // The ticks are in the file; unticking takes the fee off again.
    EXPECT_EQ(sys.db().scalar(u"select count(*) from [选择课程] where [选择课程]<>0"_s).toInt(), 3);
    // tick flips the mark, so a second call for the same course takes it away.
    tick(u"K04"_s);
    tick(u"K01"_s);
    tick(u"K02"_s);
    EXPECT_EQ(tally().countText(), u"共选课程0门"_s);
    EXPECT_EQ(tally().totalText(), u"费用合计0元"_s);
    EXPECT_TRUE(Enrolment::ticked(pick()).isEmpty());

    // Nothing to tick in a closed or empty list.
    pick().close();
    EXPECT_FALSE(Enrolment::toggleCurrent(pick()));
    // With no courses in the catalogue the list is filled with no rows, the second way for
    // toggleCurrent to return false.
    sys.db().exec(u"delete from [课程设置]"_s);
    Enrolment::fillPickList();
    EXPECT_FALSE(Enrolment::toggleCurrent(pick()));
    EXPECT_EQ(tally().count, 0);
}

TEST_F(Selling, AFailedTickLeavesTheRowAndTheTallyAsTheFileHoldsThem)
{
    Enrolment::fillPickList();
    // What the ticked rows of the file say, worked out apart from the rows shown.
    auto fileTally = [&] {
        // Counts and sums in SQL, so a mistake in how tally walks the rows cannot hide in the
        // expected value as well.
        const QString where = u" from [选择课程] where [选择课程]<>0"_s;
        return Tally{int(Values::asInt(sys.db().scalar(u"select count(*)"_s + where))),
                     Values::asMoney(sys.db().scalar(u"select sum([学费])"_s + where))};
    };
    // The steps build on each other, so the totals run on: 800, then + 700 = 1500, + 37.5 =
    // 1537.5, and - 800 = 737.5. A refused step repeats the totals of the step before.
    struct Step {
        const char* what;
        QString course;
        bool fails;
        QString count, total;
    };
    // clang-format off
    const Step steps[] = {
        {"tick 钢琴", u"K01"_s, false, u"共选课程1门"_s, u"费用合计800元"_s},
        {"tick 书法, refused", u"K02"_s, true, u"共选课程1门"_s, u"费用合计800元"_s},
        {"tick 书法 again", u"K02"_s, false, u"共选课程2门"_s, u"费用合计1500元"_s},
        {"untick 钢琴, refused", u"K01"_s, true, u"共选课程2门"_s, u"费用合计1500元"_s},
        {"tick 声乐", u"K04"_s, false, u"共选课程3门"_s, u"费用合计1537.5元"_s},
        {"untick 钢琴", u"K01"_s, false, u"共选课程2门"_s, u"费用合计737.5元"_s},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.fails) {
            // Set right before the tick, so that no other statement of the test uses up the
            // failure.
            sys.db().failNthStatement(1);
            EXPECT_THROW(tick(step.course), DbError);
            // Nothing pending means the tick itself met the failure, and the queries below will
            // not run into it.
            EXPECT_FALSE(sys.db().failurePending());
        } else {
            tick(step.course);
        }
        // The current row reads what the file holds: no flip left pending.
        const QVariant held = sys.db().scalar(u"select [选择课程] from [选择课程] where [课程编号]=:k"_s,
                                              {{u"k"_s, step.course}});
        // tick moved to this course's row before the toggle threw, so the current row is the right
        // one to compare even after a failure.
        EXPECT_EQ(pick().asBool(u"选择课程"_s), Values::asBool(held));
        const Tally shown = tally();
        EXPECT_EQ(shown.countText(), step.count);
        EXPECT_EQ(shown.totalText(), step.total);
        EXPECT_EQ(shown.countText(), fileTally().countText());
        EXPECT_EQ(shown.total, fileTally().total);
        EXPECT_EQ(Enrolment::ticked(pick()).size(), shown.count);
    }
}

TEST_F(Selling, ASaleEnrolsWithFullFeesAndRecordsOnePayment)
{
    Enrolment::fillPickList();
    tick(u"K01"_s);
    tick(u"K02"_s);
    // The sale gets the ticked courses and their total; the blanks round the remark are there to
    // be trimmed.
    Enrolment::sell(u"0001"_s, u"张三"_s, Enrolment::ticked(pick()), tally().total, yuan(100), yuan(1000), u" 首次 "_s,
                    u"超级用户"_s);
    Dataset& q = kelvraDMForm->ADOQ_change;
    // Ordered by key, so the first row is K01 and the second K02.
    q.openSql(u"select * from [学员课程] order by [编号]"_s);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asString(u"学员编号"_s), u"0001"_s);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"张三"_s);
    EXPECT_EQ(q.asString(u"课程编号"_s), u"K01"_s);
    EXPECT_EQ(q.asString(u"课程名称"_s), u"钢琴"_s);
    EXPECT_EQ(q.asDateTime(u"报名时间"_s), kNow);
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(800));
    EXPECT_EQ(q.asInt(u"有效次数"_s), 8);
    EXPECT_EQ(q.asInt(u"课时"_s), 16);
    EXPECT_EQ(q.asDateTime(u"开课时间"_s).date(), QDate(2026, 1, 1));
    EXPECT_EQ(q.asDateTime(u"结束时间"_s).date(), QDate(2026, 6, 30));
    EXPECT_EQ(q.asString(u"备注"_s), u"钢琴说明"_s);
    q.next();
    EXPECT_EQ(q.asString(u"课程编号"_s), u"K02"_s);
    // Each enrolment keeps its full fee, 800 and 700. The discount and the part not paid appear on
    // the payment record alone.
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(700));
    EXPECT_TRUE(q.isNull(u"开课时间"_s));
    EXPECT_TRUE(q.isNull(u"结束时间"_s));

    q.openSql(u"select * from [学员交费记录]"_s);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asMoney(u"应付金额"_s), yuan(1500));
    EXPECT_EQ(q.asMoney(u"优惠金额"_s), yuan(100));
    EXPECT_EQ(q.asMoney(u"实收金额"_s), yuan(1000));
    // 1500 - 100 - 1000 = 400.
    EXPECT_EQ(q.asMoney(u"欠费金额"_s), yuan(400));
    EXPECT_EQ(q.asDateTime(u"交费日期"_s), kNow);
    EXPECT_EQ(q.asString(u"操作员"_s), u"超级用户"_s);
    EXPECT_EQ(q.asString(u"备注"_s), u"首次"_s);

    // The receipt lines are the courses sold.
    q.openSql(u"select * from [临时交费课程]"_s);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asString(u"课程名称"_s), u"钢琴"_s);
    EXPECT_EQ(q.asInt(u"次数"_s), 8);
    EXPECT_EQ(q.asInt(u"课时"_s), 16);
    EXPECT_EQ(q.asMoney(u"金额"_s), yuan(800));
    q.close();

    // A sale of nothing still records the money, and empties the lines.
    Enrolment::sell(u"0001"_s, u"张三"_s, {}, Money(), Money(), yuan(50), QString(), u"超级用户"_s);
    // The second sale adds no enrolment and one payment. The receipt table holds the lines of the
    // latest sale only, so it ends up empty.
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 2);
    EXPECT_EQ(count(u"临时交费课程"_s), 0);
    // 400 from the first sale, and 0 - 0 - 50 = -50 from the second, make 350.
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select sum([欠费金额]) from [学员交费记录]"_s)), yuan(350));
}

TEST_F(Selling, AFailedSaleLeavesNothingBehind)
{
    Enrolment::fillPickList();
    tick(u"K01"_s);
    tick(u"K02"_s);
    // A line of an earlier receipt. A sale replaces these lines, so finding it again afterwards
    // shows that the replacement was rolled back too.
    sys.db().exec(u"insert into [临时交费课程] ([课程名称]) values ('上一张收据')"_s);
    // Only the payment insert is rejected. Enrolments and receipt lines can be written freely, so
    // it takes the rollback of the whole sale to remove them.
    sys.db().exec(
        u"create trigger [no_payment] before insert on [学员交费记录] begin select raise(abort, '磁盘已满'); end"_s);
    EXPECT_THROW(Enrolment::sell(u"0001"_s, u"张三"_s, Enrolment::ticked(pick()), tally().total, Money(), tally().total,
                                 QString(), u"超级用户"_s),
                 DbError);
    EXPECT_EQ(count(u"学员课程"_s), 0);
    EXPECT_EQ(count(u"学员交费记录"_s), 0);
    EXPECT_EQ(sys.db().scalar(u"select [课程名称] from [临时交费课程]"_s).toString(), u"上一张收据"_s);
    // A transaction left open would swallow the writes that follow, including the retry.
    EXPECT_FALSE(sys.db().inTransaction());
    // A retry once the fault is gone enrols once.
    sys.db().exec(u"drop trigger [no_payment]"_s);
    // The ticks outlive the failed sale, so ticked and tally give the same two courses and total
    // again.
    Enrolment::sell(u"0001"_s, u"张三"_s, Enrolment::ticked(pick()), tally().total, Money(), tally().total, QString(),
                    u"超级用户"_s);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
}

TEST_F(Selling, AFailureAtAnyStatementOfASaleLeavesNoTrace)
{
    Enrolment::fillPickList();
    tick(u"K01"_s);
    tick(u"K02"_s);
    // Read once beforehand, so that every attempt sells the same courses.
    const QList<Enrolment::Course> courses = Enrolment::ticked(pick());
    const int statements = harness::failEachStatement(sys.db(), [&] {
        Enrolment::sell(u"0001"_s, u"张三"_s, courses, tally().total, yuan(100), yuan(1000), QString(), u"超级用户"_s);
    });
    // A lower bound, to show that the failures really reached the writes of the sale. The counts
    // below then match exactly one complete sale; leftovers of a failed attempt would raise them.
    EXPECT_GE(statements, 6);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
    EXPECT_EQ(count(u"临时交费课程"_s), 2);

    // A repayment is one record, written or not.
    harness::failEachStatement(sys.db(), [&] {
        Payments::write(Payments::repayment(u"0001"_s, u"张三"_s, yuan(300), QString()), u"超级用户"_s);
    });
    // The sale left 400 owing and one repayment of 300 brings it to 100; a repayment written twice
    // would give -200.
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select sum([欠费金额]) from [学员交费记录]"_s)), yuan(100));
}

// A tick that would take the total past the limit is not made; one that
// reaches it exactly is, and unticking always is.
TEST_F(Selling, ATickStopsAtTheLimitAndADiscountAtTheTotal)
{
    Enrolment::fillPickList();
    // Finds the row by field name and gives -1 if the course is not in the list.
    const auto rowOf = [&](const QString& no) {
        for (int r = 0; r < pick().rowCount(); ++r)
            if (Values::asString(pick().valueAt(r, pick().fieldIndex(u"课程编号"_s))) == no)
                return r;
        return -1;
    };
    // The cases run on from one another. K01 costs 80000 cents, so a limit of 79999 refuses it and
    // 80000 does not. K04 would then bring the total to 83750, one cent over the 83749 allowed, so
    // it is the new total that is judged and not the single fee.
    struct Case {
        const char* course;
        Money most;
        Enrolment::Tick result;
        Money total; // afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"K01", Money::fromCents(79999), Enrolment::Tick::TooMuch, Money()},
        {"K01", Money::fromCents(80000), Enrolment::Tick::Done, yuan(800)},
        {"K04", Money::fromCents(83749), Enrolment::Tick::TooMuch, yuan(800)},
        {"K01", Money(), Enrolment::Tick::Done, Money()}, // unticking, whatever the limit
        {"K04", Money::fromCents(3750), Enrolment::Tick::Done, Money::fromCents(3750)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        pick().setCurrentRow(rowOf(QString::fromLatin1(c.course)));
        EXPECT_EQ(Enrolment::toggleWithin(pick(), c.most), c.result);
        // A refused tick must leave the total as it was. With nothing ticked the SQL sum below is
        // null, which asMoney reads as zero.
        EXPECT_EQ(Enrolment::tally(pick()).total, c.total);
        // What the file holds agrees.
        EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select sum([学费]) from [选择课程] where [选择课程]<>0"_s)), c.total);
    }
    pick().close();
    // A closed list gives None, which keeps "nothing to tick" apart from "over the limit".
    EXPECT_EQ(Enrolment::toggleWithin(pick(), yuan(1)), Enrolment::Tick::None);

    const Tally t{1, yuan(800)};
    // A discount may equal the total, and an empty text means accepted; one cent more, 80001
    // against 80000, is refused.
    EXPECT_EQ(t.discountRefusal(yuan(800)), QString());
    EXPECT_EQ(t.discountRefusal(Money::fromCents(80001)), u"优惠金额不能大于费用合计！"_s);
}
