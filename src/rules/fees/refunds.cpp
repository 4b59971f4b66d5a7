/*
 * Fills the work list of courses that can be withdrawn, reads the ticks back as enrolment keys,
 * and books the refund. Both fill functions go through refill() and appendRow(), which put the
 * enrolment key in column 9; tickedEnrolments() reads it from there, and its result is what save()
 * takes. save() deletes the enrolments, writes the negative payment record and the audit entry in
 * one transaction.
 */
#include "rules/fees/refunds.h"

#include "data/kelvradm.h"
#include "data/worklist.h"
#include "rules/admin/audit.h"
#include "rules/fees/payments.h"

#include <QScopeGuard>
#include <functional>

namespace Refunds {

namespace {

// Empties the list and lets rows() append to it, in one transaction.
void refill(Dataset& list, const std::function<void()>& rows)
{
    list.beginUpdate();
    // The guard ends the update even when rows() throws, so the list is not left with its updates
    // held back. On success it runs after list.first().
    const auto done = qScopeGuard([&] { list.endUpdate(); });
    kelvraDMForm->mainADOC.transaction([&] {
        list.close();
        list.open();
        list.emptyWorkTable();
        rows();
    });
    list.first();
}

// Columns are set by position, so this order must match the work table: 0 is the tick, 9 the
// enrolment key. The remark's field name is passed in because enrolments and catalogue name it
// differently.
void appendRow(Dataset& list, const Dataset& from, const QString& remark, const QVariant& key)
{
    list.append();
    list.setValue(0, false);
    list.setValue(1, from.value(QStringLiteral("课程编号")));
    list.setValue(2, from.value(QStringLiteral("课程名称")));
    list.setValue(3, from.value(QStringLiteral("开课时间")));
    list.setValue(4, from.value(QStringLiteral("结束时间")));
    list.setValue(5, from.value(QStringLiteral("学费")));
    list.setValue(6, from.value(QStringLiteral("有效次数")));
    list.setValue(7, from.value(QStringLiteral("课时")));
    list.setValue(8, from.value(remark));
    list.setValue(9, key);
    list.post();
}

} // namespace

void fillFromEnrolments(Dataset& list, Dataset& enrolments)
{
    refill(list, [&] {
        // Moves the cursor of the caller's dataset and leaves it past the last row; the dataset
        // must already be open.
        for (enrolments.first(); !enrolments.eof(); enrolments.next())
            appendRow(list, enrolments, QStringLiteral("备注"), enrolments.value(QStringLiteral("编号")));
    });
}

void fillFromCatalogue(Dataset& list)
{
    Dataset& catalogue = kelvraDMForm->ADODS_kcsz;
    refill(list, [&] {
        catalogue.close();
        catalogue.open();
        // Courses whose status is not 正常 are left out. The key is 0 because a catalogue course has
        // no enrolment behind it.
        for (catalogue.first(); !catalogue.eof(); catalogue.next())
            if (catalogue.asString(QStringLiteral("课程状态")) == QStringLiteral("正常"))
                appendRow(list, catalogue, QStringLiteral("其它说明"), qint64(0));
        catalogue.close();
    });
}

QList<qint64> tickedEnrolments(const Dataset& list)
{
    QList<qint64> keys;
    for (int r : WorkList::tickedRows(list, QStringLiteral("选择课程")))
        keys.append(Values::asInt(list.valueAt(r, 9)));
    return keys;
}

QString save(const QString& studentNo, const QString& studentName, const QList<qint64>& enrolments, Money feeTotal,
             Money paidBack, const QString& remark, const QString& operatorName)
{
    // Thrown out of the transaction so that the deletes before it are undone.
    struct Gone {};
    Database& db = kelvraDMForm->mainADOC;
    try {
        db.transaction([&] {
            // Decided by what each delete removed, inside the write: two desks
            // refunding one course at once withdraw it and book its money once.
            // Only this student's rows: a key never withdraws someone else's course.
            const QString withdrawn = Audit::enrolledCourses(db, enrolments);
            // The course names for the audit entry are read before this loop, as the rows are gone
            // after it. A key listed twice also ends in Gone, because its second delete removes
            // nothing.
            for (const qint64 key : enrolments)
                if (db.exec(QStringLiteral("delete from [学员课程] where [编号]=:bh and [学员编号]=:xybh"),
                            {{QStringLiteral("bh"), key}, {QStringLiteral("xybh"), studentNo}})
                    == 0)
                    throw Gone{};
            Payments::write(Payments::refund(studentNo, studentName, feeTotal, paidBack, remark), operatorName);
            Audit::record(db, Audit::Kind::Refund, studentNo,
                          Audit::money(Payments::refund(studentNo, studentName, feeTotal, paidBack, remark), withdrawn),
                          operatorName);
        });
    } catch (const Gone&) {
        // Only Gone becomes a message; other exceptions, such as a failed write, pass on to the
        // caller.
        return alreadyWithdrawn();
    }
    return {};
}

} // namespace Refunds
