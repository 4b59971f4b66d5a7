#pragma once
// The payment record: one row of 学员交费记录 per money event. Every screen
// that moves money writes through here, and every balance is a sum over these
// rows. Invariant: 欠费金额 = 应付金额 - 优惠金额 - 实收金额.
#include "core/money.h"

#include <QDateTime>
#include <QString>

namespace Payments {

struct Record {
    QString number; // 学员编号
    QString name;   // 学员姓名 at the time of the event
    Money charged;  // 应付金额
    Money discount; // 优惠金额
    Money received; // 实收金额 (negative: money paid back)
    QString remark; // 备注, trimmed when written

    Money debt() const { return charged - discount - received; } // 欠费金额
};

// Courses taken: fee total, discount, money received.
Record coursePayment(const QString& number, const QString& name, Money feeTotal, Money discount, Money received,
                     const QString& remark);
// Arrears repaid.
Record repayment(const QString& number, const QString& name, Money repaid, const QString& remark);
// Courses withdrawn: their fee total and the money paid back.
Record refund(const QString& number, const QString& name, Money feeTotal, Money paidBack, const QString& remark);

// Inserts the row, dated now (or at `when`), recorded for the operator. Joins
// the caller's transaction when there is one.
void write(const Record& record, const QString& operatorName, const QDateTime& when = {});

// The per-student figures, sums over the student's rows (0 when none).
struct Figures {
    Money due;      // 优惠后应收: sum(应付金额 - 优惠金额)
    Money received; // 实际收款 / 已付金额: sum(实收金额)
    Money debt;     // 欠款: sum(欠费金额); negative is a credit
};
Figures figures(const QString& number);

} // namespace Payments
