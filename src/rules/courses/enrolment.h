#pragma once
// Selling courses: the pick list 选择课程 filled from the catalogue, the tally
// under it as the operator ticks courses, the enrolment 学员课程 made from a
// ticked row, and the sale that writes the enrolments with their payment
// record. Registration, the payment dialog and the batch payment all use
// these pieces.
#include "core/money.h"
#include "rules/fees/receipts.h"

#include <QList>
#include <QString>
#include <QVariant>

class Dataset;

namespace Enrolment {

// The courses ticked and their fee total, and what follows from them.
struct Tally {
    int count = 0;
    Money total;

    QString countText() const; // 共选课程N门
    QString totalText() const; // 费用合计T元, T in the shortest form
    // A tick proposes the whole new total as received (a discount typed
    // before is not taken off again).
    Money receivedAfterTick() const { return total; }
    // A new discount proposes the total less the discount.
    Money receivedAfterDiscount(Money discount) const { return total - discount; }
    Money owing(Money discount, Money received) const { return total - discount - received; }
    // 欠款：X元, X in the shortest form
    QString owingText(Money discount, Money received) const;
    // "优惠金额不能大于费用合计！" for a discount beyond the total (which
    // would book a negative amount received); empty otherwise.
    QString discountRefusal(Money discount) const;
    // The receipt's summary:
    // 共选课程2门  费用合计1500元  优惠金额：100.00  实收金额：1000.00  欠款：400元
    QString summaryLine(Money discount, Money received) const;
};

// A course as the pick list offers it, copied into an enrolment.
struct Course {
    QString number;      // 课程编号
    QString name;        // 课程名称
    QVariant start;      // 开课时间, Null for no time limit
    QVariant end;        // 结束时间
    Money fee;           // 学费, in full
    qint64 sessions = 0; // 次数 (the catalogue's 有效次数)
    qint64 hours = 0;    // 课时
    QString remark;      // 其它说明
};

// Empties 选择课程 and fills it with the active catalogue courses in
// course-number order, unticked; the pick list ADODS_xzkc is then open on its
// first row.
void fillPickList();

// Flips the tick 选择课程 of the pick list's current row (the pick list, the
// refund list 退报课程) and writes it. False, with nothing changed, when the
// list is closed or empty; a failed write leaves the row as the file holds it.
bool toggleCurrent(Dataset& pickList);
// The count and fee total (学费) of the ticked rows, as the rows say now.
Tally tally(const Dataset& pickList);
// A tick of the current row as toggleCurrent makes it, unless the fee total
// would then pass most (what an amount box holds): then nothing changes, so
// the total shown, the boxes and what is saved agree.
enum class Tick {
    None, // the list is closed or empty
    Done, // flipped
    TooMuch
}; // left unticked: the total would pass most
Tick toggleWithin(Dataset& pickList, Money most);

// The ticked rows of the pick list, in list order.
QList<Course> ticked(const Dataset& pickList);

// One enrolment of the student in the course, now, with the course's full
// fee and sessions. Joins the caller's transaction.
void enrol(const QString& number, const QString& name, const Course& course);

// A sale: the student is enrolled in every course given and one course
// payment is recorded for the fee total with its receipt (paid by `method`,
// empty for 现金), all or nothing (joining the caller's transaction when there
// is one). The receipt lines 临时交费课程 then list the courses sold.
Receipts::Receipt sell(const QString& number, const QString& name, const QList<Course>& courses, Money feeTotal,
                       Money discount, Money received, const QString& remark, const QString& operatorName,
                       const QString& method = {});
// The receipt's lines for the courses sold.
QList<Receipts::Line> receiptLines(const QList<Course>& courses);

} // namespace Enrolment
