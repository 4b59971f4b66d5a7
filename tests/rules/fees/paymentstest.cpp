/*
 * Writes a course payment, a repayment and a refund for one student, reads each record back and
 * then checks the sums over all three. In each record the debt is the charge less discount and
 * received, so debts can simply be added up. The clock is fixed so that the payment date can be
 * compared exactly.
 */
#include "data/kelvradm.h"
#include "rules/fees/payments.h"
#include "core/clock.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Takes text so that amounts with cents can be written. The result is used unchecked, so the text
// must be a valid amount.
Money yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }
} // namespace

class PaymentRecords : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(9, 30, 5)));
    }
    void TearDown() override { Clock::setFixed({}); }
};

TEST_F(PaymentRecords, EachKindKeepsTheDebtInvariantAndTheFiguresSumThem)
{
    // The debts come from 1500 - 100 - 1000.5 = 399.5, 0 - 300 = -300 and -800 + 200.25 = -599.75.
    // A refund has both charge and received negative.
    struct Case {
        Payments::Record record;
        const char *charged, *discount, *received, *debt;
    };
    const QList<Case> cases = {
        {Payments::coursePayment(u"0001"_s, u"张三"_s, yuan("1500"), yuan("100"), yuan("1000.5"), u" 首次 "_s),
         "1500.00", "100.00", "1000.50", "399.50"},
        {Payments::repayment(u"0001"_s, u"张三"_s, yuan("300"), {}), "0.00", "0.00", "300.00", "-300.00"},
        {Payments::refund(u"0001"_s, u"张三"_s, yuan("800"), yuan("200.25"), {}), "-800.00", "0.00", "-200.25", "-599.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debt);
        Payments::write(c.record, u"超级用户"_s);
        Dataset& q = kelvraDMForm->ADOQ_change;
        // The highest rowid is the record just written.
        q.openSql(u"select * from [学员交费记录] where rowid=(select max(rowid) from [学员交费记录])"_s);
        EXPECT_EQ(q.asMoney(u"应付金额"_s).toString(), QLatin1String(c.charged));
        EXPECT_EQ(q.asMoney(u"优惠金额"_s).toString(), QLatin1String(c.discount));
        EXPECT_EQ(q.asMoney(u"实收金额"_s).toString(), QLatin1String(c.received));
        EXPECT_EQ(q.asMoney(u"欠费金额"_s).toString(), QLatin1String(c.debt));
        EXPECT_EQ(q.asString(u"操作员"_s), u"超级用户"_s);
        EXPECT_EQ(q.asDateTime(u"交费日期"_s), Clock::now());
        q.close();
    }
    const Payments::Figures f = Payments::figures(u"0001"_s);
    EXPECT_EQ(f.due.toString(), u"600.00"_s);       // 1400 - 800
    EXPECT_EQ(f.received.toString(), u"1100.25"_s); // 1000.5 + 300 - 200.25
    // 600 - 1100.25, the same as 399.5 - 300 - 599.75.
    EXPECT_EQ(f.debt.toString(), u"-500.25"_s);     // a credit
    // A student without records has a balance of zero.
    EXPECT_EQ(Payments::figures(u"9999"_s).debt, Money());
    // Money is stored in cents, so 399.50 yuan is looked up as 39950.
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [备注] from [学员交费记录] where [欠费金额]=39950"_s)),
              u"首次"_s);
}
