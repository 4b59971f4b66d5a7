#include "support/school.h"

namespace school {

namespace {
QVariant money(Money m) { return QVariant::fromValue(m); }
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
} // namespace

void addStudent(Database& db, const Student& s)
{
    db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],[学员状态],"
            "[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) values (:no,:name,:rx,'13800000000',"
            "'0571-8888',:sex,:st,'无','学生证','330100200001010011',:addr,:bz,:zp)"_s,
            {{u"no"_s, s.number},
             {u"name"_s, s.name},
             {u"rx"_s, s.enrolled},
             {u"sex"_s, s.sex},
             {u"st"_s, s.status},
             {u"addr"_s, s.address},
             {u"bz"_s, s.remark},
             {u"zp"_s, s.photo}});
}

void addCourse(Database& db, const Course& c)
{
    db.exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],"
            "[其它说明],[选中课程]) values (:no,:name,:a,:b,:n,:fee,20,:st,'',:tick)"_s,
            {{u"no"_s, c.number},
             {u"name"_s, c.name},
             {u"a"_s, dateOrNull(c.start)},
             {u"b"_s, dateOrNull(c.end)},
             {u"n"_s, c.sessions},
             {u"fee"_s, money(c.fee)},
             {u"st"_s, c.status},
             {u"tick"_s, c.ticked}});
}

qint64 enrol(Database& db, const QString& student, const QString& name, const Course& c, qint64 remaining,
             const QDateTime& at)
{
    db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[开课时间],"
            "[结束时间],[有效次数],[备注]) values (:xybh,:xyxm,:kcbh,:kcmc,:t,:fee,20,:a,:b,:n,'周六上午')"_s,
            {{u"xybh"_s, student},
             {u"xyxm"_s, name},
             {u"kcbh"_s, c.number},
             {u"kcmc"_s, c.name},
             {u"t"_s, at},
             {u"fee"_s, money(c.fee)},
             {u"a"_s, dateOrNull(c.start)},
             {u"b"_s, dateOrNull(c.end)},
             {u"n"_s, remaining}});
    return db.lastInsertId();
}

void addPayment(Database& db, const QString& number, const QString& name, Money charged, Money discount, Money received,
                const QDateTime& at)
{
    db.exec(u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
            "values (:no,:name,:t,:yf,:yh,:ss,:qf,'超级用户','')"_s,
            {{u"no"_s, number},
             {u"name"_s, name},
             {u"t"_s, at},
             {u"yf"_s, money(charged)},
             {u"yh"_s, money(discount)},
             {u"ss"_s, money(received)},
             {u"qf"_s, money(charged - discount - received)}});
}

qint64 addLeave(Database& db, const QString& student, const QDate& start, const QDate& end, const QDate& entered,
                const QString& remark)
{
    db.exec(u"insert into [学员请假] ([学员编号],[学员姓名],[联系电话],[证件号码],[请假日期],[开始日期],[结束日期],[操作员],[备注]) "
            "values (:xybh,coalesce((select [学员姓名] from [学员基本信息] where [学员编号]=:xybh),''),'','',"
            ":q,:a,:b,'超级用户',:bz)"_s,
            {{u"xybh"_s, student}, {u"q"_s, entered}, {u"a"_s, start}, {u"b"_s, end}, {u"bz"_s, remark}});
    return db.lastInsertId();
}

qint64 count(Database& db, const QString& sql, const Params& p) { return db.scalar(sql, p).toLongLong(); }

int rowCount(Database& db, const QString& table) { return int(count(db, u"select count(*) from [%1]"_s.arg(table))); }

qint64 remaining(Database& db, qint64 enrolment)
{
    return db.scalar(u"select [有效次数] from [学员课程] where [编号]=:bh"_s, {{u"bh"_s, enrolment}}).toLongLong();
}

} // namespace school
