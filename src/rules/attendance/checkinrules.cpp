/*
 * Decides whether a student may check in, and reads the rows that the decision needs. judge()
 * touches no database: callers fetch an Enrolment and a Course with the functions here, pass them
 * in with the day, and may turn the verdict into a message with refusalText(). Leave is a separate
 * test that judge() does not make, so each caller has to ask for it. The reads return plain copies
 * and close their query, which leaves it free for the next one.
 */
#include "rules/attendance/checkinrules.h"

#include "core/values.h"
#include "data/kelvradm.h"

namespace CheckinRules {

namespace {

QDate day(const Dataset& ds, const QString& field) { return ds.asDateTime(field).date(); }

// Reads by field name, so any query passed here must deliver all of these columns.
Enrolment enrolmentRow(const Dataset& ds)
{
    Enrolment e;
    e.key = ds.asInt(QStringLiteral("编号"));
    e.studentNo = ds.asString(QStringLiteral("学员编号"));
    e.studentName = ds.asString(QStringLiteral("学员姓名"));
    e.courseNo = ds.asString(QStringLiteral("课程编号"));
    e.courseName = ds.asString(QStringLiteral("课程名称"));
    e.start = day(ds, QStringLiteral("开课时间"));
    e.end = day(ds, QStringLiteral("结束时间"));
    e.remaining = ds.asInt(QStringLiteral("有效次数"));
    return e;
}

// Both bounds belong to the window: from the 5th to the 9th, the 4th is NotStarted, the 5th and
// 9th are admitted and the 10th is Ended. A missing bound is not tested.
Verdict window(const QDate& start, const QDate& end, const QDate& today)
{
    if (start.isValid() && today < start)
        return Verdict::NotStarted;
    if (end.isValid() && today > end)
        return Verdict::Ended;
    return Verdict::Admitted;
}

} // namespace

Verdict judge(Place place, const Enrolment& e, const Course& c, const QDate& today)
{
    Verdict w = Verdict::Admitted;
    switch (place) {
    case Place::Desk: w = window(e.start, e.end, today); break;
    case Place::FrontDoor: w = window(c.start, c.end, today); break;
    case Place::Class:
        // With only one of the two dates the class has no window at all, so w stays Admitted.
        if (e.start.isValid() && e.end.isValid())
            w = window(e.start, e.end, today);
        break;
    }
    // Dates come before state and sessions: an enrolment both past its end and used up is reported
    // as Ended.
    if (w != Verdict::Admitted)
        return w;
    if (place == Place::Desk && c.state != QStringLiteral("正常"))
        return Verdict::Disabled;
    // The catalogue says whether sessions count, the enrolment how many are left; in an unlimited
    // course e.remaining is ignored. A counter of -1 passes at the front door and is UsedUp
    // elsewhere.
    if (c.counted()) {
        // The front door lets a counter that went below zero through.
        const bool usedUp = place == Place::FrontDoor ? e.remaining == 0 : e.remaining <= 0;
        if (usedUp)
            return Verdict::UsedUp;
    }
    return Verdict::Admitted;
}

QString refusalText(Verdict v)
{
    switch (v) {
    case Verdict::NotStarted: return QStringLiteral("开课时间未到，不能上课！");
    case Verdict::Ended: return QStringLiteral("结束时间已到，不能上课！");
    case Verdict::Disabled: return QStringLiteral("该课程已经停用！");
    case Verdict::UsedUp: return QStringLiteral("该学员上课次数已经用完！");
    case Verdict::Admitted: break;
    }
    return {};
}

Course catalogueCourse(const QString& courseNo)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select [课程状态],[有效次数],[开课时间],[结束时间] from [课程设置] where [课程编号]=:kcbh"),
              {{QStringLiteral("kcbh"), courseNo}});
    Course c;
    if (!q.isEmpty()) {
        c.state = q.asString(QStringLiteral("课程状态"));
        c.sessions = q.asInt(QStringLiteral("有效次数"));
        c.start = day(q, QStringLiteral("开课时间"));
        c.end = day(q, QStringLiteral("结束时间"));
    }
    q.close();
    return c;
}

std::optional<Enrolment> enrolment(qint64 key)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [学员课程] where [编号]=:bh"), {{QStringLiteral("bh"), key}});
    std::optional<Enrolment> e;
    if (!q.isEmpty())
        e = enrolmentRow(q);
    q.close();
    return e;
}

std::optional<Enrolment> bestEnrolment(const QString& studentNo, const QString& courseNo)
{
    Dataset& q = kelvraDMForm->ADOQ_xybhkcxx;
    q.reopen({{QStringLiteral("xybh"), studentNo}, {QStringLiteral("kcbh"), courseNo}});
    std::optional<Enrolment> e;
    // Takes the first row as the query delivers it, so which enrolment is best rests on that
    // query's own order.
    if (!q.isEmpty())
        e = enrolmentRow(q);
    q.close();
    return e;
}

QString graduationRefusal(const Dataset& student)
{
    if (student.asString(QStringLiteral("学员状态")) == QStringLiteral("已毕业"))
        return QStringLiteral("该学员的状态为已毕业！");
    return {};
}

bool covers(const Leave& l, const QDate& d)
{
    // The validity tests are needed: an invalid QDate sorts before every real one, so a leave
    // without a first day would otherwise cover all days up to its last.
    return l.start.isValid() && l.end.isValid() && l.start <= d && d <= l.end;
}

std::optional<Leave> leaveToday(const QString& studentNo, const QDate& today)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select [开始日期],[结束日期] from [学员请假] where [学员编号]=:xybh"),
              {{QStringLiteral("xybh"), studentNo}});
    std::optional<Leave> found;
    // Stops at the first period that covers the day. The query sets no order, so with overlapping
    // periods any of them may be the one reported.
    for (q.first(); !q.eof() && !found; q.next()) {
        const Leave l{day(q, QStringLiteral("开始日期")), day(q, QStringLiteral("结束日期"))};
        if (covers(l, today))
            found = l;
    }
    q.close();
    return found;
}

QString leaveRefusal(const Leave& l)
{
    return QStringLiteral("该学员今天请假，不能登记！\n请假时间从%1至%2！")
        .arg(Values::dateText(l.start), Values::dateText(l.end));
}

} // namespace CheckinRules
