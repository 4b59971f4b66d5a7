#pragma once
// Students, catalogue courses, enrolments, payments and leave for the screen
// tests, written straight into the file.
#include "core/money.h"
#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace school {

using namespace Qt::StringLiterals;

// Every member has an initializer, so a brace list may stop at any of them.
struct Student {
    QString number{}, name{};
    QString status = u"正常"_s;
    QDate enrolled = QDate(2025, 9, 1);
    QString sex = u"女"_s;
    QString address = u"杭州市西湖区"_s;
    QString remark = u"学钢琴三年"_s;
    QString photo{};
};
void addStudent(Database& db, const Student& s);

struct Course {
    QString number{}, name{};
    qint64 sessions = 0;  // 0: unlimited
    QDate start{}, end{}; // invalid: open
    QString status = u"正常"_s;
    Money fee{};
    bool ticked = false;
};
void addCourse(Database& db, const Course& c);

// An enrolment copied from the catalogue row as it is now; returns its 编号.
qint64 enrol(Database& db, const QString& student, const QString& name, const Course& c, qint64 remaining,
             const QDateTime& at = QDateTime(QDate(2026, 1, 5), QTime(10, 0)));

// The debt follows from the three amounts.
void addPayment(Database& db, const QString& number, const QString& name, Money charged, Money discount, Money received,
                const QDateTime& at = QDateTime(QDate(2026, 1, 5), QTime(10, 0)));

qint64 addLeave(Database& db, const QString& student, const QDate& start, const QDate& end, const QDate& entered,
                const QString& remark = u"感冒"_s);

qint64 count(Database& db, const QString& sql, const Params& p = {});
int rowCount(Database& db, const QString& table);
// 有效次数 of an enrolment.
qint64 remaining(Database& db, qint64 enrolment);

} // namespace school
