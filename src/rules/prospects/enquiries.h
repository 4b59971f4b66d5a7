#pragma once
// Enquiries of people not yet enrolled (意向学员).
#include <QDate>
#include <QString>

namespace Enquiries {

struct Enquiry {
    QString name;    // 学员姓名
    QString phone;   // 联系电话
    QString address; // 联系地址
    QString remark;  // 备注信息
};

// Adds an enquiry dated today; the texts are stored trimmed.
void add(const Enquiry& e);
// Changes the texts of enquiry `bh`; its 增加日期 stays.
void update(qint64 bh, const Enquiry& e);

// The list's filter: added between the two days (both included), and, when a
// name is typed, a name containing it.
QString listFilter(const QDate& from, const QDate& to, const QString& name = {});

} // namespace Enquiries
