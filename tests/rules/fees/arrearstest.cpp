/*
 * Checks the table of arrears that rebuild works out for a period, and the period bounds and
 * filter texts that go with it. Payments are written with the clock set to chosen moments, mostly
 * at the edges of a day, then the table is rebuilt and read back by student number. The last test
 * compares it over all time with the balances that Payments::figures gives for a generated school.
 */
#include "data/kelvradm.h"
#include "demodata.h"
#include "rules/fees/arrears.h"
#include "rules/fees/payments.h"
#include "core/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
Money yuan(qint64 y) { return Money::fromYuan(y); }

// Holds whole yuan, to keep the expected tables short.
struct Sums {
    qint64 charged, received, discount, debt; // yuan, in the table's column order
    bool operator==(const Sums&) const = default;
};
// Lets gtest print a row that differs, for example 1000/600/0/400.
std::ostream& operator<<(std::ostream& os, const Sums& s)
{
    return os << s.charged << '/' << s.received << '/' << s.discount << '/' << s.debt;
}

// The rebuilt table, by student number.
QMap<QString, Sums> arrearsTable()
{
    // Keyed by student number, so the order of the rows does not matter. A second row for the same
    // student would replace the first.
    QMap<QString, Sums> out;
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select * from [学员欠费记录]"_s);
    // Dividing cents by 100 drops any fraction, so this suits only test amounts in whole yuan.
    for (q.first(); !q.eof(); q.next())
        out.insert(q.asString(u"学员编号"_s),
                   {q.asMoney(u"应付金额"_s).cents() / 100, q.asMoney(u"实付金额"_s).cents() / 100,
                    q.asMoney(u"优惠金额"_s).cents() / 100, q.asMoney(u"欠款金额"_s).cents() / 100});
    q.close();
    return out;
}
} // namespace

TEST(ArrearsPeriod, DayMonthAndCustom)
{
    // A period runs from midnight of its first day to 23:59:59 of its last, so both days count in
    // full. between does not swap its dates: the 21st to the 1st stays a range that ends before it
    // starts.
    struct Case {
        const char* name;
        Arrears::Period period;
        QDateTime from, to;
        const char* text;
    };
    const QDate d21(2026, 12, 21), d1(2026, 12, 1);
    const QList<Case> cases = {
        {"today", Arrears::day(d21), QDateTime(d21, QTime(0, 0)), QDateTime(d21, QTime(23, 59, 59)),
         "2026-12-21 至 2026-12-21"},
        {"month so far", Arrears::monthToDate(d21), QDateTime(d1, QTime(0, 0)), QDateTime(d21, QTime(23, 59, 59)),
         "2026-12-01 至 2026-12-21"},
        {"month on the 1st is one day", Arrears::monthToDate(d1), QDateTime(d1, QTime(0, 0)),
         QDateTime(d1, QTime(23, 59, 59)), "2026-12-01 至 2026-12-01"},
        {"end before start kept", Arrears::between(d21, d1), QDateTime(d21, QTime(0, 0)),
         QDateTime(d1, QTime(23, 59, 59)), "2026-12-21 至 2026-12-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.period.from, c.from);
        EXPECT_EQ(c.period.to, c.to);
        EXPECT_EQ(c.period.text, QString::fromUtf8(c.text));
        // The query takes the two bounds under these names, so they must equal from and to.
        EXPECT_EQ(c.period.params().value(u"time1"_s).toDateTime(), c.from);
        EXPECT_EQ(c.period.params().value(u"time2"_s).toDateTime(), c.to);
    }
}

TEST(ArrearsFilter, TypedTextIsAQuotedSubstringOfNumberOrName)
{
    // Blank input gives no filter at all for the records, while the arrears list keeps its
    // condition on a debt other than zero.
    EXPECT_EQ(Arrears::recordsFilter(u"  "_s), QString());
    EXPECT_EQ(Arrears::arrearsFilter(QString()), u"[欠款金额]<>0"_s);
    EXPECT_EQ(Arrears::recordsFilter(u" 01 "_s), u"[学员编号] like '*01*' or [学员姓名] like '*01*'"_s);
    // The quote is doubled so that it stays inside the text. The brackets matter because "and"
    // binds tighter than "or": without them a matching name would bring in students who owe
    // nothing.
    EXPECT_EQ(Arrears::arrearsFilter(u"a'b"_s),
              u"[欠款金额]<>0 and ([学员编号] like '*a''b*' or [学员姓名] like '*a''b*')"_s);
}

class ArrearsRebuild : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    const QDate today{2026, 12, 21};
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        student(u"0001"_s, u"张三"_s, u"正常"_s);
        student(u"0002"_s, u"李四"_s, u"正常"_s);
        student(u"0003"_s, u"王五"_s, u"已毕业"_s);
        student(u"0004"_s, u"赵六"_s, u"正常"_s);
        // 0001 paid in full today; 0002 paid 600 of 1000 today; 0003 owed 300
        // from last month and repaid it today; 0004 paid nothing.
        pay(Payments::coursePayment(u"0001"_s, u"张三"_s, yuan(1000), {}, yuan(1000), {}), QTime(9, 0));
        // The first second of today, which must still count as today.
        pay(Payments::coursePayment(u"0002"_s, u"李四"_s, yuan(1000), {}, yuan(600), {}), QTime(0, 0, 0));
        // 800 - 100 - 400 leaves 300 owing, thirty days before today.
        pay(Payments::coursePayment(u"0003"_s, u"王五"_s, yuan(800), yuan(100), yuan(400), {}), QTime(10, 0), -30);
        // The last second of today; together with the payment at midnight it tests both ends of
        // the day.
        pay(Payments::repayment(u"0003"_s, u"王五"_s, yuan(300), {}), QTime(23, 59, 59));
        // Tomorrow's first second is not today.
        pay(Payments::repayment(u"0002"_s, u"李四"_s, yuan(50), {}), QTime(0, 0, 0), 1);
    }
    void TearDown() override { Clock::setFixed({}); }
    void student(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[学员状态]) "
                      "values (:no,:name,'139','0571',:st)"_s,
                      {{u"no"_s, no}, {u"name"_s, name}, {u"st"_s, status}});
    }
    void pay(const Payments::Record& r, QTime at, int dayOffset = 0)
    {
        // write is given no time, so the date of the record is set through the clock. The clock
        // stays there until the next pay or TearDown.
        Clock::setFixed(QDateTime(today.addDays(dayOffset), at));
        Payments::write(r, u"超级用户"_s);
    }
};

