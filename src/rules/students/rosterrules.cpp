/*
 * Deletes, renumbers and changes the status of students, and builds the filter text of the
 * advanced query. Deletion and renumbering walk the same table list, studentTables(), with the
 * master table added last, while the pinyin rows go through Pinyin's own functions. Each write
 * shares one transaction with its audit entry.
 */
#include "rules/students/rosterrules.h"

#include "data/database.h"
#include "data/filtertext.h"
#include "rules/admin/audit.h"
#include "rules/students/pinyin.h"

namespace RosterRules {

namespace {
const QString kStudents = QStringLiteral("学员基本信息");
} // namespace

// A further table that carries 学员编号 has to be listed here, or its rows stay behind under the old
// number when a student is deleted or renumbered.
const QStringList& studentTables()
{
    static const QStringList tables = {QStringLiteral("事件提醒"),     QStringLiteral("学员交费记录"),
                                       QStringLiteral("学员课程"),     QStringLiteral("学员请假"),
                                       QStringLiteral("学员上课登记"), QStringLiteral("学员学习情况"),
                                       QStringLiteral("收据"),         QStringLiteral("收据明细")};
    return tables;
}

void deleteStudent(Database& db, const QString& number)
{
    const Params p{{QStringLiteral("xybh"), number}};
    db.transaction([&] {
        // Recorded first, while the student's fields can still be read; the loop below removes the
        // row they come from.
        Audit::record(db, Audit::Kind::Delete, number, Audit::fieldsText(Audit::studentFields(db, number)));
        for (const QString& t : studentTables() + QStringList{kStudents})
            db.exec(QStringLiteral("delete from [%1] where [学员编号]=:xybh").arg(t), p);
        Pinyin::remove(db, number);
    });
}

Renumber renumberStudent(Database& db, const QString& oldNumber, const QString& newNumber)
{
    const QString fresh = newNumber.trimmed();
    if (fresh.isEmpty())
        return Renumber::EmptyNumber;
    Renumber result = Renumber::Done;
    const Params p{{QStringLiteral("newxybh"), fresh}, {QStringLiteral("oldxybh"), oldNumber}};
    db.transaction([&] {
        // Counted inside the transaction, together with the writes that depend on it. The
        // student's own row counts too, so a renumbering to the present number ends as
        // NumberTaken.
        const qint64 taken = Values::asInt(
            db.scalar(QStringLiteral("select count(*) from [学员基本信息] where [学员编号]=:xybh"),
                      {{QStringLiteral("xybh"), fresh}}));
        if (taken > 0) {
            result = Renumber::NumberTaken;
            // Ends only the lambda; the outcome reaches the caller through result.
            return;
        }
        // The master row last, as the dependent rows follow it.
        for (const QString& t : studentTables() + QStringList{kStudents})
            db.exec(QStringLiteral("update [%1] set [学员编号]=:newxybh where [学员编号]=:oldxybh").arg(t), p);
        Pinyin::renumber(db, oldNumber, fresh);
        // Filed under the new number, with the old one kept in the text. The two-argument arg()
        // fills both places in one pass, so a "%1" inside a number is left alone.
        Audit::record(db, Audit::Kind::CardChange, fresh, QStringLiteral("学员编号：%1 → %2").arg(oldNumber, fresh));
    });
    return result;
}

void setStatus(Database& db, const QString& number, const QString& status)
{
    db.transaction([&] {
        // The old fields must be read before the update, as changes() sets them against the new
        // ones.
        const Audit::Fields before = Audit::studentFields(db, number);
        db.exec(QStringLiteral("update [学员基本信息] set [学员状态]=:xyzt where [学员编号]=:xybh"),
                {{QStringLiteral("xyzt"), status}, {QStringLiteral("xybh"), number}});
        Audit::record(db, Audit::Kind::StatusChange, number, Audit::changes(before, Audit::studentFields(db, number)));
    });
}

QString advancedFilter(const QList<Criterion>& criteria)
{
    QStringList pieces;
    for (const Criterion& c : criteria) {
        // A column may come up twice: AtLeast 2024-01-01 and AtMost 2024-12-31 on 入学时间 give two
        // pieces that together bound a year.
        switch (c.test) {
        case Criterion::Test::Contains: pieces.append(FilterText::contains(c.column, c.text)); break;
        case Criterion::Test::Equals: pieces.append(FilterText::equals(c.column, c.text)); break;
        case Criterion::Test::AtLeast: pieces.append(FilterText::atLeast(c.column, c.text)); break;
        case Criterion::Test::AtMost: pieces.append(FilterText::atMost(c.column, c.text)); break;
        }
    }
    return FilterText::allOf(pieces);
}

} // namespace RosterRules
