#include "rules/reports/statsrules.h"

#include "core/tablesource.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/filter.h"
#include "data/filtertext.h"
#include "rules/students/studentrules.h"

#include <map>

namespace StatsRules {

namespace {

QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// " and (number or name contains it)" for a non-blank text.
QString studentLike(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    return QStringLiteral(" and ") + FilterText::grouped(StudentRules::numberOrNameFilter(text));
}

// The columns the filter texts name, with their kinds.
const QList<filter::Column>& columns()
{
    static const QList<filter::Column> all = {
        {QStringLiteral("学员编号"), FieldKind::Text},     {QStringLiteral("学员姓名"), FieldKind::Text},
        {QStringLiteral("登记时间"), FieldKind::DateTime}, {QStringLiteral("报名时间"), FieldKind::DateTime},
        {QStringLiteral("入学时间"), FieldKind::DateTime}, {QStringLiteral("课程名称"), FieldKind::Text},
    };
    return all;
}

// A filter text as a WHERE condition with named, bound values: the rows it
// selects are the ones the dataset filter shows.
struct Where {
    QString sql;
    Params params;
};

Where where(const QString& filterText)
{
    if (filterText.trimmed().isEmpty())
        return {QStringLiteral("1=1"), {}};
    const auto sql = filter::Filter::parse(filterText, columns()).toSql();
    Where w;
    w.sql = Database::nameParameters(sql->where, sql->binds, QStringLiteral("w"), w.params);
    return w;
}

// Empties the work table and fills it with one insert … select.
int refill(Database& db, const QString& table, const QString& insert, const Params& params)
{
    int rows = 0;
    db.transaction([&] {
        db.exec(QStringLiteral("delete from [%1]").arg(table));
        rows = db.exec(insert, params);
    });
    return rows;
}

int countInto(Database& db, const QString& key, const QString& table, const Where& w)
{
    return refill(db, QStringLiteral("学员统计"),
                  QStringLiteral("insert into [学员统计] ([统计项目],[学员人数]) "
                                 "select k, count(*) from (select %1 as k from [%2] where %3) group by k")
                      .arg(key, table, w.sql),
                  w.params);
}

} // namespace

QString checkinFilter(const Period& period, const QString& student)
{
    return QStringLiteral("[登记时间]>='%1 00:00:00' and [登记时间]<='%2 23:59:59'").arg(day(period.from), day(period.to))
           + studentLike(student);
}

QString enrolmentFilter(const Period& period, const QString& course, const QString& student)
{
    QString f = QStringLiteral("[报名时间]>='%1 00:00:00' and [报名时间]<='%2 23:59:59'")
                    .arg(day(period.from), day(period.to));
    if (!course.trimmed().isEmpty())
        f += QStringLiteral(" and [课程名称]='%1'").arg(StudentRules::quoteFilterText(course.trimmed()));
    return f + studentLike(student);
}

QString entryFilter(const Period& period, const QString& student)
{
    return QStringLiteral("[入学时间]>='%1' and [入学时间]<='%2'").arg(day(period.from), day(period.to))
           + studentLike(student);
}

QStringList courseNames(Database& db)
{
    Dataset list(db, QStringLiteral("ADODS_list"), QStringLiteral("select [课程名称] from [课程设置]"));
    list.open();
    QStringList names;
    for (list.first(); !list.eof(); list.next())
        names.append(list.asString(QStringLiteral("课程名称")));
    return names;
}

int rebuildTotals(Database& db, const Period& period, const QString& student)
{
    const Where w = where(checkinFilter(period, student));
    // The numbers that have check-ins are found one after the other along
    // the index on (学员编号, 登记时间), and each number's check-ins of the
    // period are walked there once: only the period's entries are read, in
    // index order, with nothing to sort. The walk gives the count and the
    // lowest 编号 together as count * 2^40 + min (编号 stays far below 2^40);
    // the name is read from that one row. Check-ins without a number make one
    // more group, as a group by keeps them.
    return refill(db, QStringLiteral("学员上课汇总"),
                  QStringLiteral("insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) "
                                 "select b, (select f.[学员姓名] from [学员上课登记] f "
                                 "where f.[编号] = x % 1099511627776), x / 1099511627776 from ("
                                 " with recursive [号](b) as ("
                                 "  select min([学员编号]) from [学员上课登记]"
                                 "  union all"
                                 "  select (select min(k.[学员编号]) from [学员上课登记] k where k.[学员编号] > [号].b)"
                                 "  from [号] where b is not null)"
                                 " select b, (select count(*) * 1099511627776 + min([编号]) from [学员上课登记]"
                                 "  where [学员编号] = [号].b and %1) as x from [号] where b is not null"
                                 " union all"
                                 " select null, (select count(*) * 1099511627776 + min([编号]) from [学员上课登记]"
                                 "  where [学员编号] is null and %1))"
                                 " where x is not null")
                      .arg(w.sql),
                  w.params);
}

int totalsOf(Database& db, const TableSource& checkins)
{
    const int id = checkins.fieldIndex(QStringLiteral("编号"));
    const int no = checkins.fieldIndex(QStringLiteral("学员编号"));
    const int name = checkins.fieldIndex(QStringLiteral("学员姓名"));
    if (id < 0 || no < 0 || name < 0)
        throw DbError(QStringLiteral("上课登记列表缺少编号、学员编号或学员姓名。"));
    struct Total {
        qint64 first = 0;
        QVariant name;
        int n = 0;
    };
    // By number, a missing one apart from an empty one, as a group by keeps them.
    std::map<std::pair<bool, QString>, Total> totals;
    const int rows = checkins.rowCount();
    for (int r = 0; r < rows; ++r) {
        const QVariant v = checkins.valueAt(r, no);
        Total& t = totals[{!v.isNull(), v.toString()}];
        const qint64 at = Values::asInt(checkins.valueAt(r, id));
        if (t.n++ == 0 || at < t.first) {
            t.first = at;
            t.name = checkins.valueAt(r, name);
        }
    }
    // Three values a student: well inside the engine's limit of bound values.
    constexpr int kPerStatement = 300;
    int written = 0;
    db.transaction([&] {
        db.exec(QStringLiteral("delete from [学员上课汇总]"));
        auto it = totals.cbegin();
        while (it != totals.cend()) {
            QStringList values;
            Params params;
            for (int i = 0; i < kPerStatement && it != totals.cend(); ++i, ++it) {
                const QString n = QString::number(i);
                values.append(QStringLiteral("(:b%1,:m%1,:c%1)").arg(n));
                params.insert(QStringLiteral("b") + n, it->first.first ? QVariant(it->first.second) : QVariant());
                params.insert(QStringLiteral("m") + n, it->second.name);
                params.insert(QStringLiteral("c") + n, it->second.n);
            }
            written += db.exec(QStringLiteral("insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) values ")
                                   + values.join(QLatin1Char(',')),
                               params);
        }
    });
    return written;
}

int rebuildRecent(Database& db, const QDate& today, int days, const QString& text)
{
    const Where w = text.trimmed().isEmpty() ? where({}) : where(StudentRules::numberOrNameFilter(text));
    Params params = w.params;
    params.insert(QStringLiteral("limit"), QDateTime(today.addDays(-days), QTime(23, 59, 59)));
    // One index seek per student for the newest check-in.
    return refill(db, QStringLiteral("学员最近上课"),
                  QStringLiteral("insert into [学员最近上课] "
                                 "([学员编号],[学员姓名],[最后一次上课],[移动电话],[固定电话],[联系地址]) "
                                 "select [学员编号],[学员姓名],[最后],[移动电话],[固定电话],[联系地址] from "
                                 "(select s.*, (select max(d.[登记时间]) from [学员上课登记] d "
                                 "where d.[学员编号] = s.[学员编号]) as [最后] "
                                 "from (select * from [学员基本信息] where %1) s) "
                                 "where [最后] <= :limit order by [学员编号]")
                      .arg(w.sql),
                  params);
}

int countCheckins(Database& db, CheckinCount kind, const Period& period)
{
    // A group by over a year of check-ins would sort every one of them.
    // Instead the days (or months, or course names) that have check-ins are
    // found one after the other along an index, and each is counted there.
    const Params bounds{{QStringLiteral("d1"), QDateTime(period.from, QTime(0, 0))},
                        {QStringLiteral("d2"), QDateTime(period.to, QTime(23, 59, 59))}};
    if (kind == CheckinCount::ByCourse)
        // Along (课程名称, 登记时间): a name's check-ins of the period lie
        // together there. No name and an empty one count as one.
        return refill(db, QStringLiteral("学员统计"),
                      QStringLiteral(
                          "insert into [学员统计] ([统计项目],[学员人数]) "
                          "select k, sum(n) from ("
                          " with recursive [课](k) as ("
                          "  select min([课程名称]) from [学员上课登记]"
                          "  union all"
                          "  select (select min(c.[课程名称]) from [学员上课登记] c where c.[课程名称] > [课].k)"
                          "  from [课] where k is not null)"
                          " select k, (select count(*) from [学员上课登记] d where d.[课程名称] = [课].k"
                          "  and d.[登记时间] >= :d1 and d.[登记时间] <= :d2) as n from [课] where k is not null"
                          " union all"
                          " select '', (select count(*) from [学员上课登记] d where d.[课程名称] is null"
                          "  and d.[登记时间] >= :d1 and d.[登记时间] <= :d2))"
                          " where n > 0 group by k"),
                      bounds);
    if (kind == CheckinCount::ByDay)
        return refill(db, QStringLiteral("学员统计"),
                      QStringLiteral("insert into [学员统计] ([统计项目],[学员人数]) "
                                     "with recursive [日](d) as ("
                                     " select substr(min([登记时间]),1,10) from [学员上课登记]"
                                     "  where [登记时间] >= :d1 and [登记时间] <= :d2"
                                     " union all"
                                     " select (select substr(min(k.[登记时间]),1,10) from [学员上课登记] k"
                                     "  where k.[登记时间] > [日].d || ' 23:59:59' and k.[登记时间] <= :d2)"
                                     " from [日] where d is not null) "
                                     "select d, (select count(*) from [学员上课登记] k"
                                     " where k.[登记时间] >= d || ' 00:00:00' and k.[登记时间] <= d || ' 23:59:59') "
                                     "from [日] where d is not null"),
                      bounds);
    // Months: a month of any year ends before "yyyy-mm-31 23:59:59" in the
    // stored form; the first and last months are cut to the period.
    return refill(db, QStringLiteral("学员统计"),
                  QStringLiteral(
                      "insert into [学员统计] ([统计项目],[学员人数]) "
                      "with recursive [月](m) as ("
                      " select substr(min([登记时间]),1,7) from [学员上课登记]"
                      "  where [登记时间] >= :d1 and [登记时间] <= :d2"
                      " union all"
                      " select (select substr(min(k.[登记时间]),1,7) from [学员上课登记] k"
                      "  where k.[登记时间] > [月].m || '-31 23:59:59' and k.[登记时间] <= :d2)"
                      " from [月] where m is not null) "
                      "select substr(m,6,2) || '月', sum(n) from ("
                      " select m, (select count(*) from [学员上课登记] k"
                      "  where k.[登记时间] >= case when m || '-01 00:00:00' > :d1 then m || '-01 00:00:00' else :d1 end"
                      "  and k.[登记时间] <= case when m || '-31 23:59:59' < :d2 then m || '-31 23:59:59' else :d2 end) as n"
                      " from [月] where m is not null) "
                      "group by substr(m,6,2)"),
                  bounds);
}

int countStudents(Database& db, StudentCount kind, const std::optional<Period>& entered)
{
    QString key;
    switch (kind) {
    case StudentCount::ByMonth: key = QStringLiteral("substr([入学时间],6,2)||'月'"); break;
    case StudentCount::ByYear: key = QStringLiteral("substr([入学时间],1,4)||'年'"); break;
    case StudentCount::BySex: key = QStringLiteral("coalesce([学员性别],'')"); break;
    case StudentCount::ByChannel: key = QStringLiteral("coalesce([报名途径],'')"); break;
    }
    return countInto(db, key, QStringLiteral("学员基本信息"), where(entered ? entryFilter(*entered) : QString()));
}

int countEnrolments(Database& db, const std::optional<Period>& enrolled)
{
    return countInto(db, QStringLiteral("coalesce([课程名称],'')"), QStringLiteral("学员课程"),
                     where(enrolled ? enrolmentFilter(*enrolled) : QString()));
}

} // namespace StatsRules
