/*
 * Checks, inserts and rewrites rows of 课程设置 with bound parameters. One helper maps a Course to the
 * values both writes share, and each write then adds the one parameter the other lacks. A rewrite
 * also compares the stored fee with the new one and leaves an audit entry when they differ.
 */
#include "rules/courses/catalogue.h"

#include "data/kelvradm.h"
#include "rules/admin/audit.h"

namespace Catalogue {

namespace {
Params params(const Course& c)
{
    // Without a validity window both dates are bound as Null, whatever start and end still hold.
    const QVariant null;
    return {{QStringLiteral("kcbh"), c.number.trimmed()},
            {QStringLiteral("kcmc"), c.name.trimmed()},
            {QStringLiteral("kksj"), c.limited ? QVariant(c.start) : null},
            {QStringLiteral("jssj"), c.limited ? QVariant(c.end) : null},
            {QStringLiteral("yxcs"), c.sessions},
            {QStringLiteral("xf"), QVariant::fromValue(c.fee)},
            {QStringLiteral("ks"), c.hours},
            {QStringLiteral("kczt"), c.status.trimmed()},
            {QStringLiteral("qtsm"), c.remark.trimmed()}};
}
} // namespace

bool numberTaken(const QString& number)
{
    // Trimmed just as params trims on writing, so " K01 " is looked up as K01. No row is excluded:
    // a course's own current number counts as taken.
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [课程设置] where [课程编号]=:kcbh"),
              {{QStringLiteral("kcbh"), number.trimmed()}});
    const bool taken = !q.isEmpty();
    q.close();
    return taken;
}

void add(const Course& course)
{
    Params p = params(course);
    p.insert(QStringLiteral("xzkc"), false);
    kelvraDMForm->ADOQ_change.execSql(
        QStringLiteral(
            "insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
            "values(:kcbh,:kcmc,:kksj,:jssj,:yxcs,:xf,:ks,:kczt,:qtsm,:xzkc)"),
        p);
}

void update(qint64 id, const Course& course)
{
    Params p = params(course);
    p.insert(QStringLiteral("bh"), id);
    Database& db = kelvraDMForm->mainADOC;
    db.transaction([&] {
        // The old fee has to be read before the update overwrites it; the transaction keeps the
        // new fee and its audit entry together.
        const Money fee = Values::asMoney(
            db.scalar(QStringLiteral("select [学费] from [课程设置] where [编号]=:bh"), {{QStringLiteral("bh"), id}}));
        kelvraDMForm->ADOQ_change.execSql(
            QStringLiteral("update [课程设置] set [课程编号]=:kcbh,[课程名称]=:kcmc,[开课时间]=:kksj,[结束时间]=:jssj,"
                           "[有效次数]=:yxcs,[学费]=:xf,[课时]=:ks,[课程状态]=:kczt,[其它说明]=:qtsm where [编号]=:bh"),
            p);
        // A fee going from 800 to 900 gives one entry; a mere change of name gives none.
        if (fee != course.fee)
            Audit::record(db, Audit::Kind::CourseFee, QString(),
                          QStringLiteral("课程：%1（%2）；学费：%3 → %4")
                              .arg(course.name.trimmed(), course.number.trimmed(), fee.toString(), course.fee.toString()));
    });
}

} // namespace Catalogue
