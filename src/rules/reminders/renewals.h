#pragma once
// Renewal warnings: the enrolments a desk should call about before a renewal
// is due, of students not graduated: those of a course that counts sessions
// with few sessions left, and those whose course ends soon. The limits are
// settings (Preferences::kRenewalSessions, kRenewalDays).
#include "data/database.h"

#include <QDate>
#include <QSet>
#include <QString>

class Dataset;

namespace Renewals {

struct Limits {
    int sessions = 3; // this many sessions left or fewer
    int days = 7;     // the course ends today or within this many days
};
// As the settings say, on the data module's connection or on db.
Limits limits();
Limits limits(Database& db);

// The list's parameters for today: the sessions limit, today and the first
// day past the window. An enrolment is listed when its course counts
// sessions (the catalogue's 有效次数 is not 0) and it has limits.sessions or
// fewer left while the student holds no enrolment of that course with more
// (one renewed already is not called about), or when its 结束时间 lies from
// today to today + limits.days, both days included. One row per enrolment, by student and course number;
// 剩余次数 is empty for a course that does not count sessions.
Params listParams(const QDate& today, const Limits& limits);
// Opens the data module's renewal list (ADOQ_xftx) for today: the rows.
int open(Dataset& list, const QDate& today, const Limits& limits);

// What a course grid marks in red: an enrolment of a counted course at or
// below the sessions limit, unless the student's best enrolment of that
// course (the most sessions left) is above it.
struct Marker {
    QSet<QString> countedCourses; // 课程编号 of catalogue courses that count sessions
    int sessions = 3;
    bool marks(const QString& courseNo, qint64 remaining, qint64 bestOfCourse) const
    {
        return countedCourses.contains(courseNo) && remaining <= sessions && bestOfCourse <= sessions;
    }
};
// The catalogue's counted courses and the sessions limit, as they are now.
Marker marker();

// After a check-in: "剩余次数：3次" for a course that counts sessions, with
// "，请提醒学员续费" when that is at or below the limit; empty for a course that
// does not count sessions.
QString leftText(bool counted, qint64 remaining, int sessionsLimit);

} // namespace Renewals
