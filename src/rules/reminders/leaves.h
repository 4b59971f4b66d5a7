#pragma once
// Leave periods (学员请假): the day count shown while entering one, saving
// it, and the records screen's query.
#include <QDate>
#include <QString>

namespace Leaves {

// The student a leave is for, as copied into the row.
struct Student {
    QString number, name;
    QString phone;      // 联系电话: 移动电话；固定电话
    QString documentNo; // 证件号码
};

struct Period {
    QDate start, end;
    QString remark;
};

// Whole days from the start to the end followed by "天" ("7天" for the 1st
// to the 8th, "0天" for one day); empty unless both are dates.
QString dayCount(const QDate& start, const QDate& end);

// Inserts a new row, or with leaveNo > 0 rewrites that row; 请假日期 is
// today and 操作员 the operator either way.
void save(const Student& student, const Period& period, qint64 leaveNo, const QString& operatorName);

// The records screen's filter: 请假日期 from..to (both days included) and,
// when studentText is not blank, a 学员编号 or 学员姓名 containing it.
QString recordsFilter(const QDate& from, const QDate& to, const QString& studentText);

} // namespace Leaves
