/*
 * Reads and updates the school's one row of particulars. With no row, the update changes nothing,
 * since nothing here inserts one.
 */
#include "rules/admin/schoolinfo.h"

#include "data/kelvradm.h"

SchoolInfo readSchoolInfo()
{
    Dataset& ds = kelvraDMForm->ADODS_list;
    ds.openSql(QStringLiteral("select * from [用户信息]"));
    // Filled by position, so the order here must follow the struct's: name, address, phone,
    // postcode, email.
    SchoolInfo s{ds.asString(QStringLiteral("用户名称")), ds.asString(QStringLiteral("联系地址")),
                 ds.asString(QStringLiteral("联系电话")), ds.asString(QStringLiteral("邮政编码")),
                 ds.asString(QStringLiteral("Email"))};
    ds.close();
    return s;
}

void saveSchoolInfo(const SchoolInfo& s)
{
    kelvraDMForm->ADOQ_change.execSql(
        QStringLiteral(
            "update [用户信息] set [用户名称]=:yhmc,[联系地址]=:lxdz,[联系电话]=:lxdh,[邮政编码]=:yzbm,[Email]=:Email"),
        {{QStringLiteral("yhmc"), s.name},
         {QStringLiteral("lxdz"), s.address},
         {QStringLiteral("lxdh"), s.phone},
         {QStringLiteral("yzbm"), s.postcode},
         {QStringLiteral("Email"), s.email}});
}
