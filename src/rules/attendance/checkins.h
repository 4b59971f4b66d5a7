#pragma once
// Check-ins as they are written: one enrolment at the desk, a student at the
// front door over the courses ticked for today. Each judges with the shared
// rules and writes in one transaction (joined when the caller has one), so
// what was judged is what the write finds: attendance rows and sessions taken
// off together, or nothing.
#include "rules/attendance/checkinrules.h"

#include <QList>
#include <QString>

class Dataset;

namespace Checkins {

// One attendance row, now, and for a counted course one session off the
// enrolment 编号 enrolmentKey: the write every check-in makes, already judged.
// The session comes off only while the file still shows one left by the
// place's rule; when it shows none, false and nothing is written. Joins the
// caller's transaction.
bool write(const QString& studentNo, const QString& studentName, const QString& courseNo, const QString& courseName,
           qint64 enrolmentKey, bool counted, CheckinRules::Place place);

// The desk: check in the enrolment with that 编号.
struct DeskResult {
    QString refusal;      // the message when refused; empty when written
    bool counted = false; // a session was taken off
    qint64 remaining = 0; // the enrolment's 有效次数 after the check-in
};
DeskResult atDesk(qint64 enrolmentKey, const QString& studentNo, const QString& studentName, const QDate& today);

// After a desk check-in that took a session off, an enrolment list over
// 学员课程 (the course statistics' list) whose current row is that enrolment
// shows the counter the file now holds; other rows stay as they were read.
// Nothing changes for a refusal, an uncounted course, or a closed or empty
// list. Joins the caller's transaction.
void showRemaining(Dataset& enrolments, qint64 enrolmentKey, const DeskResult& result);

// A course ticked for today at the front door.
struct TodayCourse {
    QString number, name; // 课程编号, 课程名称
    bool operator==(const TodayCourse&) const = default;
};
// "；A；B" for the ticked courses A and B.
QString todayText(const QList<TodayCourse>& courses);

// The front door: one attendance row for every ticked course the student is
// enrolled in (the enrolment with the most sessions left) and may attend.
// A card read again soon after the student's last check-in is the same swipe
// twice, not a second lesson: nothing is written when that check-in is less
// than the double-swipe interval old (a setting, 0 = not checked; by
// Clock::now()): "该学员刚刚已登记（hh:mm:ss）" with its time. Judged and written in one transaction.
struct DoorResult {
    QString refusal; // the message when nothing was written
    int written = 0;
    // The courses written that count sessions, with the sessions left after.
    QList<QPair<QString, qint64>> left;
};
DoorResult atFrontDoor(const QString& studentNo, const QString& studentName, const QList<TodayCourse>& ticked,
                       const QDate& today);

// Whether the front door keeps today's ticks between openings (其它设置).
bool keepsTodayList();
// Today's course list (选择课程 through its dataset): one row per active
// catalogue course, ticked as the catalogue's 选中课程 says. The ticked
// courses in list order.
QList<TodayCourse> fillTodayList(Dataset& list);
// On closing the front door: keep the ticks in the catalogue, or clear them all.
void saveTodayList(Dataset& list, bool keep);

} // namespace Checkins
