/*
 * Checks how a payment gets its receipt: the yearly number, the payment method, the course lines
 * and the way back from a payment to its receipt. Payments are made through repay(),
 * Enrolment::sell or BatchPayment::pay, and the tests then compare the returned Receipt with what
 * the tables hold. The system is started anew for each test, so numbering begins at 000001 each
 * time. The clock is shared state that decides the year in a number; tests move it as they go, and
 * TearDown clears the fixed time.
 */
#include "core/clock.h"
#include "data/kelvradm.h"
#include "rules/admin/preferences.h"
#include "rules/courses/enrolment.h"
#include "rules/fees/batchpayment.h"
#include "rules/fees/receipts.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
Money yuan(qint64 y) { return Money::fromYuan(y); }

class ReceiptNumbers : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test touches a database that
        // did not start. TearDown still runs.
        ASSERT_TRUE(sys.start());
        // Two seconds before the new year: tests that leave the clock alone get 2026 numbers, and
        // payments made without moving it share one second.
        Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    }
    void TearDown() override { Clock::setFixed({}); }
    Database& db() { return sys.db(); }
    Receipts::Receipt repay(Money amount, const QString& method = {})
    {
        return Receipts::repay(u"000001"_s, u"张三"_s, amount, {}, method, u"超级用户"_s);
    }
    QString stored(qint64 key, const QString& column)
    {
        // A column name cannot be a bound parameter, so it is put into the text; the callers pass
        // literals. Only the key is bound.
        return Values::asString(db().scalar(u"select [%1] from [收据] where [编号]=:bh"_s.arg(column), {{u"bh"_s, key}}));
    }
};
} // namespace

TEST_F(ReceiptNumbers, NumbersRunThroughTheYearAndStartAgainInTheNext)
{
    struct Case {
        QDateTime at;
        const char* number;
    };
    // clang-format off
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), "2026-000001"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "2026-000002"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)), "2027-000001"},
        {QDateTime(QDate(2027, 1, 1), QTime(8, 0, 0)), "2027-000002"},
        // the clock put back a day: the old year's sequence goes on
        {QDateTime(QDate(2026, 12, 31), QTime(9, 0, 0)), "2026-000003"},
        {QDateTime(QDate(2027, 1, 2), QTime(9, 0, 0)), "2027-000003"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Clock::setFixed(c.at);
        // Asking for the upcoming number must not take it: the repayment just below has to receive
        // the same one.
        EXPECT_EQ(Receipts::upcomingNumber(db(), c.at.date().year()), QLatin1String(c.number));
        const Receipts::Receipt r = repay(yuan(10));
        EXPECT_EQ(r.number, QLatin1String(c.number));
        EXPECT_EQ(stored(r.key, u"收据号"_s), QLatin1String(c.number));
        EXPECT_EQ(Values::asDateTime(db().scalar(u"select [交费日期] from [收据] where [编号]=:bh"_s, {{u"bh"_s, r.key}})),
                  c.at);
    }
    EXPECT_EQ(school::rowCount(db(), u"学员交费记录"_s), cases.size());
    // One sequence row for each year, 2026 and 2027, even though the clock goes back and forth
    // between them. Both have reached 3 by now.
    EXPECT_EQ(school::rowCount(db(), u"收据序号"_s), 2);
}

