#pragma once
// A realistic school in a new database file: catalogue, students, their
// enrolments, payments, check-ins, leave, reminders and notes. The same
// options give the same rows, so demos, benchmarks and tests can rely on them.
#include "data/database.h"

#include <QDate>
#include <QString>
#include <functional>

struct DemoOptions {
    int students = 60;
    quint32 seed = 1;
    QDate today;                  // the day the school has reached; invalid: the clock's today
    int checkinsPerStudent = 100; // aimed-at mean over all students
    int historyDays = 730;        // students enrolled within this many days before today
    // Password of the two front-desk operators the demo adds ("张敏", "李娜").
    QString operatorPassword = QStringLiteral("0472");
};

// Fills a database just made by Schema::create, in one transaction.
// progress, when given, receives 0..100 as the students are written.
void fillDemoData(Database& db, const DemoOptions& o, std::function<void(int percent)> progress = {});

// The student number the generator gives the n-th student (from 1): "000001".
QString demoStudentNumber(int n);
// Names of the operators the demo adds besides the superuser.
QStringList demoOperators();
