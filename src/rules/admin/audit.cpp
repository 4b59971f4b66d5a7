/*
 * Writes the operation log and composes the Chinese text of its entries. record() stores one row;
 * other functions supply its content: fees, course lists, a student's fields, or the differences
 * between two readings of them. changes() compares two results of studentFields(), one from before
 * an edit and one from after. Pieces are put together by joined(), which drops empty ones, so a
 * helper can return an empty string for nothing to say. The name of the logged-in operator is kept
 * for the whole process behind a mutex.
 */
#include "rules/admin/audit.h"

#include "core/clock.h"
#include "core/values.h"
#include "data/engine.h"
#include "data/database.h"
#include "rules/fees/payments.h"

#include <QMutex>

namespace Audit {

namespace {
QMutex loginMutex;
QString loginName;

// Photos are paths of pictures: a changed picture is named, not its path.
const QString kPhoto = QStringLiteral("学员照片");
} // namespace

QString kindText(Kind kind)
{
    // This text is what the log row stores, so changing one leaves older rows with the old
    // wording.
    switch (kind) {
    case Kind::Payment: return QStringLiteral("学员交费");
    case Kind::Repayment: return QStringLiteral("补交欠费");
    case Kind::Refund: return QStringLiteral("学员退费");
    case Kind::BatchPayment: return QStringLiteral("批量交费");
    case Kind::Registration: return QStringLiteral("学员报名");
    case Kind::Edit: return QStringLiteral("修改学员");
    case Kind::CardChange: return QStringLiteral("学员换卡");
    case Kind::StatusChange: return QStringLiteral("学员注销");
    case Kind::Delete: return QStringLiteral("删除学员");
    case Kind::CourseFee: return QStringLiteral("修改学费");
    case Kind::OperatorAdded: return QStringLiteral("增加操作员");
    case Kind::OperatorDeleted: return QStringLiteral("删除操作员");
    case Kind::RightsChanged: return QStringLiteral("更改权限");
    case Kind::Cleanup: return QStringLiteral("数据清理");
    case Kind::Compaction: return QStringLiteral("数据压缩");
    case Kind::Restore: return QStringLiteral("数据恢复");
    }
    // Reached by a value with no case above.
    return {};
}

void setLoggedIn(const QString& name)
{
    const QMutexLocker lock(&loginMutex);
    loginName = name;
}

QString loggedIn()
{
    // The copy is made while the lock is held, so a name being changed isn't read halfway.
    const QMutexLocker lock(&loginMutex);
    return loginName;
}

void record(Database& db, Kind kind, const QString& studentNo, const QString& content, const QString& operatorName)
{
    // No transaction is opened here: inside one of the caller's, the entry is kept or undone
    // together with the change it describes. The operator is the one passed in, not read from
    // loggedIn().
    db.exec(QStringLiteral("insert into [操作日志] ([操作时间],[操作员],[操作类型],[学员编号],[内容]) "
                           "values(:czsj,:czy,:czlx,:xybh,:nr)"),
            {{QStringLiteral("czsj"), Clock::now()},
             {QStringLiteral("czy"), operatorName},
             {QStringLiteral("czlx"), kindText(kind)},
             {QStringLiteral("xybh"), studentNo},
             {QStringLiteral("nr"), content}});
}

QString money(const Payments::Record& r, const QString& courses)
{
    const QString remark = r.remark.trimmed();
    // A blank remark becomes an empty piece, which joined() leaves out.
    return joined({courses,
                   QStringLiteral("应付金额：%1，优惠金额：%2，实收金额：%3，欠费金额：%4")
                       .arg(r.charged.toString(), r.discount.toString(), r.received.toString(), r.debt().toString()),
                   remark.isEmpty() ? QString() : QStringLiteral("备注：") + remark});
}

namespace {
QString courseList(const QStringList& names)
{
    return names.isEmpty() ? QString() : QStringLiteral("课程：") + names.join(QStringLiteral("、"));
}
} // namespace

QString courses(const QList<Enrolment::Course>& courses)
{
    QStringList names;
    for (const Enrolment::Course& c : courses)
        names.append(c.name);
    return courseList(names);
}

QString enrolledCourses(Database& db, const QList<qint64>& keys)
{
    // Without keys the list in the query would be empty brackets.
    if (keys.isEmpty())
        return {};
    // Keys 3 and 7 become in (3,7).
    QStringList numbers;
    for (const qint64 k : keys)
        numbers.append(QString::number(k));
    // The keys are whole numbers, written into the text as such.
    return courseList(Values::asString(db.scalar(QStringLiteral("select group_concat([课程名称],'、') from "
                                                                "(select [课程名称] from [学员课程] where [编号] in "
                                                                "(%1) order by [编号])")
                                                     .arg(numbers.join(QLatin1Char(',')))))
                          .split(QStringLiteral("、"), Qt::SkipEmptyParts));
}

QString joined(const QStringList& pieces)
{
    // For a, an empty piece and b the result is a；b, with no doubled separator.
    QStringList kept;
    for (const QString& p : pieces)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(QStringLiteral("；"));
}

Fields studentFields(Database& db, const QString& number)
{
    Statement* s = db.prepare(QStringLiteral("select * from [学员基本信息] where [学员编号]=:xybh"));
    StatementScope scope(s);
    db.bind(s, {{QStringLiteral("xybh"), number}});
    Fields fields;
    // No such student: the caller gets an empty list.
    if (!s->step())
        return fields;
    for (int i = 0; i < s->columnCount(); ++i) {
        if (Database::isHiddenColumn(s->columnName(i)))
            continue;
        const FieldKind kind = Database::columnKind(s, i);
        // Kept as displayed and trimmed, so changes() doesn't report a difference in spaces at
        // either end.
        fields.append({s->columnName(i), Values::display(Database::columnValue(s, i, kind), kind).trimmed()});
    }
    return fields;
}

QString fieldsText(const Fields& fields)
{
    QStringList pieces;
    for (const auto& [column, value] : fields)
        if (!value.isEmpty())
            pieces.append(column + QStringLiteral("：") + (column == kPhoto ? QStringLiteral("有") : value));
    return joined(pieces);
}

QString changes(const Fields& before, const Fields& after)
{
    QStringList pieces;
    // A column missing from the earlier reading counts as empty there; one found only in the
    // earlier reading goes unmentioned.
    for (const auto& [column, value] : after) {
        QString old;
        for (const auto& b : before)
            if (b.first == column)
                old = b.second;
        if (old == value)
            continue;
        // For other columns, one arg() call fills all three places at once, so a %2 inside a value
        // is not replaced in turn. An empty field set to 5 reads （空） → 5.
        if (column == kPhoto)
            pieces.append(column + QStringLiteral("：")
                          + (value.isEmpty() ? QStringLiteral("删除") : QStringLiteral("更换")));
        else
            pieces.append(QStringLiteral("%1：%2 → %3")
                              .arg(column, old.isEmpty() ? QStringLiteral("（空）") : old,
                                   value.isEmpty() ? QStringLiteral("（空）") : value));
    }
    return pieces.isEmpty() ? QStringLiteral("没有改动") : joined(pieces);
}

} // namespace Audit
