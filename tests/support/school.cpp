#include "support/school.h"

namespace harness {

void addCourse(Database& db, const CourseRow& c)
{
    db.exec(QStringLiteral("insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
                           "values (:no,:name,:a,:b,:n,:fee,:h,:st,:rm,0)"),
            {{QStringLiteral("no"), c.number},
             {QStringLiteral("name"), c.name},
             {QStringLiteral("a"), c.limited ? QVariant(QDate(2026, 1, 1)) : QVariant()},
             {QStringLiteral("b"), c.limited ? QVariant(QDate(2026, 6, 30)) : QVariant()},
             {QStringLiteral("n"), c.sessions},
             {QStringLiteral("fee"), QVariant::fromValue(Money::fromCents(c.feeCents))},
             {QStringLiteral("h"), c.sessions * 2},
             {QStringLiteral("st"), c.status},
             {QStringLiteral("rm"), c.name + QStringLiteral("班")}});
}

void addStudent(Database& db, const QString& number, const QString& name, const QString& status, const QDate& enrolled)
{
    db.exec(QStringLiteral("insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],[学员状态],"
                           "[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) values (:no,:name,:rx,'13800000000',"
                           "'0571-8888','男',:st,'无','学生证','330100','杭州','',:zp)"),
            {{QStringLiteral("no"), number},
             {QStringLiteral("name"), name},
             {QStringLiteral("rx"), enrolled},
             {QStringLiteral("st"), status},
             {QStringLiteral("zp"), QString()}});
}

void addPayment(Database& db, const QString& number, const QString& name, qint64 charged, qint64 discount,
                qint64 received)
{
    auto money = [](qint64 c) { return QVariant::fromValue(Money::fromCents(c)); };
    db.exec(QStringLiteral("insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
                           "values (:no,:name,:t,:yf,:yh,:ss,:qf,'超级用户','')"),
            {{QStringLiteral("no"), number},
             {QStringLiteral("name"), name},
             {QStringLiteral("t"), QDateTime(QDate(2026, 1, 5), QTime(10, 0))},
             {QStringLiteral("yf"), money(charged)},
             {QStringLiteral("yh"), money(discount)},
             {QStringLiteral("ss"), money(received)},
             {QStringLiteral("qf"), money(charged - discount - received)}});
}

int rowCount(Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toInt();
}

CapturedPreview::CapturedPreview()
    : m_previous(Report::previewHandler())
{
    Report::setPreviewHandler([this](Report&, const ReportDocument& d) {
        document = d;
        ++calls;
        if (onPreview)
            onPreview(d);
    });
}

CapturedPreview::~CapturedPreview() { Report::setPreviewHandler(m_previous); }

} // namespace harness
