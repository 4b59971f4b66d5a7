#pragma once
// Batch check-in: the class list of one course name (临时批量登记), built
// once with the check-in rules of a class, and the recording of the ticked
// students.
#include <QDate>
#include <QString>

namespace BatchCheckin {

// Empties the class list; ADODS_tmppldj is then open on no rows.
void clear();
// Empties 临时批量登记 and lists, once per student, the first enrolment in a
// course of that name that may attend today: an active (or unknown) student,
// not on leave today, inside the enrolment's window, with sessions left when
// its course counts them. The list ADODS_tmppldj is then open.
void listClass(const QString& courseName, const QDate& today);
// Ticks or unticks every listed row.
void tickAll(bool on);
// Flips the tick 是否登记 of the current row (the one work-list toggle).
bool toggleCurrent();
// Checks in every ticked row now: one attendance row each and, when the
// row's course counts sessions, one session off that enrolment as the file
// holds it. Each row is judged again inside the write, as listClass judged
// it: a row that may no longer attend is left out. Then the list is emptied.
// All or nothing; the rows written.
int record(const QDate& today);

} // namespace BatchCheckin
