/*
 * Turns the two renewal settings into query parameters, the data for marking a course grid, and
 * the text shown after a check-in.
 */
#include "rules/reminders/renewals.h"

#include "data/kelvradm.h"
#include "rules/admin/preferences.h"

namespace Renewals {

Limits limits(Database& db)
{
    return {Preferences::value(db, Preferences::kRenewalSessions), Preferences::value(db, Preferences::kRenewalDays)};
}

Limits limits() { return limits(kelvraDMForm->mainADOC); }

// With days = 7 on 1 March, after is 9 March, so an end at 18:00 on 8 March lies before it.
Params listParams(const QDate& today, const Limits& limits)
{
    // The day past the window: an end stored with a time of day on the last
    // day is still inside.
    return {{QStringLiteral("cs"), limits.sessions},
            {QStringLiteral("today"), today},
            {QStringLiteral("after"), today.addDays(qint64(limits.days) + 1)}};
}

int open(Dataset& list, const QDate& today, const Limits& limits)
{
    list.reopen(listParams(today, limits));
    return list.recordCount();
}

Marker marker()
{
    // This replaces the SQL of the shared query ADOQ_change and closes it, so a caller must not be
    // reading from it.
    Marker m;
    m.sessions = limits().sessions;
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select distinct [课程编号] from [课程设置] where [有效次数]<>0"));
    for (q.first(); !q.eof(); q.next())
        m.countedCourses.insert(q.asString(QStringLiteral("课程编号")));
    q.close();
    return m;
}

// With a limit of 3, the notice is added at 3 but not at 4.
QString leftText(bool counted, qint64 remaining, int sessionsLimit)
{
    if (!counted)
        return {};
    QString t = QStringLiteral("剩余次数：%1次").arg(remaining);
    if (remaining <= sessionsLimit)
        t += QStringLiteral("，请提醒学员续费");
    return t;
}

} // namespace Renewals
