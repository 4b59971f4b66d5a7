/*
 * Counts the days of a leave, saves the leave as a new or rewritten row, and builds the filter for
 * the records screen. Student and period arrive as plain values and are copied into the row.
 */
#include "rules/reminders/leaves.h"

#include "core/clock.h"
#include "data/filtertext.h"
#include "data/kelvradm.h"
#include "rules/students/studentrules.h"

namespace Leaves {

QString dayCount(const QDate& start, const QDate& end)
{
    if (!start.isValid() || !end.isValid())
        return {};
    // The end day itself is not counted, and an end before the start gives a negative count: the
    // 8th to the 5th is "-3天".
    return QString::number(start.daysTo(end)) + QStringLiteral("天");
}

void save(const Student& s, const Period& p, qint64 leaveNo, const QString& operatorName)
{
    Params params{{QStringLiteral("xybh"), s.number},        {QStringLiteral("xyxm"), s.name},
                  {QStringLiteral("lxdh"), s.phone},         {QStringLiteral("zjhm"), s.documentNo},
                  {QStringLiteral("qjrq"), Clock::today()},  {QStringLiteral("ksrq"), p.start},
                  {QStringLiteral("jsrq"), p.end},           {QStringLiteral("czy"), operatorName},
                  {QStringLiteral("bz"), p.remark.trimmed()}};
    Database& db = kelvraDMForm->mainADOC;
    // Zero or a negative number means the leave has no row yet. The key is bound only for the
    // update below, the one statement with a :bh placeholder.
    if (leaveNo <= 0) {
        db.exec(QStringLiteral(
                    "insert into [学员请假] ([学员编号],[学员姓名],[联系电话],[证件号码],[请假日期],[开始日期],[结束日期],[操作员],[备注]) "
                    "values(:xybh,:xyxm,:lxdh,:zjhm,:qjrq,:ksrq,:jsrq,:czy,:bz)"),
                params);
        return;
    }
    params.insert(QStringLiteral("bh"), leaveNo);
    db.exec(QStringLiteral("update [学员请假] set [学员编号]=:xybh,[学员姓名]=:xyxm,[联系电话]=:lxdh,[证件号码]=:zjhm,"
                           "[请假日期]=:qjrq,[开始日期]=:ksrq,[结束日期]=:jsrq,[操作员]=:czy,[备注]=:bz where [编号]=:bh"),
            params);
}

QString recordsFilter(const QDate& from, const QDate& to, const QString& studentText)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    const QString text = QStringLiteral("[请假日期]>='%1' and [请假日期]<='%2'").arg(from.toString(f), to.toString(f));
    if (studentText.trimmed().isEmpty())
        return text;
    // The student condition accepts number or name, so it is grouped: "and" binds tighter than
    // "or", and without the grouping a match on one side could escape the date range.
    return FilterText::allOf({text, FilterText::grouped(StudentRules::numberOrNameFilter(studentText))});
}

} // namespace Leaves