TEST_F(ArrearsRebuild, EveryStudentGetsThePeriodsSums)
{
    // Over all the records 0002 has received 600 + 50 = 650 and owes 350, and 0003 has 400 + 300 =
    // 700 with 100 off, so 800 is settled. For today alone 0003 shows only the repayment, a debt
    // of -300.
    struct Case {
        const char* name;
        Arrears::Period period;
        QMap<QString, Sums> rows;
    };
    const Sums zero{0, 0, 0, 0};
    // clang-format off
    const QList<Case> cases = {
        {"today", Arrears::day(today),
         {{u"0001"_s, {1000, 1000, 0, 0}}, {u"0002"_s, {1000, 600, 0, 400}}, {u"0003"_s, {0, 300, 0, -300}},
          {u"0004"_s, zero}}},
        {"an empty day", Arrears::day(today.addDays(-1)),
         {{u"0001"_s, zero}, {u"0002"_s, zero}, {u"0003"_s, zero}, {u"0004"_s, zero}}},
        {"all the records", Arrears::between(today.addYears(-1), today.addDays(1)),
         {{u"0001"_s, {1000, 1000, 0, 0}}, {u"0002"_s, {1000, 650, 0, 350}}, {u"0003"_s, {800, 700, 100, 0}},
          {u"0004"_s, zero}}},
        {"end before start", Arrears::between(today, today.addDays(-40)),
         {{u"0001"_s, zero}, {u"0002"_s, zero}, {u"0003"_s, zero}, {u"0004"_s, zero}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each rebuild replaces the previous result: the empty day gives zeros although today's
        // sums were there before. Every student gets a row, whatever the status and even without a
        // payment.
        Arrears::rebuild(c.period);
        EXPECT_EQ(arrearsTable(), c.rows);
    }
    // Names and phones come from the student row.
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [学员姓名]||[移动电话]||[固定电话] from [学员欠费记录] "
                                               "where [学员编号]='0003'"_s)),
              u"王五1390571"_s);
}

