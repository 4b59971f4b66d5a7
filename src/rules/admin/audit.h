#pragma once
// The audit trail 操作日志: one row for every write that changes money, a
// student's record, a course's fee or an operator, added inside that write's
// transaction, so it is there exactly when the change is. The program only
// ever adds rows: cleanup, deletes and card changes leave them as written.
#include "core/money.h"

#include <QList>
#include <QPair>
#include <QString>

#include "rules/courses/enrolment.h"

class Database;
namespace Payments {
struct Record;
}

namespace Audit {

enum class Kind {
    Payment,         // 学员交费
    Repayment,       // 补交欠费
    Refund,          // 学员退费 (the courses withdrawn with it)
    BatchPayment,    // 批量交费
    Registration,    // 学员报名
    Edit,            // 修改学员
    CardChange,      // 学员换卡
    StatusChange,    // 学员注销
    Delete,          // 删除学员
    CourseFee,       // 修改学费
    OperatorAdded,   // 增加操作员
    OperatorDeleted, // 删除操作员
    RightsChanged,   // 更改权限
    Cleanup,         // 数据清理
    Compaction,      // 数据压缩
    Restore,         // 数据恢复
};
// The 操作类型 a kind is written as.
QString kindText(Kind kind);

// The logged-in operator, told by the login; what record() writes when the
// caller names nobody.
void setLoggedIn(const QString& name);
QString loggedIn();

// Adds the row, dated now: inside the caller's transaction when there is one.
void record(Database& db, Kind kind, const QString& studentNo, const QString& content,
            const QString& operatorName = loggedIn());

// Readable pieces of 内容.
// "课程：钢琴、舞蹈；应付金额：300.00，优惠金额：0.00，实收金额：250.00，
// 欠费金额：50.00；备注：…", the courses and the remark when there are any.
QString money(const Payments::Record& record, const QString& courses = {});
// "课程：钢琴、舞蹈" (in the order given); empty for none.
QString courses(const QList<Enrolment::Course>& courses);
// The same for enrolments (学员课程 by 编号), read in one statement.
QString enrolledCourses(Database& db, const QList<qint64>& keys);
// Several pieces joined by "；", the empty ones left out.
QString joined(const QStringList& pieces);

// A row as (column, shown value) pairs, in the table's column order; empty
// when there is no such row. One statement.
using Fields = QList<QPair<QString, QString>>;
Fields studentFields(Database& db, const QString& number);
// "学员姓名：张三" for each field with a value.
QString fieldsText(const Fields& fields);
// "移动电话：13900000000 → 13800000000" for each field that differs, by
// column name; "没有改动" when none does.
QString changes(const Fields& before, const Fields& after);

} // namespace Audit
