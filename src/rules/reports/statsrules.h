#pragma once
// The statistics screens' filters and work tables. Each work table is
// rebuilt in one transaction by a delete and one set statement
// (insert … select … group by), never a query and a write per check-in or per
// student; the rows are those that counting row by row gives. The conditions
// are the filter texts the lists use on screen, handed to the engine as
// bound values, so a list and its counts always agree.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
class TableSource;

namespace StatsRules {

struct Period {
    QDate from;
    QDate to;
};

// Filter texts of the lists. `student` narrows to the students whose number
// or name contains it (trimmed; blank: no narrowing), `course` to one course
// name.
//   [登记时间]>='D1 00:00:00' and [登记时间]<='D2 23:59:59'
QString checkinFilter(const Period& period, const QString& student = {});
//   [报名时间]>='D1 00:00:00' and [报名时间]<='D2 23:59:59'
QString enrolmentFilter(const Period& period, const QString& course = {}, const QString& student = {});
//   [入学时间]>='D1' and [入学时间]<='D2' (a date without time of day)
QString entryFilter(const Period& period, const QString& student = {});

// Every catalogue course's name, stopped ones too, in the order read.
QStringList courseNames(Database& db);

// 学员上课汇总: per student with a check-in in the period, the number of
// them and the name on the first one in table order (the lowest 编号).
int rebuildTotals(Database& db, const Period& period, const QString& student = {});
// The same from check-ins already read: `checkins` holds the rows of
// 学员上课登记 the period (and number) selects, with 编号, 学员编号 and
// 学员姓名, in any order. Nothing of 学员上课登记 is read again; the totals are
// written a few hundred students to a statement.
int totalsOf(Database& db, const TableSource& checkins);

// 学员最近上课: the students (number or name containing `text`) whose last
// check-in is on the day `days` days before today or earlier.
int rebuildRecent(Database& db, const QDate& today, int days, const QString& text = {});
// The largest number of days the list accepts.
inline constexpr int kMaxRecentDays = 36500;

// 学员统计 for the charts: label 统计项目, count 学员人数.
enum class CheckinCount { ByDay, ByMonth, ByCourse };          // 按日 / 按月 / 按课程分析
enum class StudentCount { ByMonth, ByYear, BySex, ByChannel }; // by 入学时间, 学员性别, 报名途径
// Check-ins of the period: by day "yyyy-MM-dd", by month "MM月" (the same
// month of every year together), by course name.
int countCheckins(Database& db, CheckinCount kind, const Period& period);
// Students of every status, those who enrolled in the period when given:
// "MM月", "yyyy年", the sex, the sign-up channel.
int countStudents(Database& db, StudentCount kind, const std::optional<Period>& entered);
// Enrolments per course name, those made in the period when given.
int countEnrolments(Database& db, const std::optional<Period>& enrolled);

} // namespace StatsRules
