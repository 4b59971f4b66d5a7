/*
 * Carries a course from the catalogue to a student's enrolment. Active catalogue rows are copied
 * into the pick list, ticks are flipped there, and the ticked rows are read back as Course values,
 * which the sale writes as enrolments with a payment, a receipt and an audit entry. Counts and
 * totals are worked out from the list's rows on each call, not kept here.
 */
#include "rules/courses/enrolment.h"

#include "rules/admin/audit.h"
#include "rules/courses/catalogue.h"
#include "data/kelvradm.h"
#include "data/worklist.h"
#include "rules/fees/payments.h"
#include "core/clock.h"

namespace Enrolment {

QString Tally::countText() const { return QStringLiteral("共选课程%1门").arg(count); }

QString Tally::totalText() const { return QStringLiteral("费用合计%1元").arg(total.toShortString()); }

QString Tally::owingText(Money discount, Money received) const
{
    return QStringLiteral("欠款：%1元").arg(owing(discount, received).toShortString());
}

QString Tally::discountRefusal(Money discount) const
{
    return discount > total ? QStringLiteral("优惠金额不能大于费用合计！") : QString();
}

QString Tally::summaryLine(Money discount, Money received) const
{
    const QString gap = QStringLiteral("  ");
    return countText() + gap + totalText() + gap + QStringLiteral("优惠金额：") + discount.toString() + gap
           + QStringLiteral("实收金额：") + received.toString() + gap + owingText(discount, received);
}

void fillPickList()
{
    Dataset& pick = kelvraDMForm->ADODS_xzkc;
    // The list is closed before its table is emptied and opened again after the transaction, so
    // that it reads the new rows.
    pick.closeFiltered();
    Database& db = kelvraDMForm->mainADOC;
    db.transaction([&] {
        db.exec(QStringLiteral("delete from [选择课程]"));
        // The catalogue's 有效次数 is stored here as 次数, the name under which ticked reads the
        // sessions back.
        db.exec(QStringLiteral(
                    "insert into [选择课程] ([选择课程],[课程编号],[课程名称],[开课时间],[结束时间],[学费],[次数],[课时],[其它说明]) "
                    "select 0,[课程编号],[课程名称],[开课时间],[结束时间],[学费],[有效次数],[课时],[其它说明] "
                    "from [课程设置] where [课程状态]=:kczt order by [课程编号]"),
                {{QStringLiteral("kczt"), Catalogue::active()}});
    });
    pick.open();
    pick.first();
}

namespace {
// The tick column has the same name as the pick-list table itself.
const QString kTick = QStringLiteral("选择课程");
} // namespace

bool toggleCurrent(Dataset& pickList) { return WorkList::toggle(pickList, kTick); }

Tally tally(const Dataset& pickList)
{
    Tally t;
    const int fee = pickList.fieldIndex(QStringLiteral("学费"));
    // Rows are read by index on a const list, so counting leaves the operator's current row where
    // it is.
    for (int r : WorkList::tickedRows(pickList, kTick)) {
        ++t.count;
        t.total += Values::asMoney(pickList.valueAt(r, fee));
    }
    return t;
}

Tick toggleWithin(Dataset& pickList, Money most)
{
    // Only setting a tick is limited. Removing one goes straight to the toggle, as does a closed
    // or empty list, which then yields None. With 900 ticked and most at 1000, a fee of 100 is
    // accepted (1000 does not pass 1000) and a fee of 200 is refused.
    if (pickList.isOpen() && !pickList.isEmpty() && !pickList.asBool(kTick)
        && tally(pickList).total + pickList.asMoney(QStringLiteral("学费")) > most)
        return Tick::TooMuch;
    return toggleCurrent(pickList) ? Tick::Done : Tick::None;
}

QList<Course> ticked(const Dataset& pickList)
{
    QList<Course> out;
    const int number = pickList.fieldIndex(QStringLiteral("课程编号"));
    const int name = pickList.fieldIndex(QStringLiteral("课程名称"));
    const int start = pickList.fieldIndex(QStringLiteral("开课时间"));
    const int end = pickList.fieldIndex(QStringLiteral("结束时间"));
    const int fee = pickList.fieldIndex(QStringLiteral("学费"));
    const int sessions = pickList.fieldIndex(QStringLiteral("次数"));
    const int hours = pickList.fieldIndex(QStringLiteral("课时"));
    const int remark = pickList.fieldIndex(QStringLiteral("其它说明"));
    // The values follow the order in which Course declares its fields. Both dates stay QVariants,
    // so a Null for no time limit survives into the enrolment.
    for (int r : WorkList::tickedRows(pickList, kTick))
        out.append({Values::asString(pickList.valueAt(r, number)), Values::asString(pickList.valueAt(r, name)),
                    pickList.valueAt(r, start), pickList.valueAt(r, end), Values::asMoney(pickList.valueAt(r, fee)),
                    Values::asInt(pickList.valueAt(r, sessions)), Values::asInt(pickList.valueAt(r, hours)),
                    Values::asString(pickList.valueAt(r, remark))});
    return out;
}

void enrol(const QString& number, const QString& name, const Course& c)
{
    kelvraDMForm->mainADOC.exec(
        QStringLiteral(
            "insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[开课时间],[结束时间],[有效次数],[备注]) "
            "values(:xybh,:xyxm,:kcbh,:kcmc,:bmsj,:xf,:ks,:kksj,:jssj,:yxcs,:bz)"),
        {{QStringLiteral("xybh"), number},
         {QStringLiteral("xyxm"), name},
         {QStringLiteral("kcbh"), c.number},
         {QStringLiteral("kcmc"), c.name},
         {QStringLiteral("bmsj"), Clock::now()},
         {QStringLiteral("xf"), QVariant::fromValue(c.fee)},
         {QStringLiteral("ks"), c.hours},
         {QStringLiteral("kksj"), c.start},
         {QStringLiteral("jssj"), c.end},
         {QStringLiteral("yxcs"), c.sessions},
         {QStringLiteral("bz"), c.remark}});
}

QList<Receipts::Line> receiptLines(const QList<Course>& courses)
{
    QList<Receipts::Line> lines;
    // Filled by position, in another order than Course: sessions and hours come before the fee.
    for (const Course& c : courses)
        lines.append({c.name, c.start, c.end, c.sessions, c.hours, c.fee});
    return lines;
}

Receipts::Receipt sell(const QString& number, const QString& name, const QList<Course>& courses, Money feeTotal,
                       Money discount, Money received, const QString& remark, const QString& operatorName,
                       const QString& method)
{
    const QList<Receipts::Line> lines = receiptLines(courses);
    // feeTotal is taken as given, not summed again from the courses, so the caller must pass the
    // total that belongs to them; the summary and the payment both use it.
    const Tally sold{int(courses.size()), feeTotal};
    Receipts::Receipt receipt;
    kelvraDMForm->mainADOC.transaction([&] {
        for (const Course& c : courses)
            enrol(number, name, c);
        Receipts::showLines(lines);
        // The record made here feeds both the receipt and the audit entry, so the payment has to
        // come first.
        const Payments::Record paid = Payments::coursePayment(number, name, feeTotal, discount, received, remark);
        receipt = Receipts::pay(paid, method, lines, sold.summaryLine(discount, received), operatorName);
        Audit::record(kelvraDMForm->mainADOC, Audit::Kind::Payment, number, Audit::money(paid, Audit::courses(courses)),
                      operatorName);
    });
    return receipt;
}

} // namespace Enrolment
