#include "studentrules.h"

#include "data/filtertext.h"
#include "data/kelvradm.h"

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
    return FilterText::anyOf({FilterText::contains(QStringLiteral("学员编号"), t),
                              FilterText::contains(QStringLiteral("学员姓名"), t)});
}

QString activeFilter() { return FilterText::equals(QStringLiteral("学员状态"), QStringLiteral("正常")); }

QString contactPhone(const QString& mobile, const QString& fixed)
{
    return mobile + QStringLiteral("；") + fixed;
}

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
        const bool exists = Values::asInt(db.scalar(
                                QStringLiteral("select count(*) from [学员学习情况] where [学员编号]=:xybh"), p)) > 0;
        if (exists)
            db.exec(QStringLiteral("update [学员学习情况] set [学习情况]=:xxqk where [学员编号]=:xybh"), p);
        else
            db.exec(QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values(:xybh,:xxqk)"), p);
    });
}

void fillCheckinHistory(Dataset& scratch, const QString& number)
{
    Dataset& history = kelvraDMForm->ADOQ_xyskW;
    scratch.beginUpdate();
    const auto done = qScopeGuard([&] { scratch.endUpdate(); });
    scratch.database().transaction([&] {
        if (!scratch.isOpen())
            scratch.open();
        scratch.emptyWorkTable();
        history.reopen(student(number));
        int n = 0;
        for (history.first(); !history.eof(); history.next()) {
            scratch.append();
            scratch.setValue(0, ++n);
            scratch.setValue(1, history.value(QStringLiteral("课程名称")));
            scratch.setValue(2, history.value(QStringLiteral("登记时间")));
            scratch.post();
        }
    });
    scratch.first();
}

} // namespace StudentRules
