#pragma once
// 导入学员: the students of a list kept elsewhere (a workbook or CSV file),
// each row checked as registration checks a student, and the accepted ones
// written, with their pinyin, in one transaction.
#include "rules/students/registration.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace StudentImport {

// The fields a column of the file can fill, titled as the roster's export
// titles its columns.
const QStringList& fields();

// For each column of the file, the field it fills (empty: none), guessed
// from its title: the roster's own titles, and the words schools use for
// them (姓名, 手机, 生日, ...). A field goes to its first column only.
QStringList guessMapping(const QStringList& titles);

struct Row {
    int line = 0;                  // in the file, the title row being line 1
    Registration::Student student; // as it would be written
    QString refusal;               // empty: accepted
};

// Checks every row under the title row: number (given, or the next one when
// it is empty and numbering is automatic), name, dates, a number taken by a
// student already or by an earlier row of the file. Reads only.
QList<Row> check(const QList<QStringList>& rows, const QStringList& mapping);

// Checks the rows again and writes the accepted ones and their pinyin, all
// in one transaction (what another desk registered since the preview is
// seen); how many were written.
int write(const QList<QStringList>& rows, const QStringList& mapping);

} // namespace StudentImport
