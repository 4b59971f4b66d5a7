/*
 * Inserts test rows through the caller's open Database with bound parameters, and reads back
 * single numbers. One Course value feeds both the catalogue row and an enrolment, while the
 * sessions left are given to enrol() separately. The key enrol() returns is what remaining() takes
 * later, so a test can compare the figure before and after the rule it runs.
 */
#pragma once
// Rows for the check-in, refund and leave tests: students, catalogue courses,
// enrolments and leave, written straight into the file.
#include "data/database.h"
#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace school {

using namespace Qt::StringLiterals;

// Only number, name, status and photo vary. Phones, certificate number, address and entry date are
// the same for each student added here, so a search by those finds them all.
inline void addStudent(Database& db, const QString& no, const QString& name, const QString& status = u"正常"_s,
                       const QString& photo = {})
{
    db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],[学员状态],"
            "[证件号码],[联系地址],[备注信息],[学员照片]) values (:no,:name,:rx,'13800000000','0571-8888','女',:st,"
            "'330100200001010011','杭州市西湖区','学钢琴三年',:zp)"_s,
            {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, QDate(2025, 9, 1)}, {u"st"_s, status}, {u"zp"_s, photo}});
}

struct Course {
    // The fee and the tick are not constructor arguments: set feeYuan and ticked on the object
    // before it is passed on.
    Course(QString number_, QString name_, qint64 sessions_ = 0, QDate start_ = {}, QDate end_ = {},
           QString state_ = u"正常"_s)
        : number(std::move(number_)),
          name(std::move(name_)),
          sessions(sessions_),
          start(start_),
          end(end_),
          state(std::move(state_))
    {
    }
    QString number, name;
    qint64 sessions = 0; // 0: unlimited
    // A default QDate is invalid and is stored as null, meaning no date.
    QDate start, end;
    QString state;
    // Whole yuan; converted with Money::fromYuan() when a row is written.
    qint64 feeYuan = 0;
    bool ticked = false;
};

inline void addCourse(Database& db, const Course& c)
{
    db.exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],"
            "[其它说明],[选中课程]) values (:no,:name,:a,:b,:n,:fee,20,:st,'',:tick)"_s,
            {{u"no"_s, c.number}, {u"name"_s, c.name}, {u"a"_s, c.start.isValid() ? QVariant(c.start) : QVariant()}, {u"b"_s, c.end.isValid() ? QVariant(c.end) : QVariant()}, {u"n"_s, c.sessions}, {u"fee"_s, QVariant::fromValue(Money::fromYuan(c.feeYuan))}, {u"st"_s, c.state}, {u"tick"_s, c.ticked}});
}

// An enrolment copied from the catalogue row as it is now; returns its 编号.
inline qint64 enrol(Database& db, const QString& student, const QString& name, const Course& c, qint64 remaining,
                    const QDateTime& at = QDateTime(QDate(2026, 1, 5), QTime(10, 0)))
{
    // The values come from c and not from the 课程设置 table, so later changes to either do not reach
    // this row. A course of 10 sessions enrolled with remaining 3 stands for one already partly
    // used.
    db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[开课时间],"
            "[结束时间],[有效次数],[备注]) values (:xybh,:xyxm,:kcbh,:kcmc,:t,:fee,20,:a,:b,:n,'周六上午')"_s,
            {{u"xybh"_s, student}, {u"xyxm"_s, name}, {u"kcbh"_s, c.number}, {u"kcmc"_s, c.name}, {u"t"_s, at}, {u"fee"_s, QVariant::fromValue(Money::fromYuan(c.feeYuan))}, {u"a"_s, c.start.isValid() ? QVariant(c.start) : QVariant()}, {u"b"_s, c.end.isValid() ? QVariant(c.end) : QVariant()}, {u"n"_s, remaining}});
    return db.lastInsertId();
}

// The three dates share a type, so a swapped order still compiles: first day, last day, then the
// day the leave was entered. The name is 张三 whichever student number is given.
inline qint64 addLeave(Database& db, const QString& student, const QDate& start, const QDate& end,
                       const QDate& entered, const QString& remark = u"感冒"_s)
{
    db.exec(u"insert into [学员请假] ([学员编号],[学员姓名],[联系电话],[证件号码],[请假日期],[开始日期],[结束日期],[操作员],[备注]) "
            "values (:xybh,'张三','','',:q,:a,:b,'超级用户',:bz)"_s,
            {{u"xybh"_s, student}, {u"q"_s, entered}, {u"a"_s, start}, {u"b"_s, end}, {u"bz"_s, remark}});
    return db.lastInsertId();
}

inline qint64 count(Database& db, const QString& sql, const Params& p = {}) { return db.scalar(sql, p).toLongLong(); }

// Takes the 编号 of the enrolment, not the course number. A null count also reads as 0.
inline qint64 remaining(Database& db, qint64 enrolment)
{
    return db.scalar(u"select [有效次数] from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, enrolment}}).toLongLong();
}

} // namespace school