TEST_F(ReceiptNumbers, AFailureAtAnyStatementTakesNoNumberAndLeavesEveryTable)
{
    repay(yuan(5)); // the year's row exists: the next number is an update
    struct Case {
        const char* what;
        QDateTime at;
        bool sale;
        const char16_t* number;
        int lines;
    };
    // clang-format off
    const QList<Case> cases = {
        {"a sale later in the year", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), true, u"2026-000002", 2},
        {"a repayment later in the year", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), false, u"2026-000003", 0},
        {"the first sale of a year", QDateTime(QDate(2027, 1, 1), QTime(9, 0, 0)), true, u"2027-000001", 2},
        {"the first repayment of a year", QDateTime(QDate(2028, 1, 1), QTime(9, 0, 0)), false, u"2028-000001", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clock::setFixed(c.at);
        Receipts::Receipt r;
        // r is assigned when a call returns, so afterwards it holds the receipt of the run that
        // went through. Each case starts from the number the previous one reached: 000001 was
        // taken above, the sale gets 000002 and the repayment 000003.
        const int statements = harness::failEachStatement(db(), [&] {
            if (c.sale)
                r = Enrolment::sell(u"000001"_s, u"张三"_s,
                                    {{u"K01"_s, u"钢琴"_s, QDate(2026, 1, 1), QDate(2026, 6, 30), yuan(800), 8, 16, {}},
                                     {u"K02"_s, u"书法"_s, {}, {}, yuan(700), 0, 10, {}}},
                                    yuan(1500), yuan(100), yuan(1000), {}, u"超级用户"_s, u"微信"_s);
            else
                r = repay(yuan(300), u"微信"_s);
        });
        // Guards against an empty check: with too few statements counted, hardly any point of
        // failure would have been tried.
        EXPECT_GT(statements, c.sale ? 8 : 5);
        // The run that went through took the number the failed ones gave back.
        EXPECT_EQ(r.number, QString::fromUtf16(c.number));
        EXPECT_EQ(stored(r.key, u"交费方式"_s), u"微信"_s);
        EXPECT_EQ(school::count(db(), u"select count(*) from [收据明细] where [收据]=:sj"_s, {{u"sj"_s, r.key}}),
                  c.lines);
    }
}

