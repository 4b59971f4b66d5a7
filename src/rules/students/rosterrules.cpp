#include "rules/students/rosterrules.h"

#include "data/database.h"
#include "data/filtertext.h"

namespace RosterRules {

namespace {
const QString kStudents = QStringLiteral("学员基本信息");
} // namespace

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
        for (const QString& t : studentTables() + QStringList{kStudents})
            db.exec(QStringLiteral("delete from [%1] where [学员编号]=:xybh").arg(t), p);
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
        const qint64 taken = Values::asInt(
            db.scalar(QStringLiteral("select count(*) from [学员基本信息] where [学员编号]=:xybh"),
                      {{QStringLiteral("xybh"), fresh}}));
        if (taken > 0) {
            result = Renumber::NumberTaken;
            return;
        }
        // The master row last, as the dependent rows follow it.
        for (const QString& t : studentTables() + QStringList{kStudents})
            db.exec(QStringLiteral("update [%1] set [学员编号]=:newxybh where [学员编号]=:oldxybh").arg(t), p);
    });
    return result;
}

void setStatus(Database& db, const QString& number, const QString& status)
{
    db.exec(QStringLiteral("update [学员基本信息] set [学员状态]=:xyzt where [学员编号]=:xybh"),
            {{QStringLiteral("xyzt"), status}, {QStringLiteral("xybh"), number}});
}

QString advancedFilter(const QList<Criterion>& criteria)
{
    QStringList pieces;
    for (const Criterion& c : criteria) {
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
