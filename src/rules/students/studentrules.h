#pragma once
// Rules about students that the panel and other screens share. Plain
// functions on the data module: no widgets.
#include <QString>

class Dataset;

namespace StudentRules {

// Operator text placed between single quotes of a filter: quotes doubled.
QString quoteFilterText(const QString& text);
// "[学员编号] like '*T*' or [学员姓名] like '*T*'" for the trimmed text T,
// or [学员编号] one of the students whose pinyin or phone matches T
// (Pinyin::matchingNumbers on the data module's connection).
QString numberOrNameFilter(const QString& text);
// A number typed without its padding ("1", "12") as the numbers of that
// width are written ("0001", "0012" for 4); empty when the text is not all
// digits or is not shorter than the width.
QString paddedNumber(const QString& typed, int digits);
// "[学员状态]='正常'": the lists that show active students only.
QString activeFilter();
// 移动电话 and 固定电话 joined by the full-width semicolon.
QString contactPhone(const QString& mobile, const QString& fixed);

// How many check-ins (学员上课登记 rows) the student has.
qint64 attendanceCount(const QString& number);

// The student's study record (学习情况), empty when there is none.
QString studyRecord(const QString& number);
// Keeps the text, trimmed, as the student's one study record: updates the row
// when there is one, inserts it otherwise.
void saveStudyRecord(const QString& number, const QString& text);

// Rebuilds the check-in history in a work table (临时上课登记 or
// 临时门禁登记, through its dataset): the student's check-ins newest first,
// numbered from 1, with course name and time; in one transaction. Leaves the
// dataset on its first row. The number of check-ins.
int fillCheckinHistory(Dataset& scratch, const QString& number);

} // namespace StudentRules
