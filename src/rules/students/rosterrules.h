#pragma once
// The roster's writes and the advanced query's filter, apart from any widget.
#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace RosterRules {

// The tables that carry a student's number besides 学员基本信息 (the receipts
// too), in the order a deletion clears them.
const QStringList& studentTables();

// Deletes the student's rows from the six tables, then the student: one
// transaction, so all of them go or none does.
void deleteStudent(Database& db, const QString& number);

enum class Renumber { Done, EmptyNumber, NumberTaken };
// Gives the student the new number in the six tables and then in
// 学员基本信息, in one transaction: every row moves or none does. The new
// number is trimmed; an empty one or one another student has is refused and
// nothing is written. Work tables keep the old number until rebuilt.
Renumber renumberStudent(Database& db, const QString& oldNumber, const QString& newNumber);

// 学员注销 and its undo: "已毕业" or "正常".
void setStatus(Database& db, const QString& number, const QString& status);

// One criterion of the advanced query; text is used as given (trimmed by the
// caller), dates as "yyyy-mm-dd".
struct Criterion {
    enum class Test { Contains, Equals, AtLeast, AtMost };
    QString column;
    Test test;
    QString text;
};
// The criteria joined by " and ", in the order given; empty for none.
QString advancedFilter(const QList<Criterion>& criteria);

} // namespace RosterRules