TEST_F(ArrearsRebuild, RecordsListNarrowsOnNumberOrName)
{
    student(u"0101"_s, u"学员01"_s, u"正常"_s);
    // A number full of characters with a meaning in SQL or in patterns; typed into the filter,
    // they have to match only themselves.
    student(u"1'[x]%_"_s, u"怪号"_s, u"正常"_s);
    student(u"1ab9"_s, u"类似"_s, u"正常"_s);
    // Gives the three payments the times 08:01, 08:02 and 08:03, so that newest first has one
    // definite order.
    int minute = 0;
    for (const QString& no : {u"1ab9"_s, u"1'[x]%_"_s, u"0101"_s})
        pay(Payments::coursePayment(no, {}, yuan(10), {}, {}, {}), QTime(8, ++minute));

    Dataset& records = kelvraDMForm->ADOQ_xyjfjl;
    records.setFilterInEngine(true);
    // With nothing typed the order follows the times: 0003 at 23:59:59, 0001 at 09:00, the three
    // from 08:03 down to 08:01, and 0002 at midnight. 赵 finds nothing because 0004 has no payment
    // record.
    struct Case {
        const char* typed;
        QStringList numbers; // in the list's order: newest first
    };
    const QList<Case> cases = {
        {"01", {u"0001"_s, u"0101"_s}}, // not 0002
        {"李", {u"0002"_s}},            // the name on the record
        {"赵", {}},
        {"'", {u"1'[x]%_"_s}},
        {"[x]", {u"1'[x]%_"_s}},
        {"%", {u"1'[x]%_"_s}},
        {"_", {u"1'[x]%_"_s}},
        {"1*9", {u"1ab9"_s}}, // a typed star is the wildcard
        {"", {u"0003"_s, u"0001"_s, u"0101"_s, u"1'[x]%_"_s, u"1ab9"_s, u"0002"_s}},
    };
    const Arrears::Period period = Arrears::day(today);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        records.close();
        // Set while the list is closed; reopening then applies it together with the period. An
        // empty text switches filtering off.
        records.setFilter(Arrears::recordsFilter(QString::fromUtf8(c.typed)));
        records.setFiltered(!records.filterText().isEmpty());
        records.reopen(period.params());
        QStringList got;
        for (records.first(); !records.eof(); records.next())
            got << records.asString(u"学员编号"_s);
        EXPECT_EQ(got, c.numbers);
    }
    records.closeFiltered();
}

// Over all time the arrears list is each student's balance as the panel shows
// it, for a generated school with payments, repayments and refunds.
TEST(ArrearsOverAllTime, EqualsEveryStudentsBalance)
{
    harness::SystemFixture sys;
    ASSERT_TRUE(sys.start());
    DemoOptions o;
    o.students = 300;
    o.seed = 7;
    o.today = QDate(2025, 6, 30);
    o.checkinsPerStudent = 2;
    fillDemoData(sys.db(), o);
    // Makes sure the generated data has refunds, with a negative amount received, and records with
    // no charge; without them the comparison would prove much less.
    ASSERT_GT(Values::asInt(sys.db().scalar(u"select count(*) from [学员交费记录] where [实收金额]<0"_s)), 0);
    ASSERT_GT(Values::asInt(sys.db().scalar(u"select count(*) from [学员交费记录] where [应付金额]=0"_s)), 0);

    Arrears::rebuild(Arrears::between(QDate(1990, 1, 1), o.today));
    const QMap<QString, Sums> table = arrearsTable();
    ASSERT_EQ(table.size(), o.students);
    int owing = 0;
    for (int n = 1; n <= o.students; ++n) {
        const QString no = demoStudentNumber(n);
        SCOPED_TRACE(no.toStdString());
        // Summed from the payment records without using the rebuilt table, so the two results
        // check each other.
        const Payments::Figures f = Payments::figures(no);
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select [欠款金额],[实付金额] from [学员欠费记录] where [学员编号]=:xybh"_s, {{u"xybh"_s, no}});
        EXPECT_EQ(q.asMoney(u"欠款金额"_s), f.debt);
        EXPECT_EQ(q.asMoney(u"实付金额"_s), f.received);
        q.close();
        owing += f.debt.isZero() ? 0 : 1;
    }
    // If every balance were zero, the comparison above could pass without showing anything.
    EXPECT_GT(owing, 0);
}
