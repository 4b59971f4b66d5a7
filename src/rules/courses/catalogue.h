#pragma once
// The course catalogue 课程设置: the courses the school sells. Registration
// and the payment screens offer only the active ones and copy a course's
// values into the student's enrolment.
#include "core/money.h"

#include <QDate>
#include <QString>

namespace Catalogue {

inline QString active() { return QStringLiteral("正常"); }
inline QString disabled() { return QStringLiteral("停用"); }

struct Course {
    QString number;       // 课程编号, unique
    QString name;         // 课程名称
    bool limited = false; // false: no validity window, both dates stored as Null
    QDate start;          // 开课时间 (when limited)
    QDate end;            // 结束时间 (when limited)
    qint64 sessions = 0;  // 有效次数; 0 = unlimited
    Money fee;            // 学费
    qint64 hours = 0;     // 课时
    QString status;       // 课程状态
    QString remark;       // 其它说明
};

// True when a course with that number exists.
bool numberTaken(const QString& number);
// A new course, not ticked for the front desk.
void add(const Course& course);
// Rewrites the course stored under the row key 编号; its front-desk tick stays.
void update(qint64 id, const Course& course);

} // namespace Catalogue
