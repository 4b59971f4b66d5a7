/*
 * Builds a class list in a work table, lets rows be ticked, and turns the ticked ones into
 * check-ins. listClass() and record() judge with the same CheckinRules, once when the list is made
 * and again when it is recorded, because the file may have changed in between. Both read through
 * the shared query ADOQ_change, which the rule functions reopen for their own reads, so rows are
 * copied into memory before any rule is asked.
 */
#include "rules/attendance/batchcheckin.h"

#include "rules/attendance/checkinrules.h"
#include "rules/attendance/checkins.h"
#include "data/kelvradm.h"
#include "data/worklist.h"

#include <QHash>
#include <functional>
#include <QSet>

namespace BatchCheckin {

namespace {
QDate day(const Dataset& ds, const QString& field) { return ds.asDateTime(field).date(); }

// Every change to the list as a whole passes through here, so the dataset that shows it is handed
// over together with the write.
void writeAndShow(const std::function<void()>& write) { WorkList::rewrite(kelvraDMForm->ADODS_tmppldj, write); }

// The tests the list was built with, on the enrolment and its student as the
// file holds them now.
bool mayAttend(qint64 key, const QDate& today)
{
    // The enrolment may have been withdrawn since the list was built; its row is then left out.
    const std::optional<CheckinRules::Enrolment> e = CheckinRules::enrolment(key);
    if (!e)
        return false;
    const QVariant status = kelvraDMForm->mainADOC.scalar(
        QStringLiteral("select [学员状态] from [学员基本信息] where [学员编号]=:xybh limit 1"),
        {{QStringLiteral("xybh"), e->studentNo}});
    // No student row, or a row without a status, gives null and passes, just as in listClass().
    if (!status.isNull() && status.toString() != QStringLiteral("正常"))
        return false;
    if (CheckinRules::leaveToday(e->studentNo, today))
        return false;
    return CheckinRules::judge(CheckinRules::Place::Class, *e, CheckinRules::catalogueCourse(e->courseNo), today)
           == CheckinRules::Verdict::Admitted;
}

// The catalogue rows of the course numbers met, each read once.
class Courses {
public:
    // A number without a catalogue row is remembered too, as the default Course. Use the reference
    // at once: a later call may insert into the hash and move its entries.
    const CheckinRules::Course& of(const QString& courseNo)
    {
        auto it = m_courses.find(courseNo);
        if (it == m_courses.end())
            it = m_courses.insert(courseNo, CheckinRules::catalogueCourse(courseNo));
        return *it;
    }

private:
    QHash<QString, CheckinRules::Course> m_courses;
};
} // namespace

void clear()
{
    writeAndShow([] { kelvraDMForm->mainADOC.exec(QStringLiteral("delete from [临时批量登记]")); });
}

void listClass(const QString& courseName, const QDate& today)
{
    Database& db = kelvraDMForm->mainADOC;
    const Params byName{{QStringLiteral("kcmc"), courseName}};
    writeAndShow([&] {
        db.exec(QStringLiteral("delete from [临时批量登记]"));

        // Who of the class is on leave today, by the shared leave test.
        QSet<QString> onLeave;
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(QStringLiteral("select [学员编号],[开始日期],[结束日期] from [学员请假] where [学员编号] in "
                                 "(select [学员编号] from [学员课程] where [课程名称]=:kcmc)"),
                  byName);
        // Both end days count: leave from the 3rd to the 5th keeps a student off the list on the
        // 5th but not on the 6th.
        for (q.first(); !q.eof(); q.next())
            if (CheckinRules::covers({day(q, QStringLiteral("开始日期")), day(q, QStringLiteral("结束日期"))}, today))
                onLeave.insert(q.asString(QStringLiteral("学员编号")));

        // The enrolments in table order with their student's status (Null
        // when the number has no student row).
        q.openSql(QStringLiteral("select k.[编号],k.[学员编号],k.[学员姓名],k.[课程编号],k.[课程名称],k.[开课时间],"
                                 "k.[结束时间],k.[有效次数],(select s.[学员状态] from [学员基本信息] s "
                                 "where s.[学员编号]=k.[学员编号] limit 1) as [学员状态] "
                                 "from [学员课程] k where k.[课程名称]=:kcmc order by k.rowid"),
                  byName);
        // Judged only after the query is closed, since courses.of() reopens ADOQ_change and would
        // end this walk.
        QList<CheckinRules::Enrolment> candidates;
        for (q.first(); !q.eof(); q.next()) {
            // A null status is let through, so an enrolment whose number has no student row can
            // still be listed.
            const bool inactive = !q.isNull(QStringLiteral("学员状态"))
                                  && q.asString(QStringLiteral("学员状态")) != QStringLiteral("正常");
            const QString number = q.asString(QStringLiteral("学员编号"));
            if (inactive || onLeave.contains(number))
                continue;
            CheckinRules::Enrolment e;
            e.key = q.asInt(QStringLiteral("编号"));
            e.studentNo = number;
            e.studentName = q.asString(QStringLiteral("学员姓名"));
            e.courseNo = q.asString(QStringLiteral("课程编号"));
            e.courseName = q.asString(QStringLiteral("课程名称"));
            e.start = day(q, QStringLiteral("开课时间"));
            e.end = day(q, QStringLiteral("结束时间"));
            e.remaining = q.asInt(QStringLiteral("有效次数"));
            candidates.append(e);
        }
        q.close();

        // Each student once, with the first enrolment the class may take.
        QSet<QString> listed;
        Courses courses;
        for (const CheckinRules::Enrolment& e : std::as_const(candidates)) {
            // A student is marked as listed only once an enrolment is admitted. With two
            // enrolments in counted courses, 0 sessions left on the first and 5 on the second, the
            // first is passed over and the second is listed.
            if (listed.contains(e.studentNo)
                || CheckinRules::judge(CheckinRules::Place::Class, e, courses.of(e.courseNo), today)
                       != CheckinRules::Verdict::Admitted)
                continue;
            listed.insert(e.studentNo);
            // Copied from the enrolment row itself, unticked. The 编号 goes along because record()
            // uses it to find the enrolment again.
            db.exec(QStringLiteral("insert into [临时批量登记] ([是否登记],[学员编号],[学员姓名],[课程编号],[课程名称],"
                                   "[开课时间],[结束时间],[学费],[有效次数],[备注信息],[编号]) "
                                   "select 0,[学员编号],[学员姓名],[课程编号],[课程名称],[开课时间],[结束时间],[学费],"
                                   "[有效次数],[备注],[编号] from [学员课程] where [编号]=:bh"),
                    {{QStringLiteral("bh"), e.key}});
        }
    });
}

void tickAll(bool on)
{
    writeAndShow([&] {
        kelvraDMForm->mainADOC.exec(QStringLiteral("update [临时批量登记] set [是否登记]=:sfdj"),
                                    {{QStringLiteral("sfdj"), on}});
    });
}

bool toggleCurrent() { return WorkList::toggle(kelvraDMForm->ADODS_tmppldj, QStringLiteral("是否登记")); }

int record(const QDate& today)
{
    Database& db = kelvraDMForm->mainADOC;
    int written = 0;
    writeAndShow([&] {
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(QStringLiteral("select [学员编号],[学员姓名],[课程编号],[课程名称],[编号] from [临时批量登记] "
                                 "where [是否登记]<>0 order by [学员编号]"));
        struct Ticked {
            QString number, name, courseNo, courseName;
            qint64 key;
        };
        // mayAttend() and courses.of() both reopen ADOQ_change, so the ticked rows are read out in
        // full first.
        QList<Ticked> ticked;
        for (q.first(); !q.eof(); q.next())
            ticked.append({q.asString(QStringLiteral("学员编号")), q.asString(QStringLiteral("学员姓名")),
                           q.asString(QStringLiteral("课程编号")), q.asString(QStringLiteral("课程名称")),
                           q.asInt(QStringLiteral("编号"))});
        q.close();
        Courses courses;
        // Counted or not is the matter of the enrolment's own course (two
        // courses may share a name). Each row is judged again as the file
        // holds it now: the list may be older than a check-in at the desk,
        // a refund or a leave entered since.
        for (const Ticked& t : std::as_const(ticked)) {
            // A row refused here is dropped without a message; the caller can tell only from a
            // result lower than the number of ticks.
            if (!mayAttend(t.key, today))
                continue;
            // False means that no session could be taken from a counted enrolment; no attendance
            // row was written, so it is not counted.
            if (Checkins::write(t.number, t.name, t.courseNo, t.courseName, t.key, courses.of(t.courseNo).counted(),
                                CheckinRules::Place::Class))
                ++written;
        }
        // Empties the whole list, including rows that were not ticked and rows that were left out.
        db.exec(QStringLiteral("delete from [临时批量登记]"));
    });
    return written;
}

} // namespace BatchCheckin
