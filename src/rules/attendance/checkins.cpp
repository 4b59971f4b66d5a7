/*
 * Records check-ins at the desk and at the front door, and keeps the door's list of today's
 * courses. Both entry points open a transaction, judge inside it and end in write(), which takes
 * the session and adds the attendance row. A refusal comes back as text in the result, not as an
 * exception. The course list is filled from the catalogue by fillTodayList(), and saveTodayList()
 * stores its ticks there again for the next fill.
 */
#include "rules/attendance/checkins.h"

#include "data/kelvradm.h"
#include "rules/admin/preferences.h"
#include "core/clock.h"
#include "core/values.h"

#include <QScopeGuard>

namespace Checkins {

using namespace CheckinRules;

namespace {

Database& db() { return kelvraDMForm->mainADOC; }

} // namespace

// The session comes off the enrolment as the file holds it (not as some
// screen last showed it), and the update's own condition decides whether one
// is left: a second desk that took it first leaves this one nothing to take.
bool write(const QString& studentNo, const QString& studentName, const QString& courseNo, const QString& courseName,
           qint64 enrolmentKey, bool counted, Place place)
{
    // Two statements follow and no transaction is opened here, so the caller's own must hold them
    // together; otherwise a session could be taken without its attendance row.
    if (counted) {
        // The door takes a session from any counter but 0, the other places
        // only from a positive one (as judge() tests them).
        const QString left = place == Place::FrontDoor ? QStringLiteral("[有效次数]<>0") : QStringLiteral("[有效次数]>0");
        // With 1 session left and two desks at once, the first update makes it 0 and the second
        // matches no row. That one returns false before the insert. An enrolment deleted meanwhile
        // ends the same way.
        if (db().exec(QStringLiteral("update [学员课程] set [有效次数]=[有效次数]-1 where [编号]=:bh and ") + left,
                      {{QStringLiteral("bh"), enrolmentKey}})
            == 0)
            return false;
    }
    db().exec(QStringLiteral("insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                             "values(:xybh,:xyxm,:djsj,:kcbh,:kcmc)"),
              {{QStringLiteral("xybh"), studentNo},
               {QStringLiteral("xyxm"), studentName},
               {QStringLiteral("djsj"), Clock::now()},
               {QStringLiteral("kcbh"), courseNo},
               {QStringLiteral("kcmc"), courseName}});
    return true;
}

DeskResult atDesk(qint64 enrolmentKey, const QString& studentNo, const QString& studentName, const QDate& today)
{
    DeskResult r;
    // Each return below leaves only the lambda; atDesk() still returns r, with the refusal set and
    // nothing written.
    db().transaction([&] {
        // Withdrawn by a refund while the panel still showed it.
        const std::optional<Enrolment> e = enrolment(enrolmentKey);
        if (!e) {
            r.refusal = QStringLiteral("该学员未选择学习课程，请首先增加课程！");
            return;
        }
        const Course c = catalogueCourse(e->courseNo);
        // Judged before leave is looked up, so a student on leave whose course has ended is told
        // about the course.
        if (const Verdict v = judge(Place::Desk, *e, c, today); v != Verdict::Admitted) {
            r.refusal = refusalText(v);
            return;
        }
        if (const auto leave = leaveToday(studentNo, today)) {
            r.refusal = leaveRefusal(*leave);
            return;
        }
        // judge() saw a session, but the update found none left: another desk took it in between,
        // so the answer is the same as for a used-up course.
        if (!write(studentNo, studentName, e->courseNo, e->courseName, e->key, c.counted(), Place::Desk)) {
            r.refusal = refusalText(Verdict::UsedUp);
            return;
        }
        r.counted = c.counted();
        // Read back, not worked out from the read above: another desk may
        // have taken a session between that read and this update.
        r.remaining = c.counted() ? Values::asInt(
                          db().scalar(QStringLiteral("select [有效次数] from [学员课程] where [编号]=:bh"),
                                      {{QStringLiteral("bh"), e->key}}))
                                  : e->remaining;
    });
    return r;
}

void showRemaining(Dataset& list, qint64 enrolmentKey, const DeskResult& r)
{
    // The screen's row is changed only after a counted check-in that succeeded, and only if the
    // list still stands on that enrolment; otherwise the number would land on another row.
    if (!r.refusal.isEmpty() || !r.counted || !list.isOpen() || list.isEmpty()
        || list.asInt(QStringLiteral("编号")) != enrolmentKey)
        return;
    list.edit();
    list.setValue(QStringLiteral("有效次数"), r.remaining);
    list.post();
}

QString todayText(const QList<TodayCourse>& courses)
{
    QString t;
    // The separator goes before each name, so the text starts with one: A and B give "；A；B", and
    // no courses give an empty text.
    for (const TodayCourse& c : courses)
        t += QStringLiteral("；") + c.name;
    return t;
}

namespace {

// The student's last check-in when it is less than the double-swipe interval old.
// One from a later moment than now (the clock put back) is not a swipe.
std::optional<QDateTime> swipedJustNow(const QString& studentNo)
{
    const int interval = Preferences::value(db(), Preferences::kDoubleSwipeSeconds);
    // An interval of 0 turns the double-swipe test off.
    if (interval == 0)
        return std::nullopt;
    // The latest row for the student in any course counts. Desk and class check-ins go into the
    // same table, so one of those also blocks a swipe that follows at once.
    const QDateTime last = Values::asDateTime(
        db().scalar(QStringLiteral("select max([登记时间]) from [学员上课登记] where [学员编号]=:xybh"),
                    {{QStringLiteral("xybh"), studentNo}}));
    if (!last.isValid())
        return std::nullopt;
    const qint64 age = last.secsTo(Clock::now());
    // With an interval of 10 seconds, a swipe after 9 is refused and one after 10 is accepted.
    if (age < 0 || age >= interval)
        return std::nullopt;
    return last;
}

DoorResult judgeAndWriteAtDoor(const QString& studentNo, const QString& studentName, const QList<TodayCourse>& ticked,
                               const QDate& today)
{
    DoorResult r;
    if (const auto last = swipedJustNow(studentNo)) {
        r.refusal = QStringLiteral("该学员刚刚已登记（%1）").arg(last->toString(QStringLiteral("hh:mm:ss")));
        return r;
    }
    if (const auto leave = leaveToday(studentNo, today)) {
        r.refusal = leaveRefusal(*leave);
        return r;
    }
    // A course that passed judge(), kept until all have been judged. The pointer refers into the
    // caller's ticked list, which outlives the plan.
    struct Planned {
        const TodayCourse* course;
        qint64 key;
        bool counted;
        qint64 remaining;
    };
    QList<Planned> plan;
    // Tells two refusals apart: no ticked course is the student's at all, or some are but none
    // could be written.
    bool enrolled = false;
    for (const TodayCourse& t : ticked) {
        const std::optional<Enrolment> best = bestEnrolment(studentNo, t.number);
        if (!best)
            continue;
        enrolled = true;
        const Course c = catalogueCourse(t.number);
        // A course that is refused is left out without a message while the others go on: of three
        // enrolments with one ended, two are written.
        if (judge(Place::FrontDoor, *best, c, today) == Verdict::Admitted)
            plan.append({&t, best->key, c.counted(), best->remaining});
    }
    if (!enrolled) {
        r.refusal = QStringLiteral("今天的课程中没有该学员上的课程！");
        return r;
    }
    for (const Planned& p : std::as_const(plan))
        if (write(studentNo, studentName, p.course->number, p.course->name, p.key, p.counted, Place::FrontDoor)) {
            ++r.written;
            // Worked out from the count read while planning, not read back as at the desk: 5
            // before gives 4 here.
            if (p.counted)
                r.left.append({p.course->name, p.remaining - 1});
        }
    // Reached with an empty plan as well as when every write found its session gone.
    if (r.written == 0)
        r.refusal = QStringLiteral("该学员学习的课程：开课时间\n没有到或者结束时间已经到了\n或者上课次数已经用完！");
    return r;
}

} // namespace

DoorResult atFrontDoor(const QString& studentNo, const QString& studentName, const QList<TodayCourse>& ticked,
                       const QDate& today)
{
    // The double swipe is judged where the rows are written, so two reads
    // of one card can not both write.
    DoorResult r;
    db().transaction([&] { r = judgeAndWriteAtDoor(studentNo, studentName, ticked, today); });
    return r;
}

bool keepsTodayList()
{
    Dataset& settings = kelvraDMForm->ADODS_qtsz;
    // Closed and opened again so that the answer comes from the table as it is now, not from rows
    // read earlier.
    settings.close();
    settings.open();
    const bool keep = settings.asBool(QStringLiteral("保存课程"));
    settings.close();
    return keep;
}

QList<TodayCourse> fillTodayList(Dataset& list)
{
    Dataset& catalogue = kelvraDMForm->ADODS_kcsz;
    QList<TodayCourse> ticked;
    list.beginUpdate();
    // Runs on every way out, an exception included, so the list is not left with its updates held
    // back.
    const auto done = qScopeGuard([&] { list.endUpdate(); });
    db().transaction([&] {
        list.close();
        list.open();
        list.emptyWorkTable();
        catalogue.close();
        catalogue.open();
        for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
            // An inactive course is neither listed nor returned as ticked, even if its stored tick
            // is set.
            if (catalogue.asString(QStringLiteral("课程状态")) != QStringLiteral("正常"))
                continue;
            const bool tick = catalogue.asBool(QStringLiteral("选中课程"));
            const TodayCourse c{catalogue.asString(QStringLiteral("课程编号")),
                                catalogue.asString(QStringLiteral("课程名称"))};
            if (tick)
                ticked.append(c);
            list.append();
            // Fields are set by position, so 0 to 8 must match the column order of the list.
            // saveTodayList() reads the tick and the number back by name.
            list.setValue(0, tick);
            list.setValue(1, c.number);
            list.setValue(2, c.name);
            list.setValue(3, catalogue.value(QStringLiteral("开课时间")));
            list.setValue(4, catalogue.value(QStringLiteral("结束时间")));
            list.setValue(5, catalogue.value(QStringLiteral("学费")));
            list.setValue(6, catalogue.value(QStringLiteral("有效次数")));
            list.setValue(7, catalogue.value(QStringLiteral("课时")));
            list.setValue(8, catalogue.value(QStringLiteral("其它说明")));
            list.post();
        }
        catalogue.close();
    });
    // The appends leave the list on its last row; this brings it back to the top.
    list.first();
    return ticked;
}

void saveTodayList(Dataset& list, bool keep)
{
    db().transaction([&] {
        db().exec(QStringLiteral("update [其它设置] set [保存课程]=:bckc"), {{QStringLiteral("bckc"), keep}});
        // Without keeping, every stored tick is cleared, so the next fillTodayList() returns no
        // ticked course.
        if (!keep) {
            db().exec(QStringLiteral("update [课程设置] set [选中课程]=:xzkc"), {{QStringLiteral("xzkc"), false}});
            return;
        }
        // With the list closed only the flag is saved, and the stored ticks stay as they were.
        if (!list.isOpen())
            return;
        // Only listed courses are updated, so one that was inactive at the fill keeps its stored
        // tick. The walk moves the list's current row and leaves it at the end.
        for (list.first(); !list.eof(); list.next())
            db().exec(QStringLiteral("update [课程设置] set [选中课程]=:xzkc where [课程编号]=:kcbh"),
                      {{QStringLiteral("xzkc"), list.asBool(QStringLiteral("选择课程"))},
                       {QStringLiteral("kcbh"), list.asString(QStringLiteral("课程编号"))}});
    });
}

} // namespace Checkins
