#pragma once
// Batch payment: a class of students enrolled in the same courses, each with
// the same course payment. The students are listed in 临时交费名单.
#include "rules/courses/enrolment.h"

#include <QList>
#include <QString>

namespace BatchPayment {

// Empties 临时交费名单 and lists the active students by number, unticked:
// all of them, or, given a course name, those holding an enrolment of that
// name. The list ADODS_tmpjfmd is then open on its first row.
void listStudents(const QString& courseName = {});
// Ticks or unticks every listed student.
void tickAll(bool on);
// Flips the tick 是否交费 of the current row (the one work-list toggle).
bool toggleCurrent();

struct Student {
    QString number;
    QString name;
};
// The ticked students, in list order.
QList<Student> tickedStudents();

// Every student is enrolled in every course, with the course's full fee and
// sessions, and gets one course payment of the same amounts, each with its
// receipt (paid by `method`, empty for 现金); nothing is divided among them.
// All or nothing.
void pay(const QList<Student>& students, const QList<Enrolment::Course>& courses, Money feeTotal, Money discount,
         Money received, const QString& remark, const QString& operatorName, const QString& method = {});

} // namespace BatchPayment
