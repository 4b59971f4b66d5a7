/*
 * Builds payment records with signed amounts, stores them as rows and sums a student's rows back
 * into balances. The three builders only fill a Record and touch no database; write() stores what
 * they return. Because withdrawals and money paid back are negative, figures() needs no cases for
 * the kind of event.
 */
#include "rules/fees/payments.h"

#include "data/kelvradm.h"
#include "core/clock.h"

#include <QVariant>

namespace Payments {

Record coursePayment(const QString& number, const QString& name, Money feeTotal, Money discount, Money received,
                     const QString& remark)
{
    return {number, name, feeTotal, discount, received, remark};
}

Record repayment(const QString& number, const QString& name, Money repaid, const QString& remark)
{
    // With nothing charged, debt() is minus the sum repaid: repaying 300 stores a 欠费金额 of -300,
    // which lowers the summed debt by 300.
    return {number, name, Money(), Money(), repaid, remark};
}

Record refund(const QString& number, const QString& name, Money feeTotal, Money paidBack, const QString& remark)
{
    // Negating both amounts cancels the course. A fee of 1000 withdrawn with 800 paid back gives a
    // debt of -1000 - 0 + 800 = -200, which clears a student who still owed 200.
    return {number, name, -feeTotal, Money(), -paidBack, remark};
}

void write(const Record& r, const QString& operatorName, const QDateTime& when)
{
    // 欠费金额 is computed here from the record's other amounts, so a caller cannot store a debt that
    // disagrees with them.
    kelvraDMForm->mainADOC.exec(
        QStringLiteral(
            "insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
            "values(:xybh,:xyxm,:jfrq,:yfje,:yhje,:ssje,:qfje,:czy,:bz)"),
        {{QStringLiteral("xybh"), r.number},
         {QStringLiteral("xyxm"), r.name},
         {QStringLiteral("jfrq"), when.isValid() ? when : Clock::now()},
         {QStringLiteral("yfje"), QVariant::fromValue(r.charged)},
         {QStringLiteral("yhje"), QVariant::fromValue(r.discount)},
         {QStringLiteral("ssje"), QVariant::fromValue(r.received)},
         {QStringLiteral("qfje"), QVariant::fromValue(r.debt())},
         {QStringLiteral("czy"), operatorName},
         {QStringLiteral("bz"), r.remark.trimmed()}});
}

Figures figures(const QString& number)
{
    // This dataset is shared with Receipts::forPayment(), so the sums are copied into f before it
    // is closed.
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(
        QStringLiteral(
            "select sum([应付金额]-[优惠金额]),sum([实收金额]),sum([欠费金额]) from [学员交费记录] where [学员编号]=:xybh"),
        {{QStringLiteral("xybh"), number}});
    const Figures f{Values::asMoney(q.value(0)), Values::asMoney(q.value(1)), Values::asMoney(q.value(2))};
    q.close();
    return f;
}

} // namespace Payments
