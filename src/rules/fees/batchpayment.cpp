/*
 * Keeps the work list 临时交费名单 and charges its ticked students. Listing and ticking all change the
 * table in bulk and show it again, while a single tick goes through the current row. The ticked
 * students are read back as plain values, and the payment repeats enrolments, payment record,
 * receipt and audit entry for each of them inside one transaction.
 */
#include "rules/fees/batchpayment.h"

#include "data/kelvradm.h"
#include "rules/admin/audit.h"
#include "data/worklist.h"
#include "rules/fees/payments.h"

#include <functional>

namespace BatchPayment {

namespace {
void writeAndShow(const std::function<void()>& write) { WorkList::rewrite(kelvraDMForm->ADODS_tmpjfmd, write); }
} // namespace

void listStudents(const QString& courseName)
{
    Database& db = kelvraDMForm->mainADOC;
    // Ends inside its where clause, so the course condition can be appended before the order.
    const QString insert = QStringLiteral(
        "insert into [临时交费名单] ([是否交费],[学员编号],[学员姓名],[入学时间],[备注信息]) "
        "select 0,s.[学员编号],s.[学员姓名],s.[入学时间],s.[备注信息] from [学员基本信息] s where s.[学员状态]='正常'");
    const QString order = QStringLiteral(" order by s.[学员编号]");
    writeAndShow([&] {
        db.exec(QStringLiteral("delete from [临时交费名单]"));
        // The exists test joins nothing, so a student holding two enrolments of that course name
        // is still listed once.
        if (courseName.isEmpty())
            db.exec(insert + order);
        else
            db.exec(insert
                        + QStringLiteral(" and exists (select 1 from [学员课程] k where k.[课程名称]=:kcmc "
                                         "and k.[学员编号]=s.[学员编号])")
                        + order,
                    {{QStringLiteral("kcmc"), courseName}});
    });
}

void tickAll(bool on)
{
    writeAndShow([&] {
        kelvraDMForm->mainADOC.exec(QStringLiteral("update [临时交费名单] set [是否交费]=:sfjf"),
                                    {{QStringLiteral("sfjf"), on}});
    });
}

bool toggleCurrent() { return WorkList::toggle(kelvraDMForm->ADODS_tmpjfmd, QStringLiteral("是否交费")); }

QList<Student> tickedStudents()
{
    QList<Student> out;
    Dataset& q = kelvraDMForm->ADOQ_change;
    // listStudents inserts in student-number order, and rowid order repeats it.
    q.openSql(QStringLiteral("select [学员编号],[学员姓名] from [临时交费名单] where [是否交费]<>0 order by rowid"));
    for (q.first(); !q.eof(); q.next())
        out.append({q.asString(QStringLiteral("学员编号")), q.asString(QStringLiteral("学员姓名"))});
    q.close();
    return out;
}

void pay(const QList<Student>& students, const QList<Enrolment::Course>& courses, Money feeTotal, Money discount,
         Money received, const QString& remark, const QString& operatorName, const QString& method)
{
    Database& db = kelvraDMForm->mainADOC;
    // Every student gets the same amounts, so lines and summary are made once, before the loop.
    const QList<Receipts::Line> lines = Enrolment::receiptLines(courses);
    const QString summary = Enrolment::Tally{int(courses.size()), feeTotal}.summaryLine(discount, received);
    // Three students and two courses give six enrolments, three payments and three audit entries;
    // a failure at the third student also undoes the first two. An empty student list writes
    // nothing.
    db.transaction([&] {
        for (const Student& s : students) {
            for (const Enrolment::Course& c : courses)
                Enrolment::enrol(s.number, s.name, c);
            const Payments::Record paid = Payments::coursePayment(s.number, s.name, feeTotal, discount, received, remark);
            Receipts::pay(paid, method, lines, summary, operatorName);
            Audit::record(db, Audit::Kind::BatchPayment, s.number, Audit::money(paid, Audit::courses(courses)),
                          operatorName);
        }
    });
}

} // namespace BatchPayment
