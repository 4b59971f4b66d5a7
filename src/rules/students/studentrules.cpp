#include "rules/students/studentrules.h"

#include "data/filtertext.h"
#include "data/kelvradm.h"
#include "rules/students/pinyin.h"

#include <QScopeGuard>

namespace StudentRules {

namespace {
Params student(const QString& number) { return {{QStringLiteral("xybh"), number}}; }
} // namespace

QString quoteFilterText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

QString numberOrNameFilter(const QString& text)
{
    const QString t = text.trimmed();
    const QString number = QStringLiteral("学员编号");
    QStringList pieces{FilterText::contains(number, t), FilterText::contains(QStringLiteral("学员姓名"), t)};
    // Pinyin and phone numbers are matched in memory: the lists the filter
    // goes on do not hold them.
    if (kelvraDMForm)
        pieces.append(FilterText::oneOf(number, Pinyin::matchingNumbers(kelvraDMForm->mainADOC, t)));
    return FilterText::anyOf(pieces);
}

QString paddedNumber(const QString& typed, int digits)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t.size() >= digits)
        return {};
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return t.rightJustified(digits, QLatin1Char('0'));
}

QString activeFilter() { return FilterText::equals(QStringLiteral("学员状态"), QStringLiteral("正常")); }

QString contactPhone(const QString& mobile, const QString& fixed) { return mobile + QStringLiteral("；") + fixed; }

qint64 attendanceCount(const QString& number)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select count([课程编号]) from [学员上课登记] where [学员编号]=:xybh"), student(number));
    const qint64 n = Values::asInt(q.value(0));
    q.close();
    return n;
}

QString studyRecord(const QString& number)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [学员学习情况] where [学员编号]=:xybh"), student(number));
    const QString text = q.isEmpty() ? QString() : q.asString(QStringLiteral("学习情况"));
    q.close();
    return text;
}

void saveStudyRecord(const QString& number, const QString& text)
{
    Params p = student(number);
    p.insert(QStringLiteral("xxqk"), text.trimmed());
    Database& db = kelvraDMForm->mainADOC;
    db.transaction([&] {
        const bool exists = Values::asInt(
                                db.scalar(QStringLiteral("select count(*) from [学员学习情况] where [学员编号]=:xybh"), p))
                            > 0;
        if (exists)
            db.exec(QStringLiteral("update [学员学习情况] set [学习情况]=:xxqk where [学员编号]=:xybh"), p);
        else
            db.exec(QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values(:xybh,:xxqk)"), p);
    });
}

int fillCheckinHistory(Dataset& scratch, const QString& number)
{
    QString table;
    if (&scratch == &kelvraDMForm->ADODS_tmpskdj)
        table = QStringLiteral("临时上课登记");
    else if (&scratch == &kelvraDMForm->ADODS_mjskdj)
        table = QStringLiteral("临时门禁登记");
    else
        throw DbError(QStringLiteral("%1：不是上课记录的工作表。").arg(scratch.name()));
    Database& db = scratch.database();
    // The grid over it is told once, at the end.
    scratch.beginUpdate();
    const auto done = qScopeGuard([&] { scratch.endUpdate(); });
    int rows = 0;
    db.transaction([&] {
        if (!scratch.isOpen())
            scratch.open();
        scratch.emptyWorkTable();
        // One statement for the whole history, not an insert per check-in:
        // the rows go in newest first, and the rowids of a table just emptied
        // follow that order, so they give the running numbers.
        rows = db.exec(QStringLiteral("insert into [%1] ([课程名称],[登记时间]) select [课程名称],[登记时间] "
                                      "from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC,rowid DESC")
                           .arg(table),
                       student(number));
        if (rows > 0)
            db.exec(QStringLiteral("update [%1] set [序号]=rowid-(select min(rowid) from [%1])+1").arg(table));
        // Read back in place: a failed read still leaves the dataset open, so
        // the rollback shows what the file holds.
        scratch.refresh();
    });
    scratch.first();
    return rows;
}

} // namespace StudentRules
