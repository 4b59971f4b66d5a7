#include "rules/fees/arrears.h"

#include "core/values.h"
#include "data/filtertext.h"
#include "data/kelvradm.h"
#include "rules/students/studentrules.h"

namespace Arrears {

namespace {
QDateTime startOf(const QDate& d) { return QDateTime(d, QTime(0, 0, 0)); }
QDateTime endOf(const QDate& d) { return QDateTime(d, QTime(23, 59, 59)); }
} // namespace

Params Period::params() const { return {{QStringLiteral("time1"), from}, {QStringLiteral("time2"), to}}; }

Period day(const QDate& today) { return between(today, today); }

Period monthToDate(const QDate& today) { return between(QDate(today.year(), today.month(), 1), today); }

Period between(const QDate& first, const QDate& last)
{
    return {startOf(first), endOf(last), Values::dateText(first) + QStringLiteral(" 至 ") + Values::dateText(last)};
}

void rebuild(const Period& period)
{
    Database& db = kelvraDMForm->mainADOC;
    // A short period's few records are found through the date index. A
    // long one holds most records: they are summed along the index on the
    // number, in its order, with nothing to sort (the unary plus keeps the
    // engine off the date index and changes no value).
    const bool longPeriod = period.from.daysTo(period.to) > kShortPeriodDays;
    const QString date = longPeriod ? QStringLiteral("+[交费日期]") : QStringLiteral("[交费日期]");
    db.transaction([&] {
        db.exec(QStringLiteral("delete from [学员欠费记录]"));
        // The period's records are summed per number first, then every
        // student row takes its sums, or zeros.
        db.exec(QStringLiteral(
                    "insert into [学员欠费记录] ([学员编号],[学员姓名],[移动电话],[固定电话],[应付金额],[实付金额],[优惠金额],[欠款金额]) "
                    "select s.[学员编号],s.[学员姓名],s.[移动电话],s.[固定电话],"
                    "coalesce(p.yf,0),coalesce(p.ss,0),coalesce(p.yh,0),coalesce(p.qf,0) "
                    "from [学员基本信息] s left join ("
                    "select [学员编号] as bh,sum([应付金额]) as yf,sum([实收金额]) as ss,sum([优惠金额]) as yh,sum([欠费金额]) as qf "
                    "from [学员交费记录] where %1>=:time1 and %1<=:time2 group by [学员编号]"
                    ") p on p.bh=s.[学员编号] order by s.[学员编号]")
                    .arg(date),
                period.params());
    });
}

QString recordsFilter(const QString& typed)
{
    return typed.trimmed().isEmpty() ? QString() : StudentRules::numberOrNameFilter(typed);
}

QString arrearsFilter(const QString& typed)
{
    const QString nonZero = QStringLiteral("[欠款金额]<>0");
    if (typed.trimmed().isEmpty())
        return nonZero;
    return FilterText::allOf({nonZero, FilterText::grouped(StudentRules::numberOrNameFilter(typed))});
}

} // namespace Arrears
