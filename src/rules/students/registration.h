#pragma once
// Registering a student (the master row, the first courses and the first
// payment, all or nothing) and rewriting a student's particulars.
#include "rules/courses/enrolment.h"

#include <QDate>
#include <QString>

class Database;

namespace Registration {

// The particulars of 学员基本信息, as typed (texts are trimmed when written).
struct Student {
    QString number;   // 学员编号
    QString name;     // 学员姓名
    QDate enrolled;   // 入学时间
    QString mobile;   // 移动电话
    QString fixed;    // 固定电话
    QDate birthday;   // 学员生日; invalid: none given, stored as Null
    QString sex;      // 学员性别
    QString status;   // 学员状态
    QString source;   // 报名途径
    QString idType;   // 证件类型
    QString idNumber; // 证件号码
    QString address;  // 联系地址
    QString remarks;  // 备注信息
    QString photo;    // 学员照片: full path of the picture, empty for none
};

// The student's row, read into ADOQ_xybhxx; false when there is none.
bool find(const QString& number);
// Fills a Student from the current row of a dataset of 学员基本信息
// (the roster, or ADOQ_xybhxx after find()).
Student fromRow(const Dataset& students);

// 自动编号 and 编号位数 of the settings row.
struct Numbering {
    bool automatic = false;
    int digits = 0;
};
Numbering numbering();

// The number proposed for a new student: the first number in descending
// order plus one, zero-padded to `digits`. When that first number is not a
// whole number (a letter in it), the highest number that is one is used
// instead. When even that can't be counted on (beyond 64 bits), `problem`
// says so and `number` is empty.
struct Proposal {
    QString number;
    QString problem;
};
Proposal proposeNumber(int digits);

// The student's row, its pinyin and its audit row (by operatorName, empty:
// the one logged in), nothing else (inside the caller's transaction, or in
// one of its own).
void insert(Database& db, const Student& student, const QString& operatorName = {});
// A new student with the courses taken and the first payment with its
// receipt (written even with no course; paid by `method`, empty for 现金;
// the receipt made goes to `receipt` when given), all in one transaction. A prospect registered as the
// student (prospectId, 0 for none) is removed in the same transaction.
// Empty when registered; duplicateNumber(), with nothing written, when a
// student has that number already (registered meanwhile at another desk
// too: the test is inside the write).
inline QString duplicateNumber() { return QStringLiteral("重复的学员编号！"); }
[[nodiscard]] QString add(const Student& student, const QList<Enrolment::Course>& courses, Money feeTotal,
                          Money discount, Money received, const QString& remark, const QString& operatorName,
                          qint64 prospectId = 0, const QString& method = {}, Receipts::Receipt* receipt = nullptr);
// Rewrites the particulars of the student with that number; the number,
// enrolments and payments stay as they are.
void update(const Student& student);

} // namespace Registration