TEST_F(ReceiptNumbers, ARolledBackPaymentGivesItsNumberBack)
{
    // The payment runs inside the caller's transaction, so its receipt and its number must be
    // undone when the caller fails after repay() has already returned.
    EXPECT_THROW(db().transaction([&] {
        repay(yuan(10));
        throw std::runtime_error("the caller's later statement failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(school::rowCount(db(), u"收据"_s), 0);
    EXPECT_EQ(repay(yuan(10)).number, u"2026-000001"_s);
}

TEST_F(ReceiptNumbers, WithNumberingOffTheReceiptIsKeptWithoutANumberAndNoneIsTaken)
{
    EXPECT_EQ(repay(yuan(10)).number, u"2026-000001"_s);
    Preferences::save(db(), {{Preferences::kReceiptNumbers, 0}});
    const Receipts::Receipt plain = repay(yuan(20));
    EXPECT_TRUE(plain.number.isEmpty());
    // The column holds null, not an empty text.
    EXPECT_TRUE(db().scalar(u"select [收据号] from [收据] where [编号]=:bh"_s, {{u"bh"_s, plain.key}}).isNull());
    Preferences::save(db(), {{Preferences::kReceiptNumbers, 1}});
    // 000002 and not 000003: the receipt made while numbering was off did not move the sequence.
    EXPECT_EQ(repay(yuan(30)).number, u"2026-000002"_s);
}

TEST_F(ReceiptNumbers, TheMethodIsKeptAndDefaultsToCash)
{
    EXPECT_EQ(Receipts::methods(), (QStringList{u"现金"_s, u"微信"_s, u"支付宝"_s, u"银行卡"_s, u"其它"_s}));
    // The null text added at the end stands for a caller that names no method, which must be
    // stored as 现金.
    for (const QString& method : Receipts::methods() + QStringList{QString()}) {
        SCOPED_TRACE(method.toStdString());
        const Receipts::Receipt r = repay(yuan(1), method);
        EXPECT_EQ(stored(r.key, u"交费方式"_s), method.isEmpty() ? u"现金"_s : method);
    }
}

TEST_F(ReceiptNumbers, APaymentFindsItsOwnReceiptWithTheLinesAsSold)
{
    const QList<Enrolment::Course> courses = {
        {u"K01"_s, u"钢琴"_s, QDate(2026, 1, 1), QDate(2026, 6, 30), yuan(800), 8, 16, {}},
        {u"K02"_s, u"书法"_s, {}, {}, yuan(700), 0, 10, {}}};
    const Receipts::Receipt sold = Enrolment::sell(u"000001"_s, u"张三"_s, courses, yuan(1500), yuan(100), yuan(1000),
                                                   {}, u"超级用户"_s, u"银行卡"_s);
    // Another payment of the student in the same second, for another amount.
    const Receipts::Receipt repaid = repay(yuan(400), u"现金"_s);
    school::addPayment(db(), u"000002"_s, u"李四"_s, yuan(100), {}, yuan(100)); // written before receipts were kept

    // Both payments of student 000001 carry the same fixed second, so only the amount tells the
    // sale of 1000 from the repayment of 400.
    const auto found = Receipts::forPayment(u"000001"_s, Clock::now(), yuan(1000));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, sold.number);
    EXPECT_EQ(found->method, u"银行卡"_s);
    EXPECT_EQ(found->studentNo, u"000001"_s);
    // The debt follows from the sale: 800 + 700 = 1500, less 100 discount, less 1000 paid, leaves
    // 400.
    EXPECT_EQ(found->summary, u"共选课程2门  费用合计1500元  优惠金额：100.00  实收金额：1000.00  欠款：400元"_s);
    EXPECT_EQ(found->operatorName, u"超级用户"_s);
    ASSERT_EQ(found->lines.size(), 2);
    EXPECT_EQ(found->lines[0].course, u"钢琴"_s);
    EXPECT_EQ(Values::asDateTime(found->lines[0].start).date(), QDate(2026, 1, 1));
    EXPECT_EQ(found->lines[0].sessions, 8);
    EXPECT_EQ(found->lines[0].hours, 16);
    EXPECT_EQ(found->lines[1].amount, yuan(700));
    EXPECT_TRUE(found->lines[1].end.isNull());

    const auto other = Receipts::forPayment(u"000001"_s, Clock::now(), yuan(400));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->number, repaid.number);
    EXPECT_EQ(other->summary, u"还款金额：400.00"_s);
    EXPECT_TRUE(other->lines.isEmpty());

    // A payment without a receipt gives an empty result, not some other receipt.
    EXPECT_FALSE(Receipts::forPayment(u"000002"_s, QDateTime(QDate(2026, 1, 5), QTime(10, 0)), yuan(100)));
}

TEST_F(ReceiptNumbers, ABatchPaymentGivesEveryStudentAReceiptOfItsOwn)
{
    BatchPayment::pay({{u"000001"_s, u"张三"_s}, {u"000002"_s, u"李四"_s}, {u"000003"_s, u"王五"_s}},
                      {{u"K02"_s, u"书法"_s, {}, {}, yuan(700), 0, 10, {}}}, yuan(700), {}, yuan(700), {},
                      u"超级用户"_s, u"支付宝"_s);
    Dataset& q = kelvraDMForm->ADOQ_change;
    // The left join keeps a receipt that has no lines, and count(l.[编号]) skips nulls, so such a
    // receipt would show as 0 instead of dropping out of the result.
    q.openSql(u"select r.[收据号],r.[学员编号],r.[交费方式],count(l.[编号]) as [行] from [收据] r "
              "left join [收据明细] l on l.[收据]=r.[编号] group by r.[编号] order by r.[编号]"_s);
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.asString(u"收据号"_s) + u' ' + q.asString(u"学员编号"_s) + u' ' + q.asString(u"交费方式"_s) + u' '
                    + QString::number(q.asInt(u"行"_s));
    q.close();
    EXPECT_EQ(rows, (QStringList{u"2026-000001 000001 支付宝 1"_s, u"2026-000002 000002 支付宝 1"_s,
                                 u"2026-000003 000003 支付宝 1"_s}));
}
