/*
 * Writes a payment together with its receipt, and reads a stored receipt back for a reprint.
 * repay() builds the payment record and hands it to pay(), which writes the payment row, takes a
 * number, and stores the receipt and its lines in one transaction. Both rows carry the same
 * moment, and forPayment() later uses it with the student and the amount to find the receipt.
 * showLines() is separate: it replaces the contents of the table used for printing.
 */
#include "rules/fees/receipts.h"

#include "rules/admin/audit.h"

#include "core/clock.h"
#include "core/values.h"
#include "data/kelvradm.h"
#include "rules/admin/preferences.h"

namespace Receipts {

namespace {
Database& db() { return kelvraDMForm->mainADOC; }

// A line's values, as 收据明细 and 临时交费课程 both hold them.
Params lineParams(const Line& l)
{
    // The keys must match the placeholders in both insert statements, in pay() and in showLines().
    // pay() adds the receipt key and the student number, which the printing table does not have.
    return {{QStringLiteral("kcmc"), l.course}, {QStringLiteral("kksj"), l.start},
            {QStringLiteral("jssj"), l.end},    {QStringLiteral("cs"), l.sessions},
            {QStringLiteral("ks"), l.hours},    {QStringLiteral("je"), QVariant::fromValue(l.amount)}};
}
} // namespace

const QStringList& methods()
{
    static const QStringList all = {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                                    QStringLiteral("银行卡"), QStringLiteral("其它")};
    return all;
}

QString numberText(int year, qint64 sequence)
{
    // The sequence is padded with zeros to six digits, so 42 in 2026 gives "2026-000042". The
    // width is a minimum: from 1000000 on, the number simply grows longer.
    return QStringLiteral("%1-%2").arg(year).arg(sequence, 6, 10, QLatin1Char('0'));
}

QString upcomingNumber(Database& db, int year)
{
    // The row holds the last number taken, so the next one is that plus one. Nothing is reserved:
    // another desk may take this number before the payment is saved, so it is fit for display
    // only.
    return numberText(year, Values::asInt(db.scalar(QStringLiteral("select [序号] from [收据序号] where [年份]=:nf"),
                                                    {{QStringLiteral("nf"), year}}))
                                + 1);
}

QString takeNumber(Database& db, int year)
{
    const Params p{{QStringLiteral("nf"), year}};
    // The update takes the row's lock first, so two desks never read the
    // same number; the first receipt of a year makes the row.
    if (db.exec(QStringLiteral("update [收据序号] set [序号]=[序号]+1 where [年份]=:nf"), p) == 0)
        db.exec(QStringLiteral("insert into [收据序号] ([年份],[序号]) values (:nf, 1)"), p);
    // Reads back what the update or insert just set: a row at 41 becomes 42 and gives
    // "2026-000042". Outside a transaction another desk could raise the sequence between the two
    // statements, and both would then read the higher number.
    return numberText(year,
                      Values::asInt(db.scalar(QStringLiteral("select [序号] from [收据序号] where [年份]=:nf"), p)));
}

Receipt pay(const Payments::Record& record, const QString& method, const QList<Line>& lines, const QString& summary,
            const QString& operatorName)
{
    Receipt r;
    r.studentNo = record.number;
    r.studentName = record.name;
    // The clock is read once. The payment row, the receipt row and the year of the number all use
    // this value; a second reading could differ, and forPayment(), which compares the date for
    // equality, would miss the receipt.
    r.paidAt = Clock::now();
    r.method = method.isEmpty() ? methods().first() : method;
    r.charged = record.charged;
    r.received = record.received;
    r.summary = summary;
    r.operatorName = operatorName;
    r.lines = lines;
    db().transaction([&] {
        Payments::write(record, operatorName, r.paidAt);
        // With numbering off the sequence row is not touched, so the count goes on where it
        // stopped once numbering is switched on again.
        if (Preferences::value(db(), Preferences::kReceiptNumbers) != 0)
            r.number = takeNumber(db(), r.paidAt.date().year());
        // A receipt without a number is stored with Null rather than an empty text.
        db().exec(QStringLiteral(
                      "insert into [收据] ([收据号],[学员编号],[学员姓名],[交费日期],[交费方式],[应付金额],"
                      "[实收金额],[收据摘要],[操作员]) values (:sjh,:xybh,:xyxm,:jfrq,:jffs,:yfje,:ssje,:zy,:czy)"),
                  {{QStringLiteral("sjh"), r.number.isEmpty() ? QVariant() : QVariant(r.number)},
                   {QStringLiteral("xybh"), r.studentNo},
                   {QStringLiteral("xyxm"), r.studentName},
                   {QStringLiteral("jfrq"), r.paidAt},
                   {QStringLiteral("jffs"), r.method},
                   {QStringLiteral("yfje"), QVariant::fromValue(r.charged)},
                   {QStringLiteral("ssje"), QVariant::fromValue(r.received)},
                   {QStringLiteral("zy"), r.summary},
                   {QStringLiteral("czy"), operatorName}});
        // Has to be read before the lines are inserted, since each of those inserts would replace
        // the last id. It links the lines to their receipt.
        r.key = db().lastInsertId();
        for (const Line& l : lines) {
            Params p = lineParams(l);
            p.insert(QStringLiteral("sj"), r.key);
            p.insert(QStringLiteral("xybh"), r.studentNo);
            db().exec(QStringLiteral("insert into [收据明细] ([收据],[学员编号],[课程名称],[开课时间],[结束时间],[次数],"
                                     "[课时],[金额]) values (:sj,:xybh,:kcmc,:kksj,:jssj,:cs,:ks,:je)"),
                      p);
        }
    });
    return r;
}

Receipt repay(const QString& number, const QString& name, Money repaid, const QString& remark, const QString& method,
              const QString& operatorName)
{
    Database& db = kelvraDMForm->mainADOC;
    Receipt receipt;
    // The outer transaction ties the audit entry to the payment: pay() joins it, so if the audit
    // entry fails, the payment, the receipt and its number are undone too.
    db.transaction([&] {
        const Payments::Record record = Payments::repayment(number, name, repaid, remark);
        receipt = pay(record, method, {}, QStringLiteral("还款金额：") + repaid.toString(), operatorName);
        Audit::record(db, Audit::Kind::Repayment, number, Audit::money(record), operatorName);
    });
    return receipt;
}

std::optional<Receipt> forPayment(const QString& studentNo, const QDateTime& paidAt, Money received)
{
    // The same dataset serves both queries below, and Payments::figures() uses it as well. The
    // receipt's fields are therefore copied into r before the second query replaces the row.
    Dataset& q = kelvraDMForm->ADOQ_change;
    // Should several receipts match, the descending order puts the newest first, and that is the
    // one returned.
    q.openSql(QStringLiteral("select [编号],[收据号],[学员编号],[学员姓名],[交费日期],[交费方式],[应付金额],[实收金额],"
                             "[收据摘要],[操作员] from [收据] where [学员编号]=:xybh and [交费日期]=:jfrq and "
                             "[实收金额]=:ssje order by [编号] DESC"),
              {{QStringLiteral("xybh"), studentNo},
               {QStringLiteral("jfrq"), paidAt},
               {QStringLiteral("ssje"), QVariant::fromValue(received)}});
    if (q.isEmpty()) {
        q.close();
        return std::nullopt;
    }
    Receipt r;
    r.key = q.asInt(QStringLiteral("编号"));
    r.number = q.asString(QStringLiteral("收据号"));
    r.studentNo = q.asString(QStringLiteral("学员编号"));
    r.studentName = q.asString(QStringLiteral("学员姓名"));
    r.paidAt = q.asDateTime(QStringLiteral("交费日期"));
    r.method = q.asString(QStringLiteral("交费方式"));
    r.charged = Values::asMoney(q.value(QStringLiteral("应付金额")));
    r.received = Values::asMoney(q.value(QStringLiteral("实收金额")));
    r.summary = q.asString(QStringLiteral("收据摘要"));
    r.operatorName = q.asString(QStringLiteral("操作员"));
    q.openSql(QStringLiteral("select [课程名称],[开课时间],[结束时间],[次数],[课时],[金额] from [收据明细] "
                             "where [收据]=:sj order by [编号]"),
              {{QStringLiteral("sj"), r.key}});
    // The loop leaves r.lines empty for a receipt without lines, such as one from repay().
    for (q.first(); !q.eof(); q.next())
        r.lines.append({q.asString(QStringLiteral("课程名称")), q.value(QStringLiteral("开课时间")),
                        q.value(QStringLiteral("结束时间")), q.asInt(QStringLiteral("次数")),
                        q.asInt(QStringLiteral("课时")), Values::asMoney(q.value(QStringLiteral("金额")))});
    q.close();
    return r;
}

void showLines(const QList<Line>& lines)
{
    // The dataset is closed before its table is rewritten and is not reopened here, so the caller
    // has to open it to see the new lines.
    kelvraDMForm->ADODS_tmpjfkc.close();
    db().transaction([&] {
        db().exec(QStringLiteral("delete from [临时交费课程]"));
        for (const Line& l : lines)
            db().exec(QStringLiteral("insert into [临时交费课程] ([课程名称],[开课时间],[结束时间],[次数],[课时],[金额]) "
                                     "values(:kcmc,:kksj,:jssj,:cs,:ks,:je)"),
                      lineParams(l));
    });
}

} // namespace Receipts
