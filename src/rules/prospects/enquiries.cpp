/*
 * Stores enquiries and builds the filter text for their list. add() and update() share the trimmed
 * texts from texts() and each add the one parameter that only they need: the day added, or the
 * row's key.
 */
#include "rules/prospects/enquiries.h"

#include "data/kelvradm.h"
#include "core/clock.h"
#include "rules/students/studentrules.h"

namespace Enquiries {

namespace {
Params texts(const Enquiry& e)
{
    return {{QStringLiteral("xyxm"), e.name.trimmed()},
            {QStringLiteral("lxdh"), e.phone.trimmed()},
            {QStringLiteral("lxdz"), e.address.trimmed()},
            {QStringLiteral("bzxx"), e.remark.trimmed()}};
}
} // namespace

void add(const Enquiry& e)
{
    Params p = texts(e);
    p.insert(QStringLiteral("zjrq"), Clock::today());
    kelvraDMForm->mainADOC.exec(QStringLiteral(
                                    "insert into [意向学员] ([学员姓名],[联系电话],[联系地址],[增加日期],[备注信息]) "
                                    "values(:xyxm,:lxdh,:lxdz,:zjrq,:bzxx)"),
                                p);
}

void update(qint64 bh, const Enquiry& e)
{
    // The statement leaves 增加日期 out, so an edited enquiry keeps its place in the list's date
    // range.
    Params p = texts(e);
    p.insert(QStringLiteral("bh"), bh);
    kelvraDMForm->mainADOC.exec(QStringLiteral("update [意向学员] set [学员姓名]=:xyxm,[联系电话]=:lxdh,[联系地址]=:lxdz,"
                                               "[备注信息]=:bzxx where [编号]=:bh"),
                                p);
}

QString listFilter(const QDate& from, const QDate& to, const QString& name)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    QString text = QStringLiteral("[增加日期]>='%1' and [增加日期]<='%2'").arg(from.toString(f), to.toString(f));
    // A blank name adds no condition. Typing 李 adds [学员姓名] like '*李*'; the name goes through
    // quoteFilterText() because it becomes part of the filter text and is not bound as a
    // parameter.
    if (!name.trimmed().isEmpty())
        text += QStringLiteral(" and [学员姓名] like '*%1*'").arg(StudentRules::quoteFilterText(name.trimmed()));
    return text;
}

} // namespace Enquiries
