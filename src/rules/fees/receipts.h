#pragma once
// Receipts: every payment record that takes money (a course payment, a
// repayment) is written with its receipt, stored in 收据 with its lines in
// 收据明细, so that a reprint shows what the first print showed. A receipt
// carries the next number of the year (2026-000001) from 收据序号; the number
// is taken inside the payment's transaction, so a rolled-back payment gives
// it back and the numbers run without gaps. Numbering can be switched off
// (Preferences::kReceiptNumbers): the receipt is then stored without one.
#include "core/money.h"
#include "rules/fees/payments.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

namespace Receipts {

// How the money came: 现金, 微信, 支付宝, 银行卡, 其它; the first is the default.
const QStringList& methods();

// One line of a receipt: a course sold.
struct Line {
    QString course;      // 课程名称
    QVariant start, end; // 开课时间, 结束时间 (Null: no limit)
    qint64 sessions = 0; // 次数
    qint64 hours = 0;    // 课时
    Money amount;        // 金额
};

struct Receipt {
    qint64 key = 0; // 编号 in 收据
    QString number; // 收据号, empty when it was written with numbering off
    QString studentNo, studentName;
    QDateTime paidAt; // the payment record's 交费日期
    QString method;   // 交费方式
    Money charged, received;
    QString summary; // the summary line under the lines
    QString operatorName;
    QList<Line> lines;
};

// "2026-000001": the year and the number within it.
QString numberText(int year, qint64 sequence);
// The number the next receipt of the year would take; nothing is written.
QString upcomingNumber(Database& db, int year);
// The next number of the year. Inside the caller's transaction, which the
// sequence row's update joins.
QString takeNumber(Database& db, int year);

// The payment record and its receipt, dated now, all or nothing (joining the
// caller's transaction). An empty method is 现金. The receipt as stored.
Receipt pay(const Payments::Record& record, const QString& method, const QList<Line>& lines, const QString& summary,
            const QString& operatorName);
// A repayment of arrears with its receipt (no lines; the summary line
// 还款金额：300.00), as pay() writes it.
Receipt repay(const QString& number, const QString& name, Money repaid, const QString& remark, const QString& method,
              const QString& operatorName);

// The receipt of the payment record of that student at that moment for that
// amount received; none for a record written before receipts were kept.
std::optional<Receipt> forPayment(const QString& studentNo, const QDateTime& paidAt, Money received);

// The lines into 临时交费课程, which the receipt report prints (joining the
// caller's transaction).
void showLines(const QList<Line>& lines);

} // namespace Receipts
