#pragma once
// The rules every check-in applies, written once: at the desk (one enrolment),
// at the front door (a card, several courses) and for a whole class. The
// places differ in small ways, kept together here so they stay side by side:
//
//   place       window read from   bounds tested           catalogue state   sessions refused when
//   Desk        the enrolment      each one it has         must be 正常       counted, counter <= 0
//   FrontDoor   the catalogue      each one it has         not tested        counted, counter == 0
//   Class       the enrolment      only when it has both   not tested        counted, counter <= 0
//
// "Today" is a date: every test compares days, whatever the time of day.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Dataset;

namespace CheckinRules {

enum class Place { Desk, FrontDoor, Class };

enum class Verdict { Admitted, NotStarted, Ended, Disabled, UsedUp };

// A course as the catalogue (课程设置) has it. A course number without a
// catalogue row counts as an active course without dates that does not count
// sessions: the default value.
struct Course {
    QString state = QStringLiteral("正常"); // 课程状态
    qint64 sessions = 0;                    // 有效次数: 0 = unlimited
    QDate start, end;                       // invalid: no bound
    bool counted() const { return sessions != 0; }
};

// One enrolment (学员课程 row).
struct Enrolment {
    qint64 key = 0; // 编号
    QString studentNo, studentName, courseNo, courseName;
    QDate start, end;     // invalid: no bound
    qint64 remaining = 0; // 有效次数
};

// The first test an enrolment fails at that place, or Admitted.
Verdict judge(Place place, const Enrolment& enrolment, const Course& course, const QDate& today);
// The desk's message for a refusal (empty for Admitted).
QString refusalText(Verdict verdict);

// The reads below use the data module's general query ADOQ_change (and
// ADOQ_xybhkcxx): a caller walking ADOQ_change reads it to a list first.

// The catalogue row of a course number (the default Course when there is none).
Course catalogueCourse(const QString& courseNo);
// The enrolment with that 编号.
std::optional<Enrolment> enrolment(qint64 key);
// The student's enrolment in that course with the most sessions left.
std::optional<Enrolment> bestEnrolment(const QString& studentNo, const QString& courseNo);

// The front door's test of the student row (学员基本信息) read for a card:
// "该学员的状态为已毕业！" for a graduated student (学员状态 已毕业), empty for
// any other status.
QString graduationRefusal(const Dataset& student);

// A leave period (学员请假), first and last day.
struct Leave {
    QDate start, end;
};
// Both days included; a period missing a day covers nothing.
bool covers(const Leave& leave, const QDate& day);
// The student's first leave row covering today.
std::optional<Leave> leaveToday(const QString& studentNo, const QDate& today);
// "该学员今天请假，不能登记！" and, on a second line, the period.
QString leaveRefusal(const Leave& leave);

} // namespace CheckinRules
